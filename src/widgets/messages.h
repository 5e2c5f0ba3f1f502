// Every message box of the program goes through here, so tests can answer them without a real dialog.
#pragma once
#include <QMessageBox>
#include <functional>
#include <memory>

namespace Messages {
struct Box {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Buttons that say what they do in words of their own ("替换", "累加") instead of Qt's.
    QList<std::pair<QMessageBox::StandardButton, QString>> buttonTexts = {};
};
// Answers boxes instead of showing them; an empty responder restores the real boxes.
using Responder = std::function<QMessageBox::StandardButton(const Box &)>;
void setResponder(Responder responder);

QMessageBox::StandardButton show(QWidget *parent, const Box &box);

// The box show() runs, not yet shown: a title bar with the close button only (a box is neither
// minimised nor maximised), and at least minimumWidth() wide, so a short text ("保存成功。")
// never cuts the title down to "提…"; a long text still wraps as Qt wraps it.
std::unique_ptr<QMessageBox> build(QWidget *parent, const Box &box);
// The width that shows the whole title in the window manager's title bar, with the window's icon
// and its close button beside it.
int minimumWidth(const QString &title);

inline const QString Title = QStringLiteral("提示信息");
// A notice or an error: "提示信息", information icon, OK.
void info(QWidget *parent, const QString &text);
// A question with Yes and No; true for Yes.
bool askYesNo(QWidget *parent, const QString &text);
// A question with OK and Cancel, Cancel the default; true for OK.
bool askOkCancel(QWidget *parent, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
// The general error box for an engine error no handler caught.
void engineError(QWidget *parent, const QString &text);
}
