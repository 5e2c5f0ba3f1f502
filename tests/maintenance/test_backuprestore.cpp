// Backup and restore on either engine: a consistent copy while another connection writes, the
// checks a backup must pass, an older backup brought up to date, a restore failing half-way
// leaving the data as it was, the windows and the command-line forms; a store carried from a data
// file to the server and back unchanged.
#include "testsupport.h"
#include "schemadowngrade.h"
#include "tooling.h"
#include "core/partialfile.h"
#include "core/schema.h"
#include "equipment/pictures.h"
#include "maintenance/backup.h"
#include "maintenance/backupcommands.h"
#include "maintenance/backupwindow.h"
#include "maintenance/restorewindow.h"
#include "maintenance/restore.h"
#include "maintenance/tablecopy.h"
#include "reports/reportcatalogue.h"
#include "stock/stockledger.h"
#include "stock/monthlytotals.h"
#include "widgets/filedialogs.h"
#include "widgets/moduleregistry.h"
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Answers the file dialogs with one path and remembers what they proposed.
struct ChosenFile {
    QString proposed;
    explicit ChosenFile(const QString &path)
    {
        FileDialogs::setResponder([this, path](FileDialogs::Kind, const QString &, const QString &p) {
            proposed = p;
            return path;
        });
    }
    ~ChosenFile() { FileDialogs::setResponder({}); }
};

void openFile(Database &db, const QString &path)
{
    DatabaseConfig config;
    config.file = path;
    db.open(config);
}

QString operatorName(Database &db, const QString &code)
{
    return db.scalar("select czyxm from czyb where czybh = :c", {{"c", code}}).toString();
}

// A data file of this program at path, taken back to an older schema version if one is given,
// with statements run on it.
void makeDataFile(const QString &path, const QStringList &statements, int version = Schema::currentVersion)
{
    DataFile::create(path, "8530");
    Database db;
    openFile(db, path);
    if (version != Schema::currentVersion)
        SchemaDowngrade::makeVersion(db, version);
    for (const QString &s : statements)
        db.exec(s);
}

// Where a restore keeps the old data: data/ in the home, a data file beside the live one, or on
// the server a backup of it.
QString keptFolder(const TestHome &home)
{
    return QFileInfo(home.path() + "/data").absoluteFilePath();
}

QString keptExtension(const TestHome &home)
{
    return home.server() ? ".kvb" : ".db";
}

QStringList keptCopies(const TestHome &home)
{
    return QDir(keptFolder(home)).entryList({"karv_old*" + keptExtension(home)}, QDir::Files);
}

// Every row of every table of an SQLite file, each value as SQLite quotes it (its kind included:
// 'text', 12, 12.5, X'00FF', NULL), sorted per table; and the schema's statements.
QStringList firstColumn(Database &db, const QString &sql)
{
    QStringList values;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QStringList contents(const QString &path, const QStringList &leaveOut = {})
{
    Database db;
    openFile(db, path);
    QStringList all = firstColumn(db, "select type || ' ' || name || ': ' || coalesce(sql, '') from sqlite_master order by name");
    for (const QString &table : TableCopy::tables(db)) {
        if (leaveOut.contains(table))
            continue;
        QStringList quotedColumns;
        for (const QString &column : TableCopy::columns(db, table))
            quotedColumns << QString("quote(%1)").arg(TableCopy::quoted(column));
        QStringList rows = firstColumn(db, QString("select %1 from %2").arg(quotedColumns.join(" || '|' || "), TableCopy::quoted(table)));
        rows.sort();
        for (const QString &row : rows)
            all << table + ": " + row;
    }
    return all;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Every row of every table of a store on either engine, each value in the form SQLite keeps it and
// the columns by name, sorted; tables in `leaveOut` are not listed.
QStringList snapshot(Database &db, const QStringList &leaveOut = {})
{
    QStringList all;
    for (const QString &table : TableCopy::tables(db)) {
        if (leaveOut.contains(table))
            continue;
        QStringList columns = TableCopy::columns(db, table), quoted;
        columns.sort();
        for (const QString &c : columns)
            quoted << TableCopy::quoted(c);
        QSqlQuery q = db.exec(QString("select %1 from %2").arg(quoted.join(','), TableCopy::quoted(table)));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                if (q.isNull(i))
                    values << "NULL";
                else if (v.typeId() == QMetaType::QDateTime)
                    values << v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
                else if (v.typeId() == QMetaType::QDate)
                    values << v.toDate().toString("yyyy-MM-dd");
                else
                    values << v.toString();
            }
            rows << table + ": " + values.join('|');
        }
        rows.sort();
        all << rows;
    }
    return all;
}

QStringList snapshotOfFile(const QString &path, const QStringList &leaveOut)
{
    Database db;
    DatabaseConfig config;
    config.file = path;
    config.readOnly = true;
    db.open(config);
    return snapshot(db, leaveOut);
}

// The partial files in a folder (a backup or restore under way, or what a killed one left).
QStringList partialFiles(const QString &folder)
{
    return QDir(folder).entryList({PartialFile::NamePrefix + "*"}, QDir::Files | QDir::Hidden);
}

// A store with one of each document: 10 A and 5 B in, 3 A out of which 1 came back (stock A 8,
// B 5), and an equipment item.
QStringList goodStore()
{
    return {"insert into bgypb (bgypbh, bgypmc) values ('A', '打印纸'), ('B', '墨盒')",
            "insert into bgyprkzb (rkbh, rksj, czybh) values ('I20240301000', '2024-03-01', '0001')",
            "insert into bgyprkmx (rkbh, bgypbh, sl, dj, je, rksl, thsl) values "
            "('I20240301000', 'A', 10, 2, 20, 10, 0), ('I20240301000', 'B', 5, 3, 15, 5, 0)",
            "insert into bgypckzb (ckbh, cksj, czybh) values ('C20240302000', '2024-03-02', '0001')",
            "insert into bgypckmx (ckbh, bgypbh, sl, dj, je, lysl, thsl) values ('C20240302000', 'A', 2, 2, 4, 3, 1)",
            "insert into ckthzb (thdbh, ckbh, thsj, czybh, zt) values ('O20240303000', 'C20240302000', '2024-03-03', '0001', '0')",
            "insert into ckthmx (thdbh, bgypbh, sl, dj, je, lysl, thsl) values ('O20240303000', 'A', 3, 2, 6, 3, 1)",
            "insert into bgypkcb (bgypbh, kcsl, sydwbh) values ('A', 8, '00000000'), ('B', 5, '00000000')",
            "insert into zcb (zcbh, zcmc, gjrq, xtsj) values ('2024030001', '笔记本电脑', '2024-03-01', '2024-03-01 09:30:00')"};
}

// Lowers the number of cells on the first page of a table, as a damaged disk or a careless tool
// might: the rows in the cut-off cells are gone without a word to whoever reads the table.
void lowerCellCount(const QString &file, const QString &table)
{
    int root = 0, pageSize = 0;
    {
        Database db;
        openFile(db, file);
        root = db.scalar("select rootpage from sqlite_master where name = :t", {{"t", table}}).toInt();
        pageSize = db.scalar("pragma page_size").toInt();
    }
    QByteArray bytes = bytesOf(file);
    const qsizetype header = qsizetype(root - 1) * pageSize + (root == 1 ? 100 : 0);
    const int cells = (uchar(bytes[header + 3]) << 8) | uchar(bytes[header + 4]);
    bytes[header + 3] = char((cells - 5) >> 8);
    bytes[header + 4] = char((cells - 5) & 0xff);
    writeBytes(file, bytes);
}

// A backup made by the program from a store with the statements run on it; "damage TABLE" lowers
// the cell count of the table's page.
void craft(const QString &file, const QStringList &statements)
{
    DataFile::create(file, "8530");
    for (const QString &s : statements) {
        if (s.startsWith("damage ")) {
            lowerCellCount(file, s.mid(7));
            continue;
        }
        Database db;
        openFile(db, file);
        db.exec(s);
    }
}

// Runs the program with args; as another user (uid) when one is given. The exit code, or -1 when it
// did not start.
int runProgram(const QStringList &args, QString *out = nullptr, uid_t uid = 0)
{
    QProcess p;
    if (uid != 0)
        p.setChildProcessModifier([uid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        });
    p.start(KARVEL_EXE, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}

// A small file system of its own (tmpfs), made full or read-only by the test; removed at the end.
// Mounting needs the superuser.
class SmallDisk {
public:
    explicit SmallDisk(const QString &path) : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted = ::geteuid() == 0
            && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=4m,mode=0755", "karvel-test", path}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute("umount", {"-l", m_path});
    }
    bool mounted() const { return m_mounted; }
    // Writes a filler until not one more byte fits.
    void fill()
    {
        QFile filler(m_path + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }

private:
    QString m_path;
    bool m_mounted = false;
};
}

class TestBackupRestore : public QObject {
    Q_OBJECT
private slots:
    void proposedName();
    void backupWhileAnotherConnectionWrites();
    void backupRefusesAnExistingFileUnlessAllowed();
    void backupWindow_data();
    void backupWindow();
    void restoreChecks_data();
    void restoreChecks();
    void restoreGoodBackup();
    void restoreOlderVersionBackup();
    void restoreFailingHalfwayChangesNothing();
    void restoreALargeStoreRowByRow();
    void restoreWindowClosesOtherWindows();
    void restoreWindowRefusalCloses_data();
    void restoreWindowRefusalCloses();
    void restoreWindowFailureStaysOpen_data();
    void restoreWindowFailureStaysOpen();
    void commandLine();
    void commandLineProgram();
    void roundTripThroughTheServer();
    void restoreNeverLowersTheIssuedNumbers();
    void craftedBackups_data();
    void craftedBackups();
    void checksThatTakeTooLongRefuse();
    void leftoversOfKilledRunsAreRemoved();
    void aFileBeingWrittenIsLeftAlone();
    void commandsReadAStoreThatCannotBeWritten_data();
    void commandsReadAStoreThatCannotBeWritten();
    void restoreRefusesADataFileMadeReadOnly();
    void aBackupsUnreadableRecordDoesNotLowerTheIssuedNumbers_data();
    void aBackupsUnreadableRecordDoesNotLowerTheIssuedNumbers();
    void reportDesignsComeBackWithTheBackup();
};

void TestBackupRestore::proposedName()
{
    QCOMPARE(Backup::proposedName(QDateTime(QDate(2024, 5, 7), QTime(14, 30, 5))), QString("2024-05-07_143005.kvb"));
}

void TestBackupRestore::backupWhileAnotherConnectionWrites()
{
    TestHome home;
    Database other;
    other.open(home.config());
    other.exec("update czyb set czyxm = '已提交' where czybh = '0001'");
    Transaction tx(other);
    other.exec("insert into czyb (czybh, czyxm) values ('0002', '未提交')");

    QTemporaryDir out;
    const QString target = out.path() + "/a.kvb";
    Backup::write(home.db(), target, false);
    tx.commit();

    Database copy;
    openFile(copy, target);
    QCOMPARE(operatorName(copy, "0001"), QString("已提交"));
    QVERIFY(!copy.hasRow("select 1 from czyb where czybh = '0002'"));
    QCOMPARE(copy.scalar("select db from sysset").toString(), QString("sqlite"));
    QCOMPARE(copy.scalar("pragma journal_mode").toString(), QString("delete"));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.kvb"}));  // nothing left beside it
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(target) & others, QFileDevice::Permissions());  // the store's records stay private
    QCOMPARE(operatorName(home.db(), "0002"), QString("未提交"));  // the writer was not disturbed
}

void TestBackupRestore::backupRefusesAnExistingFileUnlessAllowed()
{
    TestHome home;
    const QString target = home.path() + "/a.kvb";
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    QVERIFY_THROWS_EXCEPTION(DbError, Backup::write(home.db(), target, false));
    QCOMPARE(QFileInfo(target).size(), 7);
    Backup::write(home.db(), target, true);
    Database copy;
    openFile(copy, target);
    QCOMPARE(operatorName(copy, "0001"), QString("管理员"));

    // Never over the data file in use or its companions, not even when the user said yes.
    if (home.server())
        return;
    for (const QString &live : {home.dataFile(), home.dataFile() + "-wal", home.dataFile() + "-shm"})
        QVERIFY_THROWS_EXCEPTION(DbError, Backup::write(home.db(), live, true));
    QCOMPARE(operatorName(home.db(), "0001"), QString("管理员"));
}

void TestBackupRestore::backupWindow_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << false << int(QMessageBox::Yes) << QStringList({"数据库已备份至：%1"}) << true;
    QTest::newRow("existing, yes") << true << int(QMessageBox::Yes)
                                   << QStringList({"文件已经存在，保存吗？", "数据库已备份至：%1"}) << true;
    QTest::newRow("existing, no") << true << int(QMessageBox::No) << QStringList({"文件已经存在，保存吗？"}) << false;
}

void TestBackupRestore::backupWindow()
{
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, written);
    TestHome home;
    const QString target = home.path() + "/b.kvb";
    if (exists) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    for (QString &m : messages)
        if (m.contains("%1"))
            m = m.arg(QDir::toNativeSeparators(target));
    MessageLog log;
    for (const QString &m : std::as_const(messages))
        log.expect(m, m == "文件已经存在，保存吗？" ? QMessageBox::StandardButton(answer) : QMessageBox::NoButton);
    ChosenFile chosen(target);
    auto *w = new BackupWindow(home.db());
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> alive(w);
    w->show();
    child<QPushButton>(w, "BitBtn1")->click();
    QVERIFY(chosen.proposed.startsWith(FileDialogs::documentsFolder() + "/"));  // not the hidden program home
    QVERIFY(chosen.proposed.endsWith(".kvb"));
    QCOMPARE(log.texts(), messages);
    QCOMPARE(QFileInfo(target).size() > 0, written);
    QCOMPARE(alive.isNull() || !alive->isVisible(), written);
    delete alive;
}

void TestBackupRestore::restoreChecks_data()
{
    QTest::addColumn<QStringList>("statements");  // run on a data file; "text" writes a plain file instead
    QTest::addColumn<QString>("message");
    QTest::newRow("not a database") << QStringList({"text"}) << QString("数据错误！\n这不是本软件的备份文件，或文件已损坏");
    QTest::newRow("missing file") << QStringList({"missing"}) << QString("数据错误！\n文件不存在：");  // and the path
    const QString wrongKind = "数据类型错误！", tooNew = "备份文件的版本高于本程序，不能恢复！";
    QTest::newRow("empty file") << QStringList({"empty"}) << wrongKind;
    QTest::newRow("foreign SQLite file") << QStringList({"foreign"}) << wrongKind;
    QTest::newRow("no sysset row") << QStringList({"delete from sysset"}) << wrongKind;
    QTest::newRow("table missing") << QStringList({"drop table xgxmb"}) << wrongKind;
    QTest::newRow("newer schema") << QStringList({QString("update sysset set dbver = %1").arg(Schema::currentVersion + 1)})
                                  << tooNew;
    QTest::newRow("newer program") << QStringList({"update sysset set bbh = 2"}) << tooNew;
}

void TestBackupRestore::restoreChecks()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, message);
    TestHome home;
    home.db().exec("insert into czyb (czybh, czyxm) values ('0005', '现有')");
    const QString file = home.path() + "/x.kvb";
    if (statements == QStringList({"text"}) || statements == QStringList({"empty"})) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (statements.first() == "text")
            f.write("这不是数据文件，只是一些文字。\n");
    } else if (statements == QStringList({"foreign"})) {
        Database foreign;
        openFile(foreign, file);
        foreign.exec("create table notes (id integer, text varchar(20))");
        foreign.exec("insert into notes values (1, 'x')");
    } else if (statements != QStringList({"missing"})) {
        makeDataFile(file, statements);
    }
    const QByteArray before = QFile::exists(file) ? [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }() : QByteArray();
    if (statements == QStringList({"missing"}))
        message += QDir::toNativeSeparators(file);
    const RestoreOutcome outcome = Restore(home.db()).run(file);
    QCOMPARE(outcome.text(), message);
    QCOMPARE(outcome.kind, RestoreOutcome::Refused);
    QCOMPARE(operatorName(home.db(), "0005"), QString("现有"));
    QVERIFY(keptCopies(home).isEmpty());
    if (QFile::exists(file)) {  // the backup is only read
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TestBackupRestore::restoreGoodBackup()
{
    TestHome home;
    const QString file = home.path() + "/good.kvb";
    home.db().exec("insert into czyb (czybh, czyxm) values ('0009', '备份员')");
    Backup::write(home.db(), file, false);
    home.db().exec("delete from czyb where czybh = '0009'");
    home.db().exec("insert into czyb (czybh, czyxm) values ('0005', '现有')");
    home.db().exec("insert into byxxgb (czybh, xmbh) values ('0005', '01')");

    Restore restore(home.db());
    QCOMPARE(restore.prepare(file).kind, RestoreOutcome::Ready);
    const QString kept = restore.replace(QDateTime(QDate(2024, 5, 7), QTime(14, 30, 5)));
    QCOMPARE(QFileInfo(kept).fileName(), "karv_old2024-05-07_143005" + keptExtension(home));
    QCOMPARE(QFileInfo(kept).absolutePath(), keptFolder(home));

    Database &db = home.db();
    QCOMPARE(operatorName(db, "0009"), QString("备份员"));
    QVERIFY(!db.hasRow("select 1 from czyb where czybh = '0005'"));
    QVERIFY(!db.hasRow("select 1 from byxxgb"));
    QCOMPARE(db.scalar("select count(*) from xgxmb").toInt(), 18);
    // The data before the restore is kept, complete.
    Database old;
    openFile(old, kept);
    QCOMPARE(operatorName(old, "0005"), QString("现有"));
    QVERIFY(old.hasRow("select 1 from byxxgb where czybh = '0005'"));
    // Another connection to the live file sees the restored data at once.
    Database other;
    other.open(home.config());
    QCOMPARE(operatorName(other, "0009"), QString("备份员"));

    // A second restore in the same second keeps its own copy; the data file in use is no backup.
    Restore again(home.db());
    QCOMPARE(again.prepare(file).kind, RestoreOutcome::Ready);
    QCOMPARE(QFileInfo(again.replace(QDateTime(QDate(2024, 5, 7), QTime(14, 30, 5)))).fileName(),
             "karv_old2024-05-07_143005_2" + keptExtension(home));
    QCOMPARE(db.scalar("select db from sysset").toString(), home.config().kind);
    if (!home.server())
        QVERIFY(Restore(home.db()).prepare(home.dataFile()).text().contains("正在使用"));
}

void TestBackupRestore::restoreOlderVersionBackup()
{
    TestHome home;
    const QString file = home.path() + "/old.kvb";
    makeDataFile(file, {"insert into czyb (czybh, czyxm, kl) values ('0007', '旧用户', 'abc')"}, 3);
    MessageLog log;
    QCOMPARE(Restore(home.db()).run(file).kind, RestoreOutcome::Done);
    Database &db = home.db();
    QCOMPARE(db.scalar("select dbver from sysset").toInt(), Schema::currentVersion);
    QCOMPARE(operatorName(db, "0007"), QString("旧用户"));
    // Brought up to date through the upgrade chain: passwords hashed.
    QVERIFY(db.scalar("select kl from czyb where czybh = '0007'").toString().startsWith("$argon2"));
    QVERIFY(db.hasTable("publxb") && db.hasColumn("zcb", "gzdw"));
    // The backup file itself stays as it was.
    Database backup;
    openFile(backup, file);
    QCOMPARE(backup.scalar("select dbver from sysset").toInt(), 3);
}

void TestBackupRestore::restoreFailingHalfwayChangesNothing()
{
    TestHome home;
    Database &db = home.db();
    const QString file = home.path() + "/good.kvb";
    db.exec("insert into czyb (czybh, czyxm) values ('0009', '备份员')");
    Backup::write(db, file, false);
    db.exec("delete from czyb where czybh = '0009'");
    db.exec("insert into czyb (czybh, czyxm) values ('0005', '现有')");
    // xgxmb comes after czyb: by then the operators are already replaced.
    TestEngine::refuse(db, "fail_restore", "insert", "xgxmb", {}, "disk full");
    const int items = db.scalar("select count(*) from xgxmb").toInt();

    const RestoreOutcome result = Restore(db).run(file);
    QCOMPARE(result.kind, RestoreOutcome::Failed);
    QVERIFY(result.text().startsWith("数据恢复失败！\n"));
    QVERIFY(result.text().contains("disk full"));
    QCOMPARE(operatorName(db, "0005"), QString("现有"));
    QVERIFY(!db.hasRow("select 1 from czyb where czybh = '0009'"));
    QCOMPARE(db.scalar("select count(*) from xgxmb").toInt(), items);
    QCOMPARE(db.scalar("select count(*) from sysset").toInt(), 1);
    // The program goes on writing afterwards: no transaction was left open.
    db.exec("insert into czyb (czybh, czyxm) values ('0006', '之后')");
    Database other;
    other.open(home.config());  // nor any table left locked
    QCOMPARE(operatorName(other, "0006"), QString("之后"));
}

// A store of 20,000 stock-out lines, texts with the characters a bulk copy must carry as they
// are (tabs, line breaks, backslashes), NULLs and numbers that are no short decimals: restored
// whole, every row as it was; a refusal half-way through the lines leaves the live store as it was.
void TestBackupRestore::restoreALargeStoreRowByRow()
{
    TestHome home;
    Database &db = home.db();
    const QString day = db.isServer() ? "date '2024-01-01' + n.i % 366" : "date('2024-01-01', '+' || (n.i % 366) || ' days')";
    {
        Transaction tx(db);
        db.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
                "insert into bgypb (bgypbh, bgypmc, bgypgg, kcsx, dj) select 'P' || (10000 + i), '物料' || i, "
                "case i % 3 when 0 then 'A\tB' when 1 then null else '反\\斜\r\n杠' end, i / 3.0, i * 0.25 from n");
        db.exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < 1999) "
                "insert into bgypckzb (ckbh, cksj, czybh, bz) select 'C2024' || (1000000 + n.i), " + day + ", '0001', "
                "case n.i % 4 when 0 then 'tab\there' when 1 then 'line\nbreak\r\\\\N' when 2 then null else '' end from n");
        db.exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < 19999) "
                "insert into bgypckmx (ckbh, bgypbh, sl, dj, je, lysl, thsl) select 'C2024' || (1000000 + i / 10), "
                "'P' || (10001 + i % 200), i % 7 + 0.5, 0.1 * (i % 13), (i % 7 + 0.5) * 0.1 * (i % 13), "
                "case when i % 5 = 0 then null else i % 7 + 0.5 end, 0 from n");
        tx.commit();
    }
    StockLedger(db).rebuild();
    QCOMPARE(db.scalar("select count(*) from bgypckmx").toInt(), 20000);
    // The operation log is not restored: it keeps its entries and gains the restore's. The monthly
    // totals are made anew from the documents: equal to them, not to the bit.
    const QStringList logTables{"czrz", "czrzt", "czrzgd", "bgypyhz"};
    const QStringList source = snapshot(db, logTables);
    const QString file = home.path() + "/large.kvb";
    Backup::write(db, file, false);

    db.exec("delete from bgypckmx where bgypbh = 'P10001'");
    db.exec("update bgypckzb set bz = 'changed'");
    db.exec("insert into czyb (czybh, czyxm) values ('0005', '现有')");
    const QStringList changed = snapshot(db);
    TestEngine::refuse(db, "fail_restore", "insert", "bgypckmx", "new.ckbh = 'C20241001500'", "disk full");
    const RestoreOutcome failed = Restore(db).run(file);
    QCOMPARE(failed.kind, RestoreOutcome::Failed);
    QVERIFY(failed.text().contains("disk full"));
    TestEngine::dropRefusal(db, "fail_restore", "bgypckmx");
    QCOMPARE(snapshot(db), changed);

    Restore restore(db);
    QStringList told;
    int last = -1;
    restore.onProgress([&](const RestoreProgress &step) {
        if (!step.table.isEmpty() && !told.contains(step.table))
            told << step.table;
        last = step.table.isEmpty() ? step.done - step.total : -1;
    });
    QCOMPARE(restore.run(file).kind, RestoreOutcome::Done);
    QCOMPARE(snapshot(db, logTables), source);
    QVERIFY(MonthlyTotals::compare(db).agrees());
    QVERIFY(told.contains("bgypckmx") && told.contains("czyb"));
    QCOMPARE(last, 0);  // the end is told once every table is in
}

void TestBackupRestore::restoreWindowClosesOtherWindows()
{
    TestHome home;
    const QString file = home.path() + "/good.kvb";
    home.db().exec("insert into czyb (czybh, czyxm) values ('0009', '备份员')");
    Backup::write(home.db(), file, false);
    home.db().exec("delete from czyb where czybh = '0009'");

    QMdiArea area;
    area.resize(800, 600);
    area.show();
    ModuleRegistry modules(&area);
    modules.add("other", [] { return new QWidget; });
    modules.add("restore", [&] { return new RestoreWindow(home.db()); });
    QPointer<QWidget> other = modules.open("other");
    QPointer<QWidget> window = modules.open("restore");
    QCOMPARE(area.subWindowList().size(), 2);

    MessageLog log;
    log.expect("数据恢复完毕。");
    ChosenFile chosen(file);
    child<QPushButton>(window, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList({"数据恢复完毕。"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(other.isNull());
    QVERIFY(window.isNull());
    QVERIFY(area.subWindowList().isEmpty());  // no empty frame left
    QCOMPARE(operatorName(home.db(), "0009"), QString("备份员"));
}

void TestBackupRestore::restoreWindowRefusalCloses_data()
{
    QTest::addColumn<QStringList>("statements");  // on a good store; empty: a file that is no database
    QTest::addColumn<QString>("message");
    QTest::newRow("no database") << QStringList() << QString("数据错误！\n这不是本软件的备份文件，或文件已损坏");
    QTest::newRow("orphaned lines") << QStringList({"delete from bgypckzb"})
                                    << "数据错误！\n表 bgypckmx（ckbh=C20240302000、bgypbh=A）列 ckbh：表 bgypckzb 中没有“C20240302000”";
}

void TestBackupRestore::restoreWindowRefusalCloses()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, message);
    TestHome home;
    const QString file = home.path() + "/x.kvb";
    if (statements.isEmpty())
        writeBytes(file, "no data");
    else
        craft(file, goodStore() + statements);
    QMdiArea area;
    ModuleRegistry modules(&area);
    modules.add("other", [] { return new QWidget; });
    modules.add("restore", [&] { return new RestoreWindow(home.db()); });
    QPointer<QWidget> other = modules.open("other");
    QPointer<QWidget> window = modules.open("restore");
    MessageLog log;
    log.expect(message);
    ChosenFile chosen(file);
    child<QPushButton>(window, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList({message}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QVERIFY(!other.isNull());  // nothing restored, nothing closed
}

void TestBackupRestore::restoreWindowFailureStaysOpen_data()
{
    QTest::addColumn<bool>("fromTheDataFileInUse");  // else the engine fails halfway through
    QTest::newRow("the engine fails") << false;
    QTest::newRow("the data file in use") << true;
}

// A restore that could not be done is told and the window stays, to try again once it is put right.
void TestBackupRestore::restoreWindowFailureStaysOpen()
{
    QFETCH(bool, fromTheDataFileInUse);
    TestHome home;
    if (fromTheDataFileInUse && home.server())
        QSKIP("a server store has no data file to choose");
    Database &db = home.db();
    QString file = home.path() + "/good.kvb";
    db.exec("insert into czyb (czybh, czyxm) values ('0009', '备份员')");
    Backup::write(db, file, false);
    db.exec("delete from czyb where czybh = '0009'");
    if (fromTheDataFileInUse)
        file = home.dataFile();
    else
        TestEngine::refuse(db, "fail_restore", "insert", "xgxmb", {}, "disk full");
    QMdiArea area;
    ModuleRegistry modules(&area);
    modules.add("restore", [&] { return new RestoreWindow(db); });
    QPointer<QWidget> window = modules.open("restore");
    MessageLog log;
    log.expect(QRegularExpression(fromTheDataFileInUse ? "^数据恢复失败！\n.*正在使用" : "^数据恢复失败！\n.*disk full",
                                  QRegularExpression::DotMatchesEverythingOption));
    ChosenFile chosen(file);
    child<QPushButton>(window, "BitBtn1")->click();
    QVERIFY(log.pending().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.isNull() && !window->isHidden());
    QVERIFY(!db.hasRow("select 1 from czyb where czybh = '0009'"));
}

void TestBackupRestore::commandLine()
{
    TestHome home;
    home.db().exec("insert into czyb (czybh, czyxm) values ('0009', '备份员')");
    const QString file = home.path() + "/cmd.kvb";
    BackupCommands::Result r = BackupCommands::backup(home.path(), file);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, "数据库已备份至：" + QDir::toNativeSeparators(file) + "\n");
    const qint64 size = QFileInfo(file).size();
    QVERIFY(size > 0);

    // A second backup to the same file is refused and leaves it alone.
    home.db().exec("delete from czyb where czybh = '0009'");
    r = BackupCommands::backup(home.path(), file);
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.startsWith("文件备份失败！"));
    {
        Database copy;
        openFile(copy, file);
        QCOMPARE(operatorName(copy, "0009"), QString("备份员"));
    }

    r = BackupCommands::restore(home.path(), file);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString("数据恢复完毕。\n"));
    QCOMPARE(operatorName(home.db(), "0009"), QString("备份员"));
    QCOMPARE(keptCopies(home).size(), 1);

    r = BackupCommands::restore(home.path(), home.path() + "/none.kvb");
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, "数据错误！\n文件不存在：" + QDir::toNativeSeparators(home.path() + "/none.kvb") + "\n");

    QTemporaryDir empty;
    r = BackupCommands::backup(empty.path(), empty.path() + "/x.kvb");
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.startsWith("数据库连接错误！"));
    QVERIFY(!QFile::exists(empty.path() + "/x.kvb"));

    // Settings that name no store the program knows: neither command touches the data file beside
    // them, which the windows would refuse as well.
    QTemporaryDir misnamed;
    QDir(misnamed.path()).mkpath("data");
    DataFile::create(dataFileIn(misnamed.path()), "8530");
    QFile ini(misnamed.path() + "/karvel.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[database]\nkind=postgres\n");
    ini.close();
    const QByteArray before = bytesOf(dataFileIn(misnamed.path()));
    for (const auto &result : {BackupCommands::backup(misnamed.path(), misnamed.path() + "/y.kvb"),
                               BackupCommands::restore(misnamed.path(), file)}) {
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains("karvel.ini 中的 database/kind 只能是 sqlite 或 postgresql，现在是“postgres”"),
                 qPrintable(result.err));
    }
    QVERIFY(!QFile::exists(misnamed.path() + "/y.kvb"));
    QCOMPARE(bytesOf(dataFileIn(misnamed.path())), before);
}

void TestBackupRestore::commandLineProgram()
{
    TestHome home;
    const QString file = home.path() + "/prog.kvb";
    auto run = [](const QStringList &args, QString *err = nullptr) {
        QProcess p;
        p.start(KARVEL_EXE, args);
        p.waitForFinished(-1);
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QCOMPARE(run({"--home", home.path(), "--backup", file}), 0);
    QVERIFY(QFileInfo(file).size() > 0);
    QString err;
    QCOMPARE(run({"--home", home.path(), "--backup", file}, &err), 1);
    QVERIFY(err.contains("文件已经存在"));
    QCOMPARE(run({"--home", home.path(), "--restore", file}), 0);
    QCOMPARE(run({"--home", home.path(), "--restore", home.path() + "/data/karv.db-none"}, &err), 1);
    QCOMPARE(err.trimmed(), "数据错误！\n文件不存在：" + home.path() + "/data/karv.db-none");
    QCOMPARE(run({"--home", home.path(), "--backup"}), 2);
}

void TestBackupRestore::roundTripThroughTheServer()
{
    TestHome home;
    if (home.server())
        QSKIP("the trip starts from a data file: the SQLite half runs it against a server database of its own");
    REQUIRE_TOOL("server");
    // A store with documents, equipment and pictures, written as the program writes them.
    Database &source = home.db();
    source.exec("insert into bgyprkzb (rkbh, gysbh, rksj, fpbh, bz, sydwbh, czybh) values "
                "('I2024050001', 'G01', :d, 'FP-1', '含''引号''与\\反斜杠', '00000000', '0001')",
                {{"d", QDate(2024, 5, 7)}});
    source.exec("insert into bgyprkmx (rkbh, bgypbh, sl, dj, je, rksl, thsl) values "
                "('I2024050001', 'P01', 3, 12.5, 37.5, 3, 0), ('I2024050001', 'P02', 0.1, 0.3, 0.03, null, 0)");
    source.exec("insert into bgypb (bgypbh, bgypmc) values ('P01', '打印纸'), ('P02', '回形针')");
    source.exec("insert into bgypkcb (bgypbh, kcsl, sydwbh, dj, je) values ('P01', 3, '00000000', 12.5, 37.5), ('P02', 0.1, null, null, null)");
    source.exec("insert into zcb (zcbh, zcmc, sl, gjrq, yz, jz, xtsj, xgsj, cfwz) values "
                "('2024050001', '笔记本电脑', 1, :gjrq, 5999.99, 4000, :xtsj, null, '三楼')",
                {{"gjrq", QDate(2023, 12, 31)}, {"xtsj", "2024-05-07 14:30:05"}});
    source.exec("insert into jldwb (jldwbh, jldwmc, sydwbh, zt) values ('01', '台', '00000000', ''), ('02', '个', null, '1')");
    source.exec("insert into zksmb (zcbh, zksm) values ('2024050001', :m)", {{"m", QString("第一行\n第二行")}});
    QByteArray picture("\x00\x01\xff\xfe'\\", 6);
    picture += QByteArray(70000, 'x');
    Pictures(source, "2024050001", "ZCZP").add("正面", picture);
    Pictures(source, "2024050001", "ZCZP").add("空", QByteArray());
    const QString first = home.path() + "/workstation.kvb";
    Backup::write(source, first, false);

    // Restored into a new server store, then backed up from there.
    DatabaseConfig config = TestEngine::newServerDatabase();
    const auto dropAtTheEnd = qScopeGuard([&] { TestEngine::dropServerDatabase(config); });
    ServerDatabase::create(config, "8530");
    const QString second = home.path() + "/server.kvb";
    {
        Database server;
        server.open(config);
        QCOMPARE(Restore(server).run(first).kind, RestoreOutcome::Done);
        QCOMPARE(server.scalar("select db from sysset").toString(), QString("postgresql"));
        QVERIFY(MonthlyTotals::compare(server).agrees());
        Backup::write(server, second, false);
        // New pictures are numbered past the restored ones.
        const qint64 restored = server.scalar("select max(tpid) from tpb").toLongLong();
        QCOMPARE(Pictures(server, "2024050002", "ZCZP").add("新", "x"), restored + 1);
    }
    // Every table but the operation log, which a restore keeps (the server's own, with the
    // workstation's beside it), and the monthly totals, which it makes from the documents.
    const QStringList logTables{"czrz", "czrzt", "czrzgd", "bgypyhz"};
    QCOMPARE(contents(second, logTables), contents(first, logTables));
    // The picture's bytes as SQLite's quote() writes a blob.
    const QString pictureRow = QString("tpb: 1|0|'2024050001'|'正面'|X'%1'|'ZCZP'").arg(QString(picture.toHex().toUpper()));
    QVERIFY(contents(first).contains(pictureRow));
    QVERIFY(contents(first).contains("zcb: '2024050001'|'笔记本电脑'|NULL|NULL|NULL|NULL|1.0|'2023-12-31'|NULL|NULL|NULL|NULL|"
                                     "NULL|NULL|5999.99|4000.0|NULL|NULL|'2024-05-07 14:30:05'|NULL|'三楼'|NULL|NULL"));
}

// Numbers issued after the backup was made stay issued after the restore: per kind and date the
// higher of the live and the backup's record is kept, and a record only one of them has stays.
void TestBackupRestore::restoreNeverLowersTheIssuedNumbers()
{
    TestHome home;
    Database &db = home.db();
    const QString file = home.path() + "/numbers.kvb";
    const QDate day(2024, 3, 15);
    const auto record = [&](const QString &kind, const QDate &date, int highest) {
        db.exec("insert into djbhb (djlx, rq, zdlsh) values (:k, :d, :s) on conflict (djlx, rq) do update set zdlsh = :s",
                {{"k", kind}, {"d", date}, {"s", highest}});
    };
    record("I", day, 2);
    record("C", day.addDays(1), 7);
    record("P", day, 4);
    Backup::write(db, file, false);
    record("I", day, 5);              // issued since the backup
    record("C", day.addDays(1), 3);   // lower than the backup's
    record("O", day, 1);              // none in the backup
    db.exec("delete from djbhb where djlx = 'P'");

    Restore restore(db);
    QCOMPARE(restore.prepare(file).kind, RestoreOutcome::Ready);
    restore.replace();
    QStringList recorded;
    QSqlQuery q = db.exec("select djlx, rq, zdlsh from djbhb order by djlx, rq");
    while (q.next())
        recorded << QString("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate), q.value(2).toString());
    QCOMPARE(recorded, QStringList({"C 2024-03-16 7", "I 2024-03-15 5", "O 2024-03-15 1", "P 2024-03-15 4"}));
}

void TestBackupRestore::craftedBackups_data()
{
    // Run on a store made by the program, with a stock-in, a stock-out, a return and equipment.
    QTest::addColumn<QStringList>("statements");
    // Empty: the backup is restored whole; else the start of the refusal.
    QTest::addColumn<QString>("message");
    const QString damaged = "数据错误！\n";
    const QString versions = QString("应为 0 到 %1 的整数").arg(Schema::currentVersion);

    QTest::newRow("good") << QStringList() << "";
    QTest::newRow("a flag other than 1 counts as not granted") << QStringList{"update czyb set qx5 = 'x'"} << "";
    QTest::newRow("return lines outlive their stock-out line")
        << QStringList{"delete from bgypckmx", "update bgypkcb set kcsl = 10 where bgypbh = 'A'"} << "";
    QTest::newRow("stock that differs from the documents is recomputed")
        << QStringList{"update bgypkcb set kcsl = 99 where bgypbh = 'A'", "delete from bgypkcb where bgypbh = 'B'"} << "";
    // Nothing stored in a backup runs: its triggers, views and indexes are left behind unused.
    QTest::newRow("trigger with an endless query, at version 6")
        << QStringList{"update sysset set dbver = 6",
                       "create trigger endless after update on sysset begin select count(*) from "
                       "(with recursive r(i) as (select 1 union all select i + 1 from r) select i from r); end"}
        << "";
    QTest::newRow("trigger that writes 50 MB, at version 6")
        << QStringList{"update sysset set dbver = 6",
                       "create trigger grow after update on sysset begin "
                       "insert into zksmb (zcbh, zksm) values ('x', randomblob(50000000)); end"}
        << "";
    QTest::newRow("view with an endless query")
        << QStringList{"create view endless as with recursive r(i) as (select 1 union all select i + 1 from r) select i from r"} << "";
    QTest::newRow("index of another program") << QStringList{"create index other on czyb (czyxm || 'x')"} << "";

    QTest::newRow("damaged page") << QStringList{
        "insert into bgyprkzb (rkbh, rksj, czybh) with recursive n(i) as (select 1 union all select i + 1 from n where i < 20) "
        "select 'I2024040' || printf('%04d', i), '2024-04-01', '0001' from n",
        "damage bgyprkzb"} << damaged + "备份文件已损坏（完整性检查：";
    QTest::newRow("computed column") << QStringList{"alter table czyb add column extra generated always as (czybh || 'x')"}
                                     << damaged + "表 czyb 列 extra 的定义不是本程序的（有计算出的值）";
    QTest::newRow("table of another program") << QStringList{"create table notes (a)"} << damaged + "表 notes 不是本程序的表";
    QTest::newRow("column of another program")
        << QStringList{"alter table czyb add column extra varchar(10)"} << damaged + "表 czyb 列 extra 不是本程序的列";
    QTest::newRow("version below 0") << QStringList{"update sysset set dbver = -1"}
                                     << damaged + "表 sysset 列 dbver：" + versions + "，现为“-1”";
    QTest::newRow("version not a number") << QStringList{"update sysset set dbver = '7abc'"}
                                          << damaged + "表 sysset 列 dbver：" + versions + "，现为“7abc”";
    QTest::newRow("two system rows") << QStringList{"insert into sysset select * from sysset"}
                                     << damaged + "表 sysset 应有且只有一行，现有 2 行";
    QTest::newRow("no counters") << QStringList{"delete from lshb"} << damaged + "表 lshb（流水号）应有且只有一行，现有 0 行";
    QTest::newRow("counter beyond a whole number of the server")
        << QStringList{"update lshb set zclsh = 3000000000"} << damaged + "表 lshb（rowid 1）列 zclsh：应为整数，现为“3000000000”";
    QTest::newRow("text in a quantity") << QStringList{"update bgypckmx set sl = '很多'"}
                                        << damaged + "表 bgypckmx（ckbh=C20240302000、bgypbh=A）列 sl：应为数字，现为“很多”";
    QTest::newRow("text in a stock") << QStringList{"update bgypkcb set kcsl = 'abc' where bgypbh = 'B'"}
                                     << damaged + "表 bgypkcb（bgypbh=B）列 kcsl：应为数字，现为“abc”";
    QTest::newRow("not a date") << QStringList{"update bgyprkzb set rksj = 'notadate'"}
                                << damaged + "表 bgyprkzb（rkbh=I20240301000）列 rksj：应为 YYYY-MM-DD 形式的日期，现为“notadate”";
    QTest::newRow("time stamp in another form")
        << QStringList{"update zcb set xtsj = '2024-03-01T09:30:00'"}
        << damaged + "表 zcb（zcbh=2024030001）列 xtsj：应为 YYYY-MM-DD HH:MM:SS 形式的时间，现为“2024-03-01T09:30:00”";
    QTest::newRow("bytes in a name") << QStringList{"update czyb set czyxm = x'00ff'"}
                                     << damaged + "表 czyb（czybh=0001）列 czyxm：应为文字，现为“二进制数据”";
    QTest::newRow("flag too wide") << QStringList{"update czyb set qx23 = '1.0'"}
                                   << damaged + "表 czyb（czybh=0001）列 qx23：最多 1 个字节（一个汉字算 2 个），现为“1.0”";
    QTest::newRow("name too wide") << QStringList{"update czyb set czyxm = '一二三四五'"}
                                   << damaged + "表 czyb（czybh=0001）列 czyxm：最多 8 个字节（一个汉字算 2 个），现为“一二三四五”";
    QTest::newRow("missing key") << QStringList{"update bgypb set bgypbh = null where bgypbh = 'B'"}
                                 << damaged + "表 bgypb（rowid 2）列 bgypbh：键不能为空";
    QTest::newRow("key twice") << QStringList{"drop table gysb",
                                              "create table gysb (gysbh varchar(20), gysmc varchar(50), dz varchar(100), fzr varchar(20), "
                                              "dh varchar(20), cz varchar(20), sj varchar(20), sm varchar(100), bz varchar(100), "
                                              "sydwbh varchar(8), zt char(1))",
                                              "insert into gysb (gysbh, gysmc) values ('G1', '一'), ('G1', '二')"}
                               << damaged + "表 gysb（gysbh=G1）：这个键有不止一行";
    QTest::newRow("lines without their document") << QStringList{"delete from bgyprkzb"}
        << damaged + "表 bgyprkmx（rkbh=I20240301000、bgypbh=A）列 rkbh：表 bgyprkzb 中没有“I20240301000”";
    QTest::newRow("lines of an item that is gone") << QStringList{"delete from bgypb where bgypbh = 'B'"}
        << damaged + "表 bgyprkmx（rkbh=I20240301000、bgypbh=B）列 bgypbh：表 bgypb 中没有“B”";
    QTest::newRow("return of a stock-out that is gone")
        << QStringList{"delete from bgypckzb", "delete from bgypckmx", "update bgypkcb set kcsl = 10 where bgypbh = 'A'"}
        << damaged + "表 ckthzb（thdbh=O20240303000）列 ckbh：表 bgypckzb 中没有“C20240302000”";
    const QStringList stockTake{"insert into pdzb (pdbh, pdrq, zt, gzrq) values ('P20240310000', '2024-03-10', '1', '2024-03-11')",
                                "insert into pdmx (pdbh, bgypbh, zmsl, spsl) values ('P20240310000', 'A', 8, 7)",
                                "insert into pdtz (pdbh, bgypbh, sl, dj, je) values ('P20240310000', 'A', -1, 1, -1)",
                                "update bgypkcb set kcsl = 7 where bgypbh = 'A'"};
    QTest::newRow("a posted stock-take") << stockTake << "";
    QTest::newRow("stock-take lines of an item that is gone") << stockTake + QStringList{"update pdmx set bgypbh = 'Z'"}
        << damaged + "表 pdmx（pdbh=P20240310000、bgypbh=Z）列 bgypbh：表 bgypb 中没有“Z”";
    QTest::newRow("stock-take count of three decimals") << stockTake + QStringList{"update pdmx set spsl = 7.125"}
        << damaged + "表 pdmx（pdbh=P20240310000、bgypbh=A）列 spsl：实盘数量应为不小于 0、最多两位小数的数量，现为“7.125”";
    QTest::newRow("stock-take of no state") << stockTake + QStringList{"update pdzb set zt = '2'"}
        << damaged + "表 pdzb（pdbh=P20240310000）列 zt：状态应为 0 或 1，现为“2”";
    QTest::newRow("adjustment without its line") << stockTake + QStringList{"delete from pdmx"}
        << damaged + "表 pdtz（pdbh=P20240310000、bgypbh=A）列 bgypbh：盘点表中没有这个物料，现为“A”";
    QTest::newRow("movement count at the top") << QStringList{"update bgypkcb set bdcs = 2147483000 where bgypbh = 'A'"}
        << damaged + "表 bgypkcb（bgypbh=A）列 bdcs：变动次数超出范围，现为“2147483000”";
    QTest::newRow("adjustment of a stock-take not posted") << stockTake + QStringList{"update pdzb set zt = '0'"}
        << damaged + "表 pdtz（pdbh=P20240310000、bgypbh=A）列 pdbh：盘点单“P20240310000”没有过账";
    // Nobody could log in afterwards.
    QTest::newRow("no operator") << QStringList{"delete from czyb"} << damaged + "表 czyb 中没有操作员，恢复后无人能够登录";
    QTest::newRow("every operator stopped") << QStringList{"update czyb set tybz = '1'"}
                                            << damaged + "表 czyb 中的操作员都已停用或没有口令，恢复后无人能够登录";
    QTest::newRow("no operator may set the operators")
        << QStringList{"insert into czyb (czybh, czyxm, kl, tybz, qx1) select '0002', '仓管', kl, '0', '1' from czyb",
                       "update czyb set qx23 = '0' where czybh = '0001'"}
        << damaged + "表 czyb 中没有能够登录并有“操作员设置”权限（qx23）的操作员，恢复后无人能够设置操作员";
    QTest::newRow("plain passwords in a current version") << QStringList{"update czyb set kl = '8530'"}
                                                          << damaged + "表 czyb（czybh=0001）列 kl：口令没有加密，本版本不能用它登录";
}

void TestBackupRestore::craftedBackups()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, message);
    TestHome home;
    Database &db = home.db();
    db.exec("insert into czyb (czybh, czyxm) values ('0005', '现有')");
    const QString file = home.path() + "/crafted.kvb";
    craft(file, goodStore() + statements);
    const QByteArray backupBefore = bytesOf(file);
    const QStringList before = snapshot(db);
    auto liveBytes = [&] { return home.server() ? QByteArray() : bytesOf(home.dataFile()) + bytesOf(home.dataFile() + "-wal"); };
    const QByteArray liveBefore = liveBytes();

    RestoreOutcome result;
    QString note;
    {
        Restore restore(db);
        result = restore.prepare(file);
        if (result.kind == RestoreOutcome::Ready)
            result = restore.finish();
        note = restore.note();
    }
    QCOMPARE(bytesOf(file), backupBefore);  // the backup is only read
    QVERIFY(partialFiles(home.path()).isEmpty());
    if (!message.isEmpty()) {
        QVERIFY2(result.text().startsWith(message), qPrintable(result.text()));
        QCOMPARE(result.kind, RestoreOutcome::Refused);
        QCOMPARE(snapshot(db), before);
        QCOMPARE(liveBytes(), liveBefore);
        QVERIFY(keptCopies(home).isEmpty());
        return;
    }
    QVERIFY2(result.kind == RestoreOutcome::Done, qPrintable(result.text()));
    // Restored whole: every row of the backup, the stock as its documents add up. A backup of an
    // older version is brought up to date as a store is, and so gains the record of the numbers its
    // documents hold and the program's report designs. The monthly totals are made from the
    // documents restored, whatever the backup held.
    QStringList leaveOut{"sysset", "bgypkcb", "czrz", "czrzt", "czrzgd", "bgypyhz"};
    if (statements.join(' ').contains("dbver = 6"))
        leaveOut << "djbhb" << "report" << "report_offered";
    QCOMPARE(snapshot(db, leaveOut), snapshotOfFile(file, leaveOut));
    QCOMPARE(db.scalar("select dbver from sysset").toInt(), Schema::currentVersion);
    QVERIFY(StockLedger(db).compare().agrees());
    QVERIFY(MonthlyTotals::compare(db).agrees());
    QVERIFY(!db.hasRow("select 1 from zksmb"));
    if (statements.join(' ').contains("kcsl = 99"))
        QCOMPARE(note, QString("备份中有 2 个物料的库存数量与单据不符，已按单据重新计算：A（99 → 8）、B（0 → 5）"));
    else if (statements.join(' ').contains("dbver = 6"))
        QCOMPARE(note, QString("备份中没有报表设计，现有的报表保持不变。"));
    else
        QCOMPARE(note, QString());
    if (!home.server()) {
        QVERIFY(!db.hasRow("select 1 from sqlite_master where type in ('trigger', 'view') or name = 'other'"));
        QVERIFY(QFileInfo(home.dataFile()).size() + QFileInfo(home.dataFile() + "-wal").size() < 10 * 1024 * 1024);
    }
}

void TestBackupRestore::checksThatTakeTooLongRefuse()
{
    TestHome home;
    const QString file = home.path() + "/slow.kvb";
    craft(file, goodStore());
    const QStringList before = snapshot(home.db());
    Restore restore(home.db());
    restore.limitTime(std::chrono::milliseconds(0));
    const RestoreOutcome outcome = restore.prepare(file);
    QCOMPARE(outcome.text(), "数据错误！\n检查备份文件超过了允许的时间，已停止（文件中可能有耗时的内容）");
    QCOMPARE(outcome.kind, RestoreOutcome::Refused);
    QCOMPARE(snapshot(home.db()), before);
    QVERIFY(partialFiles(home.path()).isEmpty());
}

// What kill -9 of a backup or a restore leaves: partial files that nobody holds, with a journal.
void TestBackupRestore::leftoversOfKilledRunsAreRemoved()
{
    TestHome home;
    QTemporaryDir elsewhere;
    auto leave = [](const QString &folder, const QString &name) {
        QDir().mkpath(folder);
        writeBytes(folder + "/" + PartialFile::NamePrefix + name, QByteArray(4096, 'x'));
        writeBytes(folder + "/" + PartialFile::NamePrefix + name + "-journal", QByteArray(512, 'j'));
    };
    leave(elsewhere.path(), "backup");
    writeBytes(elsewhere.path() + "/" + PartialFile::NamePrefix + "gone-journal", "j");  // its file already removed
    leave(home.path(), "restore");
    leave(home.path() + "/data", "keptcopy");

    Backup::write(home.db(), elsewhere.path() + "/a.kvb", false);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.kvb"}));
    QVERIFY(partialFiles(home.path()).isEmpty());
    QVERIFY(partialFiles(home.path() + "/data").isEmpty());

    // A restore, and the command forms, clean the home too.
    leave(home.path(), "restore2");
    QCOMPARE(Restore(home.db()).run(elsewhere.path() + "/a.kvb").kind, RestoreOutcome::Done);
    QVERIFY(partialFiles(home.path()).isEmpty());
    if (home.server())
        return;
    leave(home.path(), "restore3");
    QCOMPARE(runProgram({"--home", home.path(), "--restore", elsewhere.path() + "/a.kvb"}), 0);
    QVERIFY(partialFiles(home.path()).isEmpty());
}

// Another instance, or a scheduled backup, writing into the same folder: its file is locked and
// stays; once its writer is gone, it is a leftover like any other.
void TestBackupRestore::aFileBeingWrittenIsLeftAlone()
{
    TestHome home;
    QTemporaryDir out;
    const QString busy = out.path() + "/" + PartialFile::NamePrefix + "busy";
    writeBytes(busy, "being written");
    QProcess writer;
    writer.start("flock", {"-o", busy, "-c", "echo locked; read line"});  // holds the lock until killed
    QVERIFY(writer.waitForReadyRead(10000));
    PartialFile ours;  // one of this process's own
    ours.create(out.path());

    Backup::write(home.db(), out.path() + "/a.kvb", false);
    QVERIFY(QFile::exists(busy));
    QVERIFY(QFile::exists(ours.path()));
    QCOMPARE(PartialFile::removeStale(out.path()), 0);

    writer.kill();
    writer.waitForFinished();
    Backup::write(home.db(), out.path() + "/b.kvb", false);
    QVERIFY(!QFile::exists(busy));
    QVERIFY(QFile::exists(ours.path()));
    const QString path = ours.path();
    ours.remove();
    QVERIFY(!QFile::exists(path));
}

void TestBackupRestore::commandsReadAStoreThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("fullDisk");  // else a folder that cannot be written (0500)
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("emptyLog");  // an earlier try on the full disk left an empty log and a stub index
    QTest::newRow("backup, full disk") << true << "--backup" << false;
    QTest::newRow("ledger check, full disk") << true << "--check-ledger" << false;
    QTest::newRow("backup, full disk, empty log left") << true << "--backup" << true;
    QTest::newRow("backup, read-only folder") << false << "--backup" << false;
    QTest::newRow("ledger check, read-only folder") << false << "--check-ledger" << false;
}

// The store lies where nothing can be written (its file in WAL mode, as the program leaves it, no
// log beside it): both commands only read it, and leave it as it is.
void TestBackupRestore::commandsReadAStoreThatCannotBeWritten()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, command);
    QFETCH(bool, emptyLog);
    if (TestEngine::server())
        QSKIP("a data file's disk and folder; the server keeps its own");
    QTemporaryDir base;
    QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    SmallDisk disk(base.path() + "/disk");
    if (fullDisk && !disk.mounted())
        SKIP_SHOWN("a full disk is a small tmpfs of its own, and mounting one needs the superuser");
    const QString home = (fullDisk ? base.path() + "/disk" : base.path()) + "/home";
    const QString out = base.path() + "/out";
    QVERIFY(QDir().mkpath(out));
    dataFileWith({"insert into bgypb (bgypbh, bgypmc) values ('A', '打印纸')"})(home);
    {
        Database db;
        DatabaseConfig config;
        config.file = dataFileIn(home);
        db.open(config);
        db.useWriteAheadLog();
    }
    QCOMPARE(QDir(home + "/data").entryList(QDir::Files), QStringList({"karv.db", "karv.db-writers"}));
    const QByteArray before = bytesOf(dataFileIn(home));
    if (emptyLog) {
        writeBytes(dataFileIn(home) + "-wal", {});
        writeBytes(dataFileIn(home) + "-shm", "abc");
    }
    const QStringList filesBefore = QDir(home + "/data").entryList(QDir::Files);

    // The superuser writes wherever it likes: the read-only folder is tried as nobody.
    uid_t user = 0;
    const auto restoreModes = qScopeGuard([&] {
        QFile::setPermissions(home + "/data", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (fullDisk) {
        disk.fill();
    } else {
        if (::geteuid() == 0) {
            user = 65534;
            for (const QString &path : {home, home + "/data", dataFileIn(home), out, home + "/karvel.ini"})
                if (QFileInfo::exists(path) && ::chown(QFile::encodeName(path).constData(), user, user) != 0)
                    QFAIL("cannot give the store to nobody");
        }
        QFile::setPermissions(home + "/data", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    QString output;
    const QString target = out + "/x.kvb";
    const int status = runProgram(command == "--backup" ? QStringList{"--home", home, "--backup", target}
                                                         : QStringList{"--home", home, "--check-ledger"},
                                  &output, user);
    if (status == 126 || status == -1)
        SKIP_SHOWN("the program cannot be run as nobody from here: " + QString(KARVEL_EXE));
    QVERIFY2(status == 0, qPrintable(output));
    if (command == "--backup") {
        QVERIFY2(output.startsWith("数据库已备份至："), qPrintable(output));
        Database copy;
        openFile(copy, target);
        QCOMPARE(copy.scalar("select bgypmc from bgypb where bgypbh = 'A'").toString(), QString("打印纸"));
        QCOMPARE(copy.scalar("pragma journal_mode").toString(), QString("delete"));
    } else {
        QCOMPARE(output, QString("库存一致：共 0 个物料。\n"));
    }
    QCOMPARE(bytesOf(dataFileIn(home)), before);
    QCOMPARE(bytesOf(dataFileIn(home)).at(18), char(2));  // still in WAL mode
    QCOMPARE(QDir(home + "/data").entryList(QDir::Files), filesBefore);
}

// Made read-only by its owner, the store stays as it is: the restore says so, as the program's
// start does, and replaces nothing.
void TestBackupRestore::restoreRefusesADataFileMadeReadOnly()
{
    if (TestEngine::server())
        QSKIP("a data file's modes; the server keeps its own rights");
    TestHome home;
    const QString file = home.path() + "/good.kvb";
    Backup::write(home.db(), file, false);
    home.db().exec("insert into czyb (czybh, czyxm) values ('0005', '现有')");
    home.db().close();
    QFile::setPermissions(home.dataFile(), QFileDevice::ReadOwner);
    QFile::setPermissions(home.path() + "/data", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto writable = qScopeGuard([&] {
        QFile::setPermissions(home.path() + "/data", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(home.dataFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    const QByteArray before = bytesOf(home.dataFile());

    const BackupCommands::Result r = BackupCommands::restore(home.path(), file);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("数据库连接错误！\n"), qPrintable(r.err));
    QVERIFY2(r.err.contains("数据文件是只读的"), qPrintable(r.err));
    QCOMPARE(bytesOf(home.dataFile()), before);
    QCOMPARE(QDir(home.path() + "/data").entryList(QDir::Files), QStringList({"karv.db", "karv.db-writers"}));
}

// A backup is outside input: a record of numbers issued that holds no number (or text) in its place
// must not keep the live, higher record from being brought back.
void TestBackupRestore::aBackupsUnreadableRecordDoesNotLowerTheIssuedNumbers_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("no number") << "update djbhb set zdlsh = null";
    QTest::newRow("text") << "update djbhb set zdlsh = 'x'";
}

void TestBackupRestore::aBackupsUnreadableRecordDoesNotLowerTheIssuedNumbers()
{
    QFETCH(QString, damage);
    TestHome home;
    Database &db = home.db();
    const QString file = home.path() + "/numbers.kvb";
    const QDate day(2024, 3, 15);
    db.exec("insert into djbhb (djlx, rq, zdlsh) values ('I', :d, 2)", {{"d", day}});
    Backup::write(db, file, false);
    {
        Database backup;
        openFile(backup, file);
        backup.exec(damage);
    }
    db.exec("update djbhb set zdlsh = 5");

    // Refused by the checks or restored: either way the live, higher record stays.
    Restore restore(db);
    if (restore.prepare(file).kind == RestoreOutcome::Ready)
        restore.replace();
    QCOMPARE(db.scalar("select zdlsh from djbhb where djlx = 'I'").toString(), QString("5"));
}

// The report designs are part of the store: a backup carries a custom one as it was stored, and a
// restore brings it back in place of what the catalogue holds by then.
void TestBackupRestore::reportDesignsComeBackWithTheBackup()
{
    TestHome home;
    Database &db = home.db();
    ReportCatalogue catalogue(db);
    catalogue.addMissingDefaults();
    ReportDefinition mine;
    mine.title.append({ReportText{"[单位名称]领料单 'O\\Brien' 100%", "center", 14, true, 1}});
    const QByteArray definition = mine.toJson();
    const qint64 id = catalogue.add("我的领料单", "自己的", definition);
    const QString file = home.path() + "/reports.kvb";
    Backup::write(db, file, false);
    {
        Database backup;
        openFile(backup, file);
        QCOMPARE(*ReportCatalogue(backup).definition("我的领料单"), definition);
        QCOMPARE(backup.scalar("select typeof(bbwj) from report where bbm = :bbm", {{"bbm", "我的领料单"}}).toString(), QString("blob"));
    }

    catalogue.setDefinition(id, ReportDefinition().toJson());
    catalogue.setName(id, "改过的");
    db.exec("delete from report where bbm = :bbm", {{"bbm", "物料出库单"}});
    Restore restore(db);
    QCOMPARE(restore.prepare(file).kind, RestoreOutcome::Ready);
    restore.replace();
    QCOMPARE(*catalogue.definition("我的领料单"), definition);
    QVERIFY(!catalogue.definition("改过的"));
    QVERIFY(catalogue.definition("物料出库单"));
    QCOMPARE(catalogue.list().size(), qsizetype(DefaultReports::all().size() + 1));
    // A definition added afterwards is numbered past the restored ones.
    QVERIFY(catalogue.add("新报表", "", definition) > id);

    // A backup from before the store held the designs has none: the designs in use stay, and the
    // restore says so.
    const QString old = home.path() + "/old.kvb";
    makeDataFile(old, {}, 8);
    const QList<ReportCatalogue::Entry> inUse = catalogue.list();
    Restore restoreOld(db);
    QCOMPARE(restoreOld.prepare(old).kind, RestoreOutcome::Ready);
    restoreOld.replace();
    QCOMPARE(restoreOld.note(), QString("备份中没有报表设计，现有的报表保持不变。"));
    QCOMPARE(catalogue.list().size(), inUse.size());
    QCOMPARE(*catalogue.definition("我的领料单"), definition);
    QVERIFY(catalogue.definition("新报表"));
}

QTEST_MAIN(TestBackupRestore)
#include "test_backuprestore.moc"
