// The writers of one data file take their turns in the order they came. SQLite's own lock does not
// queue: a writer waiting for it only tries again now and then, and one that is unlucky may lose
// every try to the others while they go ahead. So before a write transaction asks for SQLite's
// lock, it takes a ticket here and waits only for the writers that came before it.
//
// The queue lives in a small lock file beside the data file, shared by every process and
// connection that writes it: the file holds the next ticket, and each writer holds a lock on the
// byte of its own ticket from taking the ticket until its transaction ends. The ones behind wait
// until no byte of an earlier ticket is held. The locks are the system's open-file locks, which the
// system lets go when their holder closes the file or dies, so a killed writer never blocks the queue.
#pragma once
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class WriterQueue {
public:
    // The queue of dataFile, in the lock file dataFile + "-writers": made when missing, or joined
    // only when there. Null without it (a folder that takes no file, a file nobody queues for):
    // writers then rely on SQLite's lock alone.
    static std::unique_ptr<WriterQueue> make(const QString &dataFile);
    static std::unique_ptr<WriterQueue> join(const QString &dataFile);
    ~WriterQueue();
    WriterQueue(const WriterQueue &) = delete;
    WriterQueue &operator=(const WriterQueue &) = delete;

    // Takes the next ticket and waits until the writers ahead have finished or are gone, or until
    // limit has passed (a writer ahead that never ends, say in the same thread: then SQLite's lock
    // decides, as without the queue). Between the ticket and leave() the writers behind wait; an
    // enter() that throws (from the notice) has given its ticket back.
    void enter(std::chrono::milliseconds limit);
    void leave();
    // How many writers took a ticket after the one this queue holds: those waiting for it.
    int waitingBehind() const;
    // How many connections of this program wait for their turn at this moment.
    static int waitingHere();

    // Told while a writer has waited longer than noticeAfter: true each time it looks again (about
    // every 20 ms), false once when its turn has come. The windows show that they wait meanwhile.
    static void setNotice(std::function<void(bool waiting)> notice);
    static constexpr std::chrono::milliseconds NoticeAfter{500};

private:
    explicit WriterQueue(int fd) : m_fd(fd) {}
    static std::unique_ptr<WriterQueue> open(const QString &dataFile, int flags);
    bool lock(qint64 offset, qint64 length, bool wait);
    void unlock(qint64 offset, qint64 length);
    // Whether another writer holds a byte of the range.
    bool held(qint64 offset, qint64 length);
    bool anyAheadHeld(quint64 ticket);
    qint64 slot(quint64 ticket) const;
    int m_fd = -1;
    quint64 m_ticket = 0;
    bool m_holding = false;
    bool m_entering = false;  // waiting for the writer ahead
};
