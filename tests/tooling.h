// The tools tests read outputs back with (pdftotext, zbarimg, openpyxl …), and tests skipped so
// that CTest shows them as skipped rather than passed.
#pragma once
#include <QString>

// scripts/setup-deps installs every tool the tests use, so one that is missing is a fault of the
// machine the tests run on: the test that needs it fails. Only a tool named in KARVEL_TEST_WITHOUT
// (comma separated, e.g. KARVEL_TEST_WITHOUT=zbarimg,openpyxl) is knowingly absent: the test is
// skipped, and the program ends with 77, which CTest shows as skipped.
//
// Tools by name: a program on PATH (pdftotext, pdftoppm, pdfinfo, zbarimg), "openpyxl" (the Python
// module under /usr/bin/python3), and "server": the throwaway PostgreSQL server, which only
// KARVEL_TEST_SERVER names; when it is not given, the server's tests are skipped as the server
// halves of the data suites are.
#define REQUIRE_TOOL(tool) \
    do { \
        if (!Tooling::require(tool, __FILE__, __LINE__)) \
            return; \
    } while (false)

// Skips the test function for a condition no script can give (a printer on the machine, the
// superuser's rights), shown as skipped under CTest.
#define SKIP_SHOWN(reason) \
    do { \
        Tooling::skip(reason, __FILE__, __LINE__); \
        return; \
    } while (false)

namespace Tooling {
// Whether tool is there; when not, the current test has failed or is skipped.
bool require(const QString &tool, const char *file, int line);
bool available(const QString &tool);
void skip(const QString &reason, const char *file, int line);
// The status of a run that has ended: 77 when it passed with some test skipped this way.
int status(int status);
}
