/*
 * A login dialog asks for an operator code and a password and checks them with Login::check. It
 * accepts with the operator it finds, or rejects after repeated failures. The constructor builds
 * fixed-geometry widgets, sets Tab and Enter navigation and clears the session's operator.
 * tryLogin makes the whole decision. It keeps the failure count only as the text of Label3, which
 * Login reads and advances. Cancel and a failure that ends the program both leave pubczybh at
 * Session::NoOperator before rejecting.
 */
#include "frmlogin.h"
#include "core/gbk.h"
#include "core/session.h"
#include "core/supportcontact.h"
#include "widgets/enternavigation.h"
#include "widgets/gbklimit.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Makes a child label of parent at a fixed position; the parent owns it and deletes it with the
// dialog.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}
}

TFrmlogin::TFrmlogin(Database &db, const QString &initialPassword, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_db(db)
{
    setObjectName("Frmlogin");
    setWindowTitle(QStringLiteral("系统登录"));
    setFixedSize(293, 111);

    label(this, "Label1", QStringLiteral("编号："), QRect(14, 12, 44, 24));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(58, 12, 100, 24);
    // GbkLimit caps the code at 4 bytes; the textChanged handler below moves focus to the password
    // once more than 3 bytes are typed.
    GbkLimit::apply(Edit1, 4);

    label(this, "Label2", QStringLiteral("口令："), QRect(14, 44, 44, 24));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Edit2->setGeometry(58, 44, 100, 24);
    Edit2->setEchoMode(QLineEdit::Password);
    GbkLimit::apply(Edit2, 8);

    // Label3 doubles as the failure counter: its text starts at "0" and is the value
    // Login::failureEndsProgram and Login::nextFailureCount read.
    Label3 = label(this, "Label3", QStringLiteral("0"), QRect(162, 12, 12, 24));
    QFont small = Label3->font();
    small.setPixelSize(10);
    Label3->setFont(small);
    Label3->setStyleSheet("color: gray;");
    label(this, "Label4", QStringLiteral("默认:0001"), QRect(180, 12, 110, 24));
    label(this, "Label5", QStringLiteral("默认：") + initialPassword, QRect(180, 44, 110, 24));

    auto *help = new QPushButton(QStringLiteral("帮助"), this);
    help->setObjectName("SpeedButton1");
    help->setFlat(true);
    help->setCursor(Qt::PointingHandCursor);
    help->setStyleSheet("QPushButton { color: blue; border: none; text-decoration: underline; }");
    help->setGeometry(10, 78, 40, 26);
    // NoFocus keeps the help link out of Tab and Enter navigation, so Enter never lands on it.
    help->setFocusPolicy(Qt::NoFocus);
    help->setAutoDefault(false);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(126, 76, 75, 28);
    auto *BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(208, 76, 75, 28);
    // Enter moves through the fields and presses only a focused button.
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    EnterNavigation::install(this);

    // The code reaches 4 GBK bytes with, e.g., "0001" (one byte per ASCII digit) or two Chinese
    // characters (two bytes each), and focus then jumps to the password field.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (Gbk::byteLength(text) > 3)
            Edit2->setFocus();
    });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { tryLogin(); });
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmlogin::cancel);
    connect(help, &QPushButton::clicked, this, &TFrmlogin::showSupport);
    // Cleared before any login, so a dialog closed from its title bar leaves no operator in the
    // session.
    session().pubczybh = Session::NoOperator;
    Edit1->setFocus();
}

void TFrmlogin::tryLogin()
{
    // m_operator holds the matched operator; on a failed check it is left empty.
    m_operator = Login::check(m_db, Edit1->text(), Edit2->text());
    if (m_operator) {
        accept();
        return;
    }
    // The count shown before this failure decides. Only when Login says the program ends is the
    // dialog rejected; otherwise the user may try again.
    if (Login::failureEndsProgram(Label3->text())) {
        session().pubczybh = Session::NoOperator;
        reject();
        return;
    }
    // The code is kept so it can be corrected. The password is wiped and the counter is set to the
    // next value Login gives.
    Edit2->clear();
    Edit1->setFocus();
    Label3->setText(Login::nextFailureCount(Label3->text()));
}

void TFrmlogin::cancel()
{
    session().pubczybh = Session::NoOperator;
    reject();
}

void TFrmlogin::showSupport()
{
    Messages::info(this, QStringLiteral("使用中遇到问题，请与我们联系。\n电子邮件：%1\n电话：%2")
                             .arg(SupportContact::email, SupportContact::phones));
}
