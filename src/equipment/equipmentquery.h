// Finding registered equipment by its attributes, and deleting an item with everything that
// belongs to it.
#pragma once
#include "core/rowset.h"
#include "core/sqlstatement.h"
#include <QDate>
#include <QStringList>

class Database;

// How a detail value is compared with the typed one. Values are texts, so they compare as texts:
// "95" is greater than "9", "100" is not.
enum class DetailComparison { Equal, Contains, Greater, Less, GreaterOrEqual, LessOrEqual };

struct EquipmentFilter {
    // Codes; empty means no condition.
    QString department, person, category, subcategory, condition;
    // Compared exactly after trimming; empty means no condition.
    QString financeNumber, code;
    bool byPurchaseDate = false;
    QDate from, to;  // both included, only with byPurchaseDate
    QString detailItem;  // lbxmbh; empty: no detail condition
    DetailComparison comparison = DetailComparison::Equal;
    QString detailValue;  // as typed, not trimmed: an empty value compares with the empty text
};

class EquipmentQuery {
public:
    explicit EquipmentQuery(Database &db) : m_db(db) {}

    // The statement for the filter, every value bound. Items in a final condition
    // (EquipmentRegistration::isFinalCondition) are left out unless that very condition is chosen.
    static SqlStatement statement(const EquipmentFilter &f);
    // Columns zcbh, zcmc, zcgg, lbmc, mxlbmc, jldwmc, sl, yz, jz, gjrq, synx, sybmmc, syrmc,
    // zczkmc, cwbh, zczkbh, cfwz, gzdw, wxdw; by code. An item whose department, person, unit,
    // category, subcategory or condition row is missing is not found.
    RowSet run(const EquipmentFilter &f);

    // Deletes the item, its detail values, its condition remark and its pictures together.
    // Throws RecordGone when the item no longer exists; nothing changes on any throw.
    void deleteItem(const QString &code);

    // The choices of the condition lists, valid entries only where entries can be retired.
    RowSet categories();                                // lbbh, lbmc
    RowSet subcategories();                             // mxlbbh, mxlbmc: of every category
    RowSet conditions();                                // zczkbh, zczkmc: all of them
    RowSet detailItems(const QString &subcategory);     // lbxmbh, lbxmmc

    // An item's label from a row of run(): code, name, model (zcgg), department and purchase
    // date (as dateText() gives it), in the order of labelFields().
    static QStringList labelFields();
    static QVariantList label(const RowSet &rows, int row);
    // A purchase date as YYYY-MM-DD without a time of day, as either engine hands it (the server a
    // date or a timestamp, the data file its text).
    static QString dateText(const QVariant &stored);
    // The texts of the comparison list, in the order of DetailComparison.
    static QStringList comparisonTexts();
    static QString allText() { return QStringLiteral("全    部"); }
    static QString noDetailText() { return QStringLiteral("不使用"); }
    static QString deleteQuestion() { return QStringLiteral("您确定要删除吗？"); }
    static QString nothingChosenMessage() { return QStringLiteral("请选择待删除记录！"); }

private:
    Database &m_db;
};
