// Where the file dialogs start: the user's documents folder, then the folder last chosen for the
// same kind of file.
#include "testsupport.h"
#include "core/appsettings.h"
#include "widgets/filedialogs.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using FileDialogs::Files;

// Each test function, and each data row, starts from two new empty temporary folders, because init
// runs before every one of them. The responder installed by answer stands in for the user: it
// records what the dialog proposed and what kind of dialog it was.
class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void documentsFolderFirst_data();
    void documentsFolderFirst();
    void lastFolderRememberedPerKind();
    void rememberedFolderMustStillBeAFolder_data();
    void rememberedFolderMustStillBeAFolder();

private:
    // Answers the next dialog with `answer` and keeps what it proposed.
    void answer(const QString &answer);
    // Builds a path under the temporary user home; for example, folder("备份") gives m_user->path()
    // + "/备份".
    QString folder(const QString &name) const { return m_user->path() + '/' + name; }

    std::unique_ptr<QTemporaryDir> m_user;  // the user's home folder
    std::unique_ptr<QTemporaryDir> m_home;  // the program home
    // Overwritten by every dialog call that reaches the responder, so a comparison always checks
    // the most recent call.
    QString m_proposed;
    FileDialogs::Kind m_kind = FileDialogs::Kind::Open;
};

void TestFileDialogs::init()
{
    m_user = std::make_unique<QTemporaryDir>();
    m_home = std::make_unique<QTemporaryDir>();
    // HOME points at the temporary user folder, so both the documents folder and the fallback home
    // come from it and not from the real account.
    qputenv("HOME", QFile::encodeName(m_user->path()));
    qunsetenv("XDG_CONFIG_HOME");  // the documents folder is then $HOME/Documents
    // The program home receives folders.ini, the file the tests read and write for remembered
    // folders.
    AppSettings::setCurrent(m_home->path());
}

void TestFileDialogs::cleanup()
{
    // Clears the responder after each test so no lambda that captured this test's object is left
    // installed.
    FileDialogs::setResponder({});
}

void TestFileDialogs::answer(const QString &answer)
{
    // The answer is captured by value; an empty answer is a cancelled dialog. The caption argument
    // is ignored.
    FileDialogs::setResponder([this, answer](FileDialogs::Kind kind, const QString &, const QString &proposed) {
        m_kind = kind;
        m_proposed = proposed;
        return answer;
    });
}

void TestFileDialogs::documentsFolderFirst_data()
{
    QTest::addColumn<bool>("hasDocuments");
    QTest::newRow("documents folder") << true;
    QTest::newRow("none: the home folder") << false;
}

void TestFileDialogs::documentsFolderFirst()
{
    QFETCH(bool, hasDocuments);
    if (hasDocuments)
        QVERIFY(QDir(m_user->path()).mkdir("Documents"));
    // With a Documents folder the dialogs start there; without one they start in the bare user
    // home.
    const QString expected = hasDocuments ? folder("Documents") : m_user->path();
    answer({});
    // A save dialog proposes the folder joined with the suggested name, while an open dialog
    // proposes only the folder.
    FileDialogs::save(nullptr, "导出Excel", Files::Spreadsheet, "材料清单.xlsx", "*.xlsx", "xlsx");
    QCOMPARE(m_kind, FileDialogs::Kind::Save);
    QCOMPARE(m_proposed, expected + "/材料清单.xlsx");
    FileDialogs::open(nullptr, "数据恢复", Files::Backup, "*.kvb");
    QCOMPARE(m_kind, FileDialogs::Kind::Open);
    QCOMPARE(m_proposed, expected);
    QVERIFY(!m_proposed.startsWith(m_home->path()));
}

void TestFileDialogs::lastFolderRememberedPerKind()
{
    QVERIFY(QDir(m_user->path()).mkpath("Documents"));
    QVERIFY(QDir(m_user->path()).mkpath("备份"));
    QVERIFY(QDir(m_user->path()).mkpath("报表"));
    // A backup saved into 备份: the next backup and the restore start there ...
    answer(folder("备份/2024-05-07_143005.kvb"));
    FileDialogs::save(nullptr, "备份", Files::Backup, "a.kvb", "*.kvb", "kvb");
    answer({});
    FileDialogs::save(nullptr, "备份", Files::Backup, "b.kvb", "*.kvb", "kvb");
    QCOMPARE(m_proposed, folder("备份/b.kvb"));
    FileDialogs::open(nullptr, "数据恢复", Files::Backup, "*.kvb");
    QCOMPARE(m_proposed, folder("备份"));
    // ... other kinds of file still in the documents folder, until one is chosen elsewhere.
    FileDialogs::save(nullptr, "导出PDF", Files::Pdf, "物料出库单.pdf", "*.pdf", "pdf");
    QCOMPARE(m_proposed, folder("Documents/物料出库单.pdf"));
    answer(folder("报表/物料出库单.pdf"));
    FileDialogs::save(nullptr, "导出PDF", Files::Pdf, "物料出库单.pdf", "*.pdf", "pdf");
    answer({});
    FileDialogs::save(nullptr, "导出PDF", Files::Pdf, "x.pdf", "*.pdf", "pdf");
    QCOMPARE(m_proposed, folder("报表/x.pdf"));
    // Picture files keep the documents folder after Backup and PDF both remembered theirs.
    FileDialogs::open(nullptr, "打开图片", Files::Picture, "*.jpg");
    QCOMPARE(m_proposed, folder("Documents"));
    // A cancelled dialog forgets nothing.
    FileDialogs::open(nullptr, "数据恢复", Files::Backup, "*.kvb");
    QCOMPARE(m_proposed, folder("备份"));
    // 0x0077 selects the group and other permission bits, so folders.ini must grant nothing beyond
    // its owner.
    QCOMPARE(QFile::permissions(m_home->filePath("folders.ini")) & 0x0077, QFileDevice::Permissions());
}

void TestFileDialogs::rememberedFolderMustStillBeAFolder_data()
{
    // %1 is replaced with the user home path before the file is written, giving absolute paths.
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("removed since") << QByteArray("[folders]\nbackup=%1/gone\n");
    QTest::newRow("a file, not a folder") << QByteArray("[folders]\nbackup=%1/file.kvb\n");
    QTest::newRow("relative") << QByteArray("[folders]\nbackup=Documents\n");
    QTest::newRow("too long") << QByteArray("[folders]\nbackup=%1/" + QByteArray(5000, 'x') + "\n");
    // Here the stored folder is valid, and only the padding of 70000 characters after it makes the
    // file too large.
    QTest::newRow("file too large") << QByteArray("[folders]\nbackup=%1\n" + QByteArray(70000, '#'));
}

void TestFileDialogs::rememberedFolderMustStillBeAFolder()
{
    QFETCH(QByteArray, stored);
    QVERIFY(QDir(m_user->path()).mkpath("Documents"));
    QFile file(m_home->filePath("folders.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8(stored).replace("%1", m_user->path()).toUtf8());
    file.close();
    // Creates an empty file.kvb so that the "a file" row points at something that exists but is
    // not a folder.
    QFile kvb(folder("file.kvb"));
    QVERIFY(kvb.open(QIODevice::WriteOnly));
    kvb.close();
    answer({});
    FileDialogs::open(nullptr, "数据恢复", Files::Backup, "*.kvb");
    // Every unusable stored value falls back to the documents folder.
    QCOMPARE(m_proposed, folder("Documents"));
}

QTEST_MAIN(TestFileDialogs)
#include "test_filedialogs.moc"
