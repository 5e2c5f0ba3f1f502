// Deleting a material item or a reference row while another workstation writes something that
// names it, and a deletion whose last statement fails: never a document, item or equipment
// pointing to a row that is gone, never a row gone with its pictures left (or the reverse).
#include "testsupport.h"
#include "pausepoint.h"
#include "stock/stockfixture.h"
#include "equipment/equipmentregistration.h"
#include "reference/materialitems.h"
#include "reference/referenceeditor.h"
#include <QtTest>

using namespace StockFixture;

namespace {
// What a write that names the row (the code of list) reports on its own connection: empty when saved.
QString writeNaming(Database &db, const QString &what, const QString &list, const QString &code)
{
    const auto named = [&](const char *itsList, const char *otherwise) { return list == itsList ? code : QString(otherwise); };
    if (what == "stock-in") {
        const SaveResult r = StockInSave(db).save({Day, named("TFrmgysxx", "G1"), {}, {}, {{named("items", "A"), 1, 1}}});
        return r.saved() ? QString() : r.message;
    }
    if (what == "stock-out") {
        const SaveResult r = StockOutSave(db).save(
            {Day, named("TFrmbmxx", "D1"), named("TFrmryxx", "P1"), {}, {}, {}, {{named("items", "A"), 1, 1}}});
        return r.saved() ? QString() : r.message;
    }
    if (what == "equipment") {
        EquipmentItem item;
        item.name = "电脑";
        item.purchaseDate = Day;
        item.departmentCode = named("TFrmbmxx", "D1");
        item.personCode = named("TFrmryxx", "P1");
        item.categoryCode = named("TFrmzclb", "E1");
        const EquipmentRegistration::Result r = EquipmentRegistration(db).saveNew(item, {});
        return r.saved ? QString() : r.message;
    }
    if (what == "person") {  // a new person in the department
        ReferenceEditor::Entry entry;
        entry.values = {"王五"};
        entry.parentCode = code;
        const ReferenceEditor::Result r = ReferenceEditor(db, *ReferenceSpecs::find("TFrmryxx")).save(entry);
        return r.kind == ReferenceEditor::Result::Saved ? QString() : r.message;
    }
    MaterialItems::Entry entry;  // a new item in the category
    entry.code = "N";
    entry.name = "新物料";
    entry.unit = "01";
    entry.category = named("TFrmbgyplb", "L1");
    const MaterialItems::Result r = MaterialItems(db).save(entry);
    return r.kind == MaterialItems::Result::Saved ? QString() : r.message;
}

// Rows that name a code no longer in its list: documents, items, stock, equipment, persons.
int orphans(Database &db)
{
    const QStringList checks = {
        "select count(0) from bgyprkmx where bgypbh is not null and bgypbh not in (select bgypbh from bgypb)",
        "select count(0) from bgypckmx where bgypbh is not null and bgypbh not in (select bgypbh from bgypb)",
        "select count(0) from bgypkcb where bgypbh is not null and bgypbh not in (select bgypbh from bgypb)",
        "select count(0) from bgyprkzb where gysbh is not null and gysbh not in (select gysbh from gysb)",
        "select count(0) from bgypckzb where sybmbh is not null and sybmbh not in (select sybmbh from sybmb)",
        "select count(0) from bgypckzb where syrbh is not null and syrbh not in (select syrbh from syrb)",
        "select count(0) from syrb where sybmbh is not null and sybmbh not in (select sybmbh from sybmb)",
        "select count(0) from zcb where sybmbh is not null and sybmbh not in (select sybmbh from sybmb)",
        "select count(0) from zcb where syrbh is not null and syrbh not in (select syrbh from syrb)",
        "select count(0) from zcb where zclbbh is not null and zclbbh not in (select lbbh from zclbb)",
        "select count(0) from bgypb where bgyplbbh is not null and bgyplbbh not in (select bgyplbbh from bgyplbb)"};
    int n = 0;
    for (const QString &sql : checks)
        n += db.scalar(sql).toInt();
    return n;
}
}

class TestDeletionRaces : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aWriteArrivingAfterTheChecksFindsTheRowGone_data();
    void aWriteArrivingAfterTheChecksFindsTheRowGone();
    void aFailedPictureDeleteKeepsTheItem();
};

void TestDeletionRaces::init()
{
    logIn();
    session().pubqx1 = "1";  // may register equipment
}

void TestDeletionRaces::aWriteArrivingAfterTheChecksFindsTheRowGone_data()
{
    QTest::addColumn<QString>("list");   // the list the row is deleted from: a reference list, or "items"
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("write");  // what another workstation saves that names the row
    QTest::newRow("item, stock-in") << "items" << "A" << "stock-in";
    QTest::newRow("item, stock-out") << "items" << "A" << "stock-out";
    QTest::newRow("supplier, stock-in") << "TFrmgysxx" << "G1" << "stock-in";
    QTest::newRow("department, stock-out") << "TFrmbmxx" << "D2" << "stock-out";
    QTest::newRow("person, stock-out") << "TFrmryxx" << "P2" << "stock-out";
    QTest::newRow("department, equipment") << "TFrmbmxx" << "D2" << "equipment";
    QTest::newRow("person, equipment") << "TFrmryxx" << "P2" << "equipment";
    QTest::newRow("equipment category, equipment") << "TFrmzclb" << "E2" << "equipment";
    QTest::newRow("department, person") << "TFrmbmxx" << "D2" << "person";
    QTest::newRow("material category, item") << "TFrmbgyplb" << "L2" << "item";
}

// The deletion has checked the row's uses and is about to delete it when the write comes: the
// write waits or is refused; it never lands beside the deletion.
void TestDeletionRaces::aWriteArrivingAfterTheChecksFindsTheRowGone()
{
    QFETCH(QString, list);
    QFETCH(QString, code);
    QFETCH(QString, write);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('D2', '财务科')");
    db.exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P2', '李四', 'D1')");
    db.exec("insert into zclbb (lbbh, lbmc) values ('E1', '电器')");
    db.exec("insert into zclbb (lbbh, lbmc) values ('E2', '家具')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('L2', '纸张')");
    const ReferenceSpec *spec = list == "items" ? nullptr : ReferenceSpecs::find(list);
    const QString table = spec ? spec->table : QStringLiteral("bgypb");
    const QString key = spec ? spec->codeColumn : QStringLiteral("bgypbh");

    PausePoint pause(db, "delete", table);
    QString refusal = "not run", written = "not run";
    Contender deletion(home.config(), pause, [&](Database &c) {
        refusal = spec ? ReferenceEditor(c, *spec).remove(code).message : MaterialItems(c).remove(code);
    });
    QTRY_VERIFY(deletion.blocked());  // its checks found no use; the delete is next
    Contender writer(home.config(), pause, [&](Database &c) { written = writeNaming(c, write, list, code); });
    QTRY_VERIFY(writer.blocked() || writer.finished());
    pause.release();
    QVERIFY(deletion.join());
    QVERIFY(writer.join());

    QCOMPARE(deletion.error(), QString());
    QCOMPARE(writer.error(), QString());
    QCOMPARE(refusal, QString());
    QCOMPARE(written, QString("该记录已不存在，请重新查询。"));
    QVERIFY(!db.hasRow(QStringLiteral("select %1 from %2 where %1 = :c").arg(key, table), {{"c", code}}));
    QCOMPARE(orphans(db), 0);
}

// The item's row is deleted, then deleting its pictures fails: the item and its pictures stay.
void TestDeletionRaces::aFailedPictureDeleteKeepsTheItem()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    db.exec("insert into tpb (lsh, lsh1, tpmc, tp, lx) values (1, 'A', '正面', :tp, 'BGYPZP')", {{"tp", QByteArray("jpeg")}});
    TestEngine::refuse(db, "refuse_picture", "delete", "tpb", {}, "disk failure");
    try {
        MaterialItems(db).remove("A");
        QFAIL("the failed picture delete was not reported");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("disk failure"), qPrintable(e.message()));
    }
    QVERIFY(db.hasRow("select bgypbh from bgypb where bgypbh = 'A'"));
    QCOMPARE(db.scalar("select count(0) from tpb where lsh1 = 'A'").toInt(), 1);
    TestEngine::dropRefusal(db, "refuse_picture", "tpb");
    QCOMPARE(MaterialItems(db).remove("A"), QString());
    QCOMPARE(db.scalar("select count(0) from tpb where lsh1 = 'A'").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestDeletionRaces)
#include "test_deletionraces.moc"
