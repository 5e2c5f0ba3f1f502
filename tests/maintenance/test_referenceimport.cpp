/*
 * Drives ReferenceImport and its ImportWindow against a fresh test database, feeding sheets built
 * from CSV bytes or from .xlsx files written by a python3 script. It then checks the step-by-step
 * log, the stored rows, the operation-log entry and the code counters. Each data-driven test pairs
 * a _data function, whose rows hold the kind, setup SQL, sheet and expected results, with a body
 * that runs the setup, imports and compares. The window tests script file dialogs through
 * FileDialogs::setResponder and script message boxes and previews through MessageLog and
 * PreviewLog, so the order of questions and what is written after each answer can be checked
 * without a user. init and cleanup bracket every test, so no rows, counters, prefix or responder
 * carry over from one to the next.
 */
#include "testsupport.h"
#include "tooling.h"
#include "core/counters.h"
#include "core/session.h"
#include "maintenance/importwindow.h"
#include "maintenance/referenceimport.h"
#include "spreadsheet/spreadsheetreader.h"
#include "widgets/filedialogs.h"
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QtTest>

// ReferenceKind is registered as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(ReferenceKind)

class TestReferenceImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachKindLogsItsRows_data();
    void eachKindLogsItsRows();
    void skippedRows_data();
    void skippedRows();
    void deletionReplacesTheRows();
    void deletionRefusedWhileCodesAreInUse_data();
    void deletionRefusedWhileCodesAreInUse();
    void deletionOfUsedCodesThatComeBack();
    void eachRunIsOneLogEntry_data();
    void eachRunIsOneLogEntry();
    void aFailureUndoesEverything_data();
    void aFailureUndoesEverything();
    void countersRaisedPastImportedCodes_data();
    void countersRaisedPastImportedCodes();
    void xlsxFile();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void windowStartsEmptyAndExplainsTheLayout();
    void windowWithoutKindOnlyLogs();
    void windowCancelStops_data();
    void windowCancelStops();
    void windowImportsAndReports();
    void windowFailureAndBadFile();
    void windowPreviewsBeforeWriting();

private:
    void run(const QStringList &statements);
    QStringList rows(const QString &table);
    QString file(const QString &name, const QByteArray &bytes);
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// Prefix of the log line written for each stored row. The expected lines append the row's cells,
// trimmed and joined by commas, as in Done + "103,后勤" for the sheet row "  103 , 后勤 ,ignored".
const QString Done = QStringLiteral("------------------成功导入一行：");
// Last line of every successful run. The row after the last one read, whether past the end of the
// sheet or a row with a blank code, ends the import with this line.
const QString End = QStringLiteral("编号为空，导入结束。");

// Expected first line of an import without deletion. With deletion it follows the deletion line,
// as deletionReplacesTheRows shows.
QString start(ReferenceKind kind)
{
    return QStringLiteral("开始导入[%1]数据").arg(ReferenceImport::caption(kind));
}

// Header line logged before each row is handled, numbered from 1, including the row past the end
// that produces End.
QString rowLine(int i)
{
    return QStringLiteral("第[%1]行：").arg(i);
}

// Parent department D01 that person rows point to. Its stored values differ from those an import
// writes, so rows() shows whether an import overwrote it.
const QStringList OneDepartment{"insert into sybmb (sybmbh, sybmmc, sydwbh, zt) values ('D01', '办公室', '1', '0')"};
// Parent category 01 that subcategory rows name in their third column.
const QStringList OneCategory{"insert into zclbb (lbbh, lbmc, zt) values ('01', '电子设备', '0')"};
}

// Every test function, and every data row of one, starts with a new TestHome and a new temporary
// directory for the files written by file().
void TestReferenceImport::init()
{
    m_home = std::make_unique<TestHome>();
    m_dir = std::make_unique<QTemporaryDir>();
}

// Clears the dialog responder and the session prefix that some tests set, so a scripted dialog
// answer or unit prefix cannot reach the next test, then drops the database.
void TestReferenceImport::cleanup()
{
    FileDialogs::setResponder({});
    session().pubsydwjc.clear();
    m_home.reset();
}

// Runs setup SQL in the given order, one statement at a time, without checking the result of any
// of them.
void TestReferenceImport::run(const QStringList &statements)
{
    for (const QString &s : statements)
        m_home->db().exec(s);
}

// Every row of the table, its columns joined by "|", in code order.
QStringList TestReferenceImport::rows(const QString &table)
{
    // Ordering by the first column gives a stable order to compare against. In each table used
    // here that column is the code, so "103" sorts before "D01".
    QSqlQuery q = m_home->db().exec("select * from " + table + " order by 1");
    QStringList result;
    while (q.next()) {
        QStringList values;
        // The column count is taken from the current record, so the same helper serves tables of
        // any width. NULL values come out as empty strings.
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        result << values.join('|');
    }
    return result;
}

QString TestReferenceImport::file(const QString &name, const QByteArray &bytes)
{
    // Writes the bytes unchanged, so tests control the encoding exactly, such as the GBK file in
    // windowPreviewsBeforeWriting.
    const QString path = m_dir->filePath(name);
    QFile f(path);
    // A file that cannot be created aborts the whole run through qFatal rather than failing one
    // test.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    // QFile closes as it goes out of scope here, so the bytes are on disk before the caller hands
    // the path to a reader.
    return path;
}

void TestReferenceImport::eachKindLogsItsRows_data()
{
    // Each row checks one kind end to end: setup inserts any parent row the kind needs, then a
    // three-row sheet is imported without deletion.
    QTest::addColumn<ReferenceKind>("kind");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("imported");  // the success lines of rows 1 to 3
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("stored");
    // Departments show that cells are trimmed and a third column is ignored: "  103 , 后勤 ,ignored"
    // is stored as code 103 and logged as "103,后勤".
    QTest::newRow("departments") << ReferenceKind::Departments << QStringList{}
                                 << QByteArray("D01,办公室\nD02,财务科\n  103 , 后勤 ,ignored\n")
                                 << QStringList{"D01,办公室", "D02,财务科", "103,后勤"} << "sybmb"
                                 << QStringList{"103|后勤|5|0", "D01|办公室|5|0", "D02|财务科|5|0"};
    // The third person has " D01" as its department. It is trimmed before the lookup, so the row
    // is stored rather than refused.
    QTest::newRow("persons") << ReferenceKind::Persons << OneDepartment
                             << QByteArray("P01,张三,D01\nP02,李四,D01\nP03,王五, D01\n")
                             << QStringList{"P01,张三,D01", "P02,李四,D01", "P03,王五,D01"} << "syrb"
                             << QStringList{"P01|张三|D01|5|0", "P02|李四|D01|5|0", "P03|王五|D01|5|0"};
    QTest::newRow("categories") << ReferenceKind::Categories << QStringList{}
                                << QByteArray("01,电子设备\n02,办公家具\n03,车辆\n")
                                << QStringList{"01,电子设备", "02,办公家具", "03,车辆"} << "zclbb"
                                << QStringList{"01|电子设备|5", "02|办公家具|5", "03|车辆|5"};
    QTest::newRow("subcategories") << ReferenceKind::Subcategories << OneCategory
                                   << QByteArray("M01,计算机,01\nM02,打印机,01\nM03,复印机,01\n")
                                   << QStringList{"M01,计算机,01", "M02,打印机,01", "M03,复印机,01"} << "mxlbb"
                                   << QStringList{"M01|计算机|01|0", "M02|打印机|01|0", "M03|复印机|01|0"};
}

void TestReferenceImport::eachKindLogsItsRows()
{
    QFETCH(ReferenceKind, kind);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, imported);
    QFETCH(QString, table);
    QFETCH(QStringList, stored);
    run(setup);
    // false keeps existing rows. The log must then list each of the three rows and end at row 4,
    // the first row past the sheet.
    const auto outcome = ReferenceImport(m_home->db()).run(kind, Worksheet::fromCsv(sheet), false);
    QVERIFY(outcome.imported);
    QCOMPARE(outcome.log, (QStringList{start(kind), rowLine(1), Done + imported[0], rowLine(2), Done + imported[1],
                                       rowLine(3), Done + imported[2], rowLine(4), End}));
    QCOMPARE(rows(table), stored);
}

void TestReferenceImport::skippedRows_data()
{
    QTest::addColumn<ReferenceKind>("kind");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("log");  // after the starting line
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("stored");
    // Row 1 duplicates the stored D01, and row 3 duplicates D02 from row 2. Row 4 has both an
    // existing code and an empty name, yet it is reported as a duplicate, so the code check comes
    // first. The stored D01 keeps its old values.
    QTest::newRow("duplicates, stored before or earlier in the sheet, checked before the name")
        << ReferenceKind::Departments << OneDepartment << QByteArray("D01,新名\nD02,甲\nD02,乙\nD01,\n")
        << QStringList{rowLine(1), "编号重复，转入下一行。", rowLine(2), Done + "D02,甲", rowLine(3), "编号重复，转入下一行。",
                       rowLine(4), "编号重复，转入下一行。", rowLine(5), End}
        << "sybmb" << QStringList{"D01|办公室|1|0", "D02|甲|5|0"};
    // A name of only spaces counts as empty after trimming, and skipping a row does not stop the
    // rows after it.
    QTest::newRow("missing name, the next row still read")
        << ReferenceKind::Categories << QStringList{} << QByteArray("01,\n02,  \n03,车辆\n")
        << QStringList{rowLine(1), "名称为空，转入下一行。", rowLine(2), "名称为空，转入下一行。", rowLine(3), Done + "03,车辆",
                       rowLine(4), End}
        << "zclbb" << QStringList{"03|车辆|5"};
    // An empty department and one not in sybmb are reported differently; the wrong one's message
    // ends with the code read, X9.
    QTest::newRow("person without or with a wrong department")
        << ReferenceKind::Persons << OneDepartment << QByteArray("P01,张三,\nP02,李四,X9\nP03,王五,D01\n")
        << QStringList{rowLine(1), "部门编号为空，转入下一行。", rowLine(2), "所属部门编号错误，转入下一行。X9", rowLine(3),
                       Done + "P03,王五,D01", rowLine(4), End}
        << "syrb" << QStringList{"P03|王五|D01|5|0"};
    // Row 1 has no third cell at all, which counts the same as an empty category code.
    QTest::newRow("subcategory without or with a wrong category")
        << ReferenceKind::Subcategories << OneCategory << QByteArray("M01,计算机\nM02,打印机,99\nM03,复印机,01\n")
        << QStringList{rowLine(1), "类别编号为空，转入下一行。", rowLine(2), "所属类别编号错误，转入下一行。", rowLine(3),
                       Done + "M03,复印机,01", rowLine(4), End}
        << "mxlbb" << QStringList{"M03|复印机|01|0"};
    // A blank code stops the run at row 1 even though D01 follows, and nothing is stored.
    QTest::newRow("a blank code ends the import")
        << ReferenceKind::Departments << QStringList{} << QByteArray("  ,名称\nD01,甲\n")
        << QStringList{rowLine(1), End} << "sybmb" << QStringList{};
    // D'1 and 50% 的'科 come back from rows() unchanged, quote and percent sign included, and the
    // log shows them the same way.
    QTest::newRow("quotes and percent signs stored as read")
        << ReferenceKind::Departments << QStringList{} << QByteArray("D'1,50% 的'科\n")
        << QStringList{rowLine(1), Done + "D'1,50% 的'科", rowLine(2), End} << "sybmb"
        << QStringList{"D'1|50% 的'科|5|0"};
}

void TestReferenceImport::skippedRows()
{
    QFETCH(ReferenceKind, kind);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, log);
    QFETCH(QString, table);
    QFETCH(QStringList, stored);
    run(setup);
    const auto outcome = ReferenceImport(m_home->db()).run(kind, Worksheet::fromCsv(sheet), false);
    QVERIFY(outcome.imported);
    // The expected log is the starting line followed by the case's own lines, so each case lists
    // only what happens per row.
    QCOMPARE(outcome.log, QStringList{start(kind)} + log);
    QCOMPARE(rows(table), stored);
}

void TestReferenceImport::deletionReplacesTheRows()
{
    // D09 exists only before the import and is not in the sheet, so it must be gone afterwards.
    // D01 comes back with the sheet's name.
    run(OneDepartment + QStringList{"insert into sybmb (sybmbh, sybmmc, sydwbh, zt) values ('D09', '旧部门', '1', '9')"});
    const auto outcome =
        ReferenceImport(m_home->db()).run(ReferenceKind::Departments, Worksheet::fromCsv("D01,新办公室\nD02,乙\n"), true);
    QVERIFY(outcome.imported);
    // With deletion, the first line reports the deletion before the usual starting line.
    QCOMPARE(outcome.log, (QStringList{"删除原数据完毕。", start(ReferenceKind::Departments), rowLine(1),
                                       Done + "D01,新办公室", rowLine(2), Done + "D02,乙", rowLine(3), End}));
    QCOMPARE(rows("sybmb"), (QStringList{"D01|新办公室|5|0", "D02|乙|5|0"}));
}

void TestReferenceImport::deletionRefusedWhileCodesAreInUse_data()
{
    QTest::addColumn<ReferenceKind>("kind");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("codes");
    // D02, D03 and D04 are used by equipment, a person and a document respectively, while nothing
    // uses D01.
    const QStringList departments{
        "insert into sybmb (sybmbh, sybmmc, sydwbh, zt) values ('D01', '甲', '1', '0')",
        "insert into sybmb (sybmbh, sybmmc, sydwbh, zt) values ('D02', '乙', '1', '0')",
        "insert into sybmb (sybmbh, sybmmc, sydwbh, zt) values ('D03', '丙', '1', '0')",
        "insert into sybmb (sybmbh, sybmmc, sydwbh, zt) values ('D04', '丁', '1', '9')",
        "insert into zcb (zcbh, zcmc, sybmbh) values ('E1', '电脑', 'D02')",
        "insert into syrb (syrbh, syrmc, sybmbh, sydwbh, zt) values ('P01', '张三', 'D03', '1', '0')",
        "insert into bgypckzb (ckbh, sybmbh) values ('C1', 'D04')"};
    // Only D01 is in the sheet, so the three used codes would be deleted. All three are listed,
    // joined by 、 in code order.
    QTest::newRow("departments of equipment, persons and documents")
        << ReferenceKind::Departments << departments << QByteArray("D01,新甲\n") << "sybmb" << "D02、D03、D04";
    // D03 and D04 come back in the sheet and so may be deleted. D02 appears only with an empty
    // name, and a skipped row does not count as bringing the code back.
    QTest::newRow("a used code in the sheet but skipped for its empty name")
        << ReferenceKind::Departments << departments << QByteArray("D02,\nD03,丙\nD04,丁\n") << "sybmb" << "D02";
    // P01 is used by equipment, P02 in lyrbh and P03 in syrbh of a document, so a use in either
    // column of bgypckzb blocks the deletion.
    QTest::newRow("persons of equipment and documents")
        << ReferenceKind::Persons
        << OneDepartment + QStringList{"insert into syrb (syrbh, syrmc, sybmbh, sydwbh, zt) values ('P01', '张三', 'D01', '1', '0')",
                                       "insert into syrb (syrbh, syrmc, sybmbh, sydwbh, zt) values ('P02', '李四', 'D01', '1', '0')",
                                       "insert into syrb (syrbh, syrmc, sybmbh, sydwbh, zt) values ('P03', '王五', 'D01', '1', '0')",
                                       "insert into zcb (zcbh, zcmc, syrbh) values ('E1', '电脑', 'P01')",
                                       "insert into bgypckzb (ckbh, lyrbh, syrbh) values ('C1', 'P02', 'P03')"}
        << QByteArray("P09,新人,D01\n") << "syrb" << "P01、P02、P03";
    // 01 is used by equipment and 02 by a subcategory. 03 is unused, so it is not listed even
    // though the sheet renames it.
    QTest::newRow("categories of equipment and subcategories")
        << ReferenceKind::Categories
        << OneCategory + QStringList{"insert into zclbb (lbbh, lbmc, zt) values ('02', '家具', '0')",
                                     "insert into zclbb (lbbh, lbmc, zt) values ('03', '车辆', '0')",
                                     "insert into zcb (zcbh, zcmc, zclbbh) values ('E1', '电脑', '01')",
                                     "insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('M01', '桌子', '02', '0')"}
        << QByteArray("03,新车辆\n") << "zclbb" << "01、02";
    // M01 is used by equipment but returns in the sheet, so only M02, used by a detail item in
    // mxlbxmb, is refused.
    QTest::newRow("subcategories of equipment and detail items")
        << ReferenceKind::Subcategories
        << OneCategory + QStringList{"insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('M01', '计算机', '01', '0')",
                                     "insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('M02', '打印机', '01', '0')",
                                     "insert into zcb (zcbh, zcmc, mxlbbh) values ('E1', '电脑', 'M01')",
                                     "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, zt) values ('X1', '内存', 'M02', '0')"}
        << QByteArray("M01,计算机,01\nM03,复印机,01\n") << "mxlbb" << "M02";
}

void TestReferenceImport::deletionRefusedWhileCodesAreInUse()
{
    QFETCH(ReferenceKind, kind);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, sheet);
    QFETCH(QString, table);
    QFETCH(QString, codes);
    run(setup);
    // The table is captured before the run to show that the deletion and any rows already inserted
    // are rolled back.
    const QStringList before = rows(table);
    const auto outcome = ReferenceImport(m_home->db()).run(kind, Worksheet::fromCsv(sheet), true);
    // A refusal is reported as a failed import whose last log line lists the codes still in use.
    QVERIFY(!outcome.imported);
    QCOMPARE(outcome.log.constLast(), "导入失败，已全部撤销：以下编号仍在使用，不能删除：" + codes);
    QCOMPARE(rows(table), before);
}

void TestReferenceImport::deletionOfUsedCodesThatComeBack()
{
    // D01 is used by equipment, yet the deletion goes ahead because the sheet stores D01 again.
    // Here it comes after D02, so the position of the row in the sheet does not matter.
    run(OneDepartment + QStringList{"insert into zcb (zcbh, zcmc, sybmbh) values ('E1', '电脑', 'D01')"});
    const auto outcome =
        ReferenceImport(m_home->db()).run(ReferenceKind::Departments, Worksheet::fromCsv("D02,乙\nD01,综合办公室\n"), true);
    QVERIFY(outcome.imported);
    QCOMPARE(rows("sybmb"), (QStringList{"D01|综合办公室|5|0", "D02|乙|5|0"}));
}

// A run that stored something is one entry with its counts; one that stored nothing, or failed,
// is none.
void TestReferenceImport::eachRunIsOneLogEntry_data()
{
    QTest::addColumn<ReferenceKind>("kind");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<bool>("deleteExisting");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("summary");  // empty: no entry
    // Deletion removes D01 and D09, so the summary reports 2 deleted rows and 2 imported.
    QTest::newRow("deletion and import")
        << ReferenceKind::Departments
        << OneDepartment + QStringList{"insert into sybmb (sybmbh, sybmmc, sydwbh, zt) values ('D09', '旧部门', '1', '9')"}
        << QByteArray("D01,新办公室\nD02,乙\n") << true << "部门信息" << "文件：部门.csv；删除原数据 2 行；导入 2 行";
    // D01 already exists and D02 has no name, giving 1 imported and 2 skipped, broken down by
    // reason.
    QTest::newRow("rows skipped") << ReferenceKind::Departments << OneDepartment << QByteArray("D01,甲\nD02,\nD03,丙\n")
                                  << false << "部门信息" << "文件：部门.csv；导入 1 行；跳过 2 行（编号重复 1，名称为空 1）";
    // A missing and a wrong department are counted together under one reason. The file name in the
    // summary is whatever run() was given, here 部门.csv even for persons.
    QTest::newRow("parents missing or wrong")
        << ReferenceKind::Persons << OneDepartment << QByteArray("P01,张三\nP02,李四,X9\nP03,王五,D01\n") << false
        << "人员信息" << "文件：部门.csv；导入 1 行；跳过 2 行（上级编号为空或错误 2）";
    // The only row is a duplicate, so nothing is stored and no entry is written.
    QTest::newRow("nothing new") << ReferenceKind::Departments << OneDepartment << QByteArray("D01,甲\n") << false << "" << "";
    // Deletion is refused because equipment uses D01, and the rolled-back run leaves no entry.
    QTest::newRow("failed") << ReferenceKind::Departments
                            << OneDepartment + QStringList{"insert into zcb (zcbh, zcmc, sybmbh) values ('E1', '电脑', 'D01')"}
                            << QByteArray("D02,乙\n") << true << "" << "";
}

void TestReferenceImport::eachRunIsOneLogEntry()
{
    QFETCH(ReferenceKind, kind);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, sheet);
    QFETCH(bool, deleteExisting);
    QFETCH(QString, key);
    QFETCH(QString, summary);
    run(setup);
    Database &db = m_home->db();
    // The mark taken before the run lets since() return only the entries written by this import.
    const qint64 mark = LogEntries::mark(db);
    // The fourth argument is the file name that the summary quotes.
    ReferenceImport(db).run(kind, Worksheet::fromCsv(sheet), deleteExisting, "部门.csv");
    const QList<OperationLog::Stored> entries = LogEntries::since(db, mark);
    QCOMPARE(entries.size(), summary.isEmpty() ? 0 : 1);
    if (!summary.isEmpty()) {
        // Command, action and key of the single entry. The key names the kind, 部门信息 or 人员信息 here.
        QCOMPARE(QStringList({entries[0].command, entries[0].action, entries[0].key}), QStringList({"数据导入", "导入", key}));
        QCOMPARE(entries[0].summary, summary);
    }
}

void TestReferenceImport::aFailureUndoesEverything_data()
{
    QTest::addColumn<ReferenceKind>("kind");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("refusedWhen");  // rows of the table the engine refuses
    const QString longName = QString(26, QChar(0x540D));  // 名 × 26: 52 bytes
    // 26 Han characters exceed the limit of 50 characters, counted as 2 per Han character. The
    // import fails on row 3 after rows 1 and 2 were inserted.
    QTest::newRow("a name too long for its column")
        << ReferenceKind::Departments << OneDepartment << QByteArray("D01,甲\nD02,乙\nD03,") + longName.toUtf8() + "\n"
        << "sybmb" << "第[3]行的部门名称“" + longName + "”太长，最多50个字符（25个汉字）。" << QString();
    // Codes 0050 and 0051 are four digits and would raise the person counter, and 123456789 has 9
    // characters against a limit of 8. The counter check at the end of the test then sees whether
    // that raise was undone too.
    QTest::newRow("a code too long for its column, with a counter's code before it")
        << ReferenceKind::Persons << OneDepartment << QByteArray("0050,甲,D01\n0051,乙,D01\n123456789,丙,D01\n")
        << "syrb" << "第[3]行的人员编号“123456789”太长，最多8个字符（4个汉字）。" << QString();
    // An engine refusal stops the insert of BAD after 01 and 02 went in. The stored 09 row was
    // deleted first and must be back.
    QTest::newRow("the engine refuses a row")
        << ReferenceKind::Categories
        << QStringList{"insert into zclbb (lbbh, lbmc, zt) values ('09', '旧类别', '0')"}
        << QByteArray("01,甲\n02,乙\nBAD,丙\n") << "zclbb" << "refused by the engine" << "new.lbbh = 'BAD'";
}

void TestReferenceImport::aFailureUndoesEverything()
{
    QFETCH(ReferenceKind, kind);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, sheet);
    QFETCH(QString, table);
    QFETCH(QString, reason);
    QFETCH(QString, refusedWhen);
    run(setup);
    // Only the engine case passes a condition. That case sets up TestEngine::refuse with the
    // table, the condition and the reason text the log is expected to contain.
    if (!refusedWhen.isEmpty())
        TestEngine::refuse(m_home->db(), "refuse", "insert", table, refusedWhen, reason);
    const QStringList before = rows(table);
    // Every case runs with deletion on, so the rollback must restore deleted rows as well as
    // remove inserted ones.
    const auto outcome = ReferenceImport(m_home->db()).run(kind, Worksheet::fromCsv(sheet), true);
    QVERIFY(!outcome.imported);
    // The rows before the failure are shown as they went, and the last line takes them all back.
    QCOMPARE(outcome.log.first(), "删除原数据完毕。");
    // Row 3's header appears exactly once: the failing row is logged, and no row after it.
    QCOMPARE(outcome.log.count(rowLine(3)), 1);
    QVERIFY2(outcome.log.constLast().startsWith("导入失败，已全部撤销："), qPrintable(outcome.log.constLast()));
    QVERIFY2(outcome.log.constLast().contains(reason), qPrintable(outcome.log.constLast()));
    QCOMPARE(rows(table), before);
    // rylsh starts at 1 and would be 52 after 0050 and 0051 were stored. A value of 1 means the
    // counter change was rolled back with the rows.
    QCOMPARE(m_home->db().scalar("select rylsh from lshb").toInt(), 1);
    // The store goes on working: the next import is taken.
    QVERIFY(ReferenceImport(m_home->db()).run(kind, Worksheet::fromCsv("0077,丁,D01,\n"), false).imported);
}

void TestReferenceImport::countersRaisedPastImportedCodes_data()
{
    QTest::addColumn<ReferenceKind>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("next");
    // 0007 and 0012 count, while X99 and 12345 do not, so the counter becomes 12 + 1 = 13.
    QTest::newRow("persons: only four-digit codes count")
        << ReferenceKind::Persons << "" << OneDepartment << QByteArray("0007,甲,D01\n0012,乙,D01\nX99,丙,D01\n12345,丁,D01\n")
        << "rylsh" << 13;
    // With prefix A only A0020 counts: 0030 lacks the prefix and B0040 has another one, so the
    // counter is 21.
    QTest::newRow("persons with the unit's prefix") << ReferenceKind::Persons << "A" << OneDepartment
                                                    << QByteArray("A0020,甲,D01\n0030,乙,D01\nB0040,丙,D01\n") << "rylsh" << 21;
    // The counter is already at 50 and stays there, although 0007 alone would give 8.
    QTest::newRow("never lowered") << ReferenceKind::Persons << ""
                                   << OneDepartment + QStringList{"update lshb set rylsh = 50"}
                                   << QByteArray("0007,甲,D01\n") << "rylsh" << 50;
    // 9999 yields 10000: the counter is the highest number plus one, even past four digits.
    QTest::newRow("the last code sends the counter round")
        << ReferenceKind::Persons << "" << OneDepartment << QByteArray("9999,甲,D01\n") << "rylsh" << 10000;
    // 0030 and 0004 count and M0099 does not, so mxlblsh becomes 31.
    QTest::newRow("subcategories") << ReferenceKind::Subcategories << "" << OneCategory
                                   << QByteArray("0030,甲,01\n0004,乙,01\nM0099,丙,01\n") << "mxlblsh" << 31;
    // 0030 has no name and is skipped, so only 0004 counts, giving 5.
    QTest::newRow("skipped rows do not count") << ReferenceKind::Subcategories << "" << OneCategory
                                               << QByteArray("0030,,01\n0004,乙,01\n") << "mxlblsh" << 5;
    // A four-digit department code leaves rylsh at its starting 1.
    QTest::newRow("departments leave the counters alone")
        << ReferenceKind::Departments << "" << QStringList{} << QByteArray("0030,甲\n") << "rylsh" << 1;
}

void TestReferenceImport::countersRaisedPastImportedCodes()
{
    QFETCH(ReferenceKind, kind);
    QFETCH(QString, prefix);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, sheet);
    QFETCH(QString, counter);
    QFETCH(int, next);
    // The prefix is set on the shared session before the import reads it, and cleanup clears it
    // again.
    session().pubsydwjc = prefix;
    run(setup);
    QVERIFY(ReferenceImport(m_home->db()).run(kind, Worksheet::fromCsv(sheet), false).imported);
    QCOMPARE(m_home->db().scalar("select " + counter + " from lshb").toInt(), next);
    // Both counters start at 1 in a fresh store, so a sum of next + 1 shows the other counter kept
    // its 1.
    QCOMPARE(m_home->db().scalar("select mxlblsh + rylsh from lshb").toInt(), next + 1);  // the other one untouched
}

void TestReferenceImport::xlsxFile()
{
    REQUIRE_TOOL("openpyxl");
    // The workbook mixes a number, an extra column, a padded code and a decimal name to check how
    // cell values become text.
    const QString path = m_dir->filePath("departments.xlsx");
    QProcess writer;
    // python3 with openpyxl writes the workbook; REQUIRE_TOOL above names the module the script
    // imports.
    writer.start("/usr/bin/python3", {"-c", R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for row in [[101, "办公室"], ["D02", "财务科", "extra"], [" D03 ", 3.5]]:
    ws.append(row)
wb.save(sys.argv[1])
)", path});
    // A minute is allowed for the script, and a non-zero exit code fails the test before the
    // import.
    QVERIFY(writer.waitForFinished(60000) && writer.exitCode() == 0);
    // Number 101 comes back as "101" and 3.5 as "3.5". The padded " D03 " is trimmed, and the
    // third cell of row 2 is ignored.
    const auto outcome = ReferenceImport(m_home->db()).run(ReferenceKind::Departments, Worksheet::read(path), false);
    QCOMPARE(outcome.log, (QStringList{start(ReferenceKind::Departments), rowLine(1), Done + "101,办公室", rowLine(2),
                                       Done + "D02,财务科", rowLine(3), Done + "D03,3.5", rowLine(4), End}));
    QCOMPARE(rows("sybmb"), (QStringList{"101|办公室|5|0", "D02|财务科|5|0", "D03|3.5|5|0"}));
}

void TestReferenceImport::controlCharactersRefused_data()
{
    QTest::addColumn<ReferenceKind>("kind");
    QTest::addColumn<QByteArray>("sheet");  // rows of an .xlsx sheet
    QTest::addColumn<QString>("reason");
    // Builds an inline-string cell, so the text, with its _xHHHH_ escapes, sits in the sheet XML
    // itself.
    auto cell = [](const char *ref, const char *text) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    // Row 1 is D01, already stored and so skipped as a duplicate. Row 2's code holds NUL, and the
    // whole run fails with the row, field and character named.
    QTest::newRow("NUL inside a code") << ReferenceKind::Departments
                                       << "<row r=\"1\">" + cell("A1", "D01") + cell("B1", "甲") + "</row><row r=\"2\">" +
                                              cell("A2", "D_x0000_02") + cell("B2", "乙") + "</row>"
                                       << "第[2]行的部门编号含有不能保存的字符（U+0000 空字符）";
    // A carriage return in a person's name field fails the run at row 1.
    QTest::newRow("carriage return inside a name")
        << ReferenceKind::Persons
        << "<row r=\"1\">" + cell("A1", "P01") + cell("B1", "王_x000D_五") + cell("C1", "D01") + "</row>"
        << "第[1]行的人员姓名含有不能保存的字符（U+000D 回车符）";
    // A tab in the third column is reported under the department code field, so that column is
    // checked as well as code and name.
    QTest::newRow("tab inside the department code")
        << ReferenceKind::Persons
        << "<row r=\"1\">" + cell("A1", "P01") + cell("B1", "王五") + cell("C1", "D_x0009_01") + "</row>"
        << "第[1]行的所属部门编号含有不能保存的字符（U+0009 制表符）";
}

void TestReferenceImport::controlCharactersRefused()
{
    QFETCH(ReferenceKind, kind);
    QFETCH(QByteArray, sheet);
    QFETCH(QString, reason);
    run(OneDepartment);
    const QString path = m_dir->filePath("escapes.xlsx");
    QProcess writer;
    // The sheet as a spreadsheet program writes characters XML cannot hold: _x0000_ and its kin.
    writer.start("/usr/bin/python3", {"-c", R"(
import sys, zipfile
sheet = sys.argv[2]
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr("xl/workbook.xml", '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>')
z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
z.writestr("xl/worksheets/sheet1.xml", '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + sheet + '</sheetData></worksheet>')
z.close()
)", path, QString::fromUtf8(sheet)});
    QVERIFY(writer.waitForFinished(60000) && writer.exitCode() == 0);
    // Both tables are compared because the cases import departments or persons.
    const QStringList before = rows("sybmb") + rows("syrb");
    const auto outcome = ReferenceImport(m_home->db()).run(kind, Worksheet::read(path), false);
    QVERIFY(!outcome.imported);
    // The refusal reason must follow the failure prefix directly.
    QVERIFY2(outcome.log.constLast().startsWith("导入失败，已全部撤销：" + reason), qPrintable(outcome.log.constLast()));
    QCOMPARE(rows("sybmb") + rows("syrb"), before);
}

void TestReferenceImport::windowStartsEmptyAndExplainsTheLayout()
{
    ImportWindow window(m_home->db());
    QCOMPARE(window.windowTitle(), "数据导入");
    // child looks up widgets by object name; these are the names the window gives its combo box,
    // memo, check box and buttons.
    auto *kinds = child<QComboBox>(&window, "ComboBox1");
    auto *layout = child<QPlainTextEdit>(&window, "Memo1");
    // No kind is selected at first, so the layout memo and the log start empty.
    QCOMPARE(kinds->currentIndex(), -1);
    QCOMPARE(kinds->count(), 4);
    QCOMPARE(kinds->itemText(0), "部门信息");
    QCOMPARE(kinds->itemText(1), "人员信息");
    QCOMPARE(kinds->itemText(2), "资产类别");
    QCOMPARE(kinds->itemText(3), "明细类别");
    QVERIFY(!child<QCheckBox>(&window, "CheckBox1")->isChecked());
    QCOMPARE(child<QCheckBox>(&window, "CheckBox1")->text(), "删除现有数据");
    QCOMPARE(child<QPushButton>(&window, "BitBtn1")->text(), "选择文件并导入");
    QVERIFY(layout->toPlainText().isEmpty());
    QVERIFY(window.log()->toPlainText().isEmpty());
    // Selecting each kind fills the memo with that kind's layoutText. Only persons (1) and
    // subcategories (3) have a third column.
    for (int i = 0; i < 4; ++i) {
        kinds->setCurrentIndex(i);
        const QString text = layout->toPlainText();
        QCOMPARE(text, ReferenceImport::layoutText(ReferenceImport::kinds()[i]));
        QVERIFY(text.contains("第1列") && text.contains("第2列"));
        QCOMPARE(text.contains("第3列"), i == 1 || i == 3);
    }
    QVERIFY(ReferenceImport::layoutText(ReferenceKind::Persons).contains("所属部门编号"));
}

void TestReferenceImport::windowWithoutKindOnlyLogs()
{
    // A file is chosen on each click, but with no kind selected nothing is read.
    const QString path = file("d.csv", "D01,甲\n");
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    ImportWindow window(m_home->db());
    MessageLog messages;
    // Expectations are used in order. The first click asks only the reading question; the second,
    // with deletion checked, asks the deletion question first.
    messages.expect("您确定读入数据吗？", QMessageBox::Ok)
        .expect("您确定要删除原数据吗？删除后将不能恢复。", QMessageBox::Ok)
        .expect("您确定读入数据吗？", QMessageBox::Ok);
    child<QPushButton>(&window, "BitBtn1")->click();
    child<QCheckBox>(&window, "CheckBox1")->setChecked(true);
    child<QPushButton>(&window, "BitBtn1")->click();
    QCOMPARE(messages.texts(), (QStringList{"您确定读入数据吗？", "您确定要删除原数据吗？删除后将不能恢复。", "您确定读入数据吗？"}));
    // Each confirmed click writes the same line to the log, and sybmb stays empty.
    QCOMPARE(window.log()->toPlainText(), "未选择要导入的数据！\n未选择要导入的数据！");
    QVERIFY(rows("sybmb").isEmpty());
}

void TestReferenceImport::windowCancelStops_data()
{
    QTest::addColumn<bool>("deleteExisting");
    QTest::addColumn<int>("cancelAt");  // the box answered with Cancel
    QTest::addColumn<QStringList>("asked");
    // cancelAt is the index of the question answered with Cancel, and no question after it may be
    // asked.
    QTest::newRow("the deletion question") << true << 0 << QStringList{"您确定要删除原数据吗？删除后将不能恢复。"};
    QTest::newRow("the reading question, after the deletion one")
        << true << 1 << QStringList{"您确定要删除原数据吗？删除后将不能恢复。", "您确定读入数据吗？"};
    QTest::newRow("the reading question alone") << false << 0 << QStringList{"您确定读入数据吗？"};
}

void TestReferenceImport::windowCancelStops()
{
    QFETCH(bool, deleteExisting);
    QFETCH(int, cancelAt);
    QFETCH(QStringList, asked);
    run(OneDepartment);
    const QString path = file("d.csv", "D02,乙\n");
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    ImportWindow window(m_home->db());
    child<QComboBox>(&window, "ComboBox1")->setCurrentIndex(0);
    child<QCheckBox>(&window, "CheckBox1")->setChecked(deleteExisting);
    MessageLog messages;
    // Every expected box except the one at cancelAt is answered Ok.
    for (int i = 0; i < asked.size(); ++i)
        messages.expect(asked[i], i == cancelAt ? QMessageBox::Cancel : QMessageBox::Ok);
    child<QPushButton>(&window, "BitBtn1")->click();
    QCOMPARE(messages.texts(), asked);
    // Every question box uses the question icon, offers Ok and Cancel, and defaults to Cancel.
    for (const Messages::Box &box : messages.boxes) {
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.defaultButton, QMessageBox::Cancel);
    }
    // D02 was never stored and D01 was not deleted, and the log stays empty.
    QCOMPARE(rows("sybmb"), QStringList{"D01|办公室|1|0"});
    QVERIFY(window.log()->toPlainText().isEmpty());
}

void TestReferenceImport::windowImportsAndReports()
{
    run(OneDepartment);
    const QString path = file("persons.csv", "P01,张三,D01\nP02,李四,D01\n");
    // The responder answers only open dialogs, so any other file dialog would get an empty path.
    FileDialogs::setResponder([&](FileDialogs::Kind kind, const QString &, const QString &) {
        return kind == FileDialogs::Kind::Open ? path : QString();
    });
    ImportWindow window(m_home->db());
    // show() makes the window visible so the end of the test can see BitBtn2 hide it.
    window.show();
    child<QComboBox>(&window, "ComboBox1")->setCurrentIndex(1);
    MessageLog messages;
    // Two readings are queued up front, each a question answered Ok followed by a completion
    // notice.
    for (int reading = 0; reading < 2; ++reading)
        messages.expect("您确定读入数据吗？", QMessageBox::Ok).expect("数据读取完毕。");
    PreviewLog previews;
    child<QPushButton>(&window, "BitBtn1")->click();
    // Only the first click's pair has been used at this point.
    QCOMPARE(messages.texts(), (QStringList{"您确定读入数据吗？", "数据读取完毕。"}));
    QCOMPARE(messages.boxes[1].title, "提示信息");
    QCOMPARE(messages.boxes[1].icon, QMessageBox::Information);
    const QStringList log{start(ReferenceKind::Persons), rowLine(1), Done + "P01,张三,D01", rowLine(2), Done + "P02,李四,D01",
                          rowLine(3), End};
    // The window log holds the import's lines joined by newlines.
    QCOMPARE(window.log()->toPlainText(), log.join('\n'));
    // A second reading starts a new log: every row is there already.
    child<QPushButton>(&window, "BitBtn1")->click();
    QCOMPARE(window.log()->toPlainText(),
             (QStringList{start(ReferenceKind::Persons), rowLine(1), "编号重复，转入下一行。", rowLine(2),
                          "编号重复，转入下一行。", rowLine(3), End}
                  .join('\n')));
    // The second run stored nothing, so syrb still has two rows.
    QCOMPARE(rows("syrb").size(), 2);
    // BitBtn2 closes the window.
    child<QPushButton>(&window, "BitBtn2")->click();
    QVERIFY(!window.isVisible());
}

void TestReferenceImport::windowFailureAndBadFile()
{
    // Equipment uses D01, so the deletion checked below is refused.
    run(OneDepartment + QStringList{"insert into zcb (zcbh, zcmc, sybmbh) values ('E1', '电脑', 'D01')"});
    QString path = file("d.csv", "D02,乙\n");
    // The lambda captures path by reference, so each block changes the dialog's answer by
    // assigning to path.
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    ImportWindow window(m_home->db());
    child<QComboBox>(&window, "ComboBox1")->setCurrentIndex(0);
    child<QCheckBox>(&window, "CheckBox1")->setChecked(true);
    const QString refusal = "导入失败，已全部撤销：以下编号仍在使用，不能删除：D01";
    PreviewLog previews;
    {
        MessageLog messages;
        messages.expect("您确定要删除原数据吗？删除后将不能恢复。", QMessageBox::Ok)
            .expect("您确定读入数据吗？", QMessageBox::Ok)
            .expect(refusal);
        // The refusal comes in a third box after both questions and is also the last log line;
        // sybmb keeps D01.
        child<QPushButton>(&window, "BitBtn1")->click();
        QCOMPARE(messages.boxes.size(), 3);
        QCOMPARE(messages.texts()[2], refusal);
        QVERIFY(window.log()->toPlainText().endsWith(refusal));
        QCOMPARE(rows("sybmb"), QStringList{"D01|办公室|1|0"});
    }
    {
        // The bytes start like a zip archive but are not one, so reading fails, and the box names
        // the file's native path.
        path = file("broken.xlsx", "PK\x03\x04 not really");
        MessageLog messages;
        messages.expect("您确定要删除原数据吗？删除后将不能恢复。", QMessageBox::Ok)
            .expect("您确定读入数据吗？", QMessageBox::Ok)
            .expect(QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(path))));
        child<QPushButton>(&window, "BitBtn1")->click();
        QCOMPARE(messages.boxes.size(), 3);
        QVERIFY2(messages.texts()[2].contains(QDir::toNativeSeparators(path)), qPrintable(messages.texts()[2]));
        QVERIFY(window.log()->toPlainText().endsWith(refusal));  // the last import's log stays
        QCOMPARE(rows("sybmb"), QStringList{"D01|办公室|1|0"});
    }
    {
        path.clear();  // the dialog cancelled
        MessageLog messages;
        // An empty path ends the click before any question, so the file is chosen before the
        // questions are asked.
        child<QPushButton>(&window, "BitBtn1")->click();
        QVERIFY(messages.boxes.isEmpty());
    }
}

// A GBK file whose bytes are valid UTF-8 as well (as spreadsheet programs on Chinese systems
// save CSV): the user sees the names as they will be read, may read the file the other way,
// and nothing is written until "导入".
void TestReferenceImport::windowPreviewsBeforeWriting()
{
    run(OneDepartment);
    QStringEncoder gbk("GBK");
    // Four rows of person names encoded as GBK; these are the bytes the file holds.
    const QByteArray bytes = gbk.encode(QStringLiteral("P01,郑强,D01\nP02,谢伟,D01\nP03,叶平,D01\nP04,卢强,D01\n"));
    const QString path = file("persons.csv", bytes);
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    ImportWindow window(m_home->db());
    child<QComboBox>(&window, "ComboBox1")->setCurrentIndex(1);
    // Text placed in the log beforehand shows whether a cancelled preview touches the log.
    window.log()->setPlainText("earlier log");
    {
        MessageLog messages;
        // Only the reading question is expected. The preview comes after it, and cancelling the
        // preview ends the click before any completion notice.
        messages.expect("您确定读入数据吗？", QMessageBox::Ok);
        // The first preview is answered ReadAsUtf8, which shows the file again decoded as UTF-8,
        // and that second preview is cancelled.
        PreviewLog previews({SpreadsheetPreview::Answer::ReadAsUtf8, SpreadsheetPreview::Answer::Cancel});
        child<QPushButton>(&window, "BitBtn1")->click();
        QCOMPARE(previews.shown.size(), 2);
        const auto &first = previews.shown[0];
        // All four rows are shown, and the detected encoding is GBK with no doubt flag.
        QCOMPARE(first.rowCount, 4);
        QCOMPARE(first.rows.size(), 4);
        QCOMPARE(first.rows[0], (QStringList{"P01", "郑强", "D01"}));
        QCOMPARE(first.rows[3], (QStringList{"P04", "卢强", "D01"}));
        QCOMPARE(first.textFile->encoding, TextEncoding::Gbk);
        QVERIFY(!first.textFile->doubtful);
        // Read as UTF-8 at the user's choice: garbled, and flagged.
        QCOMPARE(previews.shown[1].textFile->encoding, TextEncoding::Utf8);
        QVERIFY(previews.shown[1].rows[0][1] != "郑强");
        QVERIFY(previews.shown[1].textFile->doubtful);
        QCOMPARE(messages.texts(), QStringList{"您确定读入数据吗？"});
        // Nothing was written, and the earlier log text stays.
        QVERIFY(rows("syrb").isEmpty());
        QCOMPARE(window.log()->toPlainText(), "earlier log");
    }
    {
        MessageLog messages;
        // With no scripted answers, PreviewLog lets this click go on to the import, and the names
        // are stored as decoded from GBK.
        messages.expect("您确定读入数据吗？", QMessageBox::Ok).expect("数据读取完毕。");
        PreviewLog previews;
        child<QPushButton>(&window, "BitBtn1")->click();
        QCOMPARE(messages.texts(), (QStringList{"您确定读入数据吗？", "数据读取完毕。"}));
        QCOMPARE(rows("syrb"), (QStringList{"P01|郑强|D01|5|0", "P02|谢伟|D01|5|0", "P03|叶平|D01|5|0", "P04|卢强|D01|5|0"}));
    }
}

// QTEST_MAIN supplies main for this class. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestReferenceImport)
#include "test_referenceimport.moc"
