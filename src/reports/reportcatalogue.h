// The report catalogue report/report.crb: report definitions stored by name.
#pragma once
#include "reportdefinition.h"
#include <QList>
#include <optional>

class Database;

class ReportCatalogue {
public:
    explicit ReportCatalogue(Database &db) : m_db(db) {}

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
    qint64 add(const QString &name, const QString &description, const QByteArray &definition);
    void setDefinition(qint64 id, const QByteArray &definition);
    void setName(qint64 id, const QString &name);
    void setDescription(qint64 id, const QString &description);

    // A new catalogue file (mode 0600) holding the program's default definitions; refuses an
    // existing file. Throws DbError.
    static void create(const QString &path);
    // Creates a missing catalogue; an existing one gets the default definitions it lacks.
    static void createIfMissing(const QString &path);
    // Adds every default definition whose name the catalogue lacks; returns how many.
    int addMissingDefaults();
    // Opens an existing catalogue file on db; false when it is missing or not a catalogue.
    static bool open(Database &db, const QString &path);

private:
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
