// What the file-reading fuzz targets share: the input written to a file, read as a user's file
// would be. Any outcome but a sheet or a SpreadsheetError is a finding.
#pragma once
#include "spreadsheet/spreadsheetreader.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <unistd.h>

namespace Fuzz {
// The application object the readers' Qt parts expect (the program folder, for the reader process).
inline void startApplication(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
}

// A file of this process's own, rewritten for every input and removed at the end.
inline QString write(const QByteArray &bytes, const char *suffix)
{
    static const struct Scratch {
        QString path;
        ~Scratch() { QFile::remove(path); }
    } scratch{QDir::temp().filePath(QStringLiteral("karvel-fuzz-%1.%2").arg(getpid()).arg(suffix))};
    const QString &path = scratch.path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(bytes);
    return path;
}

// Reads every cell the sheet holds, as an import would, and checks what the reader promises.
inline void use(const Worksheet &sheet)
{
    for (int row = 1; row <= std::min(sheet.rowCount(), 200); ++row) {
        for (int column = 1; column <= 8; ++column) {
            bool ok = false;
            sheet.number(row, column, &ok);
            Worksheet::forbiddenCharacterIn(sheet.text(row, column));
        }
    }
}

inline void read(const QString &path, TextEncoding encoding = TextEncoding::Automatic)
{
    ReadControl control;
    control.encoding = encoding;
    try {
        use(Worksheet::read(path, control));
    } catch (const SpreadsheetError &) {
    }
}
}
