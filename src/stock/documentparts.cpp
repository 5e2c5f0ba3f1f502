#include "documentparts.h"
#include "saveresultbox.h"
#include "widgets/dateedit.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace DocumentParts {
namespace {
// The tint of what the program fills in and the storekeeper only reads.
const QString ReadOnlyBackground = QStringLiteral("rgb(236, 242, 250)");
}

QDateEdit *dateField(const char *name)
{
    return DateEdit::create(name, DateEdit::Format::Long);
}

QDateEdit *readOnlyDate(const char *name)
{
    QDateEdit *d = dateField(name);
    d->setEnabled(false);
    // Not the faint grey of a disabled field: it is there to be read.
    d->setStyleSheet(QStringLiteral("QDateEdit:disabled { color: black; background: %1; }").arg(ReadOnlyBackground));
    return d;
}

QLineEdit *readOnlyField(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);  // the Enter walk passes over what cannot be typed into
    e->setStyleSheet(QStringLiteral("QLineEdit { background: %1; }").arg(ReadOnlyBackground));
    return e;
}

void addPairs(QGridLayout *grid, const QList<std::pair<QString, QWidget *>> &pairs, int perLine)
{
    for (int i = 0; i < pairs.size(); ++i) {
        const int row = i / perLine, column = 2 * (i % perLine);
        auto *label = new QLabel(pairs[i].first);
        label->setBuddy(pairs[i].second);
        grid->addWidget(label, row, column, Qt::AlignRight);
        grid->addWidget(pairs[i].second, row, column + 1);
        grid->setColumnStretch(column + 1, 1);
    }
}
}

void SaveFlow::finish(QWidget *window, QPushButton *saveButton, const SaveResult &result,
                      const std::function<void(const QString &)> &printVoucher)
{
    SaveResultBox::show(window, result);
    if (!result.focus.isEmpty())
        if (auto *w = window->findChild<QWidget *>(result.focus))
            w->setFocus();
    if (result.mayBeStored) {
        // The storekeeper checks in the query whether it arrived; saving it again from here
        // could store it twice.
        m_saved = true;
        saveButton->setEnabled(false);
        return;
    }
    if (!result.saved())
        return;
    m_saved = true;
    saveButton->setEnabled(false);
    try {
        printVoucher(result.number);
    } catch (...) {
        window->close();
        throw;
    }
    window->close();
}

void SaveFlow::startAfresh(QPushButton *saveButton)
{
    if (!m_saved)
        return;
    m_saved = false;
    saveButton->setEnabled(true);
}
