// Backup and restore on either engine: a consistent copy while another connection writes, the
// checks a backup must pass, an older backup brought up to date, a restore failing half-way
// leaving the data as it was, the windows and the command-line forms; a store carried from a data
// file to the server and back unchanged.
#include "testsupport.h"
#include "core/schema.h"
#include "equipment/pictures.h"
#include "maintenance/backup.h"
#include "maintenance/backupcommands.h"
#include "maintenance/frmsjbf.h"
#include "maintenance/frmsjhf.h"
#include "maintenance/restore.h"
#include "maintenance/tablecopy.h"
#include "reports/reportcatalogue.h"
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

// A data file of this program at path, with statements run on it.
void makeDataFile(const QString &path, const QStringList &statements)
{
    DataFile::create(path, "8530");
    Database db;
    openFile(db, path);
    for (const QString &s : statements)
        db.exec(s);
}

// Takes a new data file back to schema version 3, as the upgrade test's fixtures do: the steps
// after it undone, passwords in the clear.
QStringList version3()
{
    QStringList s;
    for (const char *index : {"bgyprkzb_rksj", "bgypckzb_cksj", "ckthzb_thsj", "ckthzb_ckbh", "bgyprkmx_bgypbh",
                              "bgypckmx_bgypbh", "ckthmx_bgypbh", "bgypb_bgyplbbh", "syrb_sybmbh", "mxlbb_lbbh",
                              "mxlbxmb_mxlbbh", "zcb_cwbh", "zksmb_zcbh", "tpb_owner", "byxxgb_czybh",
                              "bgyprkmx_movement", "bgypckmx_movement", "bgyprkzb_movement", "bgypckzb_movement"})
        s << QString("drop index %1").arg(index);
    s << "update czyb set kl = '8530'" << "drop table publxb" << "alter table zcb drop column gzdw"
      << "update sysset set dbver = 3";
    return s;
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

QStringList contents(const QString &path)
{
    Database db;
    openFile(db, path);
    QStringList all = firstColumn(db, "select type || ' ' || name || ': ' || coalesce(sql, '') from sqlite_master order by name");
    for (const QString &table : TableCopy::tables(db)) {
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
    void restoreWindowClosesOtherWindows();
    void restoreWindowRefusalCloses();
    void commandLine();
    void commandLineProgram();
    void roundTripThroughTheServer();
    void restoreNeverLowersTheIssuedNumbers();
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
    MessageLog log{QMessageBox::StandardButton(answer)};
    ChosenFile chosen(target);
    auto *w = new TFrmsjbf(home.db());
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> alive(w);
    w->show();
    child<QPushButton>(w, "BitBtn1")->click();
    QVERIFY(chosen.proposed.startsWith(home.path() + "/"));
    QVERIFY(chosen.proposed.endsWith(".kvb"));
    for (QString &m : messages)
        m = m.arg(QDir::toNativeSeparators(target));
    QCOMPARE(log.texts(), messages);
    QCOMPARE(QFileInfo(target).size() > 0, written);
    QCOMPARE(alive.isNull() || !alive->isVisible(), written);
    delete alive;
}

void TestBackupRestore::restoreChecks_data()
{
    QTest::addColumn<QStringList>("statements");  // run on a data file; "text" writes a plain file instead
    QTest::addColumn<QString>("message");
    QTest::newRow("not a database") << QStringList({"text"}) << Restore::NotData;
    QTest::newRow("missing file") << QStringList({"missing"}) << Restore::NotData;
    QTest::newRow("empty file") << QStringList({"empty"}) << Restore::WrongKind;
    QTest::newRow("foreign SQLite file") << QStringList({"foreign"}) << Restore::WrongKind;
    QTest::newRow("no sysset row") << QStringList({"delete from sysset"}) << Restore::WrongKind;
    QTest::newRow("table missing") << QStringList({"drop table xgxmb"}) << Restore::WrongKind;
    QTest::newRow("newer schema") << QStringList({QString("update sysset set dbver = %1").arg(Schema::currentVersion + 1)})
                                  << Restore::TooNew;
    QTest::newRow("newer program") << QStringList({"update sysset set bbh = 2"}) << Restore::TooNew;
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
    QCOMPARE(Restore(home.db()).run(file), message);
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
    QCOMPARE(restore.prepare(file), QString());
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
    QCOMPARE(again.prepare(file), QString());
    QCOMPARE(QFileInfo(again.replace(QDateTime(QDate(2024, 5, 7), QTime(14, 30, 5)))).fileName(),
             "karv_old2024-05-07_143005_2" + keptExtension(home));
    QCOMPARE(db.scalar("select db from sysset").toString(), home.config().kind);
    if (!home.server())
        QVERIFY(Restore(home.db()).prepare(home.dataFile()).contains("正在使用"));
}

void TestBackupRestore::restoreOlderVersionBackup()
{
    TestHome home;
    const QString file = home.path() + "/old.kvb";
    QStringList statements = version3();
    statements << "insert into czyb (czybh, czyxm, kl) values ('0007', '旧用户', 'abc')";
    makeDataFile(file, statements);
    MessageLog log;
    QCOMPARE(Restore(home.db()).run(file), QString());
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

    const QString result = Restore(db).run(file);
    QVERIFY(result.startsWith(Restore::Failed + "\n"));
    QVERIFY(result.contains("disk full"));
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
    modules.add("restore", [&] { return new TFrmsjhf(home.db()); });
    QPointer<QWidget> other = modules.open("other");
    QPointer<QWidget> window = modules.open("restore");
    QCOMPARE(area.subWindowList().size(), 2);

    MessageLog log;
    ChosenFile chosen(file);
    child<QPushButton>(window, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList({Restore::Done}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(other.isNull());
    QVERIFY(window.isNull());
    QVERIFY(area.subWindowList().isEmpty());  // no empty frame left
    QCOMPARE(operatorName(home.db(), "0009"), QString("备份员"));
}

void TestBackupRestore::restoreWindowRefusalCloses()
{
    TestHome home;
    const QString file = home.path() + "/x.kvb";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no data");
    f.close();
    QMdiArea area;
    ModuleRegistry modules(&area);
    modules.add("other", [] { return new QWidget; });
    modules.add("restore", [&] { return new TFrmsjhf(home.db()); });
    QPointer<QWidget> other = modules.open("other");
    QPointer<QWidget> window = modules.open("restore");
    MessageLog log;
    ChosenFile chosen(file);
    child<QPushButton>(window, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList({Restore::NotData}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QVERIFY(!other.isNull());  // nothing restored, nothing closed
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
    QCOMPARE(r.out, Restore::Done + "\n");
    QCOMPARE(operatorName(home.db(), "0009"), QString("备份员"));
    QCOMPARE(keptCopies(home).size(), 1);

    r = BackupCommands::restore(home.path(), home.path() + "/none.kvb");
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, Restore::NotData + "\n");

    QTemporaryDir empty;
    r = BackupCommands::backup(empty.path(), empty.path() + "/x.kvb");
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.startsWith("数据库连接错误！"));
    QVERIFY(!QFile::exists(empty.path() + "/x.kvb"));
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
    QCOMPARE(err.trimmed(), Restore::NotData);
    QCOMPARE(run({"--home", home.path(), "--backup"}), 2);
}

void TestBackupRestore::roundTripThroughTheServer()
{
    TestHome home;
    if (home.server())
        QSKIP("the trip starts from a data file: the SQLite half runs it against a server database of its own");
    if (qEnvironmentVariableIsEmpty("KARVEL_TEST_SERVER"))
        QSKIP("no test server (KARVEL_TEST_SERVER)");
    // A store with documents, equipment and pictures, written as the program writes them.
    Database &source = home.db();
    source.exec("insert into bgyprkzb (rkbh, gysbh, rksj, fpbh, bz, sydwbh, czybh) values "
                "('I2024050001', 'G01', :d, 'FP-1', '含''引号''与\\反斜杠', '00000000', '0001')",
                {{"d", QDate(2024, 5, 7)}});
    source.exec("insert into bgyprkmx (rkbh, bgypbh, sl, dj, je, rksl, thsl) values "
                "('I2024050001', 'P01', 3, 12.5, 37.5, 3, 0), ('I2024050001', 'P02', 0.1, 0.3, 0.03, null, 0)");
    source.exec("insert into bgypkcb (bgypbh, kcsl, sydwbh, dj, je) values ('P01', 3, '00000000', 12.5, 37.5)");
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
        QCOMPARE(Restore(server).run(first), QString());
        QCOMPARE(server.scalar("select db from sysset").toString(), QString("postgresql"));
        Backup::write(server, second, false);
        // New pictures are numbered past the restored ones.
        const qint64 restored = server.scalar("select max(tpid) from tpb").toLongLong();
        QCOMPARE(Pictures(server, "2024050002", "ZCZP").add("新", "x"), restored + 1);
    }
    QCOMPARE(contents(second), contents(first));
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
    QCOMPARE(restore.prepare(file), QString());
    restore.replace();
    QStringList recorded;
    QSqlQuery q = db.exec("select djlx, rq, zdlsh from djbhb order by djlx, rq");
    while (q.next())
        recorded << QString("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate), q.value(2).toString());
    QCOMPARE(recorded, QStringList({"C 2024-03-16 7", "I 2024-03-15 5", "O 2024-03-15 1", "P 2024-03-15 4"}));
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
    QCOMPARE(restore.prepare(file), QString());
    restore.replace();
    QCOMPARE(*catalogue.definition("我的领料单"), definition);
    QVERIFY(!catalogue.definition("改过的"));
    QVERIFY(catalogue.definition("物料出库单"));
    QCOMPARE(catalogue.list().size(), qsizetype(DefaultReports::all().size() + 1));
    // A definition added afterwards is numbered past the restored ones.
    QVERIFY(catalogue.add("新报表", "", definition) > id);

    // A backup from before the store held the designs comes back with the program's own.
    const QString old = home.path() + "/old.kvb";
    makeDataFile(old, {"drop table report", "drop table report_offered", "update sysset set dbver = 8"});
    QCOMPARE(Restore(db).run(old), QString());
    QVERIFY(catalogue.definition("物料出库单"));
    QVERIFY(!catalogue.definition("我的领料单"));
}

QTEST_MAIN(TestBackupRestore)
#include "test_backuprestore.moc"
