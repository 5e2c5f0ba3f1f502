#include "datagrid.h"
#include "messages.h"
#include <QHeaderView>
#include <QInputDialog>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

void RowSetModel::setColumns(const QList<GridColumnDef> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void RowSetModel::setRows(RowSet rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void RowSetModel::setEditable(const QString &field, Validator validator)
{
    m_editable.insert(field, std::move(validator));
}

int RowSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int RowSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString RowSetModel::displayText(int row, int column) const
{
    const GridColumnDef &c = m_columns[column];
    const QVariant v = m_rows.value(row, c.field);
    return c.display ? c.display(v) : v.toString();
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return displayText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(m_columns[index.column()].alignment);
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!m_colours)
            return {};
        const RowColours colours = m_colours(m_rows, index.row());
        const QColor c = role == Qt::ForegroundRole ? colours.foreground : colours.background;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return {};
    }
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title;
    return {};
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_editable.contains(m_columns[index.column()].field))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RowSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString field = m_columns[index.column()].field;
    const Validator &validator = m_editable[field];
    QString message;
    if (validator && !validator(index.row(), value.toString(), message)) {
        if (!message.isEmpty())
            emit editRefused(message);
        return false;
    }
    m_rows.setValue(index.row(), field, value);
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

void RowSetModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    emit layoutAboutToBeChanged();
    m_rows.sort(m_rows.columnIndex(m_columns[column].field), order == Qt::AscendingOrder);
    emit layoutChanged();
}

// The footer row: texts drawn under their columns, following widths and scrolling.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid) { setFixedHeight(fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        QTableView *view = m_grid->view();
        const int offset = view->frameWidth() + (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0);
        QHeaderView *header = view->horizontalHeader();
        for (int c = 0; c < m_grid->model()->columnCount(); ++c) {
            const QString text = m_grid->footerText(c);
            if (text.isEmpty() || header->isSectionHidden(c))
                continue;
            const QRect r(offset + header->sectionViewportPosition(c) + 3, 0, header->sectionSize(c) - 6, height());
            p.drawText(r, int(m_grid->model()->columns()[c].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, text);
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), m_view(new QTableView(this)), m_model(new RowSetModel(this))
{
    m_footer = new GridFooter(this);
    m_footer->hide();
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->verticalHeader()->setFixedWidth(14);
    m_view->setAlternatingRowColors(false);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    setFocusProxy(m_view);

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::sortBy);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!(m_model->flags(index) & Qt::ItemIsEditable))
            emit rowActivated(index.row());
    });
    connect(m_model, &RowSetModel::dataChanged, this, &DataGrid::updateFooter);
    connect(m_model, &RowSetModel::editRefused, this, [this](const QString &message) { Messages::info(this, message); });
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DataGrid::showFind);
}

void DataGrid::setColumns(const QList<GridColumnDef> &columns)
{
    m_model->setColumns(columns);
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0)
            m_view->setColumnWidth(c, columns[c].width);
}

void DataGrid::setRows(RowSet rows)
{
    m_model->setRows(std::move(rows));
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->columns()[c].width <= 0) {
            m_view->resizeColumnToContents(c);
            m_view->setColumnWidth(c, std::min(std::max(m_view->columnWidth(c) + 12, 80), 320));
        }
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
    updateFooter();
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_view->setCurrentIndex({});
        emit currentRowChanged(-1);
        return;
    }
    m_view->setCurrentIndex(m_model->index(row, 0));
    m_view->scrollTo(m_model->index(row, 0));
}

QVariant DataGrid::currentValue(const QString &field) const
{
    return m_model->rows().value(currentRow(), field);
}

void DataGrid::setSortMark(const QString &field, bool sortNow)
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->columns()[c].field == field) {
            m_sortColumn = c;
            m_sortOrder = Qt::AscendingOrder;
            m_view->horizontalHeader()->setSortIndicatorShown(true);
            m_view->horizontalHeader()->setSortIndicator(c, m_sortOrder);
            if (sortNow)
                m_model->sort(c, m_sortOrder);
        }
}

void DataGrid::sortBy(int column)
{
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(column, m_sortOrder);
    m_model->sort(column, m_sortOrder);
}

void DataGrid::setRowColours(std::function<RowColours(const RowSet &, int)> colours)
{
    m_model->setRowColours(std::move(colours));
}

void DataGrid::setEditable(const QString &field, RowSetModel::Validator validator)
{
    m_model->setEditable(field, std::move(validator));
}

void DataGrid::setFooter(const QString &field, Footer kind, const QString &text, int decimals)
{
    m_footers.insert(field, {kind, text, decimals});
    m_footer->setVisible(true);
    updateFooter();
}

QString DataGrid::footerText(int column) const
{
    const QString field = m_model->columns()[column].field;
    const auto it = m_footers.constFind(field);
    if (it == m_footers.constEnd())
        return {};
    switch (it->kind) {
    case Footer::Count:
        return QString::number(m_model->rowCount());
    case Footer::Sum: {
        double sum = 0;
        for (int r = 0; r < m_model->rowCount(); ++r)
            sum += m_model->rows().value(r, field).toDouble();
        return QString::number(sum, 'f', it->decimals);
    }
    case Footer::Text:
        return it->text;
    case Footer::None:
        break;
    }
    return {};
}

void DataGrid::updateFooter()
{
    m_footer->update();
}

int DataGrid::findNext(const QString &text) const
{
    const int rows = m_model->rowCount();
    for (int step = 1; step <= rows; ++step) {
        const int r = (currentRow() + step) % rows;
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (m_model->displayText(r, c).contains(text, Qt::CaseInsensitive))
                return r;
    }
    return -1;
}

void DataGrid::showFind()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("查找"), QStringLiteral("查找内容："),
                                               QLineEdit::Normal, {}, &ok);
    if (!ok || text.isEmpty())
        return;
    const int row = findNext(text);
    if (row < 0)
        Messages::info(this, QStringLiteral("没有找到“%1”。").arg(text));
    else
        setCurrentRow(row);
}
