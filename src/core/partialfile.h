// Files being written that are not yet whole: a backup before it is renamed into place, the private
// copy of a backup that a restore checks. Each is named ".karvel-partial-XXXXXX" in a folder a later
// run looks in, and held under an exclusive lock (flock) for as long as it is written: a later run
// removes the leftovers of a killed one, which nobody holds, and leaves alone a file that another
// instance, or a scheduled backup, is writing right now.
#pragma once
#include <QString>

class PartialFile {
public:
    PartialFile() = default;
    // Removes the file with SQLite's companions (-journal, -wal, -shm), unless it was moved into place.
    ~PartialFile();
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    // Creates a new empty private file (mode 0600) in folder and locks it; a file made earlier by
    // this object is removed first. Throws DbError with the reason.
    void create(const QString &folder);
    QString path() const { return m_path; }
    // Puts the finished file at target, over an existing file only when replaceExisting; the file is
    // no longer partial then. False when it could not be moved (it stays partial).
    bool moveTo(const QString &target, bool replaceExisting);
    // Removes the file and its companions now.
    void remove();

    // Removes the partial files in folder that no one holds locked, with their companions, and
    // companions left without their file. A folder that cannot be read or written is left alone.
    // Returns how many partial files were removed.
    static int removeStale(const QString &folder);
    static inline const QString NamePrefix = QStringLiteral(".karvel-partial-");

private:
    QString m_path;
    int m_lock = -1;  // the open descriptor that holds the lock
};
