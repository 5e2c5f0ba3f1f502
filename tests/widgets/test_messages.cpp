// The message box as the program shows it: wide enough for its whole title, wrapping a long text,
// neither minimised nor maximised. How a real window manager draws it: scripts/look-message-boxes.
#include "testsupport.h"
#include "app/startup.h"
#include "widgets/messages.h"
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Startup::configureApplication(*static_cast<QApplication *>(QCoreApplication::instance())); }
    void wideEnoughForTheTitle_data();
    void wideEnoughForTheTitle();
    void minimisedBoxComesBack();
};

void TestMessages::wideEnoughForTheTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    for (const char *text : {"保存成功。", "您无此权限！", "成功更新。", "数据已删除！", "是"})
        QTest::newRow(text) << QString::fromUtf8(text) << false;
    QTest::newRow("long") << QString("该出库单编号不存在，请确认后重新输入！").repeated(8) << true;
}

void TestMessages::wideEnoughForTheTitle()
{
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    const std::unique_ptr<QMessageBox> box = Messages::build(nullptr, {QMessageBox::Information, Messages::Title, text});
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The title bar: the whole title in a bold font, and beside it room for the window's icon
    // and the close button.
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const QFontMetrics title(bold);
    QVERIFY(Messages::minimumWidth(Messages::Title) >= title.horizontalAdvance(Messages::Title) + 2 * title.height());
    QVERIFY2(box->width() >= Messages::minimumWidth(Messages::Title), qPrintable(QString::number(box->width())));
    const Qt::WindowFlags flags = box->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    auto *label = box->findChild<QLabel *>("qt_msgbox_label");
    QVERIFY(label);
    QCOMPARE(label->wordWrap(), wraps);
    if (wraps) {
        QVERIFY(box->width() <= 600);  // a long text is broken into lines, the box stays narrow
        QVERIFY(label->height() > 2 * label->fontMetrics().height());
    }
}

// A box minimised would take the program out of sight while it waits for the answer.
void TestMessages::minimisedBoxComesBack()
{
    const std::unique_ptr<QMessageBox> box = Messages::build(nullptr, {QMessageBox::Information, Messages::Title, "保存成功。"});
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    box->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!(box->windowState() & Qt::WindowMinimized));
    QVERIFY(box->isVisible());
}

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
