/*
 * Tests DateEdit: the static parse of typed date text, and the field's behaviour in a window. Form
 * puts the field between two line edits, installs EnterNavigation so that Enter moves the focus
 * on, and starts the focus before the field. Each typing case enters the field by select-all, Tab,
 * a click or a double click on the year, types character by character, leaves by Enter or a click,
 * then checks the date and the text shown. Other slots check that an impossible date brings back
 * the previous one, and that the calendar opens on typed text.
 */
#include "testsupport.h"
#include "widgets/dateedit.h"
#include "widgets/enternavigation.h"
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Every Form starts on this date, so a typed year alone keeps its month and day.
const QDate Shown(2026, 5, 17);

// A window with the date field between two text fields, the field showing Shown.
struct Form {
    // The window is shown and activated, so focus and key events reach the field; the focus starts
    // on before, so one Tab moves into the date.
    explicit Form(DateEdit::Format format) : date(new DateEdit(format))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&before);
        layout->addWidget(date);
        layout->addWidget(&after);
        date->setDate(Shown);
        EnterNavigation::install(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before.setFocus();
    }
    // The line edit inside the date field, which holds the text shown.
    QLineEdit *text() const { return date->findChild<QLineEdit *>(); }
    // 6 pixels from the left edge, inside the year that the display starts with.
    QPoint inYear() const { return QPoint(6, text()->height() / 2); }

    QWidget window;
    QLineEdit before;
    DateEdit *date;
    QLineEdit after;
};
}

class TestDateEdit : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void typing_data();
    void typing();
    void wrongTextBringsTheDateBack();
    void typedDateCountsWhenTheCalendarOpens();
};

void TestDateEdit::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("dashes") << "2022-01-01" << QDate(2022, 1, 1);
    QTest::newRow("slashes, short parts") << "2022/1/1" << QDate(2022, 1, 1);
    QTest::newRow("points") << "2022.12.31" << QDate(2022, 12, 31);
    QTest::newRow("digits only") << "20220101" << QDate(2022, 1, 1);
    QTest::newRow("Chinese") << "2022年3月5日" << QDate(2022, 3, 5);
    QTest::newRow("blanks around") << " 2022-3-5 " << QDate(2022, 3, 5);
    QTest::newRow("leap day") << "2024-2-29" << QDate(2024, 2, 29);
    // 2023 is not a leap year.
    QTest::newRow("no such day") << "2023-2-29" << QDate();
    QTest::newRow("no such month") << "2022-13-01" << QDate();
    QTest::newRow("year only") << "2022" << QDate();
    // Seven digits are neither a full eight-digit date nor separated parts.
    QTest::newRow("seven digits") << "2022011" << QDate();
    QTest::newRow("two-digit year") << "22-1-1" << QDate();
    // The letter l stands where a digit should be.
    QTest::newRow("letters") << "2022-0l-01" << QDate();
}

void TestDateEdit::parse()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(DateEdit::parse(text), date);
}

void TestDateEdit::typing_data()
{
    QTest::addColumn<bool>("longFormat");
    QTest::addColumn<QString>("how");    // how the storekeeper gets into the field
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");  // by Enter, or by a click elsewhere
    QTest::addColumn<QDate>("date");
    for (const bool longFormat : {false, true}) {
        const char *f = longFormat ? "long: " : "short: ";
        // Prefixes each row name with the format and adds the format flag as the first value.
        const auto row = [&](const QString &name) -> QTestData & { return QTest::newRow(qPrintable(f + name)) << longFormat; };
        row("select all, dashes") << "selectAll" << "2022-01-01" << "click" << QDate(2022, 1, 1);
        row("select all, slashes") << "selectAll" << "2022/1/1" << "enter" << QDate(2022, 1, 1);
        row("select all, digits") << "selectAll" << "20220101" << "click" << QDate(2022, 1, 1);
        row("select all, Chinese") << "selectAll" << "2021年12月3日" << "enter" << QDate(2021, 12, 3);
        // After Tab only the year is replaced; month and day stay from Shown.
        row("tab in, year") << "tab" << "2023" << "click" << QDate(2023, 5, 17);
        // "20233" is year 2023 and then month 3; the day stays 17.
        row("tab in, year and month") << "tab" << "20233" << "click" << QDate(2023, 3, 17);
        row("tab in, whole date with dashes") << "tab" << "2022-01-01" << "click" << QDate(2022, 1, 1);
        row("tab in, whole date with slashes") << "tab" << "2022/1/9" << "enter" << QDate(2022, 1, 9);
        row("click into the year") << "click" << "2023" << "click" << QDate(2023, 5, 17);
        row("double click on the year") << "doubleClick" << "2021" << "enter" << QDate(2021, 5, 17);
    }
}

void TestDateEdit::typing()
{
    QFETCH(bool, longFormat);
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QDate, date);
    Form form(longFormat ? DateEdit::Format::Long : DateEdit::Format::Short);
    if (how == "selectAll") {
        form.date->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(form.date, Qt::Key_A, Qt::ControlModifier);
    } else if (how == "tab") {
        QTest::keyClick(&form.before, Qt::Key_Tab);
    } else if (how == "click") {
        QTest::mouseClick(form.text(), Qt::LeftButton, {}, form.inYear());
    } else {
        QTest::mouseClick(form.text(), Qt::LeftButton, {}, form.inYear());
        QTest::mouseDClick(form.text(), Qt::LeftButton, {}, form.inYear());
        QCOMPARE(form.text()->selectedText(), QString("2026"));
    }
    QVERIFY(form.date->hasFocus());
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, form.date, Qt::Key_unknown, QString(c), Qt::NoModifier);
    if (leave == "enter")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        QTest::mouseClick(&form.after, Qt::LeftButton);
    // Both ways of leaving put the focus on the field after, Enter by way of EnterNavigation.
    QCOMPARE(QApplication::focusWidget(), &form.after);
    QCOMPARE(form.date->date(), date);
    // On leaving, the text is written again in the field's own display format.
    QCOMPARE(form.text()->text(), form.date->date().toString(form.date->displayFormat()));
}

// A date that does not exist loses nothing: the one shown before comes back.
void TestDateEdit::wrongTextBringsTheDateBack()
{
    Form form(DateEdit::Format::Long);
    QSignalSpy changed(form.date, &QDateEdit::dateChanged);
    form.date->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.date, Qt::Key_A, Qt::ControlModifier);
    // February 2022 has no 30th day.
    QTest::keyClicks(form.date, "2022-02-30");
    QCOMPARE(form.text()->text(), QString("2022-02-30"));
    QTest::mouseClick(&form.after, Qt::LeftButton);
    QCOMPARE(form.date->date(), Shown);
    QCOMPARE(form.text()->text(), QString("2026年5月17日"));
    // Getting the old date back emits no dateChanged.
    QCOMPARE(changed.count(), 0);
    // and the field goes on working as before
    form.date->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.date, "20220228");
    // Return commits the new date: one dateChanged.
    QTest::keyClick(form.date, Qt::Key_Return);
    QCOMPARE(form.date->date(), QDate(2022, 2, 28));
    QCOMPARE(changed.count(), 1);
}

// The calendar button after typing: the calendar opens on the date typed.
void TestDateEdit::typedDateCountsWhenTheCalendarOpens()
{
    Form form(DateEdit::Format::Short);
    form.date->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.date, "2020/2/2");
    // 6 pixels from the right edge, where the calendar button is. The typed text becomes the date
    // before the calendar opens.
    QTest::mouseClick(form.date, Qt::LeftButton, {}, QPoint(form.date->width() - 6, form.date->height() / 2));
    QCOMPARE(form.date->date(), QDate(2020, 2, 2));
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    // Closing the popup keeps it from staying open after the test.
    popup->close();
}

QTEST_MAIN(TestDateEdit)
#include "test_dateedit.moc"
