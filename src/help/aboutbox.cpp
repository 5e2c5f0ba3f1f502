/*
 * Builds the fixed-layout about window: an icon, a read-only text with the program version,
 * support contact, data location and data file version, and four coloured labels that open links
 * when clicked. The labels are not rich-text links. Each keeps its URL list in a dynamic property
 * named targets, and one shared AboutLinks filter opens them on mouse release.
 */
#include "aboutbox.h"
#include "artwork.h"
#include "widgets/moduleregistry.h"
#include "core/appsettings.h"
#include "core/programversion.h"
#include "core/session.h"
#include "core/supportcontact.h"
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

class AboutLinks : public QObject {
public:
    using QObject::QObject;
    // On a mouse release it opens every URL in the watched label's targets property, both the mail
    // and the web address for a contact label, and consumes the event; other events pass through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            for (const QUrl &url : watched->property("targets").value<QList<QUrl>>())
                QDesktopServices::openUrl(url);
            return true;
        }
        return false;
    }
};

namespace {
QLabel *linkLabel(QWidget *parent, QObject *clicks, const QString &name, const QString &text, const QColor &colour,
                  const QList<QUrl> &targets)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    // The text cannot be selected, so a click on the label is only a click.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->installEventFilter(clicks);
    label->setProperty("targets", QVariant::fromValue(targets));
    return label;
}
}

AboutBox::AboutBox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("AboutBox");
    setWindowTitle(QStringLiteral("关于"));
    resize(437, 272);
    setProperty(ModuleRegistry::SystemMenuOnly, true);

    auto *icon = new QLabel(this);
    icon->setPixmap(Artwork::programIcon(48));
    icon->setGeometry(14, 14, 48, 48);

    auto *text = new QTextEdit(this);
    text->setObjectName("Memo1");
    text->setReadOnly(true);
    // The versions and where the data is, so that a support call can name them and the data can
    // be found for a backup or a move to another computer.
    const int dataVersion = session().pubdbver;
    text->setPlainText(QStringLiteral("Karvel %1\n物资与设备管理系统\n技术支持邮箱：%2\n技术支持电话：%3\n网址：%4\n"
                                      "数据文件：%5\n数据文件版本：%6")
                           .arg(ProgramVersion::text(), SupportContact::email, SupportContact::phones, SupportContact::web,
                                AppSettings::current().dataLocation(),
                                dataVersion > 0 ? QString::number(dataVersion) : QStringLiteral("未打开")));
    text->setGeometry(76, 14, 347, 142);

    // The contact labels open the mail address and the web page together; the two product labels
    // open the web address with /download added.
    const QList<QUrl> contact = {QUrl("mailto:" + SupportContact::email), QUrl(SupportContact::web)};
    const QList<QUrl> downloads = {QUrl(SupportContact::web + "/download")};
    auto *links = new AboutLinks(this);
    auto place = [&](QLabel *label, int y) {
        label->setGeometry(76, y, 347, 20);
    };
    place(linkLabel(this, links, "Label1", QStringLiteral("邮箱：") + SupportContact::email, Qt::blue, contact), 162);
    place(linkLabel(this, links, "Label2", QStringLiteral("电话：") + SupportContact::phones, Qt::blue, contact), 184);
    place(linkLabel(this, links, "Label3", QStringLiteral("Karvel 固定资产条码标签打印（免费下载）"), Qt::magenta, downloads), 206);
    place(linkLabel(this, links, "Label4", QStringLiteral("Karvel 办公用品领用网页版（免费下载）"), Qt::magenta, downloads), 228);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName("Button1");
    ok->setGeometry(348, 238, 75, 28);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}
