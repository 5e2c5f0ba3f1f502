// Material items (bgypb): lists by category, the item save and delete rules, the picker's list
// and the quick find shared by the item list and the picker.
#pragma once
#include "core/rowset.h"

class Database;

class MaterialItems {
public:
    explicit MaterialItems(Database &db) : m_db(db) {}

    // The tree root stands for every category.
    static inline const QString AllCategories = QStringLiteral("9898989898989898");

    RowSet categories();  // valid categories, by code
    RowSet units();       // valid units of measure, by code
    // The item list of a category (or all): retired items included, with the unit's name.
    RowSet list(const QString &category);
    // The picker's list: valid items only, with their stock (empty when they have no stock row);
    // hideZeroStock leaves out items whose stock is not above 0.
    RowSet pickerList(const QString &category, bool hideZeroStock);

    struct Entry {
        bool adding = true;
        QString code, name, spec, barcode, mnemonic;
        QString unit, category;      // codes
        QString upper, lower;        // limits as typed
        bool retired = false;
    };
    struct Result {
        enum Kind { Saved, Missing, Duplicate, Gone, Failed } kind = Saved;
        QString message;
        QString focus;  // object name of the field to focus
    };
    Result save(const Entry &entry);

    // After the user confirmed: the usage checks, then the item and its pictures. Empty text when
    // deleted, else the refusal message.
    QString remove(const QString &code);

    // The first row, in the rows' order, matching text: code prefix, then bar code, mnemonic
    // (in capitals) and name containing it; a code or bar code in another letter case just after
    // the same in the case typed. -1 when none or when text is blank.
    static int quickFind(const RowSet &rows, const QString &text);

    // An item's label from a row of list(): code, name, model (bgypgg), unit and bar code, in the
    // order of labelFields(). An item without a bar code is labelled with its code, which the
    // stock windows accept in the same field.
    static QStringList labelFields();
    static QVariantList label(const RowSet &list, int row);

private:
    Database &m_db;
};
