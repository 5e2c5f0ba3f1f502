// Shared test fixtures: a temporary program home with a fresh data file, and message recording.
#pragma once
#include "core/database.h"
#include "core/operationlog.h"
#include "widgets/messages.h"
#include <QApplication>
#include <QRegularExpression>
#include "widgets/spreadsheetpreview.h"
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

// Every test program's main(): QTEST_MAIN and QTEST_GUILESS_MAIN as Qt defines them, except that a
// Qt warning (or worse) is a fault. A warning in a test function fails that function, unless the
// test expects it with QTest::ignoreMessage(); one printed outside the test functions or by another
// thread fails the run at its end. Warnings of Qt's own that our code cannot avoid are let through,
// each named in testsupport.cpp with the reason. (<QTest> is included above, so Qt's definitions
// are replaced here whichever of the two headers a test includes first.)
namespace TestRun {
int exec(QObject *testObject, int argc, char **argv);
// The status of the whole run: failed when a warning came outside the test functions.
int finish(int status);
}
#define KARVEL_TEST_MAIN_WITH(Application, TestObject) \
    int main(int argc, char *argv[]) \
    { \
        Application app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        int status = 0; \
        { \
            TestObject tc; \
            QTEST_SET_MAIN_SOURCE_PATH \
            status = TestRun::exec(&tc, argc, argv); \
        } \
        return TestRun::finish(status); \
    }
#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#define QTEST_MAIN(TestObject) KARVEL_TEST_MAIN_WITH(QApplication, TestObject)
#define QTEST_GUILESS_MAIN(TestObject) KARVEL_TEST_MAIN_WITH(QCoreApplication, TestObject)

// The engine the data tests run on. CTest runs each data suite twice: on SQLite, and with
// KARVEL_TEST_ENGINE=postgresql on the throwaway server that KARVEL_TEST_SERVER (host:port) names.
namespace TestEngine {
bool server();
// The server half without a server to run on ends the test program as skipped.
void skipWithoutServer();
// How to reach database name on a server at address (host:port; empty: KARVEL_TEST_SERVER's).
DatabaseConfig serverConfig(const QString &name, const QString &address = {});
// A new, empty database on that server (in the C locale unless told otherwise), and its removal.
DatabaseConfig newServerDatabase(const QString &address = {}, const QString &collate = QStringLiteral("C"),
                                 const QString &ctype = QStringLiteral("C"));
void dropServerDatabase(const DatabaseConfig &config);
// Names the server database in the karvel.ini of home, as a workstation's settings would.
void writeSettings(const QString &home, const DatabaseConfig &config);
// Makes the engine refuse every `action` ("insert", "update" or "delete") on table, or only rows
// where `condition` holds (written with new. or old.), with `message`: a trigger named name on
// either engine, so a test can make one statement of a save fail. dropRefusal takes it away.
void refuse(Database &db, const QString &name, const QString &action, const QString &table,
            const QString &condition = {}, const QString &message = QStringLiteral("refused"));
void dropRefusal(Database &db, const QString &name, const QString &table);
}

// A program home in a temporary folder with a new store, opened: a data file, or on the server
// engine a database of its own (named in the home's karvel.ini, dropped again at the end).
class TestHome {
public:
    TestHome();
    ~TestHome();
    QString path() const { return m_dir.path(); }
    QString dataFile() const;  // SQLite only
    // How to open another connection to the same store.
    const DatabaseConfig &config() const { return m_config; }
    bool server() const { return m_config.isServer(); }
    Database &db() { return m_db; }

private:
    QTemporaryDir m_dir;
    DatabaseConfig m_config;
    Database m_db;
};

// Answers the message boxes a test expects, in the order it expects them, and records every box.
// A box nobody expected, a box whose text is not the next one expected, or an answer the box does
// not offer fails the running test (the box is then answered with its safest button: Cancel, No or
// OK). The log answers boxes from its construction to its end; a test's log ends with the test,
// whether it passed or failed, and outside any log a box fails the test too.
//     MessageLog log;
//     log.expect("您确定要删除吗？", QMessageBox::Ok).expect("该记录已不存在，请重新查询。");
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    // The next box says exactly `text` and is answered with `answer`; without an answer the box
    // must offer a single button, which answers it.
    MessageLog &expect(const QString &text, QMessageBox::StandardButton answer = QMessageBox::NoButton);
    // The next box's text matches `pattern` (for a text that holds an engine's words or a path).
    MessageLog &expect(const QRegularExpression &pattern, QMessageBox::StandardButton answer = QMessageBox::NoButton);
    // Notices (a box with a single button) that say these texts, in this order.
    MessageLog &expectNotices(const QStringList &texts);
    // The texts still expected, not yet shown.
    QStringList pending() const;

    // Runs while each box is up, before it is answered: what a test looks at, or does, meanwhile
    // (where the focus is, a modal box's own event loop).
    std::function<void(const Messages::Box &)> whileShown;

    QList<Messages::Box> boxes;
    QStringList texts() const;

    // How the log answers a box (its responder).
    QMessageBox::StandardButton respondTo(const Messages::Box &box);

private:
    struct Expected {
        QString text;
        QRegularExpression pattern;
        QMessageBox::StandardButton answer;
    };
    QList<Expected> m_expected;
    MessageLog *m_outer = nullptr;
};

// Answers every spreadsheet preview (instead of showing it) with the next of `answers`, the last
// one again once they are used up, and keeps what each showed.
class PreviewLog {
public:
    explicit PreviewLog(QList<SpreadsheetPreview::Answer> answers = {SpreadsheetPreview::Answer::Accept});
    ~PreviewLog();
    QList<SpreadsheetPreview::Shown> shown;
    QList<SpreadsheetPreview::Answer> answers;
};

// The data file of a program home.
QString dataFileIn(const QString &home);
// Prepares a home for a start-up or a check: a good data file, then `statements` run on it and the
// connection closed.
std::function<void(const QString &home)> dataFileWith(const QStringList &statements);

// The control of a window with this object name; a test without it cannot go on.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The operation log's entries written after a mark, to see what one change logged.
namespace LogEntries {
// The last sequence number in the log now.
qint64 mark(Database &db);
// The entries after mark, in order.
QList<OperationLog::Stored> since(Database &db, qint64 mark);
// Every entry's fields joined, for a look for a text that must never be logged.
QString allText(Database &db);
}
