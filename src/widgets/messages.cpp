#include "messages.h"
#include <QCoreApplication>

namespace Messages {
namespace {
Responder responder;
}

void setResponder(Responder r)
{
    responder = std::move(r);
}

QMessageBox::StandardButton show(QWidget *parent, const Box &box)
{
    if (responder)
        return responder(box);
    QMessageBox mb(box.icon, box.title, box.text, box.buttons, parent);
    if (box.defaultButton != QMessageBox::NoButton)
        mb.setDefaultButton(box.defaultButton);
    return static_cast<QMessageBox::StandardButton>(mb.exec());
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
    show(parent, {QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok, QMessageBox::Ok});
}
}
