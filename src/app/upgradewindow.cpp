#include "upgradewindow.h"
#include "core/dberror.h"
#include "core/schemaupgrade.h"
#include "core/supportcontact.h"
#include "widgets/messages.h"
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

UpgradeWindow::UpgradeWindow(Database &db, int version, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_db(db), m_version(version)
{
    setObjectName("Frmsjsj");
    setWindowTitle(QStringLiteral("数据库升级"));
    setFixedSize(478, 161);
    Label1 = new QLabel(QStringLiteral("您所使用的数据库版本过低，请按“升级”键升级数据库。"), this);
    Label1->setObjectName("Label1");
    QFont f = Label1->font();
    f.setPixelSize(16);
    Label1->setFont(f);
    Label1->setStyleSheet("color: black;");
    Label1->setWordWrap(true);
    Label1->setGeometry(24, 24, 430, 56);
    auto *button = new QPushButton(QStringLiteral("升级"), this);
    button->setObjectName("Button1");
    button->setGeometry(190, 104, 98, 32);
    connect(button, &QPushButton::clicked, this, &UpgradeWindow::upgrade);
}

void UpgradeWindow::upgrade()
{
    Label1->setText(QStringLiteral("正在升级数据库，请稍候."));
    Label1->setStyleSheet("color: blue;");
    Label1->repaint();
    try {
        m_version = SchemaUpgrade(m_db).run(m_version, [this] {
            Label1->setText(Label1->text() + '.');
            Label1->repaint();
        });
        Messages::info(this, QStringLiteral("数据库升级完毕！"));
    } catch (const DbError &e) {
        Messages::info(this, QStringLiteral("数据库升级失败，数据文件未作改动。\n错误：%1\n请通过电子邮件与我们联系：%2")
                                 .arg(e.message(), SupportContact::email));
    }
    m_finished = true;
    accept();
}

// Only the button leaves the window.
void UpgradeWindow::closeEvent(QCloseEvent *event)
{
    if (!m_finished)
        event->ignore();
}

void UpgradeWindow::reject()
{
    if (m_finished)
        QDialog::reject();
}
