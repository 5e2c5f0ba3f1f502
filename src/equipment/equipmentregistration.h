// Registering equipment: the lists the registration window offers, the equipment code, checking
// what was typed, and saving a new or a changed item together with its remark and detail values.
#pragma once
#include "core/operationlog.h"
#include "core/rowset.h"
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>

class Database;

// One item as the registration window holds it. Numbers stay as typed until they are checked.
struct EquipmentItem {
    QString name, spec;
    QString categoryCode, subcategoryCode, unitCode;
    QString quantity = "1", purchaseAmount = "0", currentValue = "0", yearsOfUse = "1";
    QDate purchaseDate;
    QString departmentCode, personCode;
    QString financeNumber;
    QString conditionCode;
    QString location, purchasedFrom, maintainedBy;  // the three free-text fields
    QString remark;                                // zksmb.zksm
};

// A check of the typed values that failed: the message and the input (its object name) to focus.
struct EquipmentCheck {
    QString message;
    QString input;
};

// What the window shows for the choice lists, each in the order the window offers it.
struct EquipmentLists {
    QString categoryText, subcategoryText, unitText, departmentText, personText;
};

class EquipmentRegistration {
public:
    explicit EquipmentRegistration(Database &db) : m_db(db) {}

    // The choice lists: codes and names, valid rows only (every condition is offered).
    RowSet categories();                           // lbbh, lbmc
    RowSet subcategories(const QString &category); // mxlbbh, mxlbmc
    RowSet units();                                // jldwbh, jldwmc
    RowSet departments();                          // sybmbh, sybmmc
    RowSet allPersons();                           // syrbh, syrmc: every valid person, by department
    RowSet persons(const QString &department);     // syrbh, syrmc: by name
    RowSet conditions();                           // zczkbh, zczkmc
    // The valid detail items of a subcategory with this item's stored values (empty for a new
    // item): lbxmbh, lbxmmc, lbxmz, txsm, zdbz.
    RowSet detailValues(const QString &equipmentCode, const QString &subcategory);

    // The names of the registration window's inputs locked for an operator (as stored: compare
    // without regard to letter case).
    QStringList lockedInputs(const QString &operatorCode);

    // The stored item, or nothing when the code is unknown.
    std::optional<EquipmentItem> load(const QString &code);

    // "YYYYMM" of the date, the code prefix, the number in four digits: 2024050007.
    static QString equipmentCode(const QDate &date, const QString &prefix, int number);
    // The time that stamps codes and changes: the server's on a shared server, else this machine's.
    QDateTime now();

    // Checks the typed values in the window's order; empty amounts and an empty years of use
    // become "0" in item. The lists' texts tell whether anything could be chosen.
    static std::optional<EquipmentCheck> check(EquipmentItem &item, const EquipmentLists &lists);
    // Whether a condition code is final (scrapped and the like): an item set to it can no longer be
    // changed, and queries leave it out unless that very condition is asked for. Such a code
    // starts with FinalConditionMark.
    static constexpr QChar FinalConditionMark = u'9';
    static bool isFinalCondition(const QString &conditionCode) { return conditionCode.startsWith(FinalConditionMark); }

    struct Result {
        bool saved = false;
        QString message;  // "保存成功。" or why nothing was saved
        QString code;     // the new item's equipment code
    };
    // A new item, its remark and its detail values (rows of detailValues()), with the next number
    // of the counter, in one transaction: a failure leaves nothing and gives the number back. Only
    // for an operator who may register equipment (qx1).
    Result saveNew(const EquipmentItem &item, const RowSet &details);
    // Changes a stored item: only the enabled inputs (their object names) are written to zcb, the
    // remark when "Memo2" is enabled, and a detail value unless it exists and may not be changed a
    // second time (zdbz other than "1"). One transaction; only for an operator who may change a
    // registered item (qx8).
    Result saveChanges(const QString &code, const EquipmentItem &item, const QSet<QString> &enabledInputs,
                       const RowSet &details);

    static QString savedMessage() { return QStringLiteral("保存成功。"); }
    static QString failedMessage() { return QStringLiteral("保存失败。"); }
    static QString noRightMessage() { return QStringLiteral("您无此权限！"); }
    static QString finalConditionMessage() { return QStringLiteral("该设备已处于最终状况，不能再修改。"); }

    // The stored item as the operation log names it: each field by the window's caption (chosen
    // rows by name and code), the remark and the detail values; empty when the item is not there.
    QList<OperationLog::Change> loggedFields(const QString &code);
    // "名称：电脑；…" of the fields that hold something; mainOnly: only what tells the item apart.
    static QString summaryOf(const QList<OperationLog::Change> &fields, bool mainOnly);

private:
    void writeDetails(const QString &code, const RowSet &details, bool newItem);
    static bool fitsColumns(const EquipmentItem &item, const RowSet &details);

    Database &m_db;
};
