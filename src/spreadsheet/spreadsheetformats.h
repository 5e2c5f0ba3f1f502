// The readers behind Worksheet::read, one per file format, and the messages they share.
#pragma once
#include "spreadsheetreader.h"

namespace SpreadsheetFormats {
void readXls(const QString &path, Worksheet &sheet);   // FreeXL
void readXlsx(const QString &path, Worksheet &sheet);  // zip archive of XML parts

// Messages naming the file, so the user knows which of several files to look at.
SpreadsheetError damaged(const QString &path);
SpreadsheetError passwordProtected(const QString &path);
SpreadsheetError notASpreadsheet(const QString &path);
SpreadsheetError noWorksheet(const QString &path);
}
