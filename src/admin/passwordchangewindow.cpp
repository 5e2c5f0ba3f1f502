/*
 * A window where the logged-in operator changes the own password. The old password, the new one
 * and its confirmation all go to Operators::changeOwnPassword, which checks them and stores the
 * new password. Its result picks the message and the field that gets the focus; success shows a
 * message and closes the window.
 */
#include "passwordchangewindow.h"
#include "admin/operators.h"
#include "core/passwords.h"
#include "core/session.h"
#include "widgets/enternavigation.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/moduleregistry.h"
#include "widgets/buttons.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPushButton *button(const char *name, const QString &text)
{
    // Gives each button a minimum width of 80.
    QPushButton *b = Buttons::button(name, text);
    b->setMinimumWidth(80);
    return b;
}
}

PasswordChangeWindow::PasswordChangeWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmxgkl");
    setWindowTitle(QStringLiteral("修改口令"));
    setProperty(ModuleRegistry::SystemMenuOnly, true);

    // No length limit of their own: a password too long for the login is refused with the rule,
    // which says what is allowed, instead of typing that silently stops.
    auto *form = new QFormLayout;
    // Builds one captioned password row and returns its edit; every one of the three rows hides
    // what is typed.
    auto addRow = [&](const char *labelName, const QString &caption, const char *editName) {
        auto *l = new QLabel(caption);
        l->setObjectName(labelName);
        auto *e = new QLineEdit;
        e->setObjectName(editName);
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(160);
        form->addRow(l, e);
        return e;
    };
    m_oldEdit = addRow("Label1", QStringLiteral("请输入原口令："), "Edit1");
    m_newEdit = addRow("Label2", QStringLiteral("请输入新口令："), "Edit2");
    m_confirmationEdit = addRow("Label3", QStringLiteral("请确认新口令："), "Edit3");

    // The same Passwords::RuleText is shown again when the new password's form is refused.
    auto *rule = new QLabel(Passwords::RuleText);
    rule->setObjectName("RuleLabel");
    rule->setStyleSheet(QStringLiteral("color: gray"));
    rule->setWordWrap(true);

    m_okButton = button("BitBtn1", QStringLiteral("确认"));
    m_cancelButton = button("BitBtn2", QStringLiteral("取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(rule);
    layout->addLayout(buttons);

    // Tab runs down the three fields and then onto 确认 and 取消.
    setTabOrder(m_oldEdit, m_newEdit);
    setTabOrder(m_newEdit, m_confirmationEdit);
    setTabOrder(m_confirmationEdit, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    EnterNavigation::install(this);

    connectGuarded(m_okButton, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    resize(400, 170);
    m_oldEdit->setFocus();
}

void PasswordChangeWindow::confirm()
{
    // The message comes first, then the focus returns to the field and its text is selected, ready
    // to be typed over.
    auto refuse = [this](QLineEdit *field, const QString &message) {
        Messages::info(this, message);
        field->setFocus();
        field->selectAll();
    };
    // The checks and their order belong to changeOwnPassword; a mismatch or a refused form points
    // to the new field, a wrong old password to the old one.
    switch (Operators(m_db).changeOwnPassword(session().pubczybh, m_oldEdit->text(), m_newEdit->text(),
                                              m_confirmationEdit->text())) {
    case Operators::PasswordChange::Mismatch:
        return refuse(m_newEdit, Operators::PasswordsDiffer);
    case Operators::PasswordChange::RefusedForm:
        return refuse(m_newEdit, Passwords::RuleText);
    case Operators::PasswordChange::WrongOld:
        return refuse(m_oldEdit, Operators::OldPasswordWrong);
    case Operators::PasswordChange::Changed:
        Messages::info(this, Operators::PasswordChanged);
        close();
        return;
    }
}
