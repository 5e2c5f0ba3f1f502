/*
 * Drives the login dialog through its widgets, found by object name, in a fresh TestHome for each
 * case. init builds the home before each case and cleanup drops it afterwards, so every Window
 * opens a dialog on a database that no other case has touched. Window shows the dialog and waits
 * until it is active, so the focus checks hold. Its attempt method makes one login try. The cases
 * cover layout and focus moves, the failure counter in Label3 and the rejection on the fourth
 * wrong try, acceptance, cancel, and an engine error raised during the check, which MessageLog
 * records as a message box.
 */
#include "testsupport.h"
#include "app/loginwindow.h"
#include "core/session.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestLoginWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }
    void controlsAndFocusMoves();
    void threeFailuresThenTheFourthEnds();
    void rightPasswordLogsIn();
    void cancelEnds();
    void afterAFailureTypingReplacesTheCode();
    void anEngineErrorAtLoginIsAStartUpMessage();

private:
    struct Window {
        // The dialog is given "8530", which Label5 reports as its default and which these tests
        // use as the right password.
        explicit Window(Database &db) : dialog(db, "8530")
        {
            dialog.show();
            dialog.activateWindow();
            // Without waiting for activation, the QApplication::focusWidget comparisons below
            // could find no focused widget in the dialog.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            edit1 = dialog.findChild<QLineEdit *>("Edit1");
            edit2 = dialog.findChild<QLineEdit *>("Edit2");
            label3 = dialog.findChild<QLabel *>("Label3");
            ok = dialog.findChild<QPushButton *>("BitBtn1");
        }
        // Sets both fields at once instead of typing them, then clicks 确定, so each call is one
        // login try.
        void attempt(const QString &code, const QString &password)
        {
            edit1->setText(code);
            edit2->setText(password);
            ok->click();
        }
        LoginWindow dialog;
        QLineEdit *edit1, *edit2;
        QLabel *label3;
        QPushButton *ok;
    };
    std::unique_ptr<TestHome> m_home;
};

void TestLoginWindow::controlsAndFocusMoves()
{
    Window w(m_home->db());
    QCOMPARE(w.dialog.windowTitle(), QString("系统登录"));
    QCOMPARE(w.dialog.size(), QSize(293, 111));
    QCOMPARE(w.label3->text(), QString("0"));
    QCOMPARE(w.dialog.findChild<QLabel *>("Label4")->text(), QString("默认:0001"));
    QCOMPARE(w.dialog.findChild<QLabel *>("Label5")->text(), QString("默认：8530"));
    QCOMPARE(w.edit2->echoMode(), QLineEdit::Password);
    w.edit2->setText("8530");
    QCOMPARE(w.edit2->displayText(), QString("****"));
    w.edit2->clear();

    // The fourth character of the code moves on by itself; the limit is four bytes.
    w.edit1->setFocus();
    // Three characters leave focus in the code field. The fourth moves focus on. The '9' sent
    // afterwards is refused because the field already holds four characters.
    QTest::keyClicks(w.edit1, "000");
    QCOMPARE(QApplication::focusWidget(), w.edit1);
    QTest::keyClicks(w.edit1, "1");
    QCOMPARE(QApplication::focusWidget(), w.edit2);
    QTest::keyClicks(w.edit1, "9");
    QCOMPARE(w.edit1->text(), QString("0001"));

    // Enter moves from code to password, and from password to 确定 without pressing it.
    w.edit1->setFocus();
    QTest::keyClick(w.edit1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.edit2);
    QTest::keyClicks(w.edit2, "8530");
    QTest::keyClick(w.edit2, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.ok);
    QVERIFY(w.dialog.isVisible());
    // Enter on the password only moved focus to 确定, so the dialog is still open and nobody is
    // logged in yet.
    QVERIFY(!w.dialog.loggedIn());
    // Enter on the focused 确定 presses it.
    QTest::keyClick(w.ok, Qt::Key_Return);
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
}

void TestLoginWindow::threeFailuresThenTheFourthEnds()
{
    Window w(m_home->db());
    MessageLog log;
    // Each wrong try raises Label3 by one, empties the password and returns focus to the code
    // field. After the third pass Label3 reads 3.
    for (int i = 1; i <= 3; ++i) {
        w.attempt("0001", "bad");
        QVERIFY(w.dialog.isVisible());
        QCOMPARE(w.label3->text(), QString::number(i));
        QVERIFY(w.edit2->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.edit1);
    }
    // The fourth wrong try, here the right password with one character added, is not counted to 4.
    // It closes the dialog as Rejected and leaves the session without an operator.
    w.attempt("0001", "8530x");
    QVERIFY(!w.dialog.isVisible());
    QCOMPARE(w.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(session().pubczybh, Session::NoOperator);
    QVERIFY(log.boxes.isEmpty());  // no message for a failed attempt
}

void TestLoginWindow::rightPasswordLogsIn()
{
    Window w(m_home->db());
    w.attempt("0001", "bad");
    // One earlier failure does not block a later success, and the spaces around the right password
    // do not stop the login.
    w.attempt("0001", " 8530 ");
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
    QVERIFY(w.dialog.loggedIn());
    QCOMPARE(w.dialog.loggedIn()->czybh, QString("0001"));
}

void TestLoginWindow::cancelEnds()
{
    Window w(m_home->db());
    w.dialog.findChild<QPushButton *>("BitBtn2")->click();
    QCOMPARE(w.dialog.result(), int(QDialog::Rejected));
    QVERIFY(!w.dialog.loggedIn());
    QCOMPARE(session().pubczybh, Session::NoOperator);
}

void TestLoginWindow::afterAFailureTypingReplacesTheCode()
{
    Window w(m_home->db());
    MessageLog log;
    // As a user does it: code, Enter, password, Enter, Enter on 确定.
    QTest::keyClicks(w.edit1, "0001");
    QCOMPARE(QApplication::focusWidget(), w.edit2);
    QTest::keyClicks(w.edit2, "bad");
    QTest::keyClick(w.edit2, Qt::Key_Return);
    QTest::keyClick(w.ok, Qt::Key_Return);
    QCOMPARE(w.label3->text(), QString("1"));
    QCOMPARE(QApplication::focusWidget(), w.edit1);
    // After a failure the code is left selected, so the next typed characters overwrite it instead
    // of being refused by the four-character limit.
    QCOMPARE(w.edit1->selectedText(), QString("0001"));

    // Typing the code again replaces it and moves on to the password.
    QTest::keyClicks(w.edit1, "0001");
    QCOMPARE(w.edit1->text(), QString("0001"));
    QCOMPARE(QApplication::focusWidget(), w.edit2);
    QTest::keyClicks(w.edit2, "8530");
    QTest::keyClick(w.edit2, Qt::Key_Return);
    QTest::keyClick(w.ok, Qt::Key_Return);
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
}

// A server that went away between start and 确定, or a file damaged meanwhile, is told like the other
// start-up failures.
void TestLoginWindow::anEngineErrorAtLoginIsAStartUpMessage()
{
    Window w(m_home->db());
    // Dropping the operator table after the dialog has opened makes the check at 确定 fail inside
    // the engine.
    m_home->db().exec("drop table czyb");
    MessageLog log;
    log.expect(QRegularExpression("^数据库连接错误！\n"));
    w.attempt("0001", "8530");
    QCOMPARE(log.boxes.size(), 1);
    QCOMPARE(log.boxes[0].title, QString("提示信息"));
    QCOMPARE(log.boxes[0].icon, QMessageBox::Information);
    QVERIFY2(log.boxes[0].text.startsWith("数据库连接错误！\n"), qPrintable(log.boxes[0].text));
    // After the message the dialog stays open for another try, and no operator is set.
    QVERIFY(w.dialog.isVisible());
    QCOMPARE(session().pubczybh, Session::NoOperator);
}

QTEST_MAIN(TestLoginWindow)
#include "test_loginwindow.moc"
