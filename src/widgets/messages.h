// Every message box of the program goes through here, so tests can answer them without a real dialog.
#pragma once
#include <QMessageBox>
#include <functional>

namespace Messages {
struct Box {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};
// Answers boxes instead of showing them; an empty responder restores the real boxes.
using Responder = std::function<QMessageBox::StandardButton(const Box &)>;
void setResponder(Responder responder);

QMessageBox::StandardButton show(QWidget *parent, const Box &box);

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
