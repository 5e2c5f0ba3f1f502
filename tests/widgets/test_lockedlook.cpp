// Inputs locked for the operator: light blue, and their text dark enough to read although the
// input is disabled.
#include "testsupport.h"
#include "app/startup.h"
#include "widgets/dateedit.h"
#include "widgets/lockedlook.h"
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

namespace {
std::unique_ptr<QWidget> input(const QString &kind)
{
    const QString text = QStringLiteral("■■■■ 办公楼");
    if (kind == "line") {
        auto *e = new QLineEdit(text);
        return std::unique_ptr<QWidget>(e);
    }
    if (kind == "list") {
        auto *c = new QComboBox;
        c->addItem(text);
        return std::unique_ptr<QWidget>(c);
    }
    if (kind == "editable list") {
        auto *c = new QComboBox;
        c->setEditable(true);
        c->addItem(text);
        return std::unique_ptr<QWidget>(c);
    }
    if (kind == "date")
        return std::unique_ptr<QWidget>(new DateEdit(DateEdit::Format::Long));
    return std::unique_ptr<QWidget>(new QPlainTextEdit(text));
}

// The darkest pixel left of a list's or a date's button.
int darkest(const QImage &image)
{
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() - 40; ++x)
            least = std::min(least, QColor(image.pixel(x, y)).lightness());
    return least;
}
}

class TestLockedLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Startup::configureApplication(*static_cast<QApplication *>(QCoreApplication::instance())); }
    void darkTextOnLightBlue_data();
    void darkTextOnLightBlue();
};

void TestLockedLook::darkTextOnLightBlue_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"line", "list", "editable list", "date", "text"})
        QTest::newRow(kind) << QString(kind);
}

void TestLockedLook::darkTextOnLightBlue()
{
    QFETCH(QString, kind);
    const std::unique_ptr<QWidget> w = input(kind);
    w->resize(220, kind == "text" ? 60 : w->sizeHint().height());
    LockedLook::apply(w.get());
    w->setEnabled(false);
    w->show();
    const QImage image = w->grab().toImage();
    // Inside the frame, right of the text: light blue (a list's button face shades it lighter).
    const QColor inside(image.pixel(image.width() - 50, image.height() / 2));
    QVERIFY2(inside.blue() > inside.red() + 20 && inside.lightness() > 170 && inside.blue() >= LockedLook::Background.blue(),
             qPrintable(inside.name()));
    // The text, the darkest thing drawn, is near black (a disabled input draws it light grey).
    QVERIFY2(darkest(image) < 70, qPrintable(QString::number(darkest(image))));
}

QTEST_MAIN(TestLockedLook)
#include "test_lockedlook.moc"
