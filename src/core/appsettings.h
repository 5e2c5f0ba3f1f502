// The program home and its settings file karvel.ini: where the data lives and how to reach it.
#pragma once
#include "database.h"
#include <QHash>
#include <QString>
#include <QVariant>
#include <span>

// One key of karvel.ini and the value the program uses when the file does not set it. The README's
// settings table lists exactly these rows.
struct SettingDefault {
    const char *key;
    const char *value;  // as it would be written in karvel.ini; null when the default is computed
};

class AppSettings {
public:
    explicit AppSettings(const QString &home);

    // Every setting the program reads, with its default.
    static std::span<const SettingDefault> defaults();

    // The home the program uses: `requested` (from --home or KARVEL_HOME) when given; else the
    // program's own folder when it already holds a data/ folder (a portable install, data kept
    // beside the program); else the user's data folder (~/.local/share/karvel).
    static QString resolveHome(const QString &requested, const QString &programFolder);
    static QString userDataHome();

    QString home() const { return m_home; }
    QString iniFile() const;
    QString dataFile() const;          // SQLite data file
    // report/report.crb: the report catalogue of a version before the store held it, read once by
    // the upgrade that brings its entries into the store.
    QString reportCatalogue() const;
    QString helpFolder() const;        // 帮助文档

    DatabaseConfig databaseConfig() const;
    // Where the data is, for people: the data file's path, or the server and database name.
    QString dataLocation() const;
    static QString describe(const DatabaseConfig &config);
    // The first operator's password in a new data file; also shown on the login window.
    QString initialPassword() const;

    // The value of one of the keys in defaults(): the ini file's, else the default.
    QVariant value(const QString &key) const;

    // karvel.ini's lines: "[section]" starts a section, "key=value" sets section/key (the last
    // line of a key wins); blank lines and lines starting with ';' or '#' are skipped. A value is
    // everything after the first '=' to the end of its line, without quoting or escapes, so the
    // password may hold any character; the password keeps blanks at its ends, other values are
    // trimmed.
    static QHash<QString, QString> readIni(const QByteArray &contents);
    static constexpr qint64 MaxIniBytes = 64 * 1024;
    static constexpr const char *PasswordKey = "database/password";
    // Why karvel.ini cannot be read (too large to be ours), or empty.
    QString iniProblem() const;
    // Why the settings cannot be used: karvel.ini unreadable, or a database kind the program does
    // not know; empty when they can. Every way in (windows, --init, --backup, --restore, the ledger
    // check) asks this first, so no command works on a store the settings do not name.
    QString settingsProblem() const;
    // A warning when karvel.ini holds a password and users other than its owner may read it; empty
    // otherwise.
    QString exposedPasswordWarning() const;

    // The settings of the running program (set once by main(), and by tests).
    static AppSettings &current();
    static void setCurrent(const QString &home);

private:
    QHash<QString, QString> iniValues() const;

    QString m_home;
};
