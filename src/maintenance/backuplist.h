// The automatic backups of a folder as the restore offers them: each read only for its version and
// how many documents it holds, opened as a file from elsewhere and only for a short while. The full
// checks are the restore's, on the one chosen.
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>

struct ListedBackup {
    QString path;
    QDateTime made;
    qint64 size = 0;
    int version = 0;
    qint64 documents = 0;  // stock-in, stock-out and return documents
    QString problem;       // why it cannot be offered (damaged, too new, not read in time); empty when it can
    bool offered() const { return problem.isEmpty(); }
};

namespace BackupList {
// Newest first. Each file may take at most `perFile` to read, and all of them together `overall`:
// those not read by then are listed as not read.
QList<ListedBackup> read(const QString &folder, std::chrono::milliseconds perFile = std::chrono::seconds(2),
                         std::chrono::milliseconds overall = std::chrono::seconds(5));
inline const QString NotRead = QStringLiteral("未读取");
ListedBackup readOne(const QString &path, const QDateTime &made, std::chrono::milliseconds limit);
}
