/*
 * Shows Qt's own file dialogs with Chinese column texts and remembers, for each kind of file, the
 * folder last chosen, in folders.ini under the settings home. open and save start from that folder
 * (or the documents folder), take the path from the dialog or, when one is set, from the
 * responder, and remember its folder. An empty path, from a cancelled dialog, leaves the
 * remembered folder as it was.
 */
#include "filedialogs.h"
#include "core/appsettings.h"
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace FileDialogs {
namespace {
// When set, open and save call this instead of showing a dialog: it gets the kind, the caption and
// the folder (open) or proposed path (save), and what it returns is remembered like a chosen path.
Responder responder;

// Qt's file list formats sizes and dates in the system locale and names folders and file types
// through catalogue entries its Chinese translation lacks ("Folder", "JPEG image"); the columns
// after the name are written here in Chinese instead. Sorting still uses the real values.
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The order of QFileSystemModel's columns: name, size, type, date modified.
    enum Column { Name, Size, Type, Modified };

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList titles = {QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                           QStringLiteral("修改日期")};
        // Only the four horizontal display titles are replaced; every other section and role comes
        // from the file model.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles.size())
            return titles[section];
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // As the Chinese desktop writes it: "900 字节", "2.9 KB", "1.2 MB".
    static QString sizeText(qint64 bytes)
    {
        // Worked number: 3000 bytes give 3000/1024 ≈ 2.93, written "2.9 KB"; 900 bytes stay "900
        // 字节".
        if (bytes < 1024)
            return QString::number(bytes) + QStringLiteral(" 字节");
        static const char *const units[] = {"KB", "MB", "GB", "TB"};
        double value = double(bytes) / 1024;
        int unit = 0;
        // The unit stops at TB, so 2048 TB is written "2048.0 TB" rather than moving on.
        for (; value >= 1024 && unit < 3; ++unit)
            value /= 1024;
        return QString::number(value, 'f', 1) + ' ' + QLatin1String(units[unit]);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        // Names (with their icons), other roles and any source that is not a file system model
        // pass through unchanged.
        if (!files || role != Qt::DisplayRole || index.column() == Name)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        static const QLocale chinese(QLocale::Chinese, QLocale::China);
        switch (index.column()) {
        case Size:
            return info.isDir() ? QString() : sizeText(info.size());
        case Type:
            if (info.isDir())
                return QStringLiteral("文件夹");
            return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
        case Modified:
            // The date comes from the file model, written in a fixed Chinese form rather than the
            // system locale's.
            return chinese.toString(files->lastModified(source), QStringLiteral("yyyy/M/d H:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};
}

void setResponder(Responder r)
{
    responder = std::move(r);
}

QFileDialog *create(QWidget *parent, Kind kind, const QString &caption, const QString &directory, const QString &filter)
{
    auto *dialog = new QFileDialog(parent, caption, directory, filter);
    // A desktop's own dialog would speak the desktop's language, and ours would be unreachable.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog owns the proxy, so it goes with the dialog.
    dialog->setProxyModel(new ChineseFileColumns(dialog));
    if (kind == Kind::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // Open accepts only a file that exists; save may name a new one.
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    return dialog;
}

namespace {
QString run(QFileDialog &dialog)
{
    // A cancelled dialog gives an empty path, which remember then ignores.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
}

QString key(Files files)
{
    switch (files) {
    case Files::Spreadsheet: return QStringLiteral("folders/spreadsheet");
    case Files::Backup: return QStringLiteral("folders/backup");
    case Files::Pdf: return QStringLiteral("folders/pdf");
    case Files::ReportDefinition: return QStringLiteral("folders/report");
    // Picture leaves the switch and takes the key after it, as would any value the switch does not
    // name.
    case Files::Picture: break;
    }
    return QStringLiteral("folders/picture");
}

QString foldersFile()
{
    return QDir(AppSettings::current().home()).filePath(QStringLiteral("folders.ini"));
}

// A remembered folder is used only while it is a folder; the file holding it is small, and a
// larger one (not written by us) is not read at all.
constexpr qint64 MaxFoldersFileBytes = 64 * 1024;
constexpr qsizetype MaxFolderChars = 4096;
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString folderFor(Files files)
{
    const QFileInfo file(foldersFile());
    // The size is checked before the file is read, so an oversized file is never parsed.
    if (file.isFile() && file.size() <= MaxFoldersFileBytes) {
        const QString folder = QSettings(file.filePath(), QSettings::IniFormat).value(key(files)).toString();
        // Relative, over-long or vanished folders are dropped, and the documents folder (or the
        // home folder) is used instead.
        if (!folder.isEmpty() && folder.size() <= MaxFolderChars && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return documentsFolder();
}

void remember(Files files, const QString &chosenPath)
{
    // The folder holding the chosen file, not the file itself.
    const QString folder = QFileInfo(chosenPath).absolutePath();
    const QFileInfo file(foldersFile());
    // Nothing is written when the settings folder is missing, or when the path exists but is not a
    // file or is larger than folderFor would read.
    if (chosenPath.isEmpty() || folder.size() > MaxFolderChars || !file.dir().exists()
        || (file.exists() && (!file.isFile() || file.size() > MaxFoldersFileBytes)))
        return;
    {
        // The inner scope makes QSettings write the file when it closes, so the permissions below
        // apply to a file that exists.
        QSettings settings(file.filePath(), QSettings::IniFormat);
        settings.setValue(key(files), folder);
    }
    // Only the owner may read or write the remembered folders.
    QFile::setPermissions(file.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString open(QWidget *parent, const QString &caption, Files files, const QString &filter)
{
    const QString folder = folderFor(files);
    QString path;
    if (responder) {
        path = responder(Kind::Open, caption, folder);
    } else {
        const std::unique_ptr<QFileDialog> dialog(create(parent, Kind::Open, caption, folder, filter));
        path = run(*dialog);
    }
    remember(files, path);
    return path;
}

QString save(QWidget *parent, const QString &caption, Files files, const QString &fileName, const QString &filter,
             const QString &defaultSuffix, Overwrite overwrite)
{
    // The file name is proposed inside the remembered folder.
    const QString proposed = QDir(folderFor(files)).filePath(fileName);
    QString path;
    if (responder) {
        path = responder(Kind::Save, caption, proposed);
    } else {
        const std::unique_ptr<QFileDialog> dialog(create(parent, Kind::Save, caption, proposed, filter));
        dialog->setDefaultSuffix(defaultSuffix);
        if (overwrite == Overwrite::CallerAsks)
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
        path = run(*dialog);
    }
    remember(files, path);
    return path;
}
}
