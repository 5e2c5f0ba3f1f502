// Reference data from a spreadsheet: departments, persons, equipment categories or subcategories,
// row by row with a log, the whole import (and the deletion before it) in one transaction.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class Worksheet;

enum class ReferenceKind { Departments, Persons, Categories, Subcategories };

class ReferenceImport {
public:
    explicit ReferenceImport(Database &db) : m_db(db) {}

    // The kinds in the order the window lists them, and their names there ("部门信息" …).
    static QList<ReferenceKind> kinds();
    static QString caption(ReferenceKind kind);
    // How a sheet of the kind must be laid out, for the user preparing one.
    static QString layoutText(ReferenceKind kind);
    // What the columns the kind reads hold, from column 1 on ("部门编号", "部门名称").
    static QStringList columnTitles(ReferenceKind kind);

    struct Outcome {
        QStringList log;
        bool imported = false;  // false: nothing changed, the last line says why
    };
    // Optionally deletes the table's rows, then takes the sheet's rows from row 1 down to the first
    // with an empty code: each is inserted or skipped with its reason, and the counters of drawn
    // codes are raised past the imported ones. Either all of it is stored or nothing: any failure
    // (an over-wide value, a control character in a value, an engine error, rows still in use
    // whose codes the sheet does not bring back) rolls everything back and ends the log with
    // failureLine(reason). A run that stored something is recorded in the operation log as one
    // entry with its counts, naming source (the file's name).
    Outcome run(ReferenceKind kind, const Worksheet &sheet, bool deleteExisting, const QString &source = {});

    static QString failureLine(const QString &reason);

private:
    Database &m_db;
};
