// Waiting on what can be seen instead of on time: another connection held up by a lock, a modal
// dialog answered as soon as it shows, a window that must become active.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>

class Database;

// Sees another connection wait for a lock that the test's own connection holds: on SQLite it has
// queued behind the test's write transaction, or its busy handler runs (replaced by one that records the wait and keeps to the connection's own busy
// time-out, so a connection that would not wait is never seen waiting), on the server its backend
// has a lock not granted. The test holds the lock until waited() says so, then lets go.
class LockWait {
public:
    // In the other connection's thread, right after it is opened.
    void watch(Database &other);
    // Whether the other connection waits (or, on SQLite, has waited) for a lock; asked through the
    // test's own connection to the same store.
    bool waited(Database &own) const;

private:
    static int busy(void *self, int attempt);
    std::atomic<bool> m_watching = false;
    std::atomic<int> m_backend = 0;  // the server process of the other connection
    std::atomic<bool> m_busy = false;
    int m_busyTimeout = 0;  // ms
    QElapsedTimer m_busySince;
};

// While it lives, gives each modal window that shows to `answer`, which closes the window and returns
// true when it is the one it expects. A modal window it does not take (nobody answers it) is closed
// after a few seconds and fails the test, instead of hanging until CTest's time-out.
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<bool(QWidget *modal)> answer);
    int answered() const { return m_answered; }

private:
    void look();
    std::function<bool(QWidget *)> m_answer;
    QTimer m_timer;
    QPointer<QWidget> m_unanswered;
    QElapsedTimer m_unansweredSince;
    int m_answered = 0;
};

// Shows w and makes it the active window; a window that does not become active fails the test.
void showActive(QWidget *w);
