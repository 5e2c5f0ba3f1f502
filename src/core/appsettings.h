// The program home and its settings file karvel.ini: where the data lives and how to reach it.
#pragma once
#include "database.h"
#include <QString>
#include <QVariant>

class AppSettings {
public:
    explicit AppSettings(const QString &home);

    QString home() const { return m_home; }
    QString iniFile() const;
    QString dataFile() const;          // SQLite data file
    QString reportCatalogue() const;   // report/report.crb
    // The catalogue's password, for a catalogue kept on a server; the SQLite file has none.
    QString reportCataloguePassword() const;
    QString helpFolder() const;        // 帮助文档

    DatabaseConfig databaseConfig() const;
    // The first operator's password in a new data file; also shown on the login window.
    QString initialPassword() const;

    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;

    // The settings of the running program (set once by main(), and by tests).
    static AppSettings &current();
    static void setCurrent(const QString &home);

private:
    QString m_home;
};
