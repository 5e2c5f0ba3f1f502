// The parts the document windows (stock-in, stock-out, return) are built from, so that they look
// and behave alike: the date field, the read-only fields the program fills, the label-and-field
// grid of a header, and what follows a save.
#pragma once
#include "documentsave.h"
#include <QList>
#include <QString>
#include <functional>
#include <utility>

class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace DocumentParts {
// A document's date, in the long form, showing today.
QDateEdit *dateField(const char *name);
// A date shown for reading only (the stock-out date of a return): dark text on the read-only
// tint, as the read-only fields beside it.
QDateEdit *readOnlyDate(const char *name);
// A field the program fills: tinted, reached by a click but never by Enter/Tab.
QLineEdit *readOnlyField(const char *name);
// Label and field pairs, perLine pairs to a line, each label right-aligned before its field.
void addPairs(QGridLayout *grid, const QList<std::pair<QString, QWidget *>> &pairs, int perLine);
}

// The end of 保存 in a document window: the result's message first, then the focus to where the
// storekeeper acts on it; once stored, 保存 is spent, the voucher printed and the window closed,
// whatever printing does. A save whose outcome is unknown spends 保存 too, and the window stays
// open with what was entered.
class SaveFlow {
public:
    // The document is stored: 保存 does nothing more.
    bool saved() const { return m_saved; }
    void finish(QWidget *window, QPushButton *saveButton, const SaveResult &result,
                const std::function<void(const QString &number)> &printVoucher);
    // Another document is begun in the window (新建, another stock-out): 保存 spent by a save whose
    // outcome was unknown works again.
    void startAfresh(QPushButton *saveButton);

private:
    bool m_saved = false;
};
