// Password change "修改口令": the logged-in operator changes the own password.
#pragma once
#include <QWidget>

class Database;
class QLineEdit;
class QPushButton;

class PasswordChangeWindow : public QWidget {
    Q_OBJECT
public:
    explicit PasswordChangeWindow(Database &db, QWidget *parent = nullptr);

    // 确认: the new password twice and in a form the login accepts, the old one right; then stored.
    void confirm();

private:
    Database &m_db;
    QLineEdit *m_oldEdit;            // Edit1
    QLineEdit *m_newEdit;            // Edit2
    QLineEdit *m_confirmationEdit;   // Edit3
    QPushButton *m_okButton;         // BitBtn1
    QPushButton *m_cancelButton;     // BitBtn2
};
