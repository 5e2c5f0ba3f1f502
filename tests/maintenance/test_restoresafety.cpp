// What a restore and a backup must never lose: pictures numbered after a server restore never take
// a number handed out before it; another workstation writing during a server restore waits for its
// end instead of landing in a half-restored store; a backup that fails leaves no file behind.
#include "testsupport.h"
#include "core/partialfile.h"
#include "core/session.h"
#include "equipment/equipmentregistration.h"
#include "equipment/pictures.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace {
// Every entry of a folder, hidden ones too, so a leftover of any name shows.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList column(Database &db, const QString &sql)
{
    QStringList values;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

EquipmentItem equipment(const QString &name)
{
    EquipmentItem item;
    item.name = name;
    item.purchaseDate = QDate(2024, 3, 1);
    return item;
}

// Stops a data file's statement once the backup it writes has pages on the disk: a copy broken off
// in the middle of its work.
int stopOnceWritten(void *folder)
{
    const QDir dir(*static_cast<const QString *>(folder));
    for (const QFileInfo &f : dir.entryInfoList({PartialFile::NamePrefix + "*"}, QDir::Files | QDir::Hidden))
        if (f.size() > 0)
            return 1;
    return 0;
}
}

class TestRestoreSafety : public QObject {
    Q_OBJECT
private slots:
    void init();
    void restoreNeverSetsThePictureNumberingBack();
    void writerDuringAServerRestoreWaitsForItsEnd();
    void failedBackupLeavesNoFile();
};

void TestRestoreSafety::init()
{
    session().pubczybh = "0001";
    session().pubsydwbh = "00000000";
    session().pubsydwjc.clear();
    session().pubqx1 = "1";  // may register equipment
}

void TestRestoreSafety::restoreNeverSetsThePictureNumberingBack()
{
    TestHome home;
    if (!home.server())
        QSKIP("a data file numbers a new picture past the highest one it holds (SQLite's row numbers), "
              "restore or not; the server keeps a numbering of its own");
    Database &db = home.db();
    Pictures pictures(db, "2024030001", "ZCZP");
    const qint64 first = pictures.add("正面", "1");
    const QString file = home.path() + "/early.kvb";
    Backup::write(db, file, false);
    // Handed out since the backup, the last of them deleted again: the numbering is ahead of
    // every picture the store holds, and further still of the backup's.
    const qint64 second = pictures.add("背面", "2");
    const qint64 third = pictures.add("铭牌", "3");
    pictures.remove(third);

    QCOMPARE(Restore(db).run(file).kind, RestoreOutcome::Done);
    QCOMPARE(column(db, "select tpid from tpb order by tpid"), QStringList({QString::number(first)}));
    const qint64 next = Pictures(db, "2024030002", "ZCZP").add("新", "4");
    QVERIFY2(next > third, qPrintable(QString("picture number %1 after %2 and %3 were handed out").arg(next).arg(second).arg(third)));
    // A restore that fails at its very end, after the numbering was set past the restored
    // pictures, leaves it where it stood: the server never takes a numbering back with the rest.
    TestEngine::refuse(db, "fail_restore", "update", "sysset", {}, "disk full");
    const RestoreOutcome failed = Restore(db).run(file);
    QCOMPARE(failed.kind, RestoreOutcome::Failed);
    QCOMPARE(failed.message, QStringLiteral("数据恢复失败！"));
    TestEngine::dropRefusal(db, "fail_restore", "sysset");
    QVERIFY(Pictures(db, "2024030002", "ZCZP").add("再新", "5") > next);
}

// The restore is held inside its transaction, while it puts back the suppliers, by a lock the test
// keeps; another connection then saves an item of equipment, whose tables the restore has not
// reached yet. The save must wait until the restore is done and then land on the restored data.
void TestRestoreSafety::writerDuringAServerRestoreWaitsForItsEnd()
{
    TestHome home;
    if (!home.server())
        QSKIP("a data file has one writer at a time by its lock; the server's tables are locked by the restore");
    Database &db = home.db();
    db.exec("insert into gysb (gysbh, gysmc) values ('G1', '文具公司')");
    QVERIFY(EquipmentRegistration(db).saveNew(equipment("备份前"), RowSet{}).saved);
    const QString file = home.path() + "/backup.kvb";
    Backup::write(db, file, false);
    QVERIFY(EquipmentRegistration(db).saveNew(equipment("备份后"), RowSet{}).saved);

    db.exec("create function hold_restore() returns trigger language plpgsql as "
            "$$ begin perform pg_advisory_xact_lock_shared(4711); return new; end $$");
    db.exec("create trigger hold_restore before insert on gysb for each row execute function hold_restore()");
    db.exec("select pg_advisory_lock(4711)");
    const auto waiting = [&](int pid, const QString &lockType) {
        return db.hasRow("select 1 from pg_locks where pid = :p and locktype = :t and not granted", {{"p", pid}, {"t", lockType}});
    };

    std::atomic<int> restorePid{0}, writerPid{0};
    std::atomic<bool> restoreDone{false}, writerDone{false}, writerGo{false};
    RestoreOutcome restoreResult;
    QString writerResult;
    std::thread restoring([&] {
        Database live;
        live.open(home.config());
        restorePid = live.scalar("select pg_backend_pid()").toInt();
        restoreResult = Restore(live).run(file);
        restoreDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(restorePid && waiting(restorePid, "advisory"), 30000);

    std::thread writing([&] {
        Database other;
        other.open(home.config());
        writerPid = other.scalar("select pg_backend_pid()").toInt();
        writerGo.wait(false);
        try {
            const EquipmentRegistration::Result r = EquipmentRegistration(other).saveNew(equipment("恢复时"), RowSet{});
            writerResult = r.saved ? "saved " + r.code : r.message;
        } catch (const DbError &e) {
            writerResult = e.message();
        }
        writerDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(writerPid != 0, 30000);
    writerGo = true;
    writerGo.notify_one();
    // Either it waits for the restore's locks, or (the fault) it went through into the store.
    QTRY_VERIFY_WITH_TIMEOUT(writerDone || waiting(writerPid, "relation"), 30000);
    const bool wroteDuringTheRestore = writerDone;
    db.exec("select pg_advisory_unlock(4711)");
    restoring.join();
    writing.join();
    QVERIFY2(!wroteDuringTheRestore, qPrintable("written into a half-restored store: " + writerResult));

    QCOMPARE(restoreResult.message, QStringLiteral("数据恢复完毕。"));
    QCOMPARE(restoreResult.kind, RestoreOutcome::Done);
    QVERIFY2(writerResult.startsWith("saved "), qPrintable(writerResult));
    // The restored data with the writer's item on top; what was saved after the backup is gone,
    // as a restore means.
    QCOMPARE(column(db, "select zcmc from zcb order by zcmc"), QStringList({"备份前", "恢复时"}));
    QCOMPARE(column(db, "select zcbh from zksmb order by zcbh"), column(db, "select zcbh from zcb order by zcbh"));
    QCOMPARE(column(db, "select gysbh from gysb"), QStringList({"G1"}));
}

void TestRestoreSafety::failedBackupLeavesNoFile()
{
    TestHome home;
    Database &db = home.db();
    db.exec("insert into gysb (gysbh, gysmc) values ('G1', '文具公司')");
    {
        // More than SQLite keeps in memory while it copies, so the copy reaches the disk half-way.
        Transaction tx(db);
        PreparedStatement remark(db, "insert into zksmb (zcbh, zksm) values (:c, :m)");
        for (int i = 0; i < (home.server() ? 10 : 2500); ++i)
            remark.exec({{"c", QString::number(i)}, {"m", QString(2000, QChar('a' + i % 26))}});
        tx.commit();
    }
    QTemporaryDir out;
    const QString target = out.path() + "/a.kvb";
    const QStringList homeBefore = entries(home.path()), dataBefore = entries(home.path() + "/data");

    sqlite3 *handle = home.server() ? nullptr : *static_cast<sqlite3 *const *>(db.handle().driver()->handle().constData());
    QString folder = out.path();
    if (handle) {
        // The copy is broken off while the data is being written into it.
        sqlite3_progress_handler(handle, 1000, stopOnceWritten, &folder);
    } else {
        // The copy has taken every table but the last when that one cannot be read.
        db.exec("alter table zksmb drop column zksm");
    }
    QVERIFY_THROWS_EXCEPTION(DbError, Backup::write(db, target, false));
    if (handle)
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    QCOMPARE(entries(out.path()), QStringList());
    QCOMPARE(entries(home.path()), homeBefore);
    QCOMPARE(entries(home.path() + "/data"), dataBefore);
}

QTEST_GUILESS_MAIN(TestRestoreSafety)
#include "test_restoresafety.moc"
