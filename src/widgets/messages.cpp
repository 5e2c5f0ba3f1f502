#include "messages.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QTimer>

namespace Messages {
namespace {
Responder responder;

// A box waits for an answer while the rest of the program waits for it: minimised (a window
// manager may offer it anyway), it would take the whole program out of sight. It comes back.
class StaysInSight : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QWidget *>(watched);
        if (box && event->type() == QEvent::WindowStateChange && (box->windowState() & Qt::WindowMinimized))
            QTimer::singleShot(0, box, [box] {
                box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
                box->show();
                box->activateWindow();
            });
        return QObject::eventFilter(watched, event);
    }
};
}

void setResponder(Responder r)
{
    responder = std::move(r);
}

int minimumWidth(const QString &title)
{
    // Window managers draw titles bold, in a font about the size of ours (Qt measures with its
    // MDI title font, plain, and allows only 50 pixels for everything beside the text).
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Icon and close button are each about as wide as the bar is high; then the bar's margins
    // and the gaps between its parts.
    const int button = metrics.height() + 10;
    return metrics.horizontalAdvance(title) + 2 * button + 60;
}

std::unique_ptr<QMessageBox> build(QWidget *parent, const Box &box)
{
    auto mb = std::make_unique<QMessageBox>(box.icon, box.title, box.text, box.buttons, parent);
    mb->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Some window managers (openbox) ignore the hints above and still draw minimise and maximise
    // on a dialog; a window typed as a tool bar gets only its title and close button from all of
    // them, while it stays a modal box that takes the keyboard. Qt passes the type on only to a
    // window that exists already.
    mb->winId();
    mb->setAttribute(Qt::WA_X11NetWmWindowTypeToolBar);
    mb->installEventFilter(new StaysInSight(mb.get()));
    if (box.defaultButton != QMessageBox::NoButton)
        mb->setDefaultButton(box.defaultButton);
    for (const auto &[button, text] : box.buttonTexts)
        if (QAbstractButton *b = mb->button(button))
            b->setText(text);
    // QMessageBox sets its own fixed size from its layout's minimum, on every show: a spacer
    // across the layout's width is what makes that minimum wide enough for the title.
    if (auto *grid = qobject_cast<QGridLayout *>(mb->layout()))
        grid->addItem(new QSpacerItem(minimumWidth(box.title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return mb;
}

QMessageBox::StandardButton show(QWidget *parent, const Box &box)
{
    if (responder)
        return responder(box);
    const std::unique_ptr<QMessageBox> mb = build(parent, box);
    return static_cast<QMessageBox::StandardButton>(mb->exec());
}

void info(QWidget *parent, const QString &text)
{
    show(parent, {QMessageBox::Information, Title, text, QMessageBox::Ok, QMessageBox::Ok});
}

bool askYesNo(QWidget *parent, const QString &text)
{
    return show(parent, {QMessageBox::Question, Title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes})
        == QMessageBox::Yes;
}

bool askOkCancel(QWidget *parent, const QString &text)
{
    return show(parent, {QMessageBox::Question, Title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel})
        == QMessageBox::Ok;
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

void engineError(QWidget *parent, const QString &text)
{
    show(parent, {QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, QMessageBox::Ok});
}
}
