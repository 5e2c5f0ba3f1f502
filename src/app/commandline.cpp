#include "commandline.h"

QString CommandLine::usage()
{
    return QStringLiteral("usage: karvel [--home DIR] [--init] [--version] [--check-ledger] [--check-log] [--backup FILE] [--restore FILE]");
}

CommandLine CommandLine::parse(const QStringList &arguments, const QString &environmentHome)
{
    CommandLine c;
    c.home = environmentHome;
    // An option's value that is missing or empty (as "$UNSET" gives) is refused: falling back to
    // the default home would back up or restore another store than the one meant.
    const auto takeValue = [&](qsizetype &i, QString &into) {
        const QString option = arguments[i];
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
            c.problem = QStringLiteral("选项 %1 需要一个不为空的值").arg(option);
            ++i;
            return;
        }
        into = arguments[++i];
    };
    for (qsizetype i = 1; i < arguments.size() && c.problem.isEmpty(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--home"))
            takeValue(i, c.home);
        else if (a == QLatin1String("--backup"))
            takeValue(i, c.backupFile);
        else if (a == QLatin1String("--restore"))
            takeValue(i, c.restoreFile);
        else if (a == QLatin1String("--init"))
            c.init = true;
        else if (a == QLatin1String("--version"))
            c.version = true;
        else if (a == QLatin1String("--check-ledger"))
            c.checkLedger = true;
        else if (a == QLatin1String("--check-log"))
            c.checkLog = true;
        else if (a == QLatin1String("-platform") || a == QLatin1String("--platform"))
            ++i;  // Qt's, with its value
        else if (a.startsWith('-'))
            c.problem = QStringLiteral("未知的选项：%1").arg(a);
    }
    if (c.problem.isEmpty() && !c.backupFile.isEmpty() && !c.restoreFile.isEmpty())
        c.problem = QStringLiteral("--backup 与 --restore 不能同时使用");
    // One action a run: a second one would be left undone without a word.
    QStringList actions;
    for (const auto &[given, name] : {std::pair{c.init, "--init"}, {c.checkLedger, "--check-ledger"}, {c.checkLog, "--check-log"},
                                      {!c.backupFile.isEmpty(), "--backup"}, {!c.restoreFile.isEmpty(), "--restore"}})
        if (given)
            actions << QString::fromLatin1(name);
    if (c.problem.isEmpty() && actions.size() > 1)
        c.problem = QStringLiteral("%1 不能同时使用").arg(actions.join(QStringLiteral(" 与 ")));
    return c;
}
