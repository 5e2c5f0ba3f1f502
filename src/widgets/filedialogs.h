// Open and save file dialogs, answerable by tests like the message boxes.
#pragma once
#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

namespace FileDialogs {
enum class Kind { Open, Save };
// Returns the chosen path, or an empty text when cancelled. `proposed` is the folder (open) or
// the folder and file name (save) the dialog would start with.
using Responder = std::function<QString(Kind kind, const QString &caption, const QString &proposed)>;
void setResponder(Responder responder);

// The kinds of file the program reads and writes. Each dialog starts in the folder last chosen
// for its kind, else in the user's documents folder (never in the program's own hidden folder,
// which nobody would find again).
enum class Files { Spreadsheet, Backup, Pdf, ReportDefinition, Picture };
// The user's documents folder; the home folder when there is none.
QString documentsFolder();
// Where a dialog for files of this kind starts.
QString folderFor(Files files);
// Remembers the folder of a chosen file for the next dialog of its kind (in the program home's
// folders.ini: a folder that no longer exists is forgotten, the file is never trusted further).
void remember(Files files, const QString &chosenPath);

QString open(QWidget *parent, const QString &caption, Files files, const QString &filter);
// Who asks before an existing file is replaced: the dialog, or the caller with its own question.
enum class Overwrite { DialogAsks, CallerAsks };
// fileName: the name proposed in the starting folder.
QString save(QWidget *parent, const QString &caption, Files files, const QString &fileName, const QString &filter,
             const QString &defaultSuffix, Overwrite overwrite = Overwrite::DialogAsks);

// The dialog behind both, not yet shown: Qt's own dialog (the same on every desktop), in Chinese
// throughout, the file list included. The caller owns it.
QFileDialog *create(QWidget *parent, Kind kind, const QString &caption, const QString &directory, const QString &filter);
}
