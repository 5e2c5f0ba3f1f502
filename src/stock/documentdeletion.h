// Deleting a stored stock-in or stock-out document, or one of its lines, with the stock corrected
// in the same transaction.
#pragma once
#include "documentnumbers.h"

class Database;

class DocumentDeletion {
public:
    explicit DocumentDeletion(Database &db) : m_db(db) {}

    // Deletes the document's line of item and gives its stored quantity back (stock-out) or takes
    // it away (stock-in). A stock-out line's quantity is what is still out, net of its returns:
    // what came back is in stock already. The returns made against it stay as they happened,
    // listed by the return query. The document's header stays, even after its last line. Throws
    // RecordGone when the line (or its document) no longer exists, DbError when the engine fails;
    // either way nothing changed.
    void deleteLine(DocumentKind kind, const QString &number, const QString &item);

    // Deletes the document with all its lines and corrects the stock of each of its items by the
    // lines' stored quantities. A stock-out document takes its returns (headers and lines) with
    // it. Throws RecordGone when the document no longer exists; nothing changed on any throw.
    void deleteDocument(DocumentKind kind, const QString &number);

    static QString documentDeletedMessage() { return QStringLiteral("数据已删除！"); }
    static QString lineDeletedMessage() { return QStringLiteral("数据已成功删除！"); }
    static QString nothingChosenMessage() { return QStringLiteral("请选择待删除记录！"); }

private:
    Database &m_db;
};
