// A drop-down list of names that keeps each name's code at the same position.
#pragma once
#include "core/rowset.h"
#include <QComboBox>

class CodeNameList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // Fills from rows; allText (e.g. "全    部") goes first with an empty code, meaning no condition.
    void fill(const RowSet &rows, const QString &nameColumn, const QString &codeColumn, const QString &allText = {});
    QString currentCode() const;
    QString codeAt(int index) const;
    // Selects the first position holding code; false (selection unchanged) when there is none.
    bool selectCode(const QString &code);
};
