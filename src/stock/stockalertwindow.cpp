/*
 * A shortage alert window that stays above other windows: a LedgerView filled from
 * LedgerList::shortages, with a find field, a help button and a close button. remind() creates the
 * window hidden and starts a single-shot timer. After RemindDelayMs, showOrDiscard() closes the
 * window if the view holds no rows, and otherwise centres it on the main window and shows it.
 * Because the window deletes itself on close, either path frees it.
 */
#include "stockalertwindow.h"
#include "ledgerlist.h"
#include "ledgerview.h"
#include "reference/materialitems.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/enternavigation.h"
#include "widgets/guarded.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

StockAlertWindow::StockAlertWindow(Database &db, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_db(db), m_timer(new QTimer(this))
{
    setObjectName("Frmbgypkctx");
    setWindowTitle(QStringLiteral("库存提醒"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *heading = new QLabel(QStringLiteral("以下商品库存不足："));
    heading->setObjectName("Label1");
    heading->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    auto *infoBox = new QGroupBox(QStringLiteral("信息"));
    auto *infoLayout = new QVBoxLayout(infoBox);
    infoLayout->addWidget(heading);

    // The view obtains its rows through this function, which runs the shortage query on m_db for a
    // given category.
    m_view = new LedgerView(LedgerView::Columns::Alert,
                            [this](const QString &category) { return LedgerList::shortages(m_db, category); });

    m_closeButton = new QPushButton(QStringLiteral("知道了"));
    m_closeButton->setObjectName("BitBtn1");
    // Neither button becomes the default when focused, so Enter does not click it.
    m_closeButton->setAutoDefault(false);
    m_helpButton = new QPushButton(QStringLiteral("帮助"));
    m_helpButton->setObjectName("BitBtn15");
    m_helpButton->setAutoDefault(false);
    auto *findLabel = new QLabel(QStringLiteral("查找："));
    findLabel->setBuddy(m_view->findField());
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_helpButton);
    bottom->addWidget(findLabel);
    bottom->addWidget(m_view->findField(), 1);
    bottom->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(infoBox);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);

    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        // The help opens inside the main window: an alert kept above everything would hide it.
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
        lower();
        if (QWidget *main = parentWidget()) {
            main->raise();
            main->activateWindow();
        }
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });
    EnterNavigation::install(this);

    m_timer->setObjectName("Timer1");
    // The timeout fires only once, giving one chance to show or discard the window.
    m_timer->setSingleShot(true);
    m_timer->setInterval(RemindDelayMs);
    connect(m_timer, &QTimer::timeout, this, &StockAlertWindow::showOrDiscard);

    // The view is started with the material categories while the window is still hidden.
    guarded(this, [this] { m_view->start(MaterialItems(m_db).categories()); });
    // The width is at least 720, or the view's fitted width plus the layout's left and right
    // margins if that is wider.
    resize(std::max(720, m_view->fittedWidth() + layout->contentsMargins().left() + layout->contentsMargins().right()), 460);
}

// The caller receives a hidden window, which appears only after the delay and only if there are
// shortages.
StockAlertWindow *StockAlertWindow::remind(Database &db, QWidget *mainWindow)
{
    auto *alert = new StockAlertWindow(db, mainWindow);
    alert->m_timer->start();
    return alert;
}

void StockAlertWindow::showOrDiscard()
{
    // Stopping the timer keeps a direct call from being followed by a second run on timeout.
    m_timer->stop();
    if (m_view->grid()->rows().isEmpty()) {
        close();  // never shown; freed on close
        return;
    }
    if (QWidget *main = parentWidget()) {
        // The window is centred on the main window's frame.
        const QRect around = main->window()->frameGeometry();
        move(around.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    m_view->findField()->setFocus();
}

void StockAlertWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, which also frees it.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
