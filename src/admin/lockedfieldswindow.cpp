/*
 * Lets the user pick an operator from a tree and move lockable items between the changeable list
 * and the locked list, one at a time or all at once, by button or by double-click. Each move is
 * first stored through LockedFields, and only then are the list entries moved; selecting another
 * operator reloads both lists from the database. Operator codes are kept in the tree items' user
 * data. Item codes are recovered from the list text by LockedFields::codeOf, so list lines must be
 * built with LockedFields::listText.
 */
#include "lockedfieldswindow.h"
#include "admin/lockedfields.h"
#include "core/database.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/moduleregistry.h"
#include "widgets/buttons.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
using Buttons::button;

QLabel *label(const char *name, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

// Shown when a single move is asked for from an empty list, in either direction.
const QString NothingLeft = QStringLiteral("已经没有不允许修改项可供您选择啦！");
}

LockedFieldsWindow::LockedFieldsWindow(Database &db, QWidget *parent)
    : QWidget(parent), m_db(db), m_locks(std::make_unique<LockedFields>(db))
{
    setObjectName("Frmbyxxg");
    setWindowTitle(QStringLiteral("不允许二次修改项"));
    setProperty(ModuleRegistry::SystemMenuOnly, true);

    m_operatorTree = new QTreeWidget;
    m_operatorTree->setObjectName("TreeView1");
    m_operatorTree->setHeaderHidden(true);
    m_operatorTree->setRootIsDecorated(false);
    m_operatorTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changeableList = new QListWidget;
    m_changeableList->setObjectName("ListBox1");
    m_lockedList = new QListWidget;
    m_lockedList->setObjectName("ListBox2");
    m_lockButton = button("BitBtn1", QStringLiteral("↓"));
    m_lockAllButton = button("BitBtn5", QStringLiteral("↓↓"));
    m_unlockButton = button("BitBtn2", QStringLiteral("↑"));
    m_unlockAllButton = button("BitBtn6", QStringLiteral("↑↑"));
    m_quitButton = button("BitBtn3", QStringLiteral("退出"));
    auto *note = label("Label4", QStringLiteral("说明：设置用户不允许二次修改项后，该用户在已输入的设备修改中将不能修改此项目。"));
    note->setStyleSheet(QStringLiteral("color: red"));
    note->setWordWrap(true);

    auto *left = new QVBoxLayout;
    left->addWidget(label("Label2", QStringLiteral("用户：")));
    left->addWidget(m_operatorTree, 1);

    auto *moves = new QHBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {m_lockButton, m_lockAllButton, m_unlockButton, m_unlockAllButton})
        moves->addWidget(b);
    moves->addStretch();

    auto *right = new QVBoxLayout;
    right->addWidget(label("Label1", QStringLiteral("允许二修改项：")));
    right->addWidget(m_changeableList, 1);
    right->addLayout(moves);
    right->addWidget(label("Label3", QStringLiteral("不允许二修改项：")));
    right->addWidget(m_lockedList, 1);

    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 2);
    lists->addLayout(right, 3);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(m_quitButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    // Each operator node shows the name and keeps the code under Qt::UserRole, which is where
    // selectedOperator reads it back.
    for (const LockedFields::Entry &op : m_locks->operators()) {
        auto *node = new QTreeWidgetItem(m_operatorTree, {op.name});
        node->setData(0, Qt::UserRole, op.code);
    }

    connectGuarded(m_operatorTree, &QTreeWidget::itemSelectionChanged, this, [this] { showOperator(); });
    // The single-move and move-all buttons differ only in the flag; double-clicking an entry moves
    // it the same way the single-move buttons do.
    connectGuarded(m_lockButton, &QPushButton::clicked, this, [this] { move(m_changeableList, m_lockedList, false); });
    connectGuarded(m_lockAllButton, &QPushButton::clicked, this, [this] { move(m_changeableList, m_lockedList, true); });
    connectGuarded(m_unlockButton, &QPushButton::clicked, this, [this] { move(m_lockedList, m_changeableList, false); });
    connectGuarded(m_unlockAllButton, &QPushButton::clicked, this, [this] { move(m_lockedList, m_changeableList, true); });
    connectGuarded(m_changeableList, &QListWidget::itemDoubleClicked, this, [this] { move(m_changeableList, m_lockedList, false); });
    connectGuarded(m_lockedList, &QListWidget::itemDoubleClicked, this, [this] { move(m_lockedList, m_changeableList, false); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 440);
}

LockedFieldsWindow::~LockedFieldsWindow() = default;

QString LockedFieldsWindow::selectedOperator() const
{
    const QList<QTreeWidgetItem *> selected = m_operatorTree->selectedItems();
    // Returns an empty code when nothing is selected; with the tree's default single selection,
    // the first selected item is the only one.
    return selected.isEmpty() ? QString() : selected.first()->data(0, Qt::UserRole).toString();
}

void LockedFieldsWindow::showOperator()
{
    // Both lists are cleared first, so deselecting leaves them empty instead of still showing the
    // previous operator's items.
    m_changeableList->clear();
    m_lockedList->clear();
    const QString code = selectedOperator();
    if (code.isEmpty())
        return;
    for (const LockedFields::Entry &item : m_locks->changeable(code))
        m_changeableList->addItem(LockedFields::listText(item));
    for (const LockedFields::Entry &item : m_locks->locked(code))
        m_lockedList->addItem(LockedFields::listText(item));
}

void LockedFieldsWindow::move(QListWidget *from, QListWidget *to, bool all)
{
    // The direction follows from the source list: moving out of the changeable list means locking,
    // moving out of the locked list means unlocking.
    const bool locking = from == m_changeableList;
    QList<QListWidgetItem *> entries;
    if (all) {
        for (int i = 0; i < from->count(); ++i)
            entries << from->item(i);
    } else if (QListWidgetItem *current = from->currentItem(); current && current->isSelected()) {
        entries << current;
    } else {
        // An empty source list gets NothingLeft in either direction; otherwise the message asks
        // the user to choose an item to add to or remove from the locked items.
        Messages::info(this, from->count() == 0 ? NothingLeft
                           : locking ? QStringLiteral("请选择要增加的不允许修改项！")
                                     : QStringLiteral("请选择要减少的不允许修改项！"));
        return;
    }
    // Reached with the all flag on an empty list: there is nothing to store or move, and no
    // message is shown.
    if (entries.isEmpty())
        return;
    QStringList codes;
    for (QListWidgetItem *entry : std::as_const(entries))
        codes << LockedFields::codeOf(entry->text());
    // Stored first: a failing write leaves both lists as the data says.
    if (locking)
        m_locks->lock(selectedOperator(), codes);
    else
        m_locks->unlock(selectedOperator(), codes);
    // Moved entries are appended to the end of the target list, so its order differs from the code
    // order until the operator is selected again. The row is looked up for each entry because
    // taking an item out shifts the rows after it.
    for (QListWidgetItem *entry : std::as_const(entries))
        to->addItem(from->takeItem(from->row(entry)));
}
