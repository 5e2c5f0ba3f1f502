/*
 * Decides whether an external tool a test needs is present, and whether its absence fails or skips
 * the test. A run that passed with skips ends with 77. available probes each tool once per process
 * and caches the answer. require chooses between going on, skipping and failing. skip sets a flag
 * that status reads when the run ends, through TestRun::finish.
 */
#include "tooling.h"
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace Tooling {
namespace {
bool skippedSome = false;

// The Debian package that brings each tool, for the message.
QString packageOf(const QString &tool)
{
    // Only names the package in the failure message; an unknown tool gets an empty string and no
    // parentheses.
    static const QHash<QString, QString> packages = {{"pdftotext", "poppler-utils"},
                                                      {"pdftoppm", "poppler-utils"},
                                                      {"pdfinfo", "poppler-utils"},
                                                      {"zbarimg", "zbar-tools"},
                                                      {"openpyxl", "python3-openpyxl"}};
    return packages.value(tool);
}

bool look(const QString &tool)
{
    // Only checks that the variable is set; whether the server answers is not tested here.
    if (tool == QLatin1String("server"))
        return !qEnvironmentVariableIsEmpty("KARVEL_TEST_SERVER");
    if (tool == QLatin1String("openpyxl")) {
        // Debian's interpreter: a python3 earlier on PATH may not see Debian's modules.
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // Waits up to 60 s. A time-out, a crash or a failed import all count as absent.
        return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

bool knowinglyAbsent(const QString &tool)
{
    // For example, "zbarimg, openpyxl" matches openpyxl after trimming; empty entries are dropped.
    const QStringList without = qEnvironmentVariable("KARVEL_TEST_WITHOUT").split(',', Qt::SkipEmptyParts);
    for (const QString &name : without)
        if (name.trimmed() == tool)
            return true;
    return false;
}
}

bool available(const QString &tool)
{
    // Caching avoids starting the Python probe again for each test that needs it.
    static QHash<QString, bool> seen;
    const auto it = seen.constFind(tool);
    return it != seen.cend() ? *it : *seen.insert(tool, look(tool));
}

bool require(const QString &tool, const char *file, int line)
{
    if (available(tool))
        return true;
    // A missing server always skips, never fails, whatever the list of absent tools says.
    if (tool == QLatin1String("server")) {
        skip(QStringLiteral("no test server (KARVEL_TEST_SERVER)"), file, line);
        return false;
    }
    if (knowinglyAbsent(tool)) {
        skip(tool + QStringLiteral(" is not installed (KARVEL_TEST_WITHOUT)"), file, line);
        return false;
    }
    const QString package = packageOf(tool);
    QTest::qFail(qPrintable(tool + QStringLiteral(" is not installed")
                            + (package.isEmpty() ? QString() : QStringLiteral(" (") + package + QStringLiteral(")"))
                            + QStringLiteral(": scripts/setup-deps installs it; KARVEL_TEST_WITHOUT=") + tool
                            + QStringLiteral(" skips the tests that need it")),
                 file, line);
    return false;
}

void skip(const QString &reason, const char *file, int line)
{
    skippedSome = true;
    QTest::qSkip(qPrintable(reason), file, line);
}

int status(int status)
{
    // 77 tells CTest the run was skipped: a count of failures must not read as that.
    if (status == 77)
        return 78;
    // For example, 0 with a skip gives 77, 0 without a skip gives 0, and 3 gives 3.
    return status == 0 && skippedSome ? 77 : status;
}
}
