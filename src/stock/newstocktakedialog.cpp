/*
 * Builds the dialog that collects a new stock-take's date, the categories to count, a remark and
 * the blind flag, and turns them into a NewStockTake through choice(). Each category arrives as a
 * code and name pair and becomes a checkable list entry carrying its code. The list is disabled
 * while 全部类别 is checked. accept() refuses a partial choice with nothing ticked, so an accepted
 * dialog yields an empty category list only when every category is to be counted.
 */
#include "newstocktakedialog.h"
#include "widgets/buttons.h"
#include "widgets/dateedit.h"
#include "widgets/gbklimit.h"
#include "widgets/messages.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

NewStockTakeDialog::NewStockTakeDialog(const QList<std::pair<QString, QString>> &categories, QWidget *parent)
    : QDialog(parent)
{
    setObjectName("Frmxjpd");
    setWindowTitle(QStringLiteral("新建盘点"));
    // These flags keep only the title and the close button, so there is no minimize or maximize
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_date = DateEdit::create("pdrq", DateEdit::Format::Long);
    m_all = new QCheckBox(QStringLiteral("全部类别"));
    m_all->setObjectName("qblb");
    m_all->setChecked(true);
    m_categories = new QListWidget;
    m_categories->setObjectName("lbfw");
    // Shown as "code  name", with the code kept under Qt::UserRole for choice() to read back;
    // every entry starts unchecked.
    for (const auto &[code, name] : categories) {
        auto *item = new QListWidgetItem(QStringLiteral("%1  %2").arg(code, name), m_categories);
        item->setData(Qt::UserRole, code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Disabled from the start because 全部类别 starts checked; the toggled connection below keeps the
    // two in step.
    m_categories->setEnabled(false);
    m_categories->setMinimumHeight(160);
    m_remark = new QLineEdit;
    m_remark->setObjectName("bz");
    GbkLimit::apply(m_remark, 255);
    m_blind = new QCheckBox(QStringLiteral("盲盘（盘点时不显示账面数量）"));
    m_blind->setObjectName("mpbz");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("盘点日期："), m_date);
    form->addRow(QStringLiteral("盘点范围："), m_all);
    form->addRow(QString(), m_categories);
    form->addRow(QStringLiteral("备注："), m_remark);
    form->addRow(QString(), m_blind);

    QPushButton *ok = Buttons::button("qd", QStringLiteral("确定"));
    QPushButton *cancel = Buttons::button("qx", QStringLiteral("取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_all, &QCheckBox::toggled, m_categories, [this](bool all) { m_categories->setEnabled(!all); });
    // OK goes to the overridden accept(), which checks the choice first, while cancel rejects
    // directly.
    connect(ok, &QPushButton::clicked, this, &NewStockTakeDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, sizeHint().height());
}

NewStockTake NewStockTakeDialog::choice() const
{
    NewStockTake take;
    take.date = m_date->date();
    // With 全部类别 checked the categories stay empty whatever is ticked in the list, and that empty
    // list is how every category is asked for.
    if (!m_all->isChecked())
        for (int i = 0; i < m_categories->count(); ++i)
            if (m_categories->item(i)->checkState() == Qt::Checked)
                take.categories << m_categories->item(i)->data(Qt::UserRole).toString();
    take.remark = m_remark->text();
    take.blind = m_blind->isChecked();
    return take;
}

void NewStockTakeDialog::accept()
{
    // Uses choice() to read the ticked codes: with 全部类别 off and nothing ticked it shows a message,
    // focuses the list and keeps the dialog open.
    if (!m_all->isChecked() && choice().categories.isEmpty()) {
        Messages::info(this, QStringLiteral("请选择要盘点的类别，或选择“全部类别”。"));
        m_categories->setFocus();
        return;
    }
    QDialog::accept();
}
