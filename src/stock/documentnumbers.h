// Numbers of the stock documents: letter, date, code prefix and a three-digit daily sequence.
#pragma once
#include "documentkinds.h"
#include <QDate>
#include <QString>

class Database;

class DocumentNumbers {
public:
    explicit DocumentNumbers(Database &db) : m_db(db) {}

    static const DocumentTable &table(DocumentKind kind) { return DocumentKinds::of(kind); }

    // The next number of kind on date, 000 for the first: never one handed out before, even when
    // its document has been deleted since (IssuedNumbers::issue). Runs inside the save's
    // transaction, so the number and the document are written together, and a save that fails
    // gives its number back. The key on the number stays the last guard. Gives an empty text
    // when the date's 1,000 numbers are all used.
    QString next(DocumentKind kind, const QDate &date, const QString &prefix);

    static constexpr int Largest = IssuedNumbers::Largest;
    static QString format(DocumentKind kind, const QDate &date, const QString &prefix, int sequence);
    // The sequence of a stored number (its last three characters), -1 when they are not digits.
    static int sequenceOf(const QString &number) { return IssuedNumbers::sequenceOf(number); }
    static QString fullMessage() { return QStringLiteral("当日单据编号已满（999），请更改日期后再保存。"); }

private:
    Database &m_db;
};
