// The login window: operator code and password, three retries, then the program ends.
#pragma once
#include "core/login.h"
#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoginWindow(Database &db, const QString &initialPassword, QWidget *parent = nullptr);
    // The operator of the accepted login, with the commands it may not use.
    const std::optional<OperatorRecord> &loggedIn() const { return m_operator; }

private:
    void tryLogin();
    void cancel();
    void showSupport();

    Database &m_db;
    std::optional<OperatorRecord> m_operator;
    QLineEdit *m_codeEdit;
    QLineEdit *m_passwordEdit;
    QLabel *m_failureCount;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};
