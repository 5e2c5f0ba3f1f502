// What one reference-data list is: its table, code, fields, list, usage checks and texts.
// Every list-and-edit window and its save and delete rules are driven by one of these.
#pragma once
#include "core/counters.h"
#include <QStringList>
#include <optional>

// Which session flag allows changing the list.
enum class ChangeRight { Organisation, EquipmentClassification, MaterialMaster };

struct ReferenceField {
    QString column;
    QString label;          // "部门名称："
    int maxBytes = 0;       // GBK bytes; 0 = the column's own width applies only in logic
    QString emptyMessage;   // required when not empty
    QString objectName;     // Edit2, Edit3, …
    QString hint;
    QStringList choices;    // a fixed drop-down list stored as its position ("否", "是")
    int defaultChoice = 0;
    bool keepBlanksOnUpdate = false;  // stored as typed when a row is modified
    bool multiLine = false;
};

struct UsageCheck {
    QString table;
    QString column;
    QString message;
};

struct GridColumn {
    QString title;
    QString column;
};

// A code/name list choosing the row's parent (persons' department, subcategories' category) or,
// for the detail items, the subcategory whose items are listed.
struct ParentChoice {
    QString label;       // "所属部门："
    QString column;      // column of the edited table holding the parent code
    QString listSql;     // valid parents, in order
    QString nameColumn;  // shown
    QString codeColumn;  // kept
    bool filtersList = false;  // the list shows only the chosen parent's rows (bound as :parent)
    QString table;             // the parents' table, keyed by codeColumn
};

struct ReferenceSpec {
    QString className;      // TFrmbmxx
    QString caption;        // 部门信息
    QString command;        // the main window's command that opens it, as the operation log names it
    QString table;
    QString codeColumn;
    ChangeRight right = ChangeRight::Organisation;

    // The code: typed (with a label and limit) or drawn from a counter (field invisible).
    QString codeLabel;
    int codeMaxBytes = 0;
    QString codeEmptyMessage;
    QString duplicateMessage;
    bool codePrefixed = false;            // the session's code prefix goes first
    bool duplicateCheckAsTyped = false;   // look for the untrimmed text
    std::optional<Counter> counter;

    QList<ReferenceField> fields;         // fields[0] is the name
    std::optional<ParentChoice> parent;
    bool hasStatus = true;
    bool writesUnit = false;              // new rows carry the session's unit in sydwbh
    bool confirmCodeStartingWith9 = false;

    QString listSql;
    QList<GridColumn> gridColumns;
    QString initialSortColumn;
    bool sortInitially = true;            // false: shown in the database's order
    bool lightBlueWhenZdbzZero = false;

    int minimumRows = 0;                  // a delete must leave at least this many rows minus one
    QString minimumRowsMessage;
    QList<UsageCheck> usageChecks;

    QString redNote;
    QString blueNote;
    QString newButtonText = QStringLiteral("新建");
    bool hasHelp = false;
    bool modifyMovesFocus = true;         // 修改 puts the focus on the name
};

namespace ReferenceSpecs {
// The eleven lists, by their window class names; nullptr for any other name.
const ReferenceSpec *find(const QString &className);
QStringList classNames();
}
