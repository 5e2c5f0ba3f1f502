/*
 * Builds the program's command-line help from three tables (options, environment variables, exit
 * statuses) and parses the arguments. Each table feeds a one-line usage, a plain help text wrapped
 * to 78 columns and a troff manual page, so the three cannot list different options. parse walks
 * the arguments once into a CommandLine, stops at the first problem, and then refuses any two
 * actions given together.
 */
#include "commandline.h"
#include <QRegularExpression>

namespace {
const char *const summary = "stores of consumable materials and the equipment register";
const char *const description =
    "Without an action karvel opens its login window on the store of its home. "
    "The actions --init, --check-ledger, --check-log, --backup and --restore run without a window, "
    "one at a time, and end the program when done.";

// An option with a null value takes no argument; a non-null value names its argument in the help
// texts.
constexpr CommandLine::Option optionTable[] = {
    {"--home", "DIR",
     "The program home: where karvel.ini and the data (data/karv.db) are kept. KARVEL_HOME=DIR does the same; "
     "--home wins when both are given. Without either, the program's own folder when it holds a data folder, "
     "else ~/.local/share/karvel."},
    {"--init", nullptr,
     "Create data/karv.db in the home with all tables and first rows, then exit. An existing data file is never "
     "overwritten: the program says so and exits with status 1."},
    {"--version", nullptr, "Print the program's version and exit."},
    {"--help", nullptr, "Print these options and exit."},
    {"--check-ledger", nullptr,
     "Compare the stored stock and the monthly totals with those recomputed from the documents and print one line "
     "per stock difference (item code, stored, recomputed), one per item and month whose totals differ (item code, "
     "month or year, each column stored → recomputed) and a summary; changes nothing. Exit status 0 when all agree, "
     "1 when some differ, 3 when the store cannot be opened or is of another version."},
    {"--check-log", nullptr,
     "Check the chain of the operation log and the backups found in the home against it; only reads. Exit status "
     "0 when the log is whole, 1 when it was changed, 3 when the store cannot be opened."},
    {"--backup", "FILE",
     "Write a consistent copy of the data to FILE (mode 0600), also while the program runs; an existing FILE is "
     "never overwritten. Suits a cron line."},
    {"--restore", "FILE",
     "Bring the data back from the backup FILE with the same checks as the window and without questions. The "
     "current data is kept first as data/karv_old<date_time>.db (.kvb in server mode); a failure leaves the data "
     "as it was."},
};

struct Entry {
    const char *name;
    const char *text;
};
constexpr Entry environmentTable[] = {
    {"KARVEL_HOME", "The program home when --home is not given; an empty value counts as not set."},
    {"XDG_DATA_HOME", "When set, the home chosen last is $XDG_DATA_HOME/karvel in place of ~/.local/share/karvel."},
};
constexpr Entry exitTable[] = {
    {"0", "A normal end, also when the login is cancelled or fails four times."},
    {"1", "The program cannot start (the home or the data cannot be used, or the data is of another version), "
          "or an action failed."},
    {"2", "A usage error: an unknown option, two actions together, or an option whose value is missing or empty."},
    {"3", "A check could not open the store."},
};

QString optionWithValue(const CommandLine::Option &o)
{
    return o.value ? QStringLiteral("%1 %2").arg(QLatin1String(o.name), QLatin1String(o.value)) : QLatin1String(o.name);
}

// Words filled into lines of at most `width` characters, each after `indent`.
QString wrapped(const QString &text, int indent, int width = 78)
{
    // Each output line begins with indent spaces.
    const QString margin(indent, ' ');
    QString out, line;
    for (const QString &word : text.split(' ', Qt::SkipEmptyParts)) {
        // A word moves to a new line when the margin, the line so far, a space and the word would
        // pass width: with indent 6, a 70-character line and a 2-character word, 6 + 70 + 1 + 2 =
        // 79 > 78. A word longer than width still goes on a line of its own, and an empty text
        // gives a margin and a newline.
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
            out += margin + line + '\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return out + margin + line + '\n';
}

// Text as troff reads it: backslashes kept, an option's dashes as minus signs (so a copied option
// works), no line taken for a request.
QString roff(const QString &text)
{
    // A run of dashes and word characters that starts the text or follows white space or "(": it
    // matches "--home" and "(--init", but not the dash inside "file-name".
    static const QRegularExpression option(QStringLiteral("(?<=^|[\\s(])-[-\\w]+"));
    QString in = text;
    // Backslashes are escaped before the option dashes get theirs, so the inserted "\-" sequences
    // are not escaped again.
    in.replace('\\', QLatin1String("\\e"));
    QString out;
    qsizetype from = 0;
    for (auto it = option.globalMatch(in); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += in.mid(from, m.capturedStart() - from) + m.captured().replace('-', QLatin1String("\\-"));
        from = m.capturedEnd();
    }
    out += in.mid(from);
    // Only the text's start is checked; \& is zero-width and keeps a leading dot or quote from
    // being read as a request.
    if (out.startsWith('.') || out.startsWith('\''))
        out.prepend(QLatin1String("\\&"));
    return out;
}
}

std::span<const CommandLine::Option> CommandLine::options()
{
    return optionTable;
}

// Every option bracketed in table order, for example "[--home DIR] [--init]".
QString CommandLine::usage()
{
    QStringList parts;
    for (const Option &o : optionTable)
        parts << '[' + optionWithValue(o) + ']';
    return QStringLiteral("usage: karvel ") + parts.join(' ');
}

QString CommandLine::helpText()
{
    // The description is wrapped with no indent, each entry's text under its name with an indent
    // of 6.
    QString out = usage() + QStringLiteral("\n\nKarvel: %1.\n").arg(QLatin1String(summary));
    out += wrapped(QLatin1String(description), 0);
    out += QStringLiteral("\nOptions:\n");
    for (const Option &o : optionTable)
        out += QStringLiteral("  ") + optionWithValue(o) + '\n' + wrapped(QLatin1String(o.text), 6);
    out += QStringLiteral("\nEnvironment:\n");
    for (const Entry &e : environmentTable)
        out += QStringLiteral("  %1\n").arg(QLatin1String(e.name)) + wrapped(QLatin1String(e.text), 6);
    out += QStringLiteral("\nExit status:\n");
    for (const Entry &e : exitTable)
        out += QStringLiteral("  %1\n").arg(QLatin1String(e.name)) + wrapped(QLatin1String(e.text), 6);
    return out;
}

QString CommandLine::manualPage(const QString &version)
{
    // The header's date field is left empty; the version goes into the footer field.
    QString out = QStringLiteral(".TH KARVEL 1 \"\" \"Karvel %1\" \"User Commands\"\n").arg(version);
    out += QStringLiteral(".SH NAME\nkarvel \\- %1\n").arg(QLatin1String(summary));
    out += QStringLiteral(".SH SYNOPSIS\n.B karvel\n");
    for (const Option &o : optionTable)
        out += o.value ? QStringLiteral("[\\fB%1\\fR \\fI%2\\fR]\n").arg(roff(QLatin1String(o.name)), QLatin1String(o.value))
                       : QStringLiteral("[\\fB%1\\fR]\n").arg(roff(QLatin1String(o.name)));
    out += QStringLiteral(".SH DESCRIPTION\n") + roff(QLatin1String(description)) + '\n';
    out += QStringLiteral(".SH OPTIONS\n");
    for (const Option &o : optionTable) {
        out += QStringLiteral(".TP\n\\fB%1\\fR").arg(roff(QLatin1String(o.name)));
        if (o.value)
            out += QStringLiteral(" \\fI%1\\fR").arg(QLatin1String(o.value));
        out += '\n' + roff(QLatin1String(o.text)) + '\n';
    }
    out += QStringLiteral(".SH ENVIRONMENT\n");
    for (const Entry &e : environmentTable)
        out += QStringLiteral(".TP\n.B %1\n").arg(QLatin1String(e.name)) + roff(QLatin1String(e.text)) + '\n';
    // Quoted because the section name contains a space.
    out += QStringLiteral(".SH \"EXIT STATUS\"\n");
    for (const Entry &e : exitTable)
        out += QStringLiteral(".TP\n.B %1\n").arg(QLatin1String(e.name)) + roff(QLatin1String(e.text)) + '\n';
    return out;
}

CommandLine CommandLine::parse(const QStringList &arguments, const QString &environmentHome)
{
    CommandLine c;
    // The environment's home is the start; a later --home replaces it.
    c.home = environmentHome;
    // An option's value that is missing or empty (as "$UNSET" gives) is refused: falling back to
    // the default home would back up or restore another store than the one meant.
    const auto takeValue = [&](qsizetype &i, QString &into) {
        const QString option = arguments[i];
        // A missing or empty value sets the problem and skips the next argument; any other next
        // argument is taken as the value, even one starting with a dash.
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
            c.problem = QStringLiteral("选项 %1 需要一个不为空的值").arg(option);
            ++i;
            return;
        }
        into = arguments[++i];
    };
    // Index 0, the program name, is skipped, and the loop ends at the first problem.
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
        else if (a == QLatin1String("--help"))
            c.help = true;
        else if (a == QLatin1String("--check-ledger"))
            c.checkLedger = true;
        else if (a == QLatin1String("--check-log"))
            c.checkLog = true;
        else if (a == QLatin1String("-platform") || a == QLatin1String("--platform"))
            ++i;  // Qt's, with its value
        else if (a.startsWith('-'))
            c.problem = QStringLiteral("未知的选项：%1").arg(a);
    }
    // This more specific message is set first; with a problem set, the general check below is
    // skipped.
    if (c.problem.isEmpty() && !c.backupFile.isEmpty() && !c.restoreFile.isEmpty())
        c.problem = QStringLiteral("--backup 与 --restore 不能同时使用");
    // One action a run: a second one would be left undone without a word.
    QStringList actions;
    // Actions collected in a fixed order: --init with --check-log gives "--init 与 --check-log
    // 不能同时使用". --help and --version are not counted as actions.
    for (const auto &[given, name] : {std::pair{c.init, "--init"}, {c.checkLedger, "--check-ledger"}, {c.checkLog, "--check-log"},
                                      {!c.backupFile.isEmpty(), "--backup"}, {!c.restoreFile.isEmpty(), "--restore"}})
        if (given)
            actions << QString::fromLatin1(name);
    if (c.problem.isEmpty() && actions.size() > 1)
        c.problem = QStringLiteral("%1 不能同时使用").arg(actions.join(QStringLiteral(" 与 ")));
    return c;
}
