// The report catalogue: report definitions stored by name in the store's table `report`, so that
// backups carry them and every workstation of a server prints the same ones.
#pragma once
#include "reportdefinition.h"
#include <QList>
#include <QStringList>
#include <optional>

class Database;

class ReportCatalogue {
public:
    explicit ReportCatalogue(Database &db) : m_db(db) {}

    // The store version that first holds the catalogue; the upgrade to it takes in the
    // workstation's catalogue file (takeInFile).
    static constexpr int firstStoreVersion = 9;
    // The tables that hold the designs and the record of the defaults offered.
    static inline const QStringList tables{QStringLiteral("report"), QStringLiteral("report_offered")};
    // Report names and descriptions are at most this many GBK bytes wide.
    static constexpr int textWidth = 50;
    // A definition from outside (a file, an old catalogue) larger than this is none of ours.
    static constexpr qint64 maxDefinitionBytes = 1 << 20;

    struct Entry {
        qint64 id = 0;
        QString bbm;   // report name
        QString bbsm;  // description
    };
    QList<Entry> list();
    // The stored definition of the first entry named name: nothing when there is no such entry,
    // an empty array when the entry holds no definition.
    std::optional<QByteArray> definition(const QString &name);
    QByteArray definition(qint64 id);
    // Each write is a transaction of its own, recorded in the operation log; a name or description wider than textWidth throws
    // DbError("保存失败。") and writes nothing; a change to an entry that no longer exists throws
    // RecordGone.
    qint64 add(const QString &name, const QString &description, const QByteArray &definition);
    void setDefinition(qint64 id, const QByteArray &definition);
    void setName(qint64 id, const QString &name);
    void setDescription(qint64 id, const QString &description);

    // Every one of the program's own definitions that was never offered to this store joins it
    // under its name, once, unless an entry of that name is there already; returns how many
    // joined. Writes only when there is something to offer.
    int addMissingDefaults();

    // Brings the entries of a catalogue file (report/report.crb, kept per workstation before the
    // catalogue moved into the store) into the store, in the caller's transaction: each entry
    // whose name the store lacks joins; an entry of a name the store has is left out, so nothing
    // in the store is overwritten. The program's own definitions that the file was once offered
    // count as offered to the store, so those its user renamed or replaced stay away. The file is
    // only read, never changed. A missing file, or one that is not a catalogue or holds an entry
    // that fails the checks, brings nothing. Returns how many entries joined.
    int takeInFile(const QString &path);

    // What the upgrade does for the catalogue once a step reached version `reached`, inside its
    // transaction: the step that makes room for the catalogue takes in the workstation's file at
    // cataloguePath and then the program's own definitions, so that the file joins only once.
    static void onUpgradeStep(Database &db, int reached, const QString &cataloguePath);

private:
    // A new entry in the caller's transaction, as the program itself brings it (its own defaults,
    // an old catalogue file): no change an operator made, so the log does not record it.
    qint64 insert(const QString &name, const QString &description, const QByteArray &definition);
    Database &m_db;
};

namespace DefaultReports {
struct Report {
    QString name;
    QString description;
    ReportDefinition definition;
};
// One definition for every report name the program prints.
QList<Report> all();
}
