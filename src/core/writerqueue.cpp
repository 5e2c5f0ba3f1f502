#include "writerqueue.h"
#include "dberror.h"
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The next ticket: eight bytes at the start of the file, read and written under their own lock.
constexpr qint64 CounterAt = 0;
constexpr qint64 CounterSize = 8;
// Each ticket's byte, far past the counter; tickets go round after this many, far more writers
// than ever wait at once.
constexpr qint64 SlotsAt = 1 << 20;
constexpr quint64 Slots = 1 << 16;
// How many tickets back a writer looks for writers still ahead of it.
constexpr quint64 Ahead = 256;

std::atomic<int> waitingNow = 0;

struct flock rangeOf(short type, qint64 offset, qint64 length)
{
    struct flock l = {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = offset;
    l.l_len = length;
    return l;
}

std::function<void(bool)> &notice()
{
    static std::function<void(bool)> n;
    return n;
}
}

std::unique_ptr<WriterQueue> WriterQueue::open(const QString &dataFile, int flags)
{
    const QByteArray path = QFile::encodeName(dataFile + QStringLiteral("-writers"));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<WriterQueue>(new WriterQueue(fd));
}

std::unique_ptr<WriterQueue> WriterQueue::make(const QString &dataFile)
{
    return open(dataFile, O_CREAT);
}

std::unique_ptr<WriterQueue> WriterQueue::join(const QString &dataFile)
{
    return open(dataFile, 0);
}

WriterQueue::~WriterQueue()
{
    ::close(m_fd);  // lets go of any lock still held
}

void WriterQueue::setNotice(std::function<void(bool)> n)
{
    notice() = std::move(n);
}

qint64 WriterQueue::slot(quint64 ticket) const
{
    return SlotsAt + qint64(ticket % Slots);
}

bool WriterQueue::lock(qint64 offset, qint64 length, bool wait)
{
    // Open-file locks belong to this connection's own open file, not to the process: two connections
    // of one program queue behind each other as two programs do.
    struct flock l = rangeOf(F_WRLCK, offset, length);
    for (;;) {
        if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool WriterQueue::held(qint64 offset, qint64 length)
{
    // Only looked at, not taken: the writer behind this one waits for this one's own byte.
    struct flock l = rangeOf(F_WRLCK, offset, length);
    // A file system that cannot tell (or any other error) means no queue.
    return ::fcntl(m_fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

bool WriterQueue::anyAheadHeld(quint64 ticket)
{
    // Every writer still ahead, not only the one just ahead: one that gave up waiting (and failed)
    // has let go of its byte while the one it waited for may still be writing.
    const quint64 first = ticket >= Ahead ? ticket - Ahead : 0;
    if (first == ticket)
        return false;
    const qint64 from = slot(first), to = slot(ticket - 1);
    if (from <= to)
        return held(from, to - from + 1);
    return held(from, SlotsAt + qint64(Slots) - from) || held(SlotsAt, to - SlotsAt + 1);  // round the end
}

void WriterQueue::unlock(qint64 offset, qint64 length)
{
    struct flock l = rangeOf(F_UNLCK, offset, length);
    ::fcntl(m_fd, F_OFD_SETLK, &l);
}

void WriterQueue::enter(std::chrono::milliseconds limit)
{
    // Whatever runs while the notice is painted must not begin a write of its own on this
    // connection meanwhile: it would go ahead of the writers queued before it.
    if (m_entering)
        throw DbError(QStringLiteral("a write is waiting for its turn on this connection"));
    if (m_holding)
        return;
    // The ticket and the lock on its byte are taken together, under the counter's lock: whoever
    // takes the next ticket finds this byte locked already.
    if (!lock(CounterAt, CounterSize, true))
        return;
    quint64 next = 0;
    if (::pread(m_fd, &next, sizeof next, CounterAt) != qint64(sizeof next))
        next = 0;
    const quint64 ticket = next;
    ++next;
    const bool taken = ::pwrite(m_fd, &next, sizeof next, CounterAt) == qint64(sizeof next)
        && lock(slot(ticket), 1, false);
    unlock(CounterAt, CounterSize);
    if (!taken)
        return;
    m_ticket = ticket;
    m_holding = true;
    // Given back if the wait ends in an exception (from the notice): leave() is not called then.
    auto giveBack = qScopeGuard([this] { leave(); });
    m_entering = true;

    // A writer holds its byte until its transaction ends (or it dies). Looking often at first keeps
    // a short turn short; a long wait looks less often.
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    ++waitingNow;
    const auto done = qScopeGuard([this, &told] {
        --waitingNow;
        m_entering = false;
        if (told)
            notice()(false);
    });
    while (anyAheadHeld(ticket) && waited.elapsed() < limit.count()) {
        if (waited.elapsed() >= NoticeAfter.count() && notice()) {
            told = true;
            notice()(true);
        }
        QThread::usleep(waited.elapsed() < 50 ? 500 : 5000);
    }
    giveBack.dismiss();
}

void WriterQueue::leave()
{
    if (!m_holding)
        return;
    unlock(slot(m_ticket), 1);
    m_holding = false;
}

int WriterQueue::waitingHere()
{
    return waitingNow;
}

int WriterQueue::waitingBehind() const
{
    if (!m_holding)
        return 0;
    quint64 next = 0;
    if (::pread(m_fd, &next, sizeof next, CounterAt) != qint64(sizeof next))
        return 0;
    return int(next - m_ticket - 1);
}
