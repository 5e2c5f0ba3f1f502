/*
 * Runs the label print command. print checks the list, settles which rows to use (the selection,
 * or every row after a question), asks for the copies, caps the total at MaxLabels and hands
 * labelRows' result to the registered PrintService. Responders can answer the copies dialog and
 * the messages, so tests drive the whole path without windows.
 */
#include "labelprint.h"
#include "datagrid.h"
#include "messages.h"
#include "printservice.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace LabelPrint {
namespace {
// Empty until setCopiesResponder sets it, so askCopies shows the real dialog.
CopiesResponder copiesResponder;
}

QString allQuestion(const QString &noun)
{
    return QStringLiteral("是否为全部列出的%1打印标签？").arg(noun);
}

QString emptyListMessage(const QString &noun)
{
    return QStringLiteral("列表中没有%1，无法打印标签。").arg(noun);
}

void setCopiesResponder(CopiesResponder responder)
{
    copiesResponder = std::move(responder);
}

int askCopies(QWidget *parent)
{
    if (copiesResponder)
        return copiesResponder();
    // The dialog lives on the stack, and its layout children go with it when the function returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("LabelCopies"));
    dialog.setWindowTitle(QStringLiteral("打印标签"));
    auto *copies = new QSpinBox;
    copies->setObjectName(QStringLiteral("copies"));
    // The range keeps an accepted value at 1 or more, so 0 stays free to mean cancelled.
    copies->setRange(1, 999);
    copies->setValue(1);
    auto *label = new QLabel(QStringLiteral("每个标签打印份数："));
    label->setBuddy(copies);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(copies, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(buttons);
    copies->selectAll();
    copies->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // A value typed but not yet confirmed by the spin box counts as it reads.
    copies->interpretText();
    return copies->value();
}

RowSet labelRows(const RowSet &list, const QList<int> &chosen, int copies, const Kind &kind)
{
    RowSet labels(kind.fields);
    for (int r : chosen) {
        const QVariantList values = kind.label(list, r);
        // For example, two chosen rows with copies 3 give six rows: the first row's label three
        // times, then the second's.
        for (int i = 0; i < copies; ++i)
            labels.append(values);
    }
    return labels;
}

void print(QWidget *parent, const DataGrid &grid, const Kind &kind, const QVariantMap &variables)
{
    const RowSet &list = grid.rows();
    if (list.isEmpty()) {
        Messages::info(parent, emptyListMessage(kind.noun));
        return;
    }
    QList<int> chosen = grid.selectedSourceRows();
    // One selected row is also where the list starts: the user may well mean the whole list.
    if (chosen.size() <= 1) {
        const QMessageBox::StandardButton answer =
            Messages::show(parent, {QMessageBox::Question, Messages::Title, allQuestion(kind.noun),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No});
        // Yes replaces the selection with every list row. No keeps the single selected row but
        // stops when none is selected. Any other answer stops.
        if (answer == QMessageBox::Yes) {
            chosen.clear();
            for (int r = 0; r < list.rowCount(); ++r)
                chosen << r;
        } else if (answer != QMessageBox::No || chosen.isEmpty()) {
            return;
        }
    }
    const int copies = askCopies(parent);
    // A cancelled copies dialog returns 0 and ends the command here.
    if (copies < 1)
        return;
    // Every label is a row in memory and a place on a page of the preview: a sheet run beyond
    // this would freeze the program long before it reached the printer.
    if (qint64(chosen.size()) * copies > MaxLabels) {
        // The count shown is computed in qint64, as in the check: for example, 20 rows at 600
        // copies reports 12000.
        Messages::info(parent, QStringLiteral("一次最多打印 %1 个标签，现在是 %2 个。请少选一些%3或减少份数。")
                                   .arg(MaxLabels).arg(qint64(chosen.size()) * copies).arg(kind.noun));
        return;
    }
    // Without a registered PrintService, the command ends silently after its questions.
    if (PrintService *printer = PrintService::instance())
        printer->print(parent, kind.reportName, labelRows(list, chosen, copies, kind), variables);
}
}
