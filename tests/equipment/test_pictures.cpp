/*
 * Tests storing, showing and logging pictures kept per owner and kind, both through Pictures
 * directly and through PictureWindow with its grid, name field and picture area. Every file dialog
 * answers with m_next, so each test sets it before calling an action and clears it to act as a
 * cancelled dialog. Message boxes are scripted with MessageLog, and pictures are built on the fly
 * as small one-colour images in the test home's directory. Several tests change rows behind an
 * open window to check how it reports records that are gone.
 */
#include "testsupport.h"
#include "core/appsettings.h"
#include "equipment/pictures.h"
#include "equipment/picturewindow.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {
// Writes a 64×48 image of one colour in the given format and returns its path, so tests have real
// files that a decoder accepts.
QString makePicture(const QString &dir, const QString &name, const char *format, QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir + '/' + name;
    image.save(path, format);
    return path;
}

// Reads a whole file so that stored bytes can be compared with the file they came from.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
}

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addReplaceDelete();
    void kindsStayApart();
    void viewOnlyHidesEditing();
    void badFilesAreRefused();
    void saveAsWritesTheStoredBytes();
    void aRefusedFileLeavesNothingToSave_data();
    void aRefusedFileLeavesNothingToSave();
    void theListCarriesNamesOnly();
    void replacingAPictureDeletedMeanwhile();
    void cancelledAddLeavesNothingToSave();
    void deletingTheLastPictureShowsNothingSelected();
    void eachPictureChangeIsLogged();

private:
    std::unique_ptr<PictureWindow> open(const QString &owner, const QString &kind, bool viewOnly = false);
    std::unique_ptr<TestHome> m_home;
    QString m_next;  // what the next file dialog answers
};

void TestPictures::init()
{
    m_home = std::make_unique<TestHome>();
    // Every dialog kind returns m_next as it stands when the dialog opens; an empty string is how
    // a test cancels.
    FileDialogs::setResponder([this](FileDialogs::Kind, const QString &, const QString &) { return m_next; });
}

void TestPictures::cleanup()
{
    FileDialogs::setResponder({});
    m_home.reset();
}

std::unique_ptr<PictureWindow> TestPictures::open(const QString &owner, const QString &kind, bool viewOnly)
{
    // refresh runs after setOwner so the rows are loaded for this owner and kind.
    auto w = std::make_unique<PictureWindow>(m_home->db());
    w->setOwner(owner, kind, "物料：打印纸", viewOnly);
    w->refresh();
    w->show();
    return w;
}

void TestPictures::addReplaceDelete()
{
    const QString red = makePicture(m_home->path(), "red.jpg", "JPG", Qt::red);
    const QString blue = makePicture(m_home->path(), "blue.png", "PNG", Qt::blue);
    MessageLog log;
    log.expect("请选择待删除记录！").expect("请输入图片名称！").expect("保存成功！");
    auto w = open("1201", "BGYPZP");
    QCOMPARE(w->windowTitle(), QString("图片信息"));
    QCOMPARE(w->grid()->rows().rowCount(), 0);
    // With no row, delete only asks for a selection.
    w->deletePicture();
    QCOMPARE(log.texts(), QStringList({"请选择待删除记录！"}));

    m_next = red;
    w->addPicture();
    // addPicture takes the chosen file at once and shows it before anything is saved.
    QVERIFY(!w->pictureArea()->pixmap().isNull());
    // Saving without a name is refused with a prompt.
    w->savePicture();
    QCOMPARE(log.texts().last(), QString("请输入图片名称！"));
    w->findChild<QLineEdit *>("Edit1")->setText(" 正面 ");
    w->savePicture();
    QCOMPARE(log.texts().last(), QString("保存成功！"));
    QVERIFY(!w->isNewMode());
    // The name is saved without its surrounding spaces and is followed by the other two columns,
    // the second holding the kind.
    QCOMPARE(m_home->db().scalar("select tpmc || lsh || lx from tpb").toString(), QString("正面0BGYPZP"));
    QCOMPARE(m_home->db().scalar("select tp from tpb").toByteArray(), bytesOf(red));  // stored unchanged

    // Open on a stored picture, then save: its bytes change, its name stays.
    m_next = blue;
    w->openFile();
    log.expect("保存成功！");
    w->savePicture();
    // Replacing keeps a single row.
    QCOMPARE(m_home->db().scalar("select count(*) from tpb").toInt(), 1);
    QCOMPARE(m_home->db().scalar("select tp from tpb").toByteArray(), bytesOf(blue));
    QCOMPARE(m_home->db().scalar("select tpmc from tpb").toString(), QString("正面"));

    // Same name again is accepted.
    m_next = red;
    // A second picture with the same name makes a second row, not a replacement.
    w->addPicture();
    w->findChild<QLineEdit *>("Edit1")->setText("正面");
    log.expect("保存成功！");
    w->savePicture();
    QCOMPARE(w->grid()->rows().rowCount(), 2);

    // Delete asks first; answering Ok removes the current row and leaves one.
    log.expect("您确定要删除吗？", QMessageBox::Ok);
    w->deletePicture();
    QCOMPARE(log.texts().last(), QString("您确定要删除吗？"));
    QCOMPARE(m_home->db().scalar("select count(*) from tpb").toInt(), 1);
}

void TestPictures::kindsStayApart()
{
    // The same owner under two kinds; each list sees only its own rows.
    Pictures(m_home->db(), "2009030037", "ZCZP").add("设备", "x");
    Pictures(m_home->db(), "2009030037", "BGYPZP").add("物料", "y");
    QCOMPARE(Pictures(m_home->db(), "2009030037", "ZCZP").list().text(0, "tpmc"), QString("设备"));
    QCOMPARE(Pictures(m_home->db(), "2009030037", "BGYPZP").list().rowCount(), 1);
    auto w = open("2009030037", "ZCZP");
    QCOMPARE(w->grid()->rows().rowCount(), 1);
    // A stored picture that cannot be decoded says so in the picture area.
    QVERIFY(w->pictureArea()->text().contains("无法显示"));
}

void TestPictures::viewOnlyHidesEditing()
{
    Pictures(m_home->db(), "1201", "BGYPZP").add("正面", bytesOf(makePicture(m_home->path(), "p.png", "PNG", Qt::green)));
    auto w = open("1201", "BGYPZP", true);
    // In view-only mode only BitBtn4 stays visible; the other four editing buttons are hidden.
    for (const char *hidden : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5"})
        QVERIFY2(w->findChild<QPushButton *>(hidden)->isHidden(), hidden);
    QVERIFY(!w->findChild<QPushButton *>("BitBtn4")->isHidden());  // 另存为
    QVERIFY(!w->pictureArea()->pixmap().isNull());
    // The first row is current on opening, so its name fills Edit1.
    QCOMPARE(w->findChild<QLineEdit *>("Edit1")->text(), QString("正面"));
}

void TestPictures::badFilesAreRefused()
{
    MessageLog log;
    QFile text(m_home->path() + "/note.jpg");
    QVERIFY(text.open(QIODevice::WriteOnly));
    // The .jpg name does not help: the contents decide whether a file is a picture.
    text.write("this is not a picture");
    text.close();
    auto w = open("1201", "BGYPZP");
    m_next = text.fileName();
    log.expect(QRegularExpression("^所选文件不是可以识别的图片")).expect("请选择图片！").expect(QRegularExpression("^图片文件太大"));
    w->addPicture();
    QVERIFY(log.texts().last().startsWith("所选文件不是可以识别的图片"));
    w->findChild<QLineEdit *>("Edit1")->setText("x");
    // The refused file leaves no picture to save, so naming it still gets the prompt to choose a
    // picture.
    w->savePicture();
    QCOMPARE(log.texts().last(), QString("请选择图片！"));

    // The size limit is read from the settings file when a file is opened, so lowering it to 100
    // bytes after the window opened still refuses the generated PNG.
    QSettings(AppSettings::current().iniFile(), QSettings::IniFormat).setValue("pictures/maxBytes", 100);
    m_next = makePicture(m_home->path(), "big.png", "PNG", Qt::yellow);
    w->openFile();
    QVERIFY(log.texts().last().startsWith("图片文件太大"));
    // Neither refusal stored anything.
    QCOMPARE(m_home->db().scalar("select count(*) from tpb").toInt(), 0);
}

void TestPictures::saveAsWritesTheStoredBytes()
{
    const QByteArray png = bytesOf(makePicture(m_home->path(), "p.png", "PNG", Qt::green));
    Pictures(m_home->db(), "1201", "BGYPZP").add("正面", png);
    auto w = open("1201", "BGYPZP", true);
    m_next = m_home->path() + "/copy.jpg";  // the wrong extension is corrected
    w->saveAs();
    // The stored PNG bytes are written unchanged, with .png added after the name given.
    QCOMPARE(bytesOf(m_home->path() + "/copy.jpg.png"), png);
}

void TestPictures::aRefusedFileLeavesNothingToSave_data()
{
    QTest::addColumn<bool>("storedFirst");
    QTest::newRow("new picture") << false;
    QTest::newRow("replacing a stored one") << true;
}

void TestPictures::aRefusedFileLeavesNothingToSave()
{
    // Runs once adding a new picture and once replacing a stored one, where openFile rather than
    // addPicture picks the file.
    QFETCH(bool, storedFirst);
    const QString red = makePicture(m_home->path(), "red.jpg", "JPG", Qt::red);
    const QByteArray stored = bytesOf(makePicture(m_home->path(), "green.png", "PNG", Qt::green));
    if (storedFirst)
        Pictures(m_home->db(), "1201", "BGYPZP").add("正面", stored);
    QFile text(m_home->path() + "/note.jpg");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture");
    text.close();
    MessageLog log;
    auto w = open("1201", "BGYPZP");
    auto *name = w->findChild<QLineEdit *>("Edit1");

    // A good file opened first, then a refused one: the good one is no longer what 保存 stores.
    m_next = red;
    if (storedFirst)
        w->openFile();
    else
        w->addPicture();
    m_next = text.fileName();
    log.expect(QRegularExpression("^所选文件不是可以识别的图片")).expect("请选择图片！");
    // The refused file drops the red one chosen before, instead of leaving it pending.
    w->openFile();
    QVERIFY(log.texts().last().startsWith("所选文件不是可以识别的图片"));
    if (!storedFirst)
        name->setText("背面");
    w->savePicture();
    QCOMPARE(log.texts().last(), QString("请选择图片！"));
    QVERIFY(!log.texts().contains("保存成功！"));
    // Nothing new was stored, and a stored picture keeps its green bytes.
    QCOMPARE(m_home->db().scalar("select count(*) from tpb").toInt(), storedFirst ? 1 : 0);
    if (storedFirst)
        QCOMPARE(m_home->db().scalar("select tp from tpb").toByteArray(), stored);

    // Cancelling the dialog keeps what was chosen before.
    m_next = red;
    w->openFile();
    // An empty answer acts as a cancelled dialog and keeps red as the picture in hand.
    m_next.clear();
    w->openFile();
    log.expect("保存成功！");
    w->savePicture();
    QCOMPARE(log.texts().last(), QString("保存成功！"));
    // The newest row by tpid holds red: the replaced row when one was stored, otherwise the new 背面
    // row.
    QCOMPARE(m_home->db().scalar("select tp from tpb order by tpid desc").toByteArray(), bytesOf(red));
}

void TestPictures::theListCarriesNamesOnly()
{
    const QByteArray green = bytesOf(makePicture(m_home->path(), "g.png", "PNG", Qt::green));
    const QByteArray blue = bytesOf(makePicture(m_home->path(), "b.png", "PNG", Qt::blue));
    Pictures pictures(m_home->db(), "1201", "BGYPZP");
    const qint64 first = pictures.add("正面", green);
    pictures.add("侧面", blue);
    pictures.add("空", QByteArray());
    const RowSet list = pictures.list();
    // The list carries each picture's size in bytes, not its contents; bytes(id) fetches the
    // contents one picture at a time.
    QCOMPARE(list.columns(), QStringList({"id", "tpmc", "bytes"}));
    QCOMPARE(list.value(0, "bytes").toLongLong(), qint64(green.size()));
    // An empty picture lists a size of 0.
    QCOMPARE(list.value(2, "bytes").toLongLong(), 0);
    QCOMPARE(pictures.bytes(first), green);

    // The window fetches a picture when its row becomes current.
    auto w = open("1201", "BGYPZP", true);
    auto *name = w->findChild<QLineEdit *>("Edit1");
    QCOMPARE(name->text(), QString("正面"));
    const QImage shownFirst = w->pictureArea()->pixmap().toImage();
    // Moving to row 1 fetches that row's picture and name.
    w->grid()->setCurrentRow(1);
    QCOMPARE(name->text(), QString("侧面"));
    // The two pictures differ in colour, so a changed image proves the second one was fetched.
    QVERIFY(w->pictureArea()->pixmap().toImage() != shownFirst);
}

void TestPictures::replacingAPictureDeletedMeanwhile()
{
    const QString blue = makePicture(m_home->path(), "blue.png", "PNG", Qt::blue);
    Pictures(m_home->db(), "1201", "BGYPZP").add("正面", bytesOf(makePicture(m_home->path(), "g.png", "PNG", Qt::green)));
    const QString gone = "该记录已不存在，请重新查询。";
    MessageLog log;
    log.expect(gone).expect(gone);
    auto w = open("1201", "BGYPZP");
    QVERIFY(!w->isNewMode());
    m_home->db().exec("delete from tpb");  // another workstation
    m_next = blue;
    // openFile picks blue for the row that is now gone.
    w->openFile();
    w->savePicture();
    // Saving reports the row gone once and does not insert a new one.
    QCOMPARE(log.texts(), QStringList({gone}));
    QCOMPARE(m_home->db().scalar("select count(*) from tpb").toInt(), 0);
    QCOMPARE(w->grid()->rows().rowCount(), 0);  // listed again

    // Choosing a row whose picture went meanwhile says the same.
    Pictures(m_home->db(), "1201", "BGYPZP").add("甲", bytesOf(blue));
    Pictures(m_home->db(), "1201", "BGYPZP").add("乙", bytesOf(blue));
    w->refresh();
    // Removes the row the grid lists second, after the window has already listed it.
    m_home->db().exec("delete from tpb where tpmc = '乙'");
    w->grid()->setCurrentRow(1);
    // QTRY_ keeps processing events until the check holds, which lets the window report and relist
    // after the row change returns.
    QTRY_COMPARE(log.texts().size(), 2);
    QCOMPARE(log.texts().last(), gone);
    // Relisting leaves only 甲.
    QTRY_COMPARE(w->grid()->rows().rowCount(), 1);

    // Deleting one that went meanwhile says so too, instead of nothing.
    log.expect("您确定要删除吗？", QMessageBox::Ok).expect(gone);
    w->grid()->setCurrentRow(0);
    // The row is deleted after it was made current, so the window still holds it when asked to
    // delete.
    m_home->db().exec("delete from tpb");
    const int before = log.texts().size();
    w->deletePicture();
    // The question comes first, then the report that the row is gone.
    QCOMPARE(log.texts().mid(before), QStringList({"您确定要删除吗？", gone}));
    QCOMPARE(w->grid()->rows().rowCount(), 0);
}

// 增加 starts a new picture: the file opened for the one before is not stored under the new name.
void TestPictures::cancelledAddLeavesNothingToSave()
{
    const QString red = makePicture(m_home->path(), "red.jpg", "JPG", Qt::red);
    MessageLog log;
    log.expect("保存成功！").expect("请选择图片！").expect("请选择待删除记录！");
    auto w = open("1201", "BGYPZP");
    m_next = red;
    w->addPicture();
    w->findChild<QLineEdit *>("Edit1")->setText("正面");
    w->savePicture();
    QCOMPARE(log.texts().last(), QString("保存成功！"));
    m_next.clear();  // the open dialog cancelled
    // The cancelled dialog still starts a new picture with no file, which clears the area.
    w->addPicture();
    QVERIFY(w->pictureArea()->pixmap().isNull());
    w->findChild<QLineEdit *>("Edit1")->setText("背面");
    w->savePicture();
    QCOMPARE(log.texts().last(), QString("请选择图片！"));
    QCOMPARE(m_home->db().scalar("select count(*) from tpb").toInt(), 1);
    // The saved picture is no longer the one in hand: 删除 does not take it behind the new name.
    QCOMPARE(w->grid()->currentRow(), -1);
    w->deletePicture();
    QCOMPARE(log.texts().last(), QString("请选择待删除记录！"));
    // The saved 正面 row is untouched.
    QCOMPARE(m_home->db().scalar("select count(*) from tpb").toInt(), 1);
}

void TestPictures::deletingTheLastPictureShowsNothingSelected()
{
    Pictures(m_home->db(), "1201", "BGYPZP").add("正面", bytesOf(makePicture(m_home->path(), "g.png", "PNG", Qt::green)));
    MessageLog log;
    log.expect("您确定要删除吗？", QMessageBox::Ok).expect("请输入图片名称！");
    auto w = open("1201", "BGYPZP");
    auto *name = w->findChild<QLineEdit *>("Edit1");
    QCOMPARE(name->text(), QString("正面"));
    // Deleting the only row leaves no current row.
    w->deletePicture();
    QCOMPARE(w->grid()->rows().rowCount(), 0);
    QCOMPARE(name->text(), QString());
    // With no picture in hand, the name field is cleared and disabled.
    QVERIFY(!name->isEnabled());
    QVERIFY(w->pictureArea()->pixmap().isNull());
    // Saving then asks for a name rather than reporting a record gone.
    w->savePicture();
    QCOMPARE(log.texts().last(), QString("请输入图片名称！"));
    QVERIFY(!log.texts().contains("该记录已不存在，请重新查询。"));
}

// Adding, replacing and deleting a picture each write one entry in their own transaction, naming
// the owner, the picture and its size; a failed write leaves none.
void TestPictures::eachPictureChangeIsLogged()
{
    Database &db = m_home->db();
    const qint64 mark = LogEntries::mark(db);
    Pictures equipment(db, "2024050001", "ZCZP");
    // Each step uses a different size, 100, then 250, then 10 bytes, so each summary can be told
    // apart.
    const qint64 id = equipment.add("正面", QByteArray(100, 'a'));
    equipment.replace(id, QByteArray(250, 'b'));
    Pictures(db, "1201", "BGYPZP").add("包装", QByteArray(10, 'c'));
    // Refusing deletes on tpb makes remove fail with DbError, and the expected lines hold no entry
    // for it, so a failed delete logs nothing.
    TestEngine::refuse(db, "no_picture", "delete", "tpb");
    QVERIFY_THROWS_EXCEPTION(DbError, equipment.remove(id));
    TestEngine::dropRefusal(db, "no_picture", "tpb");
    equipment.remove(id);
    // A second remove finds no row and throws RecordGone, again with no entry.
    QVERIFY_THROWS_EXCEPTION(RecordGone, equipment.remove(id));
    QStringList lines;
    for (const OperationLog::Stored &e : LogEntries::since(db, mark))
        lines << QStringList{e.command, e.action, e.key, e.summary}.join(' ');
    // Kind ZCZP is described as 设备图片 and BGYPZP as 物料图片; a replacement shows the old size and then
    // the new one.
    QCOMPARE(lines, QStringList({"图片信息 新增 2024050001 设备图片：正面；100 字节",
                                 "图片信息 修改 2024050001 设备图片：正面；100 字节 → 250 字节",
                                 "图片信息 新增 1201 物料图片：包装；10 字节",
                                 "图片信息 删除 2024050001 设备图片：正面；250 字节"}));
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
