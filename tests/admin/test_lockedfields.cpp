// Locked fields: the lists per operator, locking and unlocking one or all items, the messages on
// empty lists, and that a lock belongs to one operator only.
#include "testsupport.h"
#include "admin/lockedfieldswindow.h"
#include "admin/lockedfields.h"
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
QStringList texts(QListWidget *list)
{
    // Collects the item texts in display order, so a whole list compares in one QCOMPARE.
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

QStringList lockedCodes(Database &db, const QString &op)
{
    // Reads one operator's locks straight from byxxgb, sorted by code, so these checks ignore the
    // window's order of entries.
    QStringList codes;
    QSqlQuery q = db.exec("select xmbh from byxxgb where czybh = :c order by xmbh", {{"c", op}});
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

void selectOperator(QWidget *w, int row)
{
    // Rows follow the operators in code order: row 0 is 0001, row 1 is 0002.
    auto *tree = child<QTreeWidget>(w, "TreeView1");
    tree->setCurrentItem(tree->topLevelItem(row));
}

void selectEntry(QWidget *w, const char *list, int row)
{
    child<QListWidget>(w, list)->setCurrentRow(row);
}

void click(QWidget *w, const char *button)
{
    child<QPushButton>(w, button)->click();
}

int itemCount(Database &db)
{
    // The number of lockable items. A fresh operator's changeable list holds them all, and
    // lock-all moves that many.
    return db.scalar("select count(*) from xgxmb").toInt();
}
}

class TestLockedFields : public QObject {
    Q_OBJECT
private slots:
    void listTextPadsTheCode_data();
    void listTextPadsTheCode();
    void operatorsInCodeOrder();
    void lockAndUnlockOne();
    void lockAndUnlockAll();
    void messagesWithoutSelection_data();
    void messagesWithoutSelection();
    void anotherOperatorUnaffected();
    void doubleClickMovesTheEntry();
    void eachChangeLogsTheItemsItMade();
};

void TestLockedFields::listTextPadsTheCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // The code is padded with blanks to five characters before the name: "01" gets three, "A123"
    // one, "7" four. codeOf reads the code back from such a text.
    QTest::newRow("two") << "01" << "01   设备名称";
    QTest::newRow("four") << "A123" << "A123 设备名称";
    QTest::newRow("one") << "7" << "7    设备名称";
}

void TestLockedFields::listTextPadsTheCode()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(LockedFields::listText({code, "设备名称"}), text);
    QCOMPARE(LockedFields::codeOf(text), code);
}

void TestLockedFields::operatorsInCodeOrder()
{
    TestHome home;
    // Inserted out of order and with blanks round the name, yet listed by code and shown trimmed.
    home.db().exec("insert into czyb (czybh, czyxm) values ('0003', ' 王五 ')");
    home.db().exec("insert into czyb (czybh, czyxm) values ('0002', '李四')");
    LockedFieldsWindow w(home.db());
    auto *tree = child<QTreeWidget>(&w, "TreeView1");
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("管理员"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QString("李四"));
    QCOMPARE(tree->topLevelItem(2)->text(0), QString("王五"));
    // Both lists stay empty until an operator is chosen.
    QCOMPARE(child<QListWidget>(&w, "ListBox1")->count(), 0);
    QCOMPARE(child<QListWidget>(&w, "ListBox2")->count(), 0);
}

void TestLockedFields::lockAndUnlockOne()
{
    TestHome home;
    Database &db = home.db();
    MessageLog log;
    LockedFieldsWindow w(db);
    auto *changeable = child<QListWidget>(&w, "ListBox1");
    auto *locked = child<QListWidget>(&w, "ListBox2");
    selectOperator(&w, 0);
    // Choosing the operator fills the changeable list with every item; its first entry is code 01.
    QCOMPARE(changeable->count(), itemCount(db));
    QCOMPARE(changeable->item(0)->text(), QString("01   设备名称"));

    selectEntry(&w, "ListBox1", 8);  // 09 购置日期
    click(&w, "BitBtn1");
    selectEntry(&w, "ListBox1", 0);  // 01 设备名称
    click(&w, "BitBtn1");
    // Each lock is stored at once and goes to the end of the locked list.
    QCOMPARE(texts(locked), QStringList({"09   购置日期", "01   设备名称"}));
    QCOMPARE(changeable->count(), itemCount(db) - 2);
    QCOMPARE(lockedCodes(db, "0001"), QStringList({"01", "09"}));

    // Row 0 of the locked list is 09, the first one locked.
    selectEntry(&w, "ListBox2", 0);
    click(&w, "BitBtn2");
    QCOMPARE(texts(locked), QStringList({"01   设备名称"}));
    // An unlocked entry goes to the end of the changeable list, not back to its place by code.
    QCOMPARE(changeable->item(changeable->count() - 1)->text(), QString("09   购置日期"));
    QCOMPARE(lockedCodes(db, "0001"), QStringList({"01"}));
    QVERIFY(log.boxes.isEmpty());

    // Choosing the operator again reads both lists back from the data.
    LockedFieldsWindow again(db);
    selectOperator(&again, 0);
    QCOMPARE(texts(child<QListWidget>(&again, "ListBox2")), QStringList({"01   设备名称"}));
    QCOMPARE(child<QListWidget>(&again, "ListBox1")->count(), itemCount(db) - 1);
}

void TestLockedFields::lockAndUnlockAll()
{
    TestHome home;
    Database &db = home.db();
    MessageLog log;
    LockedFieldsWindow w(db);
    selectOperator(&w, 0);
    // One item is locked first, so lock-all must not store it twice: the table ends with each item
    // exactly once.
    selectEntry(&w, "ListBox1", 2);
    click(&w, "BitBtn1");
    click(&w, "BitBtn5");
    QCOMPARE(child<QListWidget>(&w, "ListBox1")->count(), 0);
    QCOMPARE(child<QListWidget>(&w, "ListBox2")->count(), itemCount(db));
    QCOMPARE(lockedCodes(db, "0001").size(), itemCount(db));
    QCOMPARE(db.scalar("select count(*) from byxxgb").toInt(), itemCount(db));  // no item twice

    // BitBtn6 unlocks every item of the chosen operator and stores the change at once.
    click(&w, "BitBtn6");
    QCOMPARE(child<QListWidget>(&w, "ListBox2")->count(), 0);
    QCOMPARE(child<QListWidget>(&w, "ListBox1")->count(), itemCount(db));
    QVERIFY(lockedCodes(db, "0001").isEmpty());
    QVERIFY(log.boxes.isEmpty());
}

void TestLockedFields::messagesWithoutSelection_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("allLocked");
    QTest::addColumn<QString>("message");
    // With no entry selected, the message depends on whether the list the button takes from is
    // empty: lock takes from ListBox1, unlock from ListBox2.
    QTest::newRow("lock, items left") << "BitBtn1" << false << "请选择要增加的不允许修改项！";
    QTest::newRow("lock, none left") << "BitBtn1" << true << "已经没有不允许修改项可供您选择啦！";
    QTest::newRow("unlock, items left") << "BitBtn2" << true << "请选择要减少的不允许修改项！";
    QTest::newRow("unlock, none left") << "BitBtn2" << false << "已经没有不允许修改项可供您选择啦！";
}

void TestLockedFields::messagesWithoutSelection()
{
    QFETCH(QString, button);
    QFETCH(bool, allLocked);
    QFETCH(QString, message);
    TestHome home;
    Database &db = home.db();
    if (allLocked)
        LockedFields(db).lock("0001", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13",
                                        "14", "15", "16", "17", "18"});
    QCOMPARE(db.scalar("select count(*) from byxxgb").toInt(), allLocked ? itemCount(db) : 0);
    MessageLog log;
    log.expect(message);
    LockedFieldsWindow w(db);
    selectOperator(&w, 0);
    // Counted after the window opens, so the check below shows the refused click changed no data.
    const int before = db.scalar("select count(*) from byxxgb").toInt();
    click(&w, button.toLatin1().constData());
    QCOMPARE(log.texts(), QStringList({message}));
    QCOMPARE(log.boxes.first().title, QString("提示信息"));
    QCOMPARE(log.boxes.first().icon, QMessageBox::Information);
    QCOMPARE(db.scalar("select count(*) from byxxgb").toInt(), before);
}

void TestLockedFields::anotherOperatorUnaffected()
{
    TestHome home;
    Database &db = home.db();
    db.exec("insert into czyb (czybh, czyxm) values ('0002', '李四')");
    MessageLog log;
    LockedFieldsWindow w(db);
    // Row 1 is 0002, from the insert above.
    selectOperator(&w, 1);
    click(&w, "BitBtn5");
    QCOMPARE(lockedCodes(db, "0002").size(), itemCount(db));
    QVERIFY(lockedCodes(db, "0001").isEmpty());

    selectOperator(&w, 0);
    QCOMPARE(child<QListWidget>(&w, "ListBox1")->count(), itemCount(db));
    QCOMPARE(child<QListWidget>(&w, "ListBox2")->count(), 0);
    // Locks one item for 0001, so unlock-all has something of 0001's to remove while 0002 keeps
    // all of its locks.
    selectEntry(&w, "ListBox1", 0);
    click(&w, "BitBtn1");
    click(&w, "BitBtn6");  // unlocks the one item of 0001 only
    QVERIFY(lockedCodes(db, "0001").isEmpty());
    QCOMPARE(lockedCodes(db, "0002").size(), itemCount(db));
}

void TestLockedFields::doubleClickMovesTheEntry()
{
    TestHome home;
    Database &db = home.db();
    MessageLog log;
    LockedFieldsWindow w(db);
    selectOperator(&w, 0);
    auto *changeable = child<QListWidget>(&w, "ListBox1");
    auto *locked = child<QListWidget>(&w, "ListBox2");
    changeable->setCurrentRow(1);
    // Emitting itemDoubleClicked runs the window's handler as a double click would, moving the
    // entry to the other list and storing it.
    emit changeable->itemDoubleClicked(changeable->item(1));
    QCOMPARE(texts(locked), QStringList({"02   规格型号"}));
    QCOMPARE(lockedCodes(db, "0001"), QStringList({"02"}));
    locked->setCurrentRow(0);
    emit locked->itemDoubleClicked(locked->item(0));
    QCOMPARE(locked->count(), 0);
    QVERIFY(lockedCodes(db, "0001").isEmpty());
    QVERIFY(log.boxes.isEmpty());
}

// Locking or unlocking writes one entry naming the items whose state it changed; a request that
// changes nothing, or fails, writes none.
void TestLockedFields::eachChangeLogsTheItemsItMade()
{
    TestHome home;
    Database &db = home.db();
    LockedFields fields(db);
    // mark notes where the log ends, so since() returns only entries written after it.
    qint64 mark = LogEntries::mark(db);
    fields.lock("0001", {"09", "01"});
    // Only 02 changes state here, so the second entry leaves 设备名称 out.
    fields.lock("0001", {"01", "02"});  // 01 is locked already
    QList<OperationLog::Stored> entries = LogEntries::since(db, mark);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].command, QString("禁止修改项目"));
    QCOMPARE(entries[0].action, QString("修改"));
    QCOMPARE(entries[0].key, QString("0001"));
    // Names follow the order the codes were given, 09 then 01, not code order.
    QCOMPARE(entries[0].summary, QString("禁止修改：购置日期、设备名称"));
    QVERIFY(entries[1].summary.startsWith("禁止修改：") && !entries[1].summary.contains("设备名称"));

    mark = LogEntries::mark(db);
    // Locking 01 again and unlocking 03, which was never locked, change nothing and write no
    // entry.
    fields.lock("0001", {"01"});
    fields.unlock("0001", {"03"});
    QCOMPARE(LogEntries::since(db, mark).size(), 0);
    // Deletes from byxxgb are made to fail, so unlock throws DbError. No entry is left behind, and
    // the refusal is then removed.
    TestEngine::refuse(db, "no_unlock", "delete", "byxxgb");
    QVERIFY_THROWS_EXCEPTION(DbError, fields.unlock("0001", {"01"}));
    TestEngine::dropRefusal(db, "no_unlock", "byxxgb");
    QCOMPARE(LogEntries::since(db, mark).size(), 0);

    // 03 is skipped because it is not locked; 01 and 09 are freed in the order given.
    fields.unlock("0001", {"01", "03", "09"});
    entries = LogEntries::since(db, mark);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].summary, QString("允许修改：设备名称、购置日期"));
}

// Runs each private slot; each test builds its own TestHome, so no data carries over between them.
QTEST_MAIN(TestLockedFields)
#include "test_lockedfields.moc"
