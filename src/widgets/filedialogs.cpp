#include "filedialogs.h"
#include <QFileDialog>

namespace FileDialogs {
namespace {
Responder responder;
}

void setResponder(Responder r)
{
    responder = std::move(r);
}

QString open(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    if (responder)
        return responder(Kind::Open, caption, directory);
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString save(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
             const QString &defaultSuffix)
{
    if (responder)
        return responder(Kind::Save, caption, proposed);
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
}
}
