// Open and save file dialogs, answerable by tests like the message boxes.
#pragma once
#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

namespace FileDialogs {
enum class Kind { Open, Save };
// Returns the chosen path, or an empty text when cancelled.
using Responder = std::function<QString(Kind kind, const QString &caption, const QString &proposed)>;
void setResponder(Responder responder);

QString open(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
// Who asks before an existing file is replaced: the dialog, or the caller with its own question.
enum class Overwrite { DialogAsks, CallerAsks };
QString save(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
             const QString &defaultSuffix, Overwrite overwrite = Overwrite::DialogAsks);

// The dialog behind both, not yet shown: Qt's own dialog (the same on every desktop), in Chinese
// throughout, the file list included. The caller owns it.
QFileDialog *create(QWidget *parent, Kind kind, const QString &caption, const QString &directory, const QString &filter);
}
