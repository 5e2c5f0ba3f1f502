#include "datagrid.h"
#include "filedialogs.h"
#include "messages.h"
#include "core/decimals.h"
#include <QAction>
#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

void RowSetModel::setColumns(const QList<GridColumnDef> &columns)
{
    beginResetModel();
    m_columns = columns;
    resolveColumns();
    endResetModel();
}

void RowSetModel::setRows(RowSet rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    resolveColumns();
    endResetModel();
}

void RowSetModel::resolveColumns()
{
    m_fieldIndex.resize(m_columns.size());
    m_editableColumn.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c) {
        m_fieldIndex[c] = m_rows.columnIndex(m_columns[c].field);
        m_editableColumn[c] = m_editable.contains(m_columns[c].field);
    }
    m_colourCache.assign(m_colours ? size_t(m_rows.rowCount()) : 0, std::nullopt);
}

void RowSetModel::setRowColours(ColourRule colours)
{
    m_colours = std::move(colours);
    m_colourCache.assign(m_colours ? size_t(m_rows.rowCount()) : 0, std::nullopt);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole, Qt::BackgroundRole});
}

void RowSetModel::setEditable(const QString &field, Validator validator)
{
    m_editable.insert(field, std::move(validator));
    for (int c = 0; c < m_columns.size(); ++c)
        m_editableColumn[c] = m_editable.contains(m_columns[c].field);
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
    const int field = m_fieldIndex[column];
    static const QVariant none;
    const QVariant &v = field < 0 ? none : m_rows.at(row, field);
    return c.display ? c.display(v) : v.toString();
}

const RowColours &RowSetModel::coloursOf(int row) const
{
    static const RowColours none;
    if (!m_colours || size_t(row) >= m_colourCache.size())
        return none;
    std::optional<RowColours> &cached = m_colourCache[row];
    if (!cached)
        cached = m_colours(m_rows, row);
    return *cached;
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const
{
    QModelRoleData d(role);
    multiData(index, d);
    return d.data();
}

void RowSetModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    const bool valid = index.isValid() && index.row() < m_rows.rowCount() && index.column() < m_columns.size();
    for (QModelRoleData &d : roleDataSpan) {
        if (!valid) {
            d.clearData();
            continue;
        }
        switch (d.role()) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            d.setData(displayText(index.row(), index.column()));
            break;
        case Qt::TextAlignmentRole:
            d.setData(int(m_columns[index.column()].alignment));
            break;
        case Qt::ForegroundRole:
        case Qt::BackgroundRole: {
            const RowColours &colours = coloursOf(index.row());
            const QColor &c = d.role() == Qt::ForegroundRole ? colours.foreground : colours.background;
            if (c.isValid())
                d.setData(c);
            else
                d.clearData();
            break;
        }
        default:
            d.clearData();
        }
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
    if (index.isValid() && m_editableColumn.value(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RowSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const Validator &validator = m_editable[m_columns[index.column()].field];
    QString message;
    if (validator && !validator(index.row(), value.toString(), message)) {
        if (!message.isEmpty())
            emit editRefused(index, message);
        return false;
    }
    m_rows.setValue(index.row(), m_fieldIndex[index.column()], value);
    if (size_t(index.row()) < m_colourCache.size())
        m_colourCache[index.row()].reset();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

void RowSetModel::setValue(int row, const QString &field, const QVariant &value)
{
    const int column = m_rows.columnIndex(field);
    if (row < 0 || row >= m_rows.rowCount() || column < 0)
        return;
    m_rows.setValue(row, column, value);
    if (size_t(row) < m_colourCache.size())
        m_colourCache[row].reset();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RowSetModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size() || m_fieldIndex[column] < 0)
        return;
    const QVector<int> sorted = m_rows.sortedOrder(m_fieldIndex[column], order == Qt::AscendingOrder);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_rows.reorder(sorted);
    QVector<int> newRow(sorted.size());
    for (int i = 0; i < sorted.size(); ++i)
        newRow[sorted[i]] = i;
    if (!m_colourCache.empty()) {
        std::vector<std::optional<RowColours>> colours(m_colourCache.size());
        for (int i = 0; i < sorted.size(); ++i)
            colours[i] = std::move(m_colourCache[sorted[i]]);
        m_colourCache = std::move(colours);
    }
    // The current and selected rows are held as persistent indexes: moving them with their rows
    // keeps the selection on the same item rather than on the same position.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from)
        to << index(newRow[i.row()], i.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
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
    m_view->viewport()->installEventFilter(this);

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::sortBy);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        m_announcedRow = current.isValid() ? current.row() : -1;
        emit currentRowChanged(m_announcedRow);
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!(m_model->flags(index) & Qt::ItemIsEditable))
            emit rowActivated(index.row());
    });
    connect(m_model, &RowSetModel::dataChanged, this, [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
        if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
            updateFooter();  // not for a change of colours only
    });
    connect(m_model, &RowSetModel::modelReset, this, &DataGrid::updateFooter);
    // Told once the edit is over: a modal box inside the commit would run the events that delete
    // the cell's editor while the view is still using it. Then the refused cell is current again
    // with its text selected, for the value typed anew (Enter may have moved on meanwhile, and the
    // box taking the focus closed any editor).
    connect(m_model, &RowSetModel::editRefused, this,
            [this](const QModelIndex &index, const QString &message) {
                const QPersistentModelIndex cell(index);
                Messages::info(this, message);
                if (!cell.isValid() || !m_view->isVisible())
                    return;
                m_view->setCurrentIndex(cell);
                m_view->edit(cell);
                if (auto *editor = qobject_cast<QLineEdit *>(m_view->indexWidget(cell)))
                    editor->selectAll();
            },
            Qt::QueuedConnection);
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DataGrid::showFind);

    // Lists go to the finance office as spreadsheets, or pasted into one.
    m_exportAction = new QAction(QStringLiteral("导出Excel…"), this);
    m_exportAction->setObjectName(QStringLiteral("exportExcel"));
    connect(m_exportAction, &QAction::triggered, this, &DataGrid::exportExcel);
    m_copyAction = new QAction(QStringLiteral("复制"), this);
    m_copyAction->setObjectName(QStringLiteral("copyRows"));
    // Ctrl+C in the grid copies as 复制 does, titles included (the view alone would copy one
    // cell); a cell being typed into keeps Ctrl+C for its own text.
    m_copyAction->setShortcut(QKeySequence::Copy);
    m_copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_copyAction);
    connect(m_copyAction, &QAction::triggered, this, &DataGrid::copyRows);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(m_exportAction);
        menu.addAction(m_copyAction);
        m_copyAction->setEnabled(currentRow() >= 0);
        menu.exec(m_view->viewport()->mapToGlobal(at));
        m_copyAction->setEnabled(true);  // Ctrl+C stays ready for the rows to come
    });
}

void DataGrid::setColumns(const QList<GridColumnDef> &columns)
{
    m_model->setColumns(columns);
    m_fittedWidths = QVector<int>(columns.size());
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0) {
            m_view->setColumnWidth(c, columns[c].width);
            m_fittedWidths[c] = columns[c].width;
        }
}

void DataGrid::setRows(RowSet rows)
{
    m_model->setRows(std::move(rows));
    if (m_sorted && m_sortColumn >= 0 && m_sortColumn < m_model->columnCount())
        m_model->sort(m_sortColumn, m_sortOrder);
    m_fittedWidths.resize(m_model->columnCount());
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->columns()[c].width <= 0) {
            m_view->resizeColumnToContents(c);
            m_fittedWidths[c] = std::min(std::max(m_view->columnWidth(c) + 12, 80), 320);
            m_view->setColumnWidth(c, m_fittedWidths[c]);
        }
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
}

int DataGrid::fittedWidth() const
{
    int width = 2 * m_view->frameWidth() + m_view->verticalHeader()->width()
                + m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_view->isColumnHidden(c))
            width += m_fittedWidths.value(c, m_view->columnWidth(c));
    return width;
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_view->selectionModel()->clear();
        m_announcedRow = -1;
        emit currentRowChanged(-1);
        return;
    }
    // Explicit flags: the view's own choice reads the keys held down, so a Shift typed into a
    // quick find field would stretch the selection from the last row found.
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(m_model->index(row, 0));
}

void DataGrid::setSeveralRowsSelectable(bool on)
{
    m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<int> DataGrid::selectedSourceRows() const
{
    QList<int> selected;
    for (const QModelIndex &i : m_view->selectionModel()->selectedRows())
        selected << i.row();
    if (selected.isEmpty() && currentRow() >= 0)
        selected << currentRow();
    std::sort(selected.begin(), selected.end());
    return selected;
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
            m_sorted = sortNow;
            if (sortNow)
                m_model->sort(c, m_sortOrder);
        }
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A click below the last row would clear the highlight while the current row stays: 修改 and
    // 删除 would then act on a row the user no longer sees chosen. The click changes nothing.
    if (watched == m_view->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && !m_view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).isValid())
        return true;
    return QWidget::eventFilter(watched, event);
}

void DataGrid::sortBy(int column)
{
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    m_sorted = true;
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(column, m_sortOrder);
    m_model->sort(column, m_sortOrder);
    // The current item kept its selection but may stand elsewhere now: keep it in sight, and tell
    // those who hold its row number.
    if (m_view->currentIndex().isValid())
        m_view->scrollTo(m_view->currentIndex());
    announceCurrentRow();
}

void DataGrid::announceCurrentRow()
{
    const int row = currentRow();
    if (row != m_announcedRow) {
        m_announcedRow = row;
        emit currentRowChanged(row);
    }
}

void DataGrid::setRowColours(RowSetModel::ColourRule colours)
{
    m_model->setRowColours(std::move(colours));
}

void DataGrid::setEditable(const QString &field, RowSetModel::Validator validator)
{
    m_model->setEditable(field, std::move(validator));
}

void DataGrid::setFooter(const QString &field, Footer kind, const QString &text)
{
    m_footers.insert(field, {kind, text});
    m_footer->setVisible(true);
    updateFooter();
}

void DataGrid::setFooterBackground(const QColor &colour)
{
    QPalette palette = m_footer->palette();
    palette.setColor(QPalette::Window, colour);
    m_footer->setPalette(palette);
}

void DataGrid::setSummedRows(RowRule summed)
{
    m_summedRows = std::move(summed);
    updateFooter();
}

double DataGrid::footerSum(int field) const
{
    const RowSet &rows = m_model->rows();
    double total = 0;
    if (!m_summedRows)
        total = rows.sum(field);
    else if (field >= 0)
        for (int r = 0; r < rows.rowCount(); ++r)
            if (m_summedRows(rows, r))
                total += rows.at(r, field).toDouble();
    // The binary noise of adding many values is dropped as in every stored result.
    return Decimals::stored(total);
}

void DataGrid::updateFooter()
{
    const int columns = m_model->columnCount();
    m_footerTexts = QVector<QString>(columns);
    for (int c = 0; c < columns && !m_footers.isEmpty(); ++c) {
        const auto it = m_footers.constFind(m_model->columns()[c].field);
        if (it == m_footers.constEnd())
            continue;
        switch (it->kind) {
        case Footer::Count:
            m_footerTexts[c] = QString::number(m_model->rowCount());
            break;
        case Footer::Sum: {
            const double sum = footerSum(m_model->fieldIndex(c));
            const auto &display = m_model->columns()[c].display;
            m_footerTexts[c] = display ? display(sum) : Decimals::general(sum);
            break;
        }
        case Footer::Text:
            m_footerTexts[c] = it->text;
            break;
        case Footer::None:
            break;
        }
    }
    m_footer->update();
    emit footerChanged();
}

int DataGrid::findNext(const QString &text) const
{
    const int rows = m_model->rowCount();
    const int from = currentRow();
    for (int step = 1; step <= rows; ++step) {
        const int r = (from + step) % rows;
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

QList<int> DataGrid::shownColumns() const
{
    QList<int> shown;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_view->isColumnHidden(c))
            shown << c;
    return shown;
}

namespace {
// A date as this system stores it in text: 'YYYY-MM-DD'.
QDate storedDate(const QString &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return {};
    // Read digit by digit: an export reads every cell of a date column.
    int parts[3] = {0, 0, 0};
    for (int i = 0, part = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            ++part;
            continue;
        }
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return {};
        parts[part] = parts[part] * 10 + (c - u'0');
    }
    return QDate(parts[0], parts[1], parts[2]);
}
}

class DataGrid::ExportRows : public XlsxExport::Rows {
public:
    enum class Kind { Text, Number, Date };
    struct Cell {
        int column;  // grid column
        int field;   // row-set column; -1 when the rows lack it
        Kind kind;
        int decimals;  // a number column's shown decimals; -1: as stored
        bool shownAs;  // the column shows its values through its own words
    };
    ExportRows(const RowSetModel &model, QVector<Cell> cells, QVariantList footer)
        : m_model(model), m_rows(model.rows()), m_cells(std::move(cells)), m_footer(std::move(footer))
    {
    }
    int count() const override { return m_model.rowCount(); }
    QVariant value(int row, int column) const override
    {
        const Cell &cell = m_cells[column];
        switch (cell.kind) {
        case Kind::Number: {
            const QVariant &v = m_rows.at(row, cell.field);
            if (v.isNull())
                return v;
            // A number the driver gave as text; an empty one (an average over nothing) stays empty.
            bool isNumber = v.typeId() == QMetaType::Double;
            const double d = isNumber ? *static_cast<const double *>(v.constData()) : v.toDouble(&isNumber);
            if (!isNumber)
                return QVariant(m_model.displayText(row, cell.column));
            // The number as the column shows it, without the binary noise of a product (kcsl × dj).
            return cell.decimals >= 0 ? QVariant(Decimals::round(d, cell.decimals)) : QVariant(d);
        }
        case Kind::Date: {
            const QString text = m_model.displayText(row, cell.column);
            return text.isEmpty() ? QVariant() : QVariant(storedDate(text));
        }
        case Kind::Text:
            // Text shown as it is stored goes on without a copy of its own.
            if (cell.field >= 0 && !cell.shownAs) {
                const QVariant &v = m_rows.at(row, cell.field);
                if (v.typeId() == QMetaType::QString)
                    return v;
            }
            break;
        }
        return m_model.displayText(row, cell.column);
    }
    QVariantList footer() const override { return m_footer; }

private:
    const RowSetModel &m_model;
    const RowSet &m_rows;
    QVector<Cell> m_cells;
    QVariantList m_footer;
};

std::unique_ptr<DataGrid::ExportRows> DataGrid::exportRows(QList<XlsxExport::Column> &columns) const
{
    using Kind = ExportRows::Kind;
    const RowSet &rows = m_model->rows();
    const int rowCount = m_model->rowCount();
    QVector<ExportRows::Cell> cells;
    QVariantList footer;
    for (int c : shownColumns()) {
        const GridColumnDef &def = m_model->columns()[c];
        const int field = m_model->fieldIndex(c);
        Kind kind = Kind::Text;
        // A column shown through its own words (a status for a code) exports what it shows; a
        // column that only writes its numbers with fewer decimals exports the numbers.
        if (field >= 0 && (def.decimals >= 0 || (rows.isNumeric(field) && !def.display))) {
            kind = Kind::Number;
        } else if (rowCount > 0) {
            // Dates only when the whole column is dates: a mixed column stays text throughout.
            bool anyDate = false;
            bool allDates = true;
            for (int r = 0; r < rowCount && allDates; ++r) {
                const QString text = m_model->displayText(r, c);
                if (text.isEmpty())
                    continue;
                anyDate = true;
                allDates = storedDate(text).isValid();
            }
            if (anyDate && allDates)
                kind = Kind::Date;
        }
        cells.append({c, field, kind, def.decimals, bool(def.display)});
        columns.append({def.title, kind == Kind::Number ? def.decimals : -1});
        if (m_footers.isEmpty())
            continue;
        // Counts and sums as numbers, so the sheet's own sums agree with them.
        const FooterDef foot = m_footers.value(def.field);
        if (foot.kind == Footer::Count)
            footer << double(rowCount);
        else if (foot.kind == Footer::Sum && kind == Kind::Number) {
            const double sum = footerSum(field);
            footer << (def.decimals >= 0 ? Decimals::round(sum, def.decimals) : sum);
        } else
            footer << QVariant(footerText(c));
    }
    return std::make_unique<ExportRows>(*m_model, std::move(cells), std::move(footer));
}

XlsxExport::Result DataGrid::exportTo(const QString &path, const XlsxExport::Progress &progress) const
{
    QList<XlsxExport::Column> columns;
    const std::unique_ptr<ExportRows> rows = exportRows(columns);
    return XlsxExport::write(path, columns, *rows, progress);
}

XlsxExport::Table DataGrid::exportTable() const
{
    QList<XlsxExport::Column> columns;
    const std::unique_ptr<ExportRows> rows = exportRows(columns);
    XlsxExport::Table table;
    for (const XlsxExport::Column &c : columns)
        table.titles << c.title;
    for (int r = 0; r < rows->count(); ++r) {
        QVariantList values;
        for (int c = 0; c < columns.size(); ++c)
            values << rows->value(r, c);
        table.rows << values;
    }
    table.footer = rows->footer();
    return table;
}

void DataGrid::exportExcel()
{
    // Named after the window the list stands in (the innermost titled one: inside the main window
    // that is the list's own window, not the program's); characters a file name cannot hold are left out.
    QString name;
    for (const QWidget *w = this; w && name.isEmpty(); w = w->parentWidget())
        name = w->windowTitle().trimmed();
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    if (name.isEmpty())
        name = QStringLiteral("导出");
    const QString path = FileDialogs::save(this, QStringLiteral("导出Excel"), FileDialogs::Files::Spreadsheet,
                                           name + QStringLiteral(".xlsx"),
                                           QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("xlsx"));
    if (path.isEmpty())
        return;
    XlsxExport::Result result;
    {
        // Shown only when the export takes a while; modal over the window, so the rows stay as they
        // are while they are written. Gone before any message: a dialog left in being could still be
        // put back on screen by its own show timer, over the message, with nothing behind it.
        QProgressDialog progress(QStringLiteral("正在导出……"), QStringLiteral("取消"), 0, std::max(m_model->rowCount(), 1), this);
        progress.setObjectName(QStringLiteral("exportProgress"));
        progress.setWindowTitle(QStringLiteral("导出Excel"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        result = exportTo(path, [&progress](int done, int total) {
            if (done == total)
                progress.setLabelText(QStringLiteral("正在完成文件……"));
            progress.setValue(std::min(done, progress.maximum()));
            return !progress.wasCanceled();
        });
        progress.reset();
    }
    if (result.status == XlsxExport::Result::Status::Cancelled)
        return;  // the user stopped it: nothing written, nothing to say
    Messages::info(this, result.written() ? QStringLiteral("已导出到：%1").arg(path) : result.message);
}

QString DataGrid::selectedRowsText() const
{
    const QList<int> columns = shownColumns();
    const QList<int> selected = selectedSourceRows();
    // Tabs and line breaks inside a cell would split it in the sheet it is pasted into.
    const auto cell = [](QString text) { return text.replace(QRegularExpression(QStringLiteral("[\t\r\n]+")), QStringLiteral(" ")); };
    QStringList lines;
    QStringList titles;
    for (int c : columns)
        titles << cell(m_model->columns()[c].title);
    lines << titles.join('\t');
    for (int r : selected) {
        QStringList texts;
        for (int c : columns)
            texts << cell(m_model->displayText(r, c));
        lines << texts.join('\t');
    }
    return lines.join('\n') + '\n';
}

void DataGrid::copyRows()
{
    if (selectedSourceRows().isEmpty())
        return;
    QGuiApplication::clipboard()->setText(selectedRowsText());
}
