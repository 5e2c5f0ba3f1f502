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
    int summary = 0;                 // position in QueryDescription::summaries
};

// One column of a query's result grid.
struct QueryColumn {
    QString title;
    QString field;
    int decimals = -1;  // a number shown with at most this many decimals; -1: text
    int width = 0;
};

// One way of listing a query's lines: its name in the choice list, its statement, the columns of the
// grid it shows and the report its rows print with. Every part is given, or it does not compile.
struct SummaryType {
    SummaryType(const QString &name, const QString &select, const QString &tail, const QStringList &shownFields,
                const QString &reportName)
        : name(name), select(select), tail(tail), shownFields(shownFields), reportName(reportName)
    {
    }
    QString name;
    QString select;           // the select list, naming each result column as a column's field
    QString tail;             // group by and order by: the order makes it the same on every engine
    QStringList shownFields;  // the fields of QueryDescription::columns shown, the others hidden
    QString reportName;
};

// What one query window shows and does; the window reads nothing else about its kind.
struct QueryDescription {
    DocumentKind kind;
    QString caption;
    QString objectName;
    QString numberField;    // the document number in the rows: the kind's number column
    QString movementWord;   // 出库 / 入库, as the questions say
    // The filter lists: label and control name; an empty label means the window has no such list.
    QString partyLabel, partyControl;
    QString personLabel, personControl;
    QString categoryLabel, itemLabel;
    QList<QueryColumn> columns;
    // The first lists line by line (the only one whose rows may be deleted); one entry: no choice shown.
    QList<SummaryType> summaries;
    QString countField;              // the footer counts the rows under this column
    QStringList sumFields;           // ... and sums these
    QString partyVariable;           // the report variable holding the first filter's text
    bool deletes = false;            // whether 删除 exists at all (the operator's right aside)

    // The summary type at position; line by line when there is none there.
    const SummaryType &summary(int position) const;
    QString wholeDocumentQuestion(const QString &number) const;
    QString lineQuestion(const QString &itemName) const;
};

class DocumentQueries {
public:
    DocumentQueries(Database &db, DocumentKind kind);

    static const QueryDescription &description(DocumentKind kind);
    const QueryDescription &description() const { return description(m_kind); }

    // The statement for the filter, every value bound. Conditions of the filter the kind has no
    // list for are left out; a summary type out of range counts as line by line (summary()).
    SqlStatement statement(const QueryFilter &f) const;
    RowSet run(const QueryFilter &f);

    static QString dateOrderMessage() { return QStringLiteral("起始日期不能大于截止日期！"); }
    static QString allText() { return QStringLiteral("全    部"); }

private:
    Database &m_db;
    DocumentKind m_kind;
};
