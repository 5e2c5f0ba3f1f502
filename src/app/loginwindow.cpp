/*
 * A login dialog checks an operator code and password against the database and writes every
 * attempt to the login record. It accepts only when both the check and the record succeed. The
 * constructor lays out fixed widgets, sets the Tab order, installs Enter navigation and clears the
 * session's operator. Pressing OK runs tryLogin, and its database errors are reported like a
 * start-up connection failure. The failure count lives only in the text of m_failureCount,
 * starting at "0", which Login::failureEndsProgram reads and Login::nextFailureCount advances. The
 * caller reads the outcome through loggedIn().
 */
#include "loginwindow.h"
#include "startup.h"
#include "core/appsettings.h"
#include "core/dberror.h"
#include "core/login.h"
#include "core/gbk.h"
#include "core/passwords.h"
#include "core/session.h"
#include "core/supportcontact.h"
#include "widgets/enternavigation.h"
#include "widgets/gbklimit.h"
#include "widgets/messages.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}
}

LoginWindow::LoginWindow(Database &db, const QString &initialPassword, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_db(db)
{
    setObjectName("Frmlogin");
    setWindowTitle(QStringLiteral("系统登录"));
    setFixedSize(293, 111);

    label(this, "Label1", QStringLiteral("编号："), QRect(14, 12, 44, 24));
    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setObjectName("Edit1");
    m_codeEdit->setGeometry(58, 12, 100, 24);
    // The code is capped at 4 GBK bytes; the textChanged handler below jumps to the password field
    // once more than 3 bytes are typed.
    GbkLimit::apply(m_codeEdit, 4);

    label(this, "Label2", QStringLiteral("口令："), QRect(14, 44, 44, 24));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName("Edit2");
    m_passwordEdit->setGeometry(58, 44, 100, 24);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // The password cap is the shared Passwords::maxBytes limit, counted in GBK bytes like the
    // code.
    GbkLimit::apply(m_passwordEdit, Passwords::maxBytes);

    // This label is the failure counter itself; its text is the only state tryLogin passes to
    // Login between attempts.
    m_failureCount = label(this, "Label3", QStringLiteral("0"), QRect(162, 12, 12, 24));
    QFont small = m_failureCount->font();
    small.setPixelSize(10);
    m_failureCount->setFont(small);
    m_failureCount->setStyleSheet("color: gray;");
    label(this, "Label4", QStringLiteral("默认:0001"), QRect(180, 12, 110, 24));
    label(this, "Label5", QStringLiteral("默认：") + initialPassword, QRect(180, 44, 110, 24));

    auto *help = new QPushButton(QStringLiteral("帮助"), this);
    help->setObjectName("SpeedButton1");
    help->setFlat(true);
    help->setCursor(Qt::PointingHandCursor);
    help->setStyleSheet("QPushButton { color: blue; border: none; text-decoration: underline; }");
    help->setGeometry(10, 78, 40, 26);
    // NoFocus keeps the help link out of Tab and Enter navigation.
    help->setFocusPolicy(Qt::NoFocus);
    help->setAutoDefault(false);

    m_okButton = new QPushButton(QStringLiteral("确定"), this);
    m_okButton->setObjectName("BitBtn1");
    m_okButton->setGeometry(126, 76, 75, 28);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelButton->setObjectName("BitBtn2");
    m_cancelButton->setGeometry(208, 76, 75, 28);
    // Enter moves through the fields and presses only a focused button.
    for (QPushButton *b : {m_okButton, m_cancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(m_codeEdit, m_passwordEdit);
    setTabOrder(m_passwordEdit, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    EnterNavigation::install(this);

    // Typing "0001" (four one-byte digits) or two Chinese characters (two bytes each) moves focus
    // to the password without a Tab.
    connect(m_codeEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (Gbk::byteLength(text) > 3)
            m_passwordEdit->setFocus();
    });
    // A DbError from Login::check, or anything else tryLogin does not catch itself, ends up here.
    // The dialog stays open, so the user may retry or cancel.
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        // Still starting: a server gone or a file gone bad is told as every start-up failure is.
        try {
            tryLogin();
        } catch (const DbError &e) {
            Messages::info(this, Startup::connectionError(AppSettings::current().dataLocation(), e.message()));
        }
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &LoginWindow::cancel);
    connect(help, &QPushButton::clicked, this, &LoginWindow::showSupport);
    // Cleared at once, so closing the dialog by any route leaves no operator in the session.
    session().pubczybh = Session::NoOperator;
    m_codeEdit->setFocus();
}

void LoginWindow::tryLogin()
{
    // The check's result is held before recording, because the record needs to know whether the
    // attempt succeeded.
    m_operator = Login::check(m_db, m_codeEdit->text(), m_passwordEdit->text());
    try {
        Login::record(m_db, m_codeEdit->text(), m_operator.has_value());
    } catch (const DbError &e) {
        // Nobody works unrecorded: without its log entry the login does not happen; a failure
        // still counts towards the end of the program.
        const bool succeeded = m_operator.has_value();
        // Clearing m_operator keeps loggedIn() empty. A successful check then returns with the
        // dialog open and the counter unchanged. A failed one falls through and is counted like
        // any wrong password.
        m_operator.reset();
        Messages::info(this, QStringLiteral("无法记录登录：") + e.message());
        if (succeeded)
            return;
    }
    if (m_operator) {
        accept();
        return;
    }
    // The decision rests on the count shown before this failure. When Login says the program ends,
    // the session is cleared and the dialog rejected.
    if (Login::failureEndsProgram(m_failureCount->text())) {
        session().pubczybh = Session::NoOperator;
        reject();
        return;
    }
    // Otherwise only the password is wiped. The code is kept for correction, and the counter moves
    // to Login's next value.
    m_passwordEdit->clear();
    m_codeEdit->setFocus();
    m_failureCount->setText(Login::nextFailureCount(m_failureCount->text()));
}

void LoginWindow::cancel()
{
    session().pubczybh = Session::NoOperator;
    reject();
}

void LoginWindow::showSupport()
{
    Messages::info(this, QStringLiteral("使用中遇到问题，请与我们联系。\n电子邮件：%1\n电话：%2")
                             .arg(SupportContact::email, SupportContact::phones));
}
