// Saving and deleting rows of a reference-data list, with the checks its spec names.
#pragma once
#include "referencespec.h"
#include "core/rowset.h"

class Database;

class ReferenceEditor {
public:
    ReferenceEditor(Database &db, const ReferenceSpec &spec) : m_db(db), m_spec(spec) {}

    struct Entry {
        bool adding = true;
        QString code;          // as typed (adding) or as loaded (modifying); empty for counter codes
        QStringList values;    // one per spec field; choice fields hold their position as a digit
        bool retired = false;  // status 无效
        QString parentCode;
    };

    // Where the window puts the focus after a refused save: the code field or a field's index.
    static constexpr int CodeField = -1;

    struct Result {
        enum Kind { Saved, Missing, TooWide, Duplicate, Collision, Exhausted, Gone, Failed } kind = Saved;
        QString message;
        int focus = CodeField;
        QString code;          // the code saved (or drawn, on a collision)
        bool reloadList = false;
    };

    // The checks that need no database: required fields and widths. Saved means "may go on".
    Result check(const Entry &entry) const;
    // Duplicate check, code drawing and the write, in one transaction. A unique-key violation
    // becomes the duplicate message; other engine errors are thrown as DbError.
    Result save(const Entry &entry);

    struct Removal {
        bool removed = false;
        QString message;  // why not
        bool reloadList = false;  // the row was gone already
    };
    // After the user confirmed: the row-count rule, the usage checks in order, then the delete.
    Removal remove(const QString &code);

    RowSet list(const QString &parentCode = {});
    RowSet parents();

    static bool isRetired(const QVariant &zt) { return zt.toString() == QLatin1String("9"); }
    static QString statusText(const QVariant &zt) { return isRetired(zt) ? QStringLiteral("无效") : QStringLiteral("有效"); }

private:
    QString fullCode(const QString &typed) const;
    // What the operation log says of a row: each field by its label, as the window shows it.
    struct Shown {
        QString caption, value;
    };
    static QString caption(const QString &label);
    QList<Shown> shownFields(const QVariantMap &row);
    QVariantMap storedRow(const QString &code);
    QString rowSummary(const QVariantMap &row);
    void log(const QString &action, const QString &code, const QString &summary);
    Database &m_db;
    const ReferenceSpec &m_spec;
};
