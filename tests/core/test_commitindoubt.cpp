// A commit whose outcome the program cannot know: the connection breaks while COMMIT is on its way
// or after the server stored it and before the answer came back. The stock save and the equipment
// save say so and never store the document a second time by themselves; a server backup keeps the
// snapshot it read whole. The break is made by a small relay between the program and the server
// that cuts the connection at the commit, so the moment is exact and never a matter of timing.
#include "testsupport.h"
#include "core/session.h"
#include "equipment/equipmentregistration.h"
#include "maintenance/backup.h"
#include "stock/stockfixture.h"
#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <arpa/inet.h>
#include <fcntl.h>
#include <atomic>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Relays every connection to the server at serverPort; once armed, cuts the next transaction's
// COMMIT: before it reaches the server (nothing stored) or after the server answered it (stored),
// in both cases without the program hearing the answer.
class CommitCutter {
public:
    enum Cut { BeforeServer, AfterServer };

    explicit CommitCutter(int serverPort) : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = address(0);
        socklen_t size = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            qFatal("relay not started");
        m_port = ntohs(a.sin_port);
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            qFatal("relay not started");
        m_thread = std::thread([this] { run(); });
    }
    ~CommitCutter()
    {
        m_stop = true;
        const char c = 0;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &c, 1);
        m_thread.join();
        for (const auto &[client, server] : m_pairs) {
            ::close(client);
            ::close(server);
        }
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    int port() const { return m_port; }
    void arm(Cut how)
    {
        m_how = how;
        m_armed = true;
    }
    bool cut() const { return m_cut; }
    // How db's connection reaches the server through this relay.
    DatabaseConfig through(DatabaseConfig config) const
    {
        config.host = QStringLiteral("127.0.0.1");
        config.port = m_port;
        config.sslmode = QStringLiteral("disable");  // the relay reads the messages
        return config;
    }

private:
    static sockaddr_in address(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    void drop(int client)
    {
        ::close(client);
        ::close(m_pairs[client]);
        m_pairs.erase(client);
        m_held.erase(client);
    }
    void run()
    {
        // The simple query "COMMIT" as the driver sends it, and the server's "ready" after an answer.
        static const QByteArray commit("Q\0\0\0\x0b" "COMMIT\0", 12);
        static const QByteArray ready("Z\0\0\0\x05", 5);
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (const auto &[client, server] : m_pairs) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in a = address(m_serverPort);
                if (client >= 0 && server >= 0 && ::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
                    m_pairs[client] = server;
                } else {
                    ::close(client);
                    ::close(server);
                }
            }
            for (size_t i = 2; i < fds.size(); i += 2) {
                const int client = fds[i].fd, server = fds[i + 1].fd;
                char buffer[65536];
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::read(client, buffer, sizeof buffer);
                    if (n <= 0) {
                        drop(client);
                        continue;
                    }
                    const QByteArray data(buffer, n);
                    if (m_armed && data.contains(commit)) {
                        m_armed = false;
                        if (m_how == BeforeServer) {
                            m_cut = true;
                            drop(client);
                            continue;
                        }
                        m_held.insert({client, QByteArray()});
                    }
                    [[maybe_unused]] const auto written = ::write(server, data.constData(), data.size());
                }
                if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::read(server, buffer, sizeof buffer);
                    if (n <= 0) {
                        drop(client);
                        continue;
                    }
                    if (auto held = m_held.find(client); held != m_held.end()) {
                        // The server has answered the commit: it is stored, and the program never hears it.
                        held->second += QByteArray(buffer, n);
                        if (held->second.contains(ready)) {
                            m_cut = true;
                            drop(client);
                        }
                        continue;
                    }
                    [[maybe_unused]] const auto written = ::write(client, buffer, n);
                }
            }
        }
    }

    int m_serverPort;
    int m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::map<int, int> m_pairs;        // client socket → server socket
    std::map<int, QByteArray> m_held;  // clients whose commit answer is kept from them
    std::atomic<bool> m_stop{false}, m_armed{false}, m_cut{false};
    std::atomic<Cut> m_how{BeforeServer};
    std::thread m_thread;
};

int count(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}

const QString inDoubt = QStringLiteral("与数据库服务器的连接在保存时中断，无法确定这次修改是否已经保存。"
                                       "请先查询核对（例如单据是否已在查询中），再决定是否重新录入。");
}

class TestCommitInDoubt : public QObject {
    Q_OBJECT
private slots:
    void init();
    void stockSave_data();
    void stockSave();
    void equipmentSave_data();
    void equipmentSave();
    void serverBackup_data();
    void serverBackup();
};

void TestCommitInDoubt::init()
{
    if (!TestEngine::server())
        QSKIP("a data file commits on this machine: its outcome is always known");
    StockFixture::logIn();
    session().pubqx1 = "1";  // may register equipment
}

namespace {
void addCuts()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("stored");
    QTest::newRow("commit never reached the server") << int(CommitCutter::BeforeServer) << false;
    QTest::newRow("commit stored, answer lost") << int(CommitCutter::AfterServer) << true;
}
}

void TestCommitInDoubt::stockSave_data()
{
    addCuts();
}

void TestCommitInDoubt::stockSave()
{
    QFETCH(int, cut);
    QFETCH(bool, stored);
    TestHome home;
    StockFixture::addReferenceRows(home.db());
    CommitCutter relay(home.config().port);
    Database db;
    db.open(relay.through(home.config()));

    relay.arm(CommitCutter::Cut(cut));
    const SaveResult doubt = StockFixture::stockIn(db, {{"A", 5, 2}, {"B", 1, 3}});
    QVERIFY(relay.cut());
    QCOMPARE(doubt.kind, SaveResult::Failed);
    QCOMPARE(doubt.message, inDoubt);
    QVERIFY(doubt.number.isEmpty());
    // Stored once or not at all, never again by the save itself; the stock agrees with the documents.
    QCOMPARE(count(home.db(), "bgyprkzb"), stored ? 1 : 0);
    QCOMPARE(count(home.db(), "bgyprkmx"), stored ? 2 : 0);
    QCOMPARE(StockFixture::stockOf(home.db(), "A"), stored ? 5.0 : 0.0);
    QCOMPARE(StockFixture::ledgerMismatch(home.db()), QString());

    // The next save connects again and takes a number of its own.
    const SaveResult next = StockFixture::stockIn(db, {{"A", 1, 2}});
    QVERIFY2(next.saved(), qPrintable(next.message + next.detail));
    QCOMPARE(count(home.db(), "bgyprkzb"), stored ? 2 : 1);
    QCOMPARE(home.db().scalar("select count(distinct rkbh) from bgyprkzb").toInt(), stored ? 2 : 1);
    QCOMPARE(StockFixture::ledgerMismatch(home.db()), QString());
}

void TestCommitInDoubt::equipmentSave_data()
{
    addCuts();
}

void TestCommitInDoubt::equipmentSave()
{
    QFETCH(int, cut);
    QFETCH(bool, stored);
    TestHome home;
    CommitCutter relay(home.config().port);
    Database db;
    db.open(relay.through(home.config()));
    EquipmentItem item;
    item.name = QStringLiteral("笔记本电脑");
    item.quantity = "1";
    item.purchaseDate = QDate(2024, 3, 1);
    item.remark = QStringLiteral("三楼");

    relay.arm(CommitCutter::Cut(cut));
    // The window's general error box shows what the save throws.
    try {
        EquipmentRegistration(db).saveNew(item, RowSet{});
        QFAIL("the save did not report the broken commit");
    } catch (const CommitUnknown &e) {
        QVERIFY(e.message().startsWith(inDoubt + "\n"));
    }
    QVERIFY(relay.cut());
    QCOMPARE(count(home.db(), "zcb"), stored ? 1 : 0);
    QCOMPARE(count(home.db(), "zksmb"), stored ? 1 : 0);

    const EquipmentRegistration::Result next = EquipmentRegistration(db).saveNew(item, RowSet{});
    QVERIFY2(next.saved, qPrintable(next.message));
    QCOMPARE(count(home.db(), "zcb"), stored ? 2 : 1);
    QVERIFY(!next.code.isEmpty());
}

void TestCommitInDoubt::serverBackup_data()
{
    addCuts();
}

void TestCommitInDoubt::serverBackup()
{
    QFETCH(int, cut);
    TestHome home;
    StockFixture::addReferenceRows(home.db());
    QVERIFY(StockFixture::stockIn(home.db(), {{"A", 5, 2}}).saved());
    CommitCutter relay(home.config().port);
    Database db;
    db.open(relay.through(home.config()));
    QTemporaryDir out;
    const QString target = out.path() + "/a.kvb";

    // The snapshot was read whole before its read-only transaction ended: the copy is kept.
    relay.arm(CommitCutter::Cut(cut));
    try {
        Backup::write(db, target, false);
    } catch (const DbError &e) {
        QFAIL(qPrintable("backup given up: " + e.message()));
    }
    QVERIFY(relay.cut());
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.kvb"}));
    // Whole: the same as a backup whose connection stayed up.
    Backup::write(home.db(), out.path() + "/b.kvb", false);
    const auto opened = [](Database &file, const QString &path) {
        DatabaseConfig config;
        config.file = path;
        file.open(config);
    };
    Database copy, reference;
    opened(copy, target);
    opened(reference, out.path() + "/b.kvb");
    QCOMPARE(StockFixture::contents(copy), StockFixture::contents(reference));
    QCOMPARE(count(copy, "bgyprkmx"), 1);
    QCOMPARE(count(copy, "gysb"), 1);
    QCOMPARE(copy.scalar("select db from sysset").toString(), QString("sqlite"));
}

QTEST_GUILESS_MAIN(TestCommitInDoubt)
#include "test_commitindoubt.moc"
