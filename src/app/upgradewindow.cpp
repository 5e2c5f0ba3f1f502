/*
 * A modal dialog that upgrades the schema in one step: the constructor shows a message and a
 * single button, and upgrade() runs SchemaUpgrade from m_version, letting the report catalogue
 * follow each step reached and appending a dot per step, then reports success or failure and
 * accepts. m_finished, set only at the end of upgrade(), is what closeEvent() and reject() test,
 * so Escape and closing the window do nothing until the upgrade has run.
 */
#include "upgradewindow.h"
#include "core/appsettings.h"
#include "core/dberror.h"
#include "core/schemaupgrade.h"
#include "core/supportcontact.h"
#include "reports/reportcatalogue.h"
#include "widgets/messages.h"
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

UpgradeWindow::UpgradeWindow(Database &db, int version, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_db(db), m_version(version)
{
    setObjectName("Frmsjsj");
    setWindowTitle(QStringLiteral("数据库升级"));
    setFixedSize(478, 161);
    m_message = new QLabel(QStringLiteral("您所使用的数据库版本过低，请按“升级”键升级数据库。"), this);
    m_message->setObjectName("Label1");
    QFont f = m_message->font();
    f.setPixelSize(16);
    m_message->setFont(f);
    m_message->setStyleSheet("color: black;");
    m_message->setWordWrap(true);
    m_message->setGeometry(24, 24, 430, 56);
    m_upgradeButton = new QPushButton(QStringLiteral("升级"), this);
    m_upgradeButton->setObjectName("Button1");
    m_upgradeButton->setGeometry(190, 104, 98, 32);
    connect(m_upgradeButton, &QPushButton::clicked, this, &UpgradeWindow::upgrade);
}

void UpgradeWindow::upgrade()
{
    m_message->setText(QStringLiteral("正在升级数据库，请稍候."));
    m_message->setStyleSheet("color: blue;");
    // Painted at once, because the upgrade below blocks the event loop before any queued update
    // would run.
    m_message->repaint();
    try {
        // m_version takes the reached version only on success; a DbError leaves it at the starting
        // version.
        m_version = SchemaUpgrade(m_db).run(m_version, [this](int reached) {
            ReportCatalogue::onUpgradeStep(m_db, reached, AppSettings::current().reportCatalogue());
            m_message->setText(m_message->text() + '.');
            m_message->repaint();
        });
        Messages::info(this, QStringLiteral("数据库升级完毕！"));
    } catch (const DbError &e) {
        Messages::info(this, QStringLiteral("数据库升级失败，数据文件未作改动。\n错误：%1\n请通过电子邮件与我们联系：%2")
                                 .arg(e.message(), SupportContact::email));
    }
    // Set after failure as well as success, so either result lets the dialog close.
    m_finished = true;
    accept();
}

// Centred on the main window, which at login is not shown yet: then on the screen it will fill.
void UpgradeWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    QRect over;
    if (main && main->isVisible())
        over = main->frameGeometry();
    else if (const QScreen *screen = main ? main->screen() : this->screen())
        over = screen->availableGeometry();
    // With no window shown and no screen found, the dialog stays where Qt placed it.
    if (!over.isValid())
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(over.center());
    move(frame.topLeft());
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
