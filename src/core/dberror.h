// The one error type of the data layer: carries the engine's own message.
#pragma once
#include <QString>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &nativeCode = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_nativeCode(nativeCode) {}
    const QString &message() const { return m_message; }
    // SQLite's result code or PostgreSQL's SQLSTATE, as text.
    const QString &nativeCode() const { return m_nativeCode; }
    bool isUniqueViolation() const { return m_nativeCode == "2067" || m_nativeCode == "1555" || m_nativeCode == "23505"; }

private:
    QString m_message;
    QString m_nativeCode;
};

// An UPDATE or DELETE that had to touch a row found none: another workstation deleted it meanwhile.
class RecordGone : public DbError {
public:
    RecordGone() : DbError(text()) {}
    static QString text() { return QStringLiteral("该记录已不存在，请重新查询。"); }
};

// The server connection broke. Whatever the interrupted transaction wrote was rolled back by the
// server; the next action connects again by itself.
class ConnectionLost : public DbError {
public:
    explicit ConnectionLost(const QString &engineText)
        : DbError(QStringLiteral("与数据库服务器的连接已中断，这次操作没有完成，也没有保存任何内容。请检查网络及服务器后重试。\n")
                      + engineText, QStringLiteral("08006")) {}
};

// The server connection broke while a change was being committed: whether the server stored it
// is not known. It is never sent again on its own, since it may be there already; the user looks.
class CommitUnknown : public DbError {
public:
    explicit CommitUnknown(const QString &engineText)
        : DbError(text() + QStringLiteral("\n") + engineText, QStringLiteral("08007")), m_engineText(engineText) {}
    const QString &engineText() const { return m_engineText; }
    static QString text()
    {
        return QStringLiteral("与数据库服务器的连接在保存时中断，无法确定这次修改是否已经保存。"
                              "请先查询核对（例如单据是否已在查询中），再决定是否重新录入。");
    }

private:
    QString m_engineText;
};
