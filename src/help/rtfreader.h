// Reads RTF help documents into a QTextDocument: GBK (\ansicpg936, \'hh) and Unicode (\uN) text,
// paragraphs, bold, italic, underline, font sizes, colours and alignment. Pictures, tables and
// other destinations are skipped.
#pragma once
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace RtfReader {
// Replaces the document's content; false (document left empty) when the data is not RTF.
bool read(const QByteArray &rtf, QTextDocument *document);
// false when the file is missing, unreadable or not RTF.
bool readFile(const QString &path, QTextDocument *document);
}
