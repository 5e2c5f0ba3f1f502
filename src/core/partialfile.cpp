#include "partialfile.h"
#include "dberror.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QStringList Companions = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Whether path still names the file open as fd: a lock on a file that was removed and made anew
// under the same name locks nothing anyone can find.
bool names(const QString &path, int fd)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::stat(encoded(path).constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

QString randomName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = PartialFile::NamePrefix;
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

void removeWithCompanions(const QString &path)
{
    // Companions first: a companion is never left without its file by a removal half done.
    for (const QString &suffix : Companions)
        ::unlink(encoded(path + suffix).constData());
    ::unlink(encoded(path).constData());
}
}

PartialFile::~PartialFile()
{
    remove();
}

void PartialFile::remove()
{
    if (!m_path.isEmpty())
        removeWithCompanions(m_path);
    m_path.clear();
    if (m_lock >= 0)
        ::close(m_lock);  // the lock goes with the descriptor
    m_lock = -1;
}

void PartialFile::create(const QString &folder)
{
    remove();
    const QString dir = QFileInfo(folder).absoluteFilePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = dir + '/' + randomName();
        const int fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw DbError(QStringLiteral("无法建立文件：%1（%2）")
                              .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Another run's clean-up may have found the new file before it was locked, and removed it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !names(path, fd)) {
            ::close(fd);
            continue;
        }
        m_path = path;
        m_lock = fd;
        return;
    }
    throw DbError(QStringLiteral("无法在 %1 中建立临时文件").arg(QDir::toNativeSeparators(dir)));
}

bool PartialFile::moveTo(const QString &target, bool replaceExisting)
{
    if (m_path.isEmpty())
        return false;
    bool moved;
    if (replaceExisting)
        moved = std::rename(encoded(m_path).constData(), encoded(target).constData()) == 0;
    else
        moved = QFile::rename(m_path, target);  // refuses a file that appeared meanwhile
    if (!moved)
        return false;
    for (const QString &suffix : Companions)
        ::unlink(encoded(m_path + suffix).constData());
    m_path.clear();
    return true;
}

int PartialFile::removeStale(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    const QStringList entries = dir.entryList({NamePrefix + '*'}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    int removed = 0;
    for (const QString &name : entries) {
        const QString path = dir.absoluteFilePath(name);
        if (std::any_of(Companions.begin(), Companions.end(), [&](const QString &s) { return name.endsWith(s); }))
            continue;
        const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held by its writer, in this process or another: left alone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && names(path, fd)) {
            removeWithCompanions(path);
            if (!QFileInfo::exists(path))
                ++removed;
        }
        ::close(fd);
    }
    for (const QString &name : entries)
        for (const QString &suffix : Companions)
            if (name.endsWith(suffix) && !dir.exists(name.chopped(suffix.size())))
                ::unlink(encoded(dir.absoluteFilePath(name)).constData());
    return removed;
}
