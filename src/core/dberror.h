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
