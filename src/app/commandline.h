// The program's command line: the options it takes, checked before anything runs.
#pragma once
#include <QString>
#include <QStringList>

struct CommandLine {
    QString home;  // --home, else KARVEL_HOME; empty: the home is chosen as AppSettings says
    bool init = false;
    bool version = false;
    bool checkLedger = false;
    bool checkLog = false;
    QString backupFile, restoreFile;
    // Why the command line cannot be used (an unknown option, a value left out or empty, two
    // actions that exclude each other); empty when it can. The program then exits with status 2.
    QString problem;

    static QString usage();
    // arguments[0] is the program; environmentHome is KARVEL_HOME's value (an empty one counts as
    // not set). Qt's own -platform NAME passes through.
    static CommandLine parse(const QStringList &arguments, const QString &environmentHome);
    bool maintenance() const { return !backupFile.isEmpty() || !restoreFile.isEmpty(); }
};
