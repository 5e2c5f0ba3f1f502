/*
 * Keeps each name's code as the item data of its entry, so filling, lookup and selection all go by
 * code rather than by the text shown.
 */
#include "codenamelist.h"

void CodeNameList::fill(const RowSet &rows, const QString &nameColumn, const QString &codeColumn, const QString &allText)
{
    // Signals stay blocked while refilling, so listeners see no index changes from the clear or
    // from each add.
    const QSignalBlocker block(this);
    clear();
    if (!allText.isEmpty())
        addItem(allText, QString());
    for (int r = 0; r < rows.rowCount(); ++r)
        addItem(rows.text(r, nameColumn), rows.text(r, codeColumn));
    // Starts on the first entry, or on none when there are no rows and no all text.
    setCurrentIndex(count() > 0 ? 0 : -1);
}

QString CodeNameList::currentCode() const
{
    return codeAt(currentIndex());
}

QString CodeNameList::codeAt(int index) const
{
    // An index out of range, including -1 for no selection, gives an empty code, the same code the
    // all entry holds.
    return index >= 0 && index < count() ? itemData(index).toString() : QString();
}

bool CodeNameList::selectCode(const QString &code)
{
    for (int i = 0; i < count(); ++i)
        if (codeAt(i) == code) {
            setCurrentIndex(i);
            return true;
        }
    return false;
}
