/*
 * Checks the line-edit behaviour and the file dialogs that the application sets up at start. Focus
 * gained from the keyboard, the program or Enter selects the whole text. A mouse click leaves no
 * selection. Typing replaces a selection, and loaded text keeps its start in view. The file
 * dialogs show Chinese type names, sizes, dates and labels. Each test builds a fresh Form, which
 * waits for its window to be active and puts the focus on the first field, so the second field
 * starts out without it.
 */
#include "testsupport.h"
#include "app/startup.h"
#include "widgets/enternavigation.h"
#include "widgets/filedialogs.h"
#include "widgets/textfields.h"
#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

class TestTextFields : public QObject {
    Q_OBJECT
private slots:
    // As the program starts: Chinese catalogue, fonts and these rules (installing them twice is harmless).
    void initTestCase()
    {
        // The cast relies on QTEST_MAIN having created a QApplication, and this runs once before
        // any test.
        Startup::configureApplication(*static_cast<QApplication *>(QCoreApplication::instance()));
        TextFields::install();
    }
    void focusSelectsTheWholeText_data();
    void focusSelectsTheWholeText();
    void aClickPlacesTheCaret();
    void enterMovesIntoASelectedField();
    void typingReplacesTheSelection();
    void loadedTextShowsItsBeginning();
    void passwordsShowStars();
    void fileDialogSpeaksChinese_data();
    void fileDialogSpeaksChinese();

private:
    // The window is declared before the widgets parented to it, so it is built first and destroyed
    // last. Each child is destroyed and leaves the window before the window's destructor could
    // delete a stack object.
    struct Form {
        Form()
        {
            auto *layout = new QVBoxLayout(&window);
            for (QLineEdit *e : {&first, &second})
                layout->addWidget(e);
            layout->addWidget(&button);
            window.resize(240, 120);
            window.show();
            window.activateWindow();
            // Focus events only reach the fields once the window is active, so the focus checks in
            // each test depend on this wait.
            QVERIFY(QTest::qWaitForWindowActive(&window));
            first.setFocus();
        }
        QWidget window;
        QLineEdit first{&window};
        QLineEdit second{&window};
        QPushButton button{"确定", &window};
    };
};

void TestTextFields::focusSelectsTheWholeText_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("selected");
    // Every reason but mouse and popup must select the whole text. For example, "0001" reached by
    // Tab reads back as "0001", and reached by a click as an empty selection.
    QTest::newRow("program") << int(Qt::OtherFocusReason) << true;
    QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("backtab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("shortcut") << int(Qt::ShortcutFocusReason) << true;
    QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason) << true;
    QTest::newRow("mouse") << int(Qt::MouseFocusReason) << false;
    QTest::newRow("popup closed") << int(Qt::PopupFocusReason) << false;
}

void TestTextFields::focusSelectsTheWholeText()
{
    QFETCH(int, reason);
    QFETCH(bool, selected);
    Form f;
    f.second.setText("0001");
    f.second.setFocus(Qt::FocusReason(reason));
    QCOMPARE(QApplication::focusWidget(), &f.second);
    QCOMPARE(f.second.selectedText(), selected ? QString("0001") : QString());
    // Leaving and coming back by the program selects again, even after the text was changed.
    f.second.setText("0002");
    // A plain setFocus() uses Qt::OtherFocusReason, so this must select again even in the rows
    // where the first entry did not.
    f.button.setFocus();
    f.second.setFocus();
    QCOMPARE(f.second.selectedText(), QString("0002"));
}

void TestTextFields::aClickPlacesTheCaret()
{
    Form f;
    f.second.setText("12345678");
    // The click at x = 4 lands near the left edge with the mouse reason, so the caret is placed
    // and nothing is selected.
    QTest::mouseClick(&f.second, Qt::LeftButton, {}, QPoint(4, f.second.height() / 2));
    QCOMPARE(QApplication::focusWidget(), &f.second);
    QVERIFY(!f.second.hasSelectedText());
}

void TestTextFields::enterMovesIntoASelectedField()
{
    Form f;
    EnterNavigation::install(&f.window);
    f.second.setText("旧内容");
    // With EnterNavigation installed, Return in the first field moves to the next field, which
    // must arrive fully selected.
    QTest::keyClick(&f.first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), &f.second);
    QCOMPARE(f.second.selectedText(), QString("旧内容"));
}

void TestTextFields::typingReplacesTheSelection()
{
    Form f;
    f.second.setText("0001");
    f.button.setFocus();
    // Entering by the program selects "0001", so the four typed keys give "0002" rather than
    // "00010002".
    f.second.setFocus();
    QTest::keyClicks(&f.second, "0002");
    QCOMPARE(f.second.text(), QString("0002"));
    QCOMPARE(f.second.cursorPosition(), 4);  // typing leaves the caret after the typed text
}

void TestTextFields::loadedTextShowsItsBeginning()
{
    Form f;
    // 2 + 80 + 2 = 84 characters, far wider than a field in the 240-pixel window, so only the
    // caret position decides which end is in view.
    const QString longText = QString("开头") + QString(80, QChar('x')) + "结尾";
    // Loaded into a field without the focus, before and after the window polished it.
    QLineEdit late;
    late.setText(longText);
    f.window.layout()->addWidget(&late);
    late.show();
    QCOMPARE(late.cursorPosition(), 0);
    f.second.setText(longText);
    QCOMPARE(f.second.cursorPosition(), 0);
    // The field with the focus keeps the caret where typing put it.
    f.first.setText("abc");
    QTest::keyClicks(&f.first, "d");
    QCOMPARE(f.first.text(), QString("abcd"));
    f.first.end(false);
    QTest::keyClicks(&f.first, "e");
    QCOMPARE(f.first.text(), QString("abcde"));
    QCOMPARE(f.first.cursorPosition(), 5);
    // Keys that reach a field without the focus are typing too.
    f.second.setText("ab");
    // With the caret left at 0 by setText, "cd" is inserted before "ab" and the caret ends at 2.
    QTest::keyClicks(&f.second, "cd");
    QCOMPARE(f.second.text(), QString("cdab"));
    QCOMPARE(f.second.cursorPosition(), 2);
    f.second.setText(longText);
    // Selected on entry, yet the start stays in view: the caret sits at the start.
    f.second.setFocus();
    // The selection covers the whole text while the caret stays at 0, so the field is selected and
    // still scrolled to its start.
    QCOMPARE(f.second.selectedText(), longText);
    QCOMPARE(f.second.cursorPosition(), 0);
}

void TestTextFields::passwordsShowStars()
{
    Form f;
    f.second.setEchoMode(QLineEdit::Password);
    f.second.setText("8530");
    // Four characters give four '*' characters.
    QCOMPARE(f.second.displayText(), QString("****"));
}

void TestTextFields::fileDialogSpeaksChinese_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("open") << int(FileDialogs::Kind::Open);
    QTest::newRow("save") << int(FileDialogs::Kind::Save);
}

void TestTextFields::fileDialogSpeaksChinese()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("照片"));
    QFile file(dir.path() + "/a.jpg");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    file.close();

    // The dialog has no parent, so the unique_ptr is its only owner.
    std::unique_ptr<QFileDialog> dialog(
        FileDialogs::create(nullptr, FileDialogs::Kind(kind), "打开图片", dir.path(), "图片文件 (*.jpg)"));
    // Detail view gives the model's size (1), type (2) and date (3) columns that the checks below
    // read.
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    auto *proxy = dialog->proxyModel();
    QVERIFY(proxy);
    auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
    QVERIFY(files);
    const QModelIndex folder = proxy->mapFromSource(files->index(dir.path() + "/照片"));
    const QModelIndex picture = proxy->mapFromSource(files->index(dir.path() + "/a.jpg"));
    // QTRY_ retries because QFileSystemModel fills in file details in the background after the
    // dialog is shown.
    QTRY_COMPARE(folder.siblingAtColumn(2).data().toString(), QString("文件夹"));
    QTRY_COMPARE(picture.siblingAtColumn(2).data().toString(), QString("JPG 文件"));
    // 3000 bytes / 1024 = 2.93, shown as "2.9 KB".
    QCOMPARE(picture.siblingAtColumn(1).data().toString(), QString("2.9 KB"));
    // The date text may hold digits and punctuation but no Latin letter, so no English month or
    // AM/PM.
    QVERIFY(!picture.siblingAtColumn(3).data().toString().contains(QRegularExpression("[A-Za-z]")));

    // No English word on the dialog's labels, buttons, column titles or hints.
    const QRegularExpression englishWord("[A-Za-z]{2,}");
    QStringList texts;
    for (QLabel *l : dialog->findChildren<QLabel *>())
        texts << l->text();
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        texts << b->text() << b->toolTip();
    for (QHeaderView *h : dialog->findChildren<QHeaderView *>())
        for (int i = 0; h->model() && i < h->model()->columnCount(); ++i)
            texts << h->model()->headerData(i, Qt::Horizontal).toString();
    for (const QString &text : texts)
        QVERIFY2(!text.contains(englishWord), qPrintable(text));
}

QTEST_MAIN(TestTextFields)
#include "test_textfields.moc"
