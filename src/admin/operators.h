// Operators in czyb: the list, one operator's settings, the guards that keep someone able to log in
// and to set up operators, adding and changing, and the own password change. Passwords are stored
// only as hashes, held to the rule the login window can type.
#pragma once
#include <QList>
#include <QString>
#include <optional>

class Database;

struct OperatorEntry {
    QString code;  // czybh
    QString name;  // czyxm trimmed
};

struct OperatorSettings {
    QString code;                 // czybh, written as typed
    QString name;                 // czyxm, written as typed
    QString password;             // as typed; empty or blanks only: a change keeps the stored one
    QList<bool> rights;           // qx1…qx36: rights[0] is qx1
    bool stopped = false;         // tybz "1"
};

class Operators {
public:
    static constexpr int rightCount = 36;
    static constexpr int operatorsRight = 23;  // qx23: may set up operators
    static constexpr int codeBytes = 4, nameBytes = 8;

    // The check box caption of right N (1…36); rights above 31 have none yet.
    static QString rightCaption(int right);

    explicit Operators(Database &db) : m_db(db) {}

    // Every operator, in the order the database gives them.
    QList<OperatorEntry> list();
    // The operator's settings with an empty password (the stored one is never shown); nothing
    // when the code is unknown.
    std::optional<OperatorSettings> load(const QString &code);

    // Why the existing operator may not be changed to these settings, or an empty text: the last
    // operator in use cannot be stopped, and the last one in use holding qx23 can neither lose it
    // nor be stopped (no one could set up operators again).
    QString guardRefusal(const OperatorSettings &settings);
    // Why this password may not be set, or an empty text (blanks only count as no password).
    static QString passwordRefusal(const QString &password);
    static bool hasPassword(const QString &password) { return !password.trimmed().isEmpty(); }

    bool exists(const QString &code);
    // Adds a new operator; false when the code is taken. The password must be given.
    bool add(const OperatorSettings &settings);
    // Changes an existing operator; the stored password stays unless a new one is given. The guards
    // are checked again inside the writing transaction, so two workstations stopping the last two
    // operators at once cannot both succeed: the refusal is returned, nothing written (empty: done).
    QString change(const OperatorSettings &settings);

    enum class PasswordChange { Changed, Mismatch, RefusedForm, WrongOld };
    // The logged-in operator's own password: the new one twice, the old one checked against the
    // stored hash.
    PasswordChange changeOwnPassword(const QString &code, const QString &oldPassword, const QString &newPassword,
                                     const QString &confirmation);

    static inline const QString NameMissing = QStringLiteral("请输入姓名。");
    static inline const QString CodeMissing = QStringLiteral("请输入编号。");
    static inline const QString PasswordMissing = QStringLiteral("请输入口令。");
    static inline const QString CodeTaken = QStringLiteral("该编号已存在，请重新输入。");
    static inline const QString LastInUse = QStringLiteral("这是最后一个可用操作员，无法更改为停用。");
    static inline const QString LastWithOperatorsRight = QStringLiteral("这是最后具有更改操作员设置的用户，无法去除。");
    static inline const QString Saved = QStringLiteral("保存成功。");
    static inline const QString ReloginHint = QStringLiteral("您更改了当前登陆用户的设置，请退出系统后重新进入。");
    static inline const QString StopWarning = QStringLiteral("“停用”操作员将使该操作员无法登陆使用，请谨慎操作！");
    static inline const QString PasswordsDiffer = QStringLiteral("两次口令输入不一致。");
    static inline const QString OldPasswordWrong = QStringLiteral("原口令输入错误。");
    static inline const QString PasswordChanged = QStringLiteral("口令修改成功。");

private:
    QStringList codes(const QString &sql);
    static void checkWidths(const OperatorSettings &settings);
    Database &m_db;
};
