/*
 * Runs each test program so that Qt warnings become test failures, routes message boxes to the
 * innermost live MessageLog, and builds temporary program homes on a fresh SQLite file or a
 * throwaway server database. TestRun::exec puts failOnWarnings in front of QTest's own message
 * handler; warnings printed outside a test function are kept until finish reports them.
 * MessageLogs nest: each saves the log it hides and restores it when destroyed, so logs must end
 * in the reverse order of their creation. TestEngine creates, drops and restricts server
 * databases, TestHome combines those helpers, and LogEntries reads the operation log by sequence
 * number.
 */
#include "testsupport.h"
#include "tooling.h"
#include "core/appsettings.h"
#include "core/passwords.h"
#include "core/schema.h"
#include "widgets/textfields.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
// Tries Cancel, then No, then Ok, so a failed test takes the least committing path; a box offering
// none of them gets its own default button.
QMessageBox::StandardButton safestButton(const Messages::Box &box)
{
    for (const QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (box.buttons.testFlag(b))
            return b;
    return box.defaultButton;
}

QString describe(const Messages::Box &box)
{
    return QStringLiteral("\"%1\" (title \"%2\")").arg(box.text, box.title);
}

// Fails the running test; outside a test function it is a warning, which fails the run.
void failTest(const QString &message)
{
    // qFail reports this file and line, not the caller's.
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    else
        qWarning("%s", qPrintable(message));
}

// Outside any MessageLog: a real box would wait for a user the test does not have.
QMessageBox::StandardButton unexpectedBox(const Messages::Box &box)
{
    failTest(QStringLiteral("a message box no test expected: ") + describe(box));
    // The test has already failed, but the code that showed the box still needs a button to go on
    // with.
    return safestButton(box);
}
}

namespace TestRun {
namespace {
// failOnWarnings forwards every message it does not swallow to this handler, so QTest still logs
// it.
QtMessageHandler testLogHandler = nullptr;  // QTest's own, or Qt's default outside the run
// Guards strayWarnings, because Qt calls the handler on whichever thread printed.
QMutex strayMutex;
QStringList strayWarnings;

// Qt's own warnings that do not come from a fault of ours. Each is matched as narrowly as it can be.
bool tolerated(const QString &message)
{
    // The offscreen platform the tests run on has no window system to pass a window's size limits
    // on to, no stacking order and no keyboard to grab: Qt says so whenever a window with a fixed or
    // minimum size is shown, a window is raised or lowered, or a popup (a menu, a list) opens.
    static const QStringList offscreenLimits = {QStringLiteral("This plugin does not support propagateSizeHints()"),
                                                QStringLiteral("This plugin does not support raise()"),
                                                QStringLiteral("This plugin does not support lower()"),
                                                QStringLiteral("This plugin does not support grabbing the keyboard")};
    // Only these exact texts pass, and only on the offscreen platform; the same text on a real
    // display still fails.
    if (offscreenLimits.contains(message) && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
    return false;
}

void failOnWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A tolerated warning returns before forwarding, so it is not printed at all.
    if (type == QtWarningMsg && tolerated(message))
        return;
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        // Counts only the main thread inside a test function; warnings from other threads cannot
        // fail the function directly, so they are kept for finish.
        const bool inTestFunction = QTest::currentTestFunction() && QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread();
        // An exact-match pattern is registered, and QTest applies it when the message reaches its
        // handler below. For example, "a.b" becomes ^a\.b$, so a matching QTest::ignoreMessage
        // still takes precedence.
        if (inTestFunction && type == QtWarningMsg) {
            // Through QTest, so that a warning the test expects (QTest::ignoreMessage) stays allowed.
            QTest::failOnWarning(QRegularExpression('^' + QRegularExpression::escape(message) + '$'));
        } else if (inTestFunction) {
            // A critical message has no ignoreMessage escape: it is logged first, then the
            // function fails at the location of the Qt message.
            testLogHandler(type, context, message);
            QTest::qFail(qPrintable(QStringLiteral("Qt printed: ") + message), context.file, context.line);
            return;
        } else {
            const QMutexLocker lock(&strayMutex);
            strayWarnings << message;
        }
    }
    testLogHandler(type, context, message);
}
}

int exec(QObject *testObject, int argc, char **argv)
{
    QTest::qInit(testObject, argc, argv);  // installs QTest's log handler
    // The handler installed by qInit is saved, so that failOnWarnings can wrap it.
    testLogHandler = qInstallMessageHandler(failOnWarnings);
    // Until a MessageLog exists, any box fails the running test.
    Messages::setResponder(unexpectedBox);
    const int status = QTest::qRun();
    // Restores Qt's default before qCleanup, so nothing is forwarded to QTest's handler while
    // QTest takes its logging down.
    qInstallMessageHandler(nullptr);
    QTest::qCleanup();
    // The test object and what it holds go after the run: their warnings count too.
    testLogHandler = qInstallMessageHandler(failOnWarnings);
    return status;
}

int finish(int status)
{
    // Called after the test object is destroyed, so warnings from its destructor are counted here.
    const QMutexLocker lock(&strayMutex);
    if (strayWarnings.isEmpty())
        return Tooling::status(status);
    std::fprintf(stderr, "FAIL: %d Qt warning(s) outside the test functions:\n", int(strayWarnings.size()));
    for (const QString &w : std::as_const(strayWarnings))
        std::fprintf(stderr, "  %s\n", qPrintable(w));
    // A passing run with stray warnings returns 1. A failing status keeps its own value after
    // Tooling::status, so 77 failures become 78.
    return status ? Tooling::status(status) : 1;
}
}

namespace TestEngine {

bool server()
{
    // Only the exact value "postgresql" selects the server engine; an unset variable or any other
    // value means SQLite.
    return qgetenv("KARVEL_TEST_ENGINE") == "postgresql";
}

void skipWithoutServer()
{
    if (server() && qEnvironmentVariableIsEmpty("KARVEL_TEST_SERVER")) {
        std::fprintf(stderr, "no test server (KARVEL_TEST_SERVER): the server half is skipped\n");
        std::exit(77);
    }
}

DatabaseConfig serverConfig(const QString &name, const QString &address)
{
    // For example, "db.local:5433" gives host db.local and port 5433; an address without a colon
    // gives port 0.
    const QStringList hostAndPort = (address.isEmpty() ? qEnvironmentVariable("KARVEL_TEST_SERVER") : address).split(':');
    DatabaseConfig c;
    c.kind = "postgresql";
    c.host = hostAndPort.value(0);
    c.port = hostAndPort.value(1).toInt();
    c.user = "postgres";
    c.name = name;
    return c;
}

namespace {
// Runs one statement of database administration in the server's own database.
void administer(const DatabaseConfig &server, const QString &statement)
{
    // Connects to the server's postgres database, because PostgreSQL cannot drop the database a
    // session is connected to. Any error from opening or executing goes up to the caller.
    DatabaseConfig own = server;
    own.name = "postgres";
    Database admin;
    admin.open(own);
    admin.exec(statement);
}
}

DatabaseConfig newServerDatabase(const QString &address, const QString &collate, const QString &ctype)
{
    // Only the default address can end the process as skipped; a test that passes an address is
    // not checked.
    if (address.isEmpty())
        skipWithoutServer();
    static int serial = 0;
    // The process id, the milliseconds modulo 10^8 and a per-process counter keep the names apart
    // across parallel programs and repeated calls. For example, pid 4242 at 123456789012 ms on the
    // first call ends in 4242_56789012_1.
    const DatabaseConfig config = serverConfig(QStringLiteral("karvel_%1_%2_%3")
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                                                   .arg(++serial),
                                               address);
    // Byte order for text, as SQLite compares; upper and lower of Latin letters only, as SQLite's.
    // (Fixed names of the tests, not values.)
    administer(config, QStringLiteral("create database %1 encoding 'UTF8' lc_collate '%2' lc_ctype '%3' template template0")
                           .arg(config.name, collate, ctype));
    return config;
}

void dropServerDatabase(const DatabaseConfig &config)
{
    try {
        // "if exists" and "with (force)" let the drop succeed when the database was never made or
        // still has connections. A DbError here is still a qWarning, which fails the test or the
        // run through failOnWarnings.
        administer(config, QStringLiteral("drop database if exists %1 with (force)").arg(config.name));
    } catch (const DbError &e) {
        qWarning("test database %s not dropped: %s", qPrintable(config.name), qPrintable(e.message()));
    }
}

void writeSettings(const QString &home, const DatabaseConfig &config)
{
    QFile ini(home + "/karvel.ini");
    // qFatal aborts the program, so the settings are never half written.
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("karvel.ini not written in %s", qPrintable(home));
    QString text = QStringLiteral("[database]\nkind=%1\nhost=%2\nport=%3\nname=%4\nuser=%5\n")
                       .arg(config.kind, config.host)
                       .arg(config.port)
                       .arg(config.name, config.user);
    // A password line is written only when one is set; the user is "postgres" otherwise without
    // one.
    if (!config.password.isEmpty())
        text += QStringLiteral("password=") + config.password + '\n';
    ini.write(text.toUtf8());
}

void refuse(Database &db, const QString &name, const QString &action, const QString &table,
            const QString &condition, const QString &message)
{
    // On SQLite, raise(abort) fails the statement with the message. For example, refuse(db, "t1",
    // "delete", "items", "old.qty > 0") runs: create trigger t1 before delete on items when
    // old.qty > 0 begin select raise(abort, 'refused'); end.
    if (!db.isServer()) {
        db.exec(QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, '%5'); end")
                    .arg(name, action, table, condition.isEmpty() ? QString() : "when " + condition, message));
        return;
    }
    // A PostgreSQL row trigger must return the row to let the operation go on; delete has only
    // old, while insert and update have new.
    const QString row = action == QLatin1String("delete") ? QStringLiteral("old") : QStringLiteral("new");
    db.exec(QStringLiteral("create function %1() returns trigger language plpgsql as $$ begin "
                           "if %2 then raise exception '%3'; end if; return %4; end $$")
                .arg(name, condition.isEmpty() ? QStringLiteral("true") : condition, message, row));
    db.exec(QStringLiteral("create trigger %1 before %2 on %3 for each row execute function %1()").arg(name, action, table));
}

void dropRefusal(Database &db, const QString &name, const QString &table)
{
    // Server triggers are named per table, whereas SQLite trigger names are global. The function
    // is dropped after its trigger, which still uses it until then.
    db.exec(db.isServer() ? QStringLiteral("drop trigger %1 on %2").arg(name, table) : QStringLiteral("drop trigger %1").arg(name));
    if (db.isServer())
        db.exec(QStringLiteral("drop function %1()").arg(name));
}
}

TestHome::TestHome()
{
    Passwords::useMinimumCostForTests();
    TextFields::install();  // the windows under test behave as in the program
    // Throws before anything is created, so there is nothing to clean up.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    // From here on, settings resolve against the temporary folder, which writeSettings and
    // initialPassword below rely on.
    AppSettings::setCurrent(m_dir.path());
    if (TestEngine::server()) {
        m_config = TestEngine::newServerDatabase();
        TestEngine::writeSettings(m_dir.path(), m_config);
        try {
            ServerDatabase::create(m_config, AppSettings::current().initialPassword());
        } catch (...) {
            TestEngine::dropServerDatabase(m_config);  // the destructor does not run for a half-made home
            throw;
        }
    } else {
        // The file is created first; m_config.file then points open at the same path.
        DataFile::create(dataFile(), AppSettings::current().initialPassword());
        m_config.file = dataFile();
    }
    m_db.open(m_config);
    m_db.useWriteAheadLog();  // as the program does once the file passed its checks
}

TestHome::~TestHome()
{
    // The connection is closed before its database is dropped.
    m_db.close();
    if (m_config.isServer())
        TestEngine::dropServerDatabase(m_config);
}

// The same path as dataFileIn(path()); on the server engine no file is made there.
QString TestHome::dataFile() const
{
    return m_dir.path() + "/data/karv.db";
}

namespace {
// The innermost live log; each log keeps the one it hides in m_outer.
MessageLog *currentLog = nullptr;

void answerWith(MessageLog *log)
{
    // The lambda holds a raw pointer, so a log may answer only while it lives; its destructor
    // installs the outer log or unexpectedBox.
    if (log)
        Messages::setResponder([log](const Messages::Box &box) { return log->respondTo(box); });
    else
        Messages::setResponder(unexpectedBox);
}
}

// A new log hides the current one until it is destroyed.
MessageLog::MessageLog() : m_outer(currentLog)
{
    currentLog = this;
    answerWith(this);
}

MessageLog::~MessageLog()
{
    currentLog = m_outer;
    answerWith(m_outer);
    // Leftover expectations fail only a test that is still passing inside a test function, so they
    // are not piled onto an earlier failure.
    if (!m_expected.isEmpty() && QTest::currentTestFunction() && !QTest::currentTestFailed())
        failTest(QStringLiteral("message boxes expected but never shown: ") + pending().join(QStringLiteral(" | ")));
}

MessageLog &MessageLog::expect(const QString &text, QMessageBox::StandardButton a)
{
    // An empty pattern marks an exact-text expectation, which respondTo checks first.
    m_expected.append({text, {}, a});
    return *this;
}

MessageLog &MessageLog::expect(const QRegularExpression &pattern, QMessageBox::StandardButton a)
{
    m_expected.append({{}, pattern, a});
    return *this;
}

MessageLog &MessageLog::expectNotices(const QStringList &texts)
{
    for (const QString &t : texts)
        expect(t);
    return *this;
}

QStringList MessageLog::pending() const
{
    QStringList t;
    for (const Expected &e : m_expected)
        t << (e.pattern.pattern().isEmpty() ? e.text : QStringLiteral("/%1/").arg(e.pattern.pattern()));
    return t;
}

QMessageBox::StandardButton MessageLog::respondTo(const Messages::Box &box)
{
    // Every box is recorded, and whileShown runs, even when the box then fails the test.
    boxes.append(box);
    if (whileShown)
        whileShown(box);
    if (m_expected.isEmpty()) {
        failTest(QStringLiteral("a message box no test expected: ") + describe(box));
        return safestButton(box);
    }
    // Expectations are consumed in order, and a mismatched one is consumed too.
    const Expected next = m_expected.takeFirst();
    const bool matches = next.pattern.pattern().isEmpty() ? box.text == next.text : next.pattern.match(box.text).hasMatch();
    if (!matches) {
        failTest(QStringLiteral("message box %1 where \"%2\" was expected").arg(describe(box), pending().value(0, next.text)));
        return safestButton(box);
    }
    QMessageBox::StandardButton a = next.answer;
    if (a == QMessageBox::NoButton) {
        // Only a box with one button is answered without saying how.
        const int offered = std::popcount(uint(box.buttons.toInt()));
        if (offered != 1) {
            failTest(QStringLiteral("message box %1 offers %2 buttons: the test must say which answers it")
                         .arg(describe(box))
                         .arg(offered));
            return safestButton(box);
        }
        a = QMessageBox::StandardButton(box.buttons.toInt());
    }
    // Also catches an explicit answer the box lacks, such as Yes for an Ok-only notice.
    if (!box.buttons.testFlag(a)) {
        failTest(QStringLiteral("message box %1 does not offer the answer %2").arg(describe(box)).arg(int(a)));
        return safestButton(box);
    }
    return a;
}

QStringList MessageLog::texts() const
{
    QStringList t;
    for (const auto &b : boxes)
        t << b.text;
    return t;
}

PreviewLog::PreviewLog(QList<SpreadsheetPreview::Answer> a) : answers(std::move(a))
{
    // Answers are taken while more than one remains, then the last is repeated. For example,
    // {Reject, Accept} yields Reject, Accept, Accept, and so on.
    SpreadsheetPreview::setResponder([this](const SpreadsheetPreview::Shown &s) {
        shown.append(s);
        return answers.size() > 1 ? answers.takeFirst() : answers.constFirst();
    });
}

PreviewLog::~PreviewLog()
{
    // Clears the responder, so the captured this is never called after the log ends.
    SpreadsheetPreview::setResponder({});
}

QString dataFileIn(const QString &home)
{
    return home + "/data/karv.db";
}

std::function<void(const QString &home)> dataFileWith(const QStringList &statements)
{
    return [statements](const QString &home) {
        // The store is created before the connection opens, so the statements run on a store that
        // passed creation.
        DataFile::create(dataFileIn(home), "8530");
        Database db;
        DatabaseConfig config;
        config.file = dataFileIn(home);
        db.open(config);
        for (const QString &s : statements)
            db.exec(s);
    };
}

namespace LogEntries {
qint64 mark(Database &db)
{
    // Returns 0 on an empty log, so since(db, mark(db)) taken on a new store returns every entry
    // written later.
    return db.scalar("select coalesce(max(xh), 0) from czrz").toLongLong();
}

QList<OperationLog::Stored> since(Database &db, qint64 mark)
{
    QList<OperationLog::Stored> entries;
    // The column list comes from OperationLog for this db, so storedFrom reads exactly what the
    // select returns.
    QSqlQuery q = db.exec(QString("select %1 from czrz where xh > :mark order by xh").arg(OperationLog::columns(db)), {{"mark", mark}});
    while (q.next())
        entries << OperationLog::storedFrom(q);
    return entries;
}

QString allText(Database &db)
{
    QStringList texts;
    // Mark 0 reads the whole log; each entry contributes four lines.
    for (const OperationLog::Stored &e : since(db, 0))
        texts << e.command << e.action << e.key << e.summary;
    return texts.join('\n');
}
}
