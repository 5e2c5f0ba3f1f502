/*
 * Shows the catalogue's report entries in a grid whose name and description cells save straight to
 * the database, with buttons that design, import, export and re-design definitions. Each action
 * reads the selected entry's id and goes through ReportCatalogue for storage; imports reload the
 * grid afterwards. The window keeps one working definition, m_loaded, which chooseDefinition,
 * designReport and exportReport overwrite and design() hands to the designer. m_rememberedId, set
 * only by designReport, decides which entry an accepted designer result is saved into.
 * setDesignerRunner can swap the designer dialog for another function.
 */
#include "reportcataloguewindow.h"
#include "reportcatalogue.h"
#include "reportdesigner.h"
#include "core/gbk.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {
const QString aptFilter = QStringLiteral("报表文件 (*.apt)");
// Empty until setDesignerRunner gives it a function; it lives at file scope, so it is shared by
// every window.
ReportCatalogueWindow::DesignerRunner designerRunner;

// A set runner replaces the dialog entirely. Otherwise the designer gets data with one variable
// and no data set, so it fills the table's data set with its own sample rows. Only an accepted
// dialog yields a definition.
std::optional<ReportDefinition> runDesigner(QWidget *parent, const ReportDefinition &definition)
{
    if (designerRunner)
        return designerRunner(parent, definition);
    ReportData data;
    data.setVariable(QStringLiteral("单位名称"), QStringLiteral("（单位名称）"));
    ReportDesigner designer(definition, data, parent);
    if (designer.exec() != QDialog::Accepted)
        return std::nullopt;
    return designer.definition();
}
}

void ReportCatalogueWindow::setDesignerRunner(DesignerRunner runner)
{
    designerRunner = std::move(runner);
}

ReportCatalogueWindow::ReportCatalogueWindow(Database &db, QWidget *parent)
    : QWidget(parent), m_db(db), m_reportGrid(new DataGrid(this))
{
    setObjectName("Frmprintset");
    setWindowTitle(QStringLiteral("报表管理"));
    m_reportGrid->setObjectName("DBGridEh1");
    m_reportGrid->setColumns({{QStringLiteral("报表名"), "bbm", {}}, {QStringLiteral("报表说明"), "bbsm", {}}});
    // Builds one cell editor per column. The returned callback refuses text wider than
    // ReportCatalogue::textWidth, as Gbk measures it, before touching the database. It reports
    // success only once the write has run as the block's last step.
    const auto editor = [this](const QString &column) {
        return [this, column](int row, const QString &value, QString &message) {
            if (!Gbk::fits(value, ReportCatalogue::textWidth)) {
                message = QStringLiteral("保存失败。");
                return false;
            }
            bool saved = false;
            guarded(this, [&] {
                ReportCatalogue catalogue(m_db);
                // The row index is looked up in the grid's own rows, whose id column is filled by
                // reloadList.
                const qint64 id = m_reportGrid->rows().value(row, "id").toLongLong();
                column == QLatin1String("bbm") ? catalogue.setName(id, value) : catalogue.setDescription(id, value);
                saved = true;
            });
            return saved;
        };
    };
    m_reportGrid->setEditable("bbm", editor("bbm"));
    m_reportGrid->setEditable("bbsm", editor("bbsm"));

    auto *buttons = new QHBoxLayout;
    // Each tuple pairs the member that keeps the button, its object name, its caption and the slot
    // a click runs. The loop below stores each new button through the pointer to member.
    const QList<std::tuple<QPushButton *ReportCatalogueWindow::*, const char *, QString, void (ReportCatalogueWindow::*)()>> actions = {
        {&ReportCatalogueWindow::m_designButton, "BitBtn1", QStringLiteral("设计报表"), &ReportCatalogueWindow::designReport},
        {&ReportCatalogueWindow::m_importReplacingButton, "BitBtn2", QStringLiteral("导入修改报表"), &ReportCatalogueWindow::importReplacing},
        {&ReportCatalogueWindow::m_importNewButton, "BitBtn3", QStringLiteral("导入报表"), &ReportCatalogueWindow::importNew},
        {&ReportCatalogueWindow::m_exportButton, "BitBtn4", QStringLiteral("导出报表"), &ReportCatalogueWindow::exportReport},
        {&ReportCatalogueWindow::m_designLoadedButton, "Button1", QStringLiteral("Button1"), &ReportCatalogueWindow::designLoaded},
    };
    for (const auto &[member, name, text, slot] : actions) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // Action slots run through connectGuarded, while the quit button below uses a plain
        // connect.
        connectGuarded(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        buttons->addWidget(b);
        this->*member = b;
    }
    m_quitButton = new QPushButton(QStringLiteral("退出"), this);
    m_quitButton->setObjectName("BitBtn5");
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch();
    buttons->addWidget(m_quitButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_reportGrid, 1);
    layout->addLayout(buttons);
    resize(720, 480);
    reloadList();
}

void ReportCatalogueWindow::reloadList()
{
    RowSet rows(QStringList{"id", "bbm", "bbsm"});
    for (const ReportCatalogue::Entry &e : ReportCatalogue(m_db).list())
        rows.append({e.id, e.bbm, e.bbsm});
    m_reportGrid->setRows(rows);
}

qint64 ReportCatalogueWindow::selectedId() const
{
    // 0 stands for "nothing selected"; every action that needs an entry returns early on it.
    return m_reportGrid->currentRow() < 0 ? 0 : m_reportGrid->currentValue("id").toLongLong();
}

std::optional<ReportDefinition> ReportCatalogueWindow::chooseDefinition(const QString &caption)
{
    // A cancelled dialog gives an empty path, which returns nothing, just as an unreadable file
    // does.
    const QString path = FileDialogs::open(this, caption, FileDialogs::Files::ReportDefinition, aptFilter);
    ReportDefinition definition;
    if (path.isEmpty() || !loadFile(path, definition))
        return std::nullopt;
    // Kept so that designLoaded can open it again and importNew can name the entry after
    // m_loadedFrom.
    m_loaded = definition;
    m_loadedFrom = path;
    return definition;
}

bool ReportCatalogueWindow::loadFile(const QString &path, ReportDefinition &definition)
{
    QFile f(path);
    try {
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(f.errorString().toStdString());
        // Reading one byte past maxDefinitionBytes tells an oversized file from one exactly at the
        // limit without reading all of it.
        const QByteArray contents = f.read(ReportCatalogue::maxDefinitionBytes + 1);
        if (contents.size() > ReportCatalogue::maxDefinitionBytes)
            throw std::runtime_error(QStringLiteral("文件大于 %1 KB，不是本软件的报表文件").arg(ReportCatalogue::maxDefinitionBytes / 1024).toStdString());
        // fromJson throws with a readable reason for text that is not a valid definition. The
        // catch turns that, like an open failure, into one message naming the path.
        definition = ReportDefinition::fromJson(contents);
        return true;
    } catch (const std::exception &e) {
        Messages::info(this, QStringLiteral("报表文件无法读取或格式不正确：%1\n%2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
}

void ReportCatalogueWindow::design()
{
    // Cancel leaves both m_loaded and the database untouched.
    if (const std::optional<ReportDefinition> edited = runDesigner(this, m_loaded)) {
        m_loaded = *edited;
        // With no entry remembered (0), the edit lives only in m_loaded. designLoaded also reaches
        // here, so it saves into whichever entry designReport last opened.
        if (m_rememberedId > 0)
            ReportCatalogue(m_db).setDefinition(m_rememberedId, m_loaded.toJson());
    }
}

void ReportCatalogueWindow::designReport()
{
    const qint64 id = selectedId();
    if (id == 0)
        return;
    const QByteArray stored = ReportCatalogue(m_db).definition(id);
    // An entry with nothing stored leaves m_loaded as it is, and the designer opens on that.
    if (!stored.isEmpty()) {
        try {
            m_loaded = ReportDefinition::fromJson(stored);
        } catch (const std::exception &) {
            Messages::info(this, QStringLiteral("报表打开失败！"));
            return;
        }
    }
    m_rememberedId = id;
    design();
}

void ReportCatalogueWindow::importReplacing()
{
    const qint64 id = selectedId();
    if (id == 0)
        return;
    const std::optional<ReportDefinition> definition = chooseDefinition(QStringLiteral("导入修改报表"));
    // A cancelled or unreadable file, or one whose definition isEmpty() reports empty, leaves the
    // entry's stored definition as it was.
    if (!definition || definition->isEmpty())
        return;
    ReportCatalogue(m_db).setDefinition(id, definition->toJson());
    reloadList();
}

void ReportCatalogueWindow::importNew()
{
    const std::optional<ReportDefinition> definition = chooseDefinition(QStringLiteral("导入报表"));
    if (!definition || definition->isEmpty())
        return;
    // The file name, extension included, becomes both the name and the description: choosing
    // 月报.apt adds an entry named 月报.apt.
    const QString name = QFileInfo(m_loadedFrom).fileName();
    ReportCatalogue(m_db).add(name, name, definition->toJson());
    reloadList();
}

void ReportCatalogueWindow::exportReport()
{
    const qint64 id = selectedId();
    if (id == 0)
        return;
    // The entry's description is offered as the file name.
    const QString path = FileDialogs::save(this, QStringLiteral("导出报表"), FileDialogs::Files::ReportDefinition,
                                           m_reportGrid->currentValue("bbsm").toString(), aptFilter, QStringLiteral("apt"));
    if (path.isEmpty())
        return;
    const QByteArray stored = ReportCatalogue(m_db).definition(id);
    try {
        // An entry with nothing stored is written out as a default ReportDefinition.
        m_loaded = stored.isEmpty() ? ReportDefinition() : ReportDefinition::fromJson(stored);
    } catch (const std::exception &) {
        Messages::info(this, QStringLiteral("报表打开失败！"));
        return;
    }
    // Replaces the file only once it is written in full.
    QSaveFile f(path);
    const QByteArray json = m_loaded.toJson();
    // The checks short-circuit, so a failed open, a short write and a failed commit all end in the
    // same message.
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit())
        Messages::info(this, QStringLiteral("无法写入文件：%1").arg(path));
}

void ReportCatalogueWindow::designLoaded()
{
    // Opens the designer on the last definition loaded from a file or from the catalogue; design()
    // decides where an accepted edit goes.
    design();
}
