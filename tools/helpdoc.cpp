// Turns a help text into the RTF document the help viewer shows.
// Source lines: "# " title, "## " heading, "- " list item, "! " warning (red), blank line between
// paragraphs; other lines are body text. Chinese is written as \uN so any RTF reader shows it.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {
QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(u);
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exit code 2 means wrong usage, and 1 means a read or write failure.
    if (argc != 3) {
        QTextStream(stderr) << "usage: karvel_helpdoc SOURCE.txt TARGET.rtf\n";
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "cannot read " << in.fileName() << '\n';
        return 1;
    }
    // The colour table's first entry is left empty as the default. cf1 to cf3 below pick the three
    // listed colours in order.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\fnil\\fcharset134 Noto Sans CJK SC;}}"
                     "{\\colortbl ;\\red0\\green0\\blue0;\\red24\\green64\\blue140;\\red200\\green0\\blue0;}\n";
    const QStringList lines = QString::fromUtf8(in.readAll()).split('\n');
    for (const QString &raw : lines) {
        // Trimming drops indentation and the '\r' of CRLF files. Blank lines are skipped, because
        // paragraph spacing comes from \sa and \sb.
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith("# "))
            rtf += "\\pard\\qc\\sb120\\sa240\\plain\\fs36\\b\\cf2 " + escaped(line.mid(2)) + "\\par\n";
        else if (line.startsWith("## "))
            rtf += "\\pard\\sb240\\sa120\\plain\\fs28\\b\\cf2 " + escaped(line.mid(3)) + "\\par\n";
        else if (line.startsWith("- "))
            rtf += "\\pard\\li360\\sa60\\plain\\fs22\\cf1 \\bullet  " + escaped(line.mid(2)) + "\\par\n";
        else if (line.startsWith("! "))
            rtf += "\\pard\\sa120\\plain\\fs22\\b\\cf3 " + escaped(line.mid(2)) + "\\par\n";
        else
            rtf += "\\pard\\sa120\\plain\\fs22\\cf1 " + escaped(line) + "\\par\n";
    }
    rtf += "}\n";
    QFile out(QString::fromLocal8Bit(argv[2]));
    // A short write counts as a failure, just like a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(rtf) != rtf.size()) {
        QTextStream(stderr) << "cannot write " << out.fileName() << '\n';
        return 1;
    }
    return 0;
}
