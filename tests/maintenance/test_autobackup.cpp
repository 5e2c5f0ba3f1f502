// Automatic backups on either engine, the clock given by the test: when each occasion calls for
// one, the newest kept and nothing else touched, a failure told once and tried again, the status
// bar's age, the settings page, and the restore's list of a folder with good and damaged backups.
#include "testsupport.h"
#include "tooling.h"
#include "maintenance/autobackup.h"
#include "maintenance/backuplist.h"
#include "maintenance/backupwindow.h"
#include "maintenance/restorewindow.h"
#include "core/session.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
using Occasion = BackupSchedule::Occasion;

QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, "yyyy-MM-dd HH:mm");
}

void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The folder's files but its lock.
QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(AutoBackup::LockName);
    return names;
}

// The settings stored for the store's first operator, the backups going to folder.
AutoBackupSettings storeSettings(Database &db, const QString &folder, bool atExit, bool daily, int keep = 30)
{
    AutoBackupSettings s;
    s.folder = folder;
    s.atExit = atExit;
    s.daily = daily;
    s.dailyTime = QTime(12, 0);
    s.keep = keep;
    AutoBackup::save(db, s, "0001");
    return AutoBackup::read(db);
}
}

class TestAutoBackup : public QObject {
    Q_OBJECT
private slots:
    void decisions_data();
    void decisions();
    void status_data();
    void status();
    void backupOnExitThenNextDay();
    void dailyAtItsTime();
    void rotationKeepsExactlyTheNewest();
    void aReadOnlyFolderIsToldOnceAndTriedAgain();
    void savingNeedsTheRightAndIsLogged();
    void restoreListsGoodAndDamagedBackups();
};

void TestAutoBackup::decisions_data()
{
    QTest::addColumn<bool>("atExit");
    QTest::addColumn<bool>("daily");
    QTest::addColumn<QString>("newest");  // empty: none yet
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("exitDue");
    QTest::addColumn<bool>("dailyDue");
    QTest::newRow("none yet") << true << true << "" << "2024-05-07 09:00" << true << false;
    QTest::newRow("one this morning") << true << true << "2024-05-07 08:00" << "2024-05-07 18:00" << false << true;
    QTest::newRow("one yesterday") << true << false << "2024-05-06 23:59" << "2024-05-07 00:01" << true << false;
    QTest::newRow("daily made after its time") << false << true << "2024-05-07 12:00" << "2024-05-07 17:00" << false << false;
    QTest::newRow("daily before its time") << false << true << "2024-05-06 12:00" << "2024-05-07 11:59" << false << false;
    QTest::newRow("daily at its time") << false << true << "2024-05-06 12:00" << "2024-05-07 12:00" << false << true;
}

void TestAutoBackup::decisions()
{
    QFETCH(bool, atExit);
    QFETCH(bool, daily);
    QFETCH(QString, newest);
    QFETCH(QString, now);
    QFETCH(bool, exitDue);
    QFETCH(bool, dailyDue);
    AutoBackupSettings s;
    s.atExit = atExit;
    s.daily = daily;
    const std::optional<QDateTime> last = newest.isEmpty() ? std::nullopt : std::optional(at(newest));
    QCOMPARE(AutoBackup::dueAtExit(s, last, at(now)), exitDue);
    QCOMPARE(AutoBackup::dueDaily(s, last, at(now)), dailyDue);
    s.on = false;
    QVERIFY(!AutoBackup::dueAtExit(s, last, at(now)) && !AutoBackup::dueDaily(s, last, at(now)));
}

void TestAutoBackup::status_data()
{
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stale");
    QTest::newRow("none") << "" << "上次备份：无" << true;
    QTest::newRow("yesterday") << "2024-05-09 17:30" << "上次备份：2024-05-09 17:30" << false;
    QTest::newRow("seven days") << "2024-05-03 12:00" << "上次备份：2024-05-03 12:00" << false;
    QTest::newRow("older") << "2024-05-03 11:59" << "上次备份：2024-05-03 11:59" << true;
}

void TestAutoBackup::status()
{
    QFETCH(QString, newest);
    QFETCH(QString, text);
    QFETCH(bool, stale);
    const AutoBackup::Status s =
        AutoBackup::status(newest.isEmpty() ? std::nullopt : std::optional(at(newest)), at("2024-05-10 12:00"));
    QCOMPARE(s.text, text);
    QCOMPARE(s.stale, stale);
}

void TestAutoBackup::backupOnExitThenNextDay()
{
    TestHome home;
    QTemporaryDir out;
    const QString folder = out.path() + "/auto";
    QDateTime now = at("2024-05-07 17:30");
    BackupSchedule schedule(home.db(), [&] { return now; });
    // On the server nobody makes them until a workstation saves the settings, and who may is told so.
    QCOMPARE(schedule.due(Occasion::Exit), !home.server());
    const std::optional<AutoBackup::Status> unset = schedule.status("0001");
    QVERIFY(unset);
    QCOMPARE(unset->text, QString(home.server() ? "自动备份：未指定制作备份的工作站" : "上次备份：无"));
    QVERIFY(unset->stale);
    QCOMPARE(schedule.status("9999").has_value(), !home.server());
    storeSettings(home.db(), folder, true, false);
    QVERIFY(schedule.due(Occasion::Exit));
    // A second program on the same data, due as well, finds it made once it may make one.
    BackupSchedule other(home.db(), [&] { return now; });
    QVERIFY(other.due(Occasion::Exit));

    const qint64 mark = LogEntries::mark(home.db());
    const BackupSchedule::Outcome made = schedule.run(Occasion::Exit);
    QVERIFY2(made.made, qPrintable(made.message));
    const BackupSchedule::Outcome again = other.run(Occasion::Exit);
    QVERIFY(!again.made);
    QCOMPARE(again.message, QString());
    QCOMPARE(namesIn(folder), QStringList({"karv_2024-05-07_173000.kvb"}));
    const QList<OperationLog::Stored> entries = LogEntries::since(home.db(), mark);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].command, AutoBackup::Command);
    QCOMPARE(entries[0].action, QString("备份"));
    QCOMPARE(schedule.status()->text, QString("上次备份：2024-05-07 17:30"));

    now = at("2024-05-07 23:59");
    QVERIFY(!schedule.due(Occasion::Exit));
    now = at("2024-05-08 08:00");
    QVERIFY(schedule.due(Occasion::Exit));
    QVERIFY(!schedule.due(Occasion::Start));
    {
        // While another program makes one, none is made here.
        const int lock = ::open(QFile::encodeName(folder + "/" + AutoBackup::LockName).constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
        const BackupSchedule::Outcome skipped = schedule.run(Occasion::Exit);
        ::close(lock);
        QVERIFY(!skipped.made);
        QCOMPARE(skipped.message, QString());
        QCOMPARE(AutoBackup::backupsIn(folder).size(), 1);
    }
    QVERIFY(!schedule.due(Occasion::Start));

    // Owed from before it starts: a program killed meanwhile still owes it to the next start.
    QCOMPARE(schedule.owe(), QString());
    QVERIFY(BackupSchedule(home.db(), [&] { return now; }).due(Occasion::Start));
    QFile::remove(BackupSchedule::owedMarker());
    // Where it cannot be noted, the operator is told.
    QVERIFY(QDir().mkpath(BackupSchedule::owedMarker()));
    const BackupSchedule::Outcome unnoted = schedule.finish(Occasion::Exit, {}, {}, true);
    QVERIFY(QDir().rmdir(BackupSchedule::owedMarker()));
    QVERIFY2(unnoted.message.startsWith("无法记下下次启动时要补做的自动备份："), qPrintable(unnoted.message));

    // Cancelled at the end of the day: made at the next start, then owed no more.
    QCOMPARE(schedule.finish(Occasion::Exit, {}, {}, true).message, QString());
    QVERIFY(schedule.due(Occasion::Start));
    QVERIFY(schedule.run(Occasion::Start).made);
    QVERIFY(!schedule.due(Occasion::Start));
    QVERIFY(!schedule.due(Occasion::Exit));
    QCOMPARE(AutoBackup::backupsIn(folder).size(), 2);
}

void TestAutoBackup::dailyAtItsTime()
{
    TestHome home;
    QTemporaryDir out;
    QDateTime now = at("2024-05-07 11:59");
    BackupSchedule schedule(home.db(), [&] { return now; });
    storeSettings(home.db(), out.path(), false, true);
    // Made while a clock ran far ahead: neither recent nor in the way.
    touch(out.path() + "/karv_2099-01-01_000000.kvb");
    QVERIFY(!schedule.due(Occasion::Daily));
    QVERIFY(!schedule.due(Occasion::Exit));  // only daily ones were asked for
    QCOMPARE(schedule.status()->text, QString("上次备份：无"));
    now = at("2024-05-07 12:01");
    QVERIFY(schedule.due(Occasion::Daily));
    QVERIFY(schedule.run(Occasion::Daily).made);
    QCOMPARE(schedule.status()->text, QString("上次备份：2024-05-07 12:01"));
    now = at("2024-05-07 18:00");
    QVERIFY(!schedule.due(Occasion::Daily));
    now = at("2024-05-08 12:00");
    QVERIFY(schedule.due(Occasion::Daily));

    // Cancelled by the operator: asked again at the next daily time, not at the next tick.
    schedule.finish(Occasion::Daily, {}, {}, true);
    now = at("2024-05-08 12:15");
    QVERIFY(!schedule.due(Occasion::Daily));
    now = at("2024-05-09 12:00");
    QVERIFY(schedule.due(Occasion::Daily));
}

void TestAutoBackup::rotationKeepsExactlyTheNewest()
{
    TestHome home;
    QTemporaryDir out;
    const QString folder = out.path();
    const QStringList others{"karv_old2024-01-01_000000.kvb", "karv_2024-01-01.kvb", "2024-01-01_000000.kvb",
                             "notes.txt", "KARV_2020-01-01_000000.kvb", "karv_2020-01-01_000000.kvb.bak"};
    for (const QString &name : others)
        touch(folder + "/" + name);
    for (const char *name : {"karv_2020-01-01_000000.kvb", "karv_2020-01-02_000000.kvb", "karv_2020-01-03_000000.kvb",
                             "karv_2020-01-04_000000.kvb"})
        touch(folder + "/" + name);
    const QString made = AutoBackup::make(home.db(), folder, 3, at("2024-05-07 17:30"));

    QStringList expected = others;
    expected << "karv_2020-01-03_000000.kvb" << "karv_2020-01-04_000000.kvb" << QFileInfo(made).fileName();
    expected.sort();
    QCOMPARE(namesIn(folder), expected);

    // One named later than now sorts newer, yet the backup just made is the one kept.
    QTemporaryDir ahead;
    touch(ahead.path() + "/karv_2099-01-01_000000.kvb");
    const QString kept = AutoBackup::make(home.db(), ahead.path(), 1, at("2024-05-07 17:30"));
    QCOMPARE(namesIn(ahead.path()), QStringList({QFileInfo(kept).fileName()}));
}

void TestAutoBackup::aReadOnlyFolderIsToldOnceAndTriedAgain()
{
    TestHome home;
    QTemporaryDir out;
    const QString folder = out.path() + "/ro";
    QDir().mkpath(folder);
    storeSettings(home.db(), folder, true, true);  // written to while it could be
    // The superuser writes anywhere: a read-only file system stands in for the folder it cannot write.
    bool mounted = false;
    if (::geteuid() == 0) {
        mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=1m", "karvel-test", folder}) == 0;
        if (!mounted)
            SKIP_SHOWN("a read-only file system cannot be mounted here");
    } else {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    auto writable = [&] {
        if (mounted)
            QProcess::execute("umount", {"-l", folder});
        mounted = false;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const auto cleanUp = qScopeGuard(writable);

    QDateTime now = at("2024-05-07 12:05");
    BackupSchedule schedule(home.db(), [&] { return now; });
    QVERIFY(schedule.due(Occasion::Daily));
    const BackupSchedule::Outcome first = schedule.run(Occasion::Daily);
    QVERIFY(!first.made);
    QVERIFY2(first.message.startsWith("自动备份失败，下次将再试。\n"), qPrintable(first.message));
    QVERIFY(!schedule.due(Occasion::Daily));  // not at every tick of the timer
    now = now.addSecs(15 * 60);
    QVERIFY(schedule.due(Occasion::Daily));
    const BackupSchedule::Outcome second = schedule.run(Occasion::Exit);
    QVERIFY(!second.made);
    QCOMPARE(second.message, QString());  // told once
    QVERIFY(schedule.due(Occasion::Start));  // the end of the day's backup is owed to the next start

    writable();
    QCOMPARE(namesIn(folder), QStringList());
    QVERIFY(schedule.run(Occasion::Start).made);
    QVERIFY(!schedule.due(Occasion::Start));
    QCOMPARE(AutoBackup::backupsIn(folder).size(), 1);
}

void TestAutoBackup::savingNeedsTheRightAndIsLogged()
{
    TestHome home;
    QTemporaryDir out;
    home.db().exec("update czyb set qx27 = '0' where czybh = '0001'");
    AutoBackupSettings s;
    s.keep = 5;
    QVERIFY_THROWS_EXCEPTION(DbError, AutoBackup::save(home.db(), s, "0001"));
    QCOMPARE(AutoBackup::read(home.db()).keep, 30);
    s.folder = "relative/folder";
    home.db().exec("update czyb set qx27 = '1' where czybh = '0001'");
    QVERIFY_THROWS_EXCEPTION(DbError, AutoBackup::save(home.db(), s, "0001"));
    QCOMPARE(AutoBackup::read(home.db()).folder, QString());
    // A folder that cannot be made here is refused when saved, not at the first backup.
    QFile plain(out.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    s.folder = out.filePath("plain/backups");
    QVERIFY_THROWS_EXCEPTION(DbError, AutoBackup::save(home.db(), s, "0001"));
    QCOMPARE(AutoBackup::read(home.db()).folder, QString());

    // The page stores what it shows, and the change is in the log.
    session().pubczybh = "0001";
    BackupWindow window(home.db());
    child<QLineEdit>(&window, "AutoFolder")->setText(out.path());
    child<QSpinBox>(&window, "AutoKeep")->setValue(7);
    child<QCheckBox>(&window, "AutoDaily")->setChecked(true);
    const qint64 mark = LogEntries::mark(home.db());
    MessageLog log;
    log.expect("自动备份的设置已保存。");
    child<QPushButton>(&window, "AutoSave")->click();
    const AutoBackupSettings stored = AutoBackup::read(home.db());
    QCOMPARE(stored.folder, out.path());
    QCOMPARE(stored.keep, 7);
    QVERIFY(stored.daily && stored.atExit && stored.on);
    QVERIFY(AutoBackup::isHost(home.db(), stored));
    const QList<OperationLog::Stored> entries = LogEntries::since(home.db(), mark);
    QCOMPARE(entries.size(), 1);
    QVERIFY2(entries[0].summary.contains("保留份数：30 → 7"), qPrintable(entries[0].summary));

    // A table without its row takes one.
    home.db().exec("delete from zdbf");
    s.folder.clear();
    s.keep = 4;
    AutoBackup::save(home.db(), s, "0001");
    QCOMPARE(home.db().scalar("select count(*) from zdbf").toInt(), 1);
    QCOMPARE(AutoBackup::read(home.db()).keep, 4);
}

void TestAutoBackup::restoreListsGoodAndDamagedBackups()
{
    TestHome home;
    QTemporaryDir out;
    const QString folder = out.path();
    storeSettings(home.db(), folder, true, false);
    home.db().exec("insert into bgyprkzb (rkbh, rksj, czybh) values ('I20240101000', '2024-01-01', '0001')");
    const QString good = AutoBackup::make(home.db(), folder, 30, at("2024-05-07 17:30"));
    const QString older = AutoBackup::make(home.db(), folder, 30, at("2024-05-01 17:30"));
    QFile source(good);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    touch(folder + "/karv_2024-05-06_170000.kvb", bytes.left(bytes.size() / 3));  // cut short
    touch(folder + "/karv_2024-05-05_170000.kvb", "no data at all");
    touch(folder + "/karv_2024-05-04_170000.kvb", QByteArray());
    touch(folder + "/other.kvb", bytes);  // not one of them

    const QList<ListedBackup> listed = BackupList::read(folder);
    QStringList seen;
    for (const ListedBackup &b : listed)
        seen << QString("%1 %2").arg(QFileInfo(b.path).fileName(), b.offered() ? QString::number(b.documents) : b.problem);
    QCOMPARE(seen, QStringList({"karv_2024-05-07_173000.kvb 1", "karv_2024-05-06_170000.kvb 已损坏",
                                "karv_2024-05-05_170000.kvb 已损坏", "karv_2024-05-04_170000.kvb 已损坏",
                                "karv_2024-05-01_173000.kvb 1"}));
    QCOMPARE(listed[0].size, QFileInfo(good).size());
    QCOMPARE(listed[4].path, older);
    // Out of time: listed, not read, not offered.
    for (const ListedBackup &b : BackupList::read(folder, std::chrono::seconds(2), std::chrono::milliseconds(0)))
        QVERIFY(b.problem == BackupList::NotRead && !b.offered());
    QCOMPARE(BackupList::readOne(good, at("2024-05-07 17:30"), std::chrono::milliseconds(0)).problem, BackupList::NotRead);

    // The settings here are this machine's: a restore keeps them.
    storeSettings(home.db(), folder, false, true, 9);

    // The window offers the good ones; the chosen one goes through the restore's own checks.
    RestoreWindow window(home.db());
    auto *list = child<QTreeWidget>(&window, "BackupList");
    QCOMPARE(list->topLevelItemCount(), 5);
    QVERIFY(!(list->topLevelItem(1)->flags() & Qt::ItemIsEnabled));
    QVERIFY(list->topLevelItem(4)->flags() & Qt::ItemIsEnabled);
    home.db().exec("delete from bgyprkzb");
    list->setCurrentItem(list->topLevelItem(0));
    MessageLog log;
    log.expect("确定用 2024-05-07 17:30:00 的自动备份恢复数据吗？现有数据将被覆盖。", QMessageBox::Yes).expect("数据恢复完毕。");
    child<QPushButton>(&window, "RestoreListed")->click();
    QCOMPARE(log.pending(), QStringList());
    QCOMPARE(home.db().scalar("select count(*) from bgyprkzb").toInt(), 1);
    const AutoBackupSettings kept = AutoBackup::read(home.db());
    QVERIFY(kept.keep == 9 && kept.daily && !kept.atExit);
}

QTEST_MAIN(TestAutoBackup)
#include "test_autobackup.moc"
