// Reads an .xlsx back with an independent reader (openpyxl under Debian's python3): every cell's
// Python type, value as text and number format, and each column's width.
#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <optional>

namespace SheetReader {
inline const QString Python = QStringLiteral("/usr/bin/python3");

inline const char *Script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = [[{"t": type(c.value).__name__, "v": "" if c.value is None else str(c.value), "f": c.number_format} for c in row] for row in ws.iter_rows()]
widths = [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(ws.max_column)]
print(json.dumps({"rows": rows, "widths": widths}))
)";

struct Sheet {
    QJsonArray rows;
    QJsonArray widths;
    QJsonObject cell(int row, int column) const { return rows.at(row).toArray().at(column).toObject(); }
};

// Null when the reader could not run (REQUIRE_TOOL("openpyxl") comes first).
inline std::optional<Sheet> readBack(const QString &path)
{
    QProcess reader;
    reader.start(Python, {"-c", QString::fromUtf8(Script), path});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (reader.exitCode() != 0) {
        if (reader.readAllStandardError().contains("No module named"))
            return std::nullopt;
        return Sheet{};  // unreadable file: the checks after fail on it
    }
    const QJsonObject o = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    return Sheet{o["rows"].toArray(), o["widths"].toArray()};
}
}
