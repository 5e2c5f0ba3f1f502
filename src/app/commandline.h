// The program's command line: the options it takes, checked before anything runs. The texts that
// describe them are kept here once and give both --help and the manual page karvel.1.
#pragma once
#include <QString>
#include <QStringList>
#include <span>

struct CommandLine {
    QString home;  // --home, else KARVEL_HOME; empty: the home is chosen as AppSettings says
    bool init = false;
    bool version = false;
    bool help = false;
    bool checkLedger = false;
    bool checkLog = false;
    QString backupFile, restoreFile;
    // Why the command line cannot be used (an unknown option, a value left out or empty, two
    // actions that exclude each other); empty when it can. The program then exits with status 2.
    QString problem;

    struct Option {
        const char *name;
        const char *value;  // the placeholder of its value, or nullptr for a switch
        const char *text;
    };
    static std::span<const Option> options();

    static QString usage();
    static QString helpText();
    // The same texts as a manual page (troff, section 1) for the given program version.
    static QString manualPage(const QString &version);
    // arguments[0] is the program; environmentHome is KARVEL_HOME's value (an empty one counts as
    // not set). Qt's own -platform NAME passes through.
    static CommandLine parse(const QStringList &arguments, const QString &environmentHome);
    bool maintenance() const { return !backupFile.isEmpty() || !restoreFile.isEmpty(); }
};
