// The lines of the stored stock-in, stock-out and return documents over a date range, line by line
// or summed, with the description each query window is built from.
#pragma once
#include "documentnumbers.h"
#include "core/rowset.h"
#include "core/sqlstatement.h"
#include <QDate>
#include <QList>
#include <QStringList>

class Database;

struct QueryFilter {
    QDate from, to;  // both included
    QString party;   // supplier (stock-in) or department (stock-out) code; empty: all
    QString person, category, item;  // empty: all
    int summary = 0;                 // position in QueryDescription::summaryTypes
};

// One column of a query's result grid.
struct QueryColumn {
    QString title;
    QString field;
    int decimals = -1;  // a number shown with at most this many decimals; -1: text
    int width = 0;
};

// What one query window shows and does; the window reads nothing else about its kind.
struct QueryDescription {
    DocumentKind kind;
    QString caption;
    QString objectName;
    QString numberField;    // the document number in the rows (ckbh, rkbh)
    QString movementWord;   // 出库 / 入库, as the questions say
    // The filter lists: label and control name; an empty label means the window has no such list.
    QString partyLabel, partyControl;
    QString personLabel, personControl;
    QString categoryLabel, itemLabel;
    QStringList summaryTypes;        // one entry: line by line only, no choice shown
    QList<QueryColumn> columns;
    QList<QList<int>> shownColumns;  // per summary type: positions in columns
    QString countField;              // the footer counts the rows under this column
    QStringList sumFields;           // ... and sums these
    QStringList reportNames;         // per summary type
    QString partyVariable;           // the report variable holding the first filter's text
    bool deletes = false;            // whether 删除 exists at all (the operator's right aside)

    QString wholeDocumentQuestion(const QString &number) const;
    QString lineQuestion(const QString &itemName) const;
};

class DocumentQueries {
public:
    DocumentQueries(Database &db, DocumentKind kind);

    static const QueryDescription &description(DocumentKind kind);
    const QueryDescription &description() const { return description(m_kind); }

    // The statement for the filter, every value bound. Conditions of the filter the kind has no
    // list for are left out; a summary type out of range counts as line by line.
    SqlStatement statement(const QueryFilter &f) const;
    RowSet run(const QueryFilter &f);

    static QString dateOrderMessage() { return QStringLiteral("起始日期不能大于截止日期！"); }
    static QString allText() { return QStringLiteral("全    部"); }

private:
    Database &m_db;
    DocumentKind m_kind;
};
