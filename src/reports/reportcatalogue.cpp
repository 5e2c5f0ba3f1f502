#include "reportcatalogue.h"
#include "core/database.h"
#include "core/schema.h"
#include <QFileInfo>
#include <QSqlQuery>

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

qint64 ReportCatalogue::add(const QString &name, const QString &description, const QByteArray &definition)
{
    return m_db.scalar(QStringLiteral("insert into report (bbm, bbwj, bbsm) values (:bbm, :bbwj, :bbsm) returning id"),
                       {{"bbm", name}, {"bbwj", definition}, {"bbsm", description}})
        .toLongLong();
}

void ReportCatalogue::setDefinition(qint64 id, const QByteArray &definition)
{
    m_db.exec(QStringLiteral("update report set bbwj = :bbwj where id = :id"), {{"bbwj", definition}, {"id", id}});
}

void ReportCatalogue::setName(qint64 id, const QString &name)
{
    m_db.exec(QStringLiteral("update report set bbm = :bbm where id = :id"), {{"bbm", name}, {"id", id}});
}

void ReportCatalogue::setDescription(qint64 id, const QString &description)
{
    m_db.exec(QStringLiteral("update report set bbsm = :bbsm where id = :id"), {{"bbsm", description}, {"id", id}});
}

void ReportCatalogue::create(const QString &path)
{
    DataFile::createPrivate(path, QStringLiteral("报表文件已存在，不能覆盖："), [](Database &db) {
        Transaction tx(db);
        db.exec(QStringLiteral("create table report (id integer primary key, bbm varchar(50), bbwj blob, bbsm varchar(50))"));
        db.exec(QStringLiteral("create index report_bbm on report (bbm)"));
        ReportCatalogue catalogue(db);
        for (const DefaultReports::Report &r : DefaultReports::all())
            catalogue.add(r.name, r.description, r.definition.toJson());
        tx.commit();
    });
}

void ReportCatalogue::createIfMissing(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        create(path);
        return;
    }
    Database db;
    if (open(db, path))
        ReportCatalogue(db).addMissingDefaults();
}

int ReportCatalogue::addMissingDefaults()
{
    // Reports that came with a later version of the program join a catalogue made before them,
    // once: an entry of the same name, edited or not, is kept as it is, and one the user deleted
    // or renamed afterwards stays away (a default back under its old name would be printed in
    // place of the user's own report of that name).
    static const QStringList later = {QStringLiteral("物料标签"), QStringLiteral("设备标签")};
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("create table if not exists offered (name varchar(50) primary key)"));
    int added = 0;
    for (const DefaultReports::Report &r : DefaultReports::all()) {
        if (!later.contains(r.name) || m_db.hasRow(QStringLiteral("select 1 from offered where name = :n"), {{"n", r.name}}))
            continue;
        if (!definition(r.name)) {
            add(r.name, r.description, r.definition.toJson());
            ++added;
        }
        m_db.exec(QStringLiteral("insert into offered (name) values (:n)"), {{"n", r.name}});
    }
    tx.commit();
    return added;
}

bool ReportCatalogue::open(Database &db, const QString &path)
{
    // The file must exist: SQLite would otherwise make an empty one.
    if (!QFileInfo(path).isFile())
        return false;
    try {
        DatabaseConfig config;
        config.file = path;
        db.open(config);
        return db.hasTable(QStringLiteral("report"));
    } catch (const DbError &) {
        return false;
    }
}
