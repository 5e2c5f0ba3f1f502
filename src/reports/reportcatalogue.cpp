#include "reportcatalogue.h"
#include "core/commands.h"
#include "core/database.h"
#include "core/gbk.h"
#include "core/operationlog.h"
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace {
// The width the store keeps for names and descriptions, checked before every write.
void checkWidth(const QString &text)
{
    if (!Gbk::fits(text, ReportCatalogue::textWidth))
        throw DbError(QStringLiteral("保存失败。"));
}

void logChange(Database &db, const QString &action, const QString &name, const QString &summary)
{
    OperationLog::append(db, {Commands::ReportSettings, action, name, summary});
}

// The name and description of an entry, read in the writing transaction (on a server with the row
// held, so the log's old values are the ones this change replaces); RecordGone when it is gone.
std::pair<QString, QString> namesOf(Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral("select bbm, bbsm from report where id = :id") + (db.isServer() ? QStringLiteral(" for update") : QString()),
                          {{"id", id}});
    if (!q.next())
        throw RecordGone();
    return {q.value(0).toString(), q.value(1).toString()};
}

QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 字节").arg(bytes);
}

// A catalogue file comes from outside the store: it is read within these bounds or not at all.
constexpr int maxFileEntries = 1000;

// The program's own definitions that came after the first catalogue files: a file made before
// them was never offered them, so they still join the store it is taken into.
const QStringList laterDefaults = {QStringLiteral("物料标签"), QStringLiteral("设备标签"), QStringLiteral("库存盘点表"),
                                   QStringLiteral("盘点差异表"), QStringLiteral("操作日志表"),
                                   QStringLiteral("采购建议表"), QStringLiteral("部门领用统计表"), QStringLiteral("领用趋势表"),
                                   QStringLiteral("物料排行表"), QStringLiteral("库存金额表")};

struct FileEntry {
    QString bbm;
    QString bbsm;
    QByteArray bbwj;
};

struct FileCatalogue {
    QList<FileEntry> entries;
    QStringList offered;  // the program's own definitions the file was offered
};

// Reads a catalogue file and checks every entry; nothing when the file is missing, is no
// catalogue, or holds anything outside the bounds.
std::optional<FileCatalogue> readCatalogueFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        Database file;
        DatabaseConfig config;
        config.file = path;
        config.readOnly = true;
        file.open(config);
        // Only plain tables are read: a view of the same name would run whatever it was made of.
        const auto isTable = [&](const QString &name) {
            return file.hasRow(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = :name"),
                               {{"name", name}});
        };
        if (!isTable(QStringLiteral("report")))
            return std::nullopt;
        QSqlQuery size = file.exec(QStringLiteral("select count(*), coalesce(max(length(bbwj)), 0) from report"));
        if (!size.next() || size.value(0).toLongLong() > maxFileEntries || size.value(1).toLongLong() > ReportCatalogue::maxDefinitionBytes)
            return std::nullopt;
        FileCatalogue catalogue;
        QSqlQuery q = file.exec(QStringLiteral(
            "select bbm, bbsm, bbwj, typeof(bbm), typeof(bbsm), typeof(bbwj) from report order by id"));
        while (q.next()) {
            const QString bbmType = q.value(3).toString(), bbsmType = q.value(4).toString(), bbwjType = q.value(5).toString();
            if (bbmType != QLatin1String("text") || (bbsmType != QLatin1String("text") && bbsmType != QLatin1String("null"))
                || (bbwjType != QLatin1String("blob") && bbwjType != QLatin1String("null")))
                return std::nullopt;
            FileEntry e{q.value(0).toString(), q.value(1).toString(), q.value(2).toByteArray()};
            if (e.bbm.trimmed().isEmpty() || !Gbk::fits(e.bbm, ReportCatalogue::textWidth)
                || !Gbk::fits(e.bbsm, ReportCatalogue::textWidth))
                return std::nullopt;
            if (!e.bbwj.isEmpty())
                ReportDefinition::fromJson(e.bbwj);  // throws for anything but a definition within the limits
            catalogue.entries.append(e);
        }
        if (isTable(QStringLiteral("offered"))) {
            QSqlQuery o = file.exec(QStringLiteral("select name from offered where typeof(name) = 'text'"));
            while (o.next())
                catalogue.offered.append(o.value(0).toString());
        }
        return catalogue;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
}

QList<ReportCatalogue::Entry> ReportCatalogue::list()
{
    QList<Entry> entries;
    QSqlQuery q = m_db.exec(QStringLiteral("select id, bbm, bbsm from report order by id"));
    while (q.next())
        entries.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return entries;
}

std::optional<QByteArray> ReportCatalogue::definition(const QString &name)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select bbwj from report where bbm = :bbm order by id"), {{"bbm", name}});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
}

QByteArray ReportCatalogue::definition(qint64 id)
{
    return m_db.scalar(QStringLiteral("select bbwj from report where id = :id"), {{"id", id}}).toByteArray();
}

qint64 ReportCatalogue::insert(const QString &name, const QString &description, const QByteArray &definition)
{
    checkWidth(name);
    checkWidth(description);
    return m_db.scalar(QStringLiteral("insert into report (bbm, bbwj, bbsm) values (:bbm, :bbwj, :bbsm) returning id"),
                       {{"bbm", name}, {"bbwj", definition}, {"bbsm", description}})
        .toLongLong();
}

qint64 ReportCatalogue::add(const QString &name, const QString &description, const QByteArray &definition)
{
    checkWidth(name);
    checkWidth(description);
    Transaction tx(m_db);
    const qint64 id = insert(name, description, definition);
    logChange(m_db, QStringLiteral("新增"), name,
              QStringLiteral("报表说明：%1；报表定义 %2").arg(description, sizeText(definition.size())));
    tx.commit();
    return id;
}

void ReportCatalogue::setDefinition(qint64 id, const QByteArray &definition)
{
    Transaction tx(m_db);
    const QString name = namesOf(m_db, id).first;
    const QByteArray before = this->definition(id);
    m_db.changeRow(QStringLiteral("update report set bbwj = :bbwj where id = :id"), {{"bbwj", definition}, {"id", id}});
    // Stored again as it was: nothing to record.
    if (before != definition)
        logChange(m_db, QStringLiteral("修改"), name,
                  QStringLiteral("报表定义已修改：%1 → %2").arg(sizeText(before.size()), sizeText(definition.size())));
    tx.commit();
}

void ReportCatalogue::setName(qint64 id, const QString &name)
{
    checkWidth(name);
    Transaction tx(m_db);
    const QString before = namesOf(m_db, id).first;
    m_db.changeRow(QStringLiteral("update report set bbm = :bbm where id = :id"), {{"bbm", name}, {"id", id}});
    if (const QString changed = OperationLog::changes({{QStringLiteral("报表名"), before, name}}); !changed.isEmpty())
        logChange(m_db, QStringLiteral("修改"), name, changed);
    tx.commit();
}

void ReportCatalogue::setDescription(qint64 id, const QString &description)
{
    checkWidth(description);
    Transaction tx(m_db);
    const auto [name, before] = namesOf(m_db, id);
    m_db.changeRow(QStringLiteral("update report set bbsm = :bbsm where id = :id"), {{"bbsm", description}, {"id", id}});
    if (const QString changed = OperationLog::changes({{QStringLiteral("报表说明"), before, description}}); !changed.isEmpty())
        logChange(m_db, QStringLiteral("修改"), name, changed);
    tx.commit();
}

int ReportCatalogue::addMissingDefaults()
{
    // A default that joined once and was then renamed, replaced or removed by the user stays
    // away: back under its old name it would be printed in place of the user's own report.
    QSet<QString> offered;
    QSqlQuery q = m_db.exec(QStringLiteral("select name from report_offered"));
    while (q.next())
        offered.insert(q.value(0).toString());
    QList<DefaultReports::Report> pending;
    for (const DefaultReports::Report &r : DefaultReports::all())
        if (!offered.contains(r.name))
            pending.append(r);
    if (pending.isEmpty())
        return 0;
    Transaction tx(m_db);
    int added = 0;
    for (const DefaultReports::Report &r : pending) {
        // Another workstation that starts at the same time offers each default only once: the
        // record's key decides, and the later one finds it offered.
        if (m_db.change(QStringLiteral("insert into report_offered (name) values (:name) on conflict (name) do nothing"),
                        {{"name", r.name}}) == 0)
            continue;
        if (!m_db.hasRow(QStringLiteral("select 1 from report where bbm = :bbm"), {{"bbm", r.name}})) {
            insert(r.name, r.description, r.definition.toJson());
            ++added;
        }
    }
    tx.commit();
    return added;
}

void ReportCatalogue::onUpgradeStep(Database &db, int reached, const QString &cataloguePath)
{
    if (reached != firstStoreVersion)
        return;
    ReportCatalogue catalogue(db);
    catalogue.takeInFile(cataloguePath);
    catalogue.addMissingDefaults();
}

int ReportCatalogue::takeInFile(const QString &path)
{
    const std::optional<FileCatalogue> file = readCatalogueFile(path);
    if (!file || file->entries.isEmpty())
        return 0;
    Transaction tx(m_db);
    int added = 0;
    for (const FileEntry &e : file->entries) {
        if (m_db.hasRow(QStringLiteral("select 1 from report where bbm = :bbm"), {{"bbm", e.bbm}}))
            continue;
        insert(e.bbm, e.bbsm, e.bbwj);
        ++added;
    }
    // The file was made holding every default of its time, and was offered the later ones as
    // its offered table says.
    for (const DefaultReports::Report &r : DefaultReports::all())
        if (!laterDefaults.contains(r.name) || file->offered.contains(r.name))
            m_db.exec(QStringLiteral("insert into report_offered (name) values (:name) on conflict (name) do nothing"),
                      {{"name", r.name}});
    tx.commit();
    return added;
}
