/*
 * Turns RTF bytes into a QTextDocument in one pass. run walks the bytes and keeps a stack of
 * GroupState: each '{' pushes a copy of the top state, each '}' pops it, and control words change
 * the top. Text bytes gather in m_bytes and are decoded under the current code page only at flush.
 * flush runs before every formatting change, group boundary and inserted special character, so
 * each run keeps the formatting in force when it was read. A colour table, recognised by its
 * group's first control word, fills m_colours instead of the document.
 */
#include "rtfreader.h"
#include <QFile>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QColor>
#include <QHash>
#include <QVector>
#include <algorithm>
#include <cctype>

namespace {

// Formatting and skipping of one brace group; a nested group starts as a copy, so whatever it sets
// is undone at its closing brace.
struct GroupState {
    bool bold = false, italic = false, underline = false;
    // Font size in half points as \fs gives it: 24 shows as 12 points.
    int halfPoints = 24;
    // Index into m_colours from \cf; appendText colours only indexes above 0, so 0 keeps the
    // default colour.
    int colour = 0;
    int skipAfterUnicode = 1;  // \ucN
    bool skip = false;         // inside a destination we do not show
    Qt::Alignment alignment = Qt::AlignLeft;
};

class Parser {
public:
    // Keeps a reference to rtf, so the bytes must outlive the parser; the cursor starts at the
    // document's beginning.
    Parser(const QByteArray &rtf, QTextDocument *doc) : m_rtf(rtf), m_cursor(doc) {}

    bool run()
    {
        // Data not opening with {\rtf is refused before anything is inserted.
        if (!m_rtf.startsWith("{\\rtf"))
            return false;
        // One edit for the whole document: outside an edit block every insertion lays out its
        // paragraph again to place the cursor, which makes long paragraphs of many small groups
        // cost the square of their length.
        m_cursor.beginEditBlock();
        // The outermost state is never popped, because '}' keeps the last element, so state() has
        // a top even with extra closing braces.
        m_stack.push_back(GroupState());
        while (m_pos < m_rtf.size()) {
            const char c = m_rtf[m_pos++];
            switch (c) {
            case '{':
                // Text read so far belongs to the enclosing group's formatting, so it is written
                // before the copy is pushed.
                flush();
                m_stack.push_back(m_stack.back());
                // The next control word is this group's first; apply uses that to recognise
                // destinations such as \fonttbl or \colortbl.
                m_destinationPending = true;
                break;
            case '}':
                flush();
                // m_colourGroup is the stack depth at which \colortbl was read; closing that
                // group, still at that depth before the pop, ends the colour table.
                if (m_colourGroup == int(m_stack.size()))
                    m_colourGroup = -1;
                if (m_stack.size() > 1)
                    m_stack.pop_back();
                break;
            case '\\':
                controlWord();
                break;
            // Raw line breaks in RTF source are not text; paragraphs come only from \par or an
            // escaped line break.
            case '\r':
            case '\n':
                break;
            default:
                m_destinationPending = false;
                // Inside the colour table each ';' ends an entry: the components gathered since
                // the previous one become the next colour and reset to 0, so an empty entry yields
                // black.
                if (m_colourGroup > 0 && c == ';') {
                    m_colours.push_back(QColor(m_red, m_green, m_blue));
                    m_red = m_green = m_blue = 0;
                } else {
                    textByte(c);
                }
            }
        }
        flush();
        m_cursor.endEditBlock();
        return true;
    }

private:
    GroupState &state() { return m_stack.back(); }

    void textByte(char b)
    {
        if (m_unicodeSkip > 0) {
            --m_unicodeSkip;
            return;
        }
        if (!state().skip && m_colourGroup < 0)
            m_bytes.append(b);
    }

    void controlWord()
    {
        // A backslash as the very last byte is ignored.
        if (m_pos >= m_rtf.size())
            return;
        // m_pos points just past the backslash: a non-letter makes a one-character control symbol,
        // letters make a control word.
        const char c = m_rtf[m_pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            switch (c) {
            case '\'': {
                // Two hex digits; a broken escape (cut off, not hex) is dropped, never read as 0.
                const QByteArray hex = m_rtf.mid(m_pos, 2);
                m_pos += hex.size();
                bool ok = false;
                const int value = hex.toInt(&ok, 16);
                // Exactly two hex digits are needed: \'4 at the end of the data advances one
                // character and emits nothing.
                if (ok && hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0]))
                    && std::isxdigit(static_cast<unsigned char>(hex[1])))
                    textByte(static_cast<char>(value));
                break;
            }
            // \* skips the whole current group, nested groups included, since they inherit skip.
            case '*':
                state().skip = true;
                break;
            case '~':
                // Flushed first so the non-breaking space lands after the text before it.
                flush();
                appendText(QString(QChar(0xA0)));
                break;
            case '_':
                textByte('-');
                break;
            case '\r':
            case '\n':
                paragraph();
                break;
            case '-':
                break;
            default:  // \\ \{ \}
                textByte(c);
            }
            // A control symbol counts as the group's first token, so a control word after it no
            // longer opens a destination.
            m_destinationPending = false;
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])))
            ++m_pos;
        const QByteArray word = m_rtf.mid(start, m_pos - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numberStart = m_pos;
        // A parameter is a '-' or digit followed by digits; a lone '-' fails toInt, leaving
        // hasParam false and param 0.
        if (m_pos < m_rtf.size() && (m_rtf[m_pos] == '-' || std::isdigit(static_cast<unsigned char>(m_rtf[m_pos])))) {
            ++m_pos;
            while (m_pos < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos])))
                ++m_pos;
            param = m_rtf.mid(numberStart, m_pos - numberStart).toInt(&hasParam);
        }
        // One space after a control word delimits it and is not text.
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
            ++m_pos;
        const bool firstInGroup = m_destinationPending;
        m_destinationPending = false;
        apply(word, hasParam, param, firstInGroup);
    }

    // Destination words count only as the first token of their group; inside the colour table only
    // red, green and blue are taken, and one without a parameter sets 0.
    void apply(const QByteArray &word, bool hasParam, int param, bool firstInGroup)
    {
        static const QList<QByteArray> hidden = {"fonttbl", "stylesheet", "info", "pict", "header", "footer",
            "headerl", "headerr", "footerl", "footerr", "listtable", "listoverridetable", "rsidtbl", "generator",
            "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles", "object", "field",
            "fldinst", "filetbl", "revtbl", "pgdsctbl", "footnote", "bkmkstart", "bkmkend", "nonshppict"};
        // A second colour table replaces the first, since the list is cleared.
        if (firstInGroup && word == "colortbl") {
            m_colourGroup = int(m_stack.size());
            m_colours.clear();
            return;
        }
        if (firstInGroup && hidden.contains(word)) {
            state().skip = true;
            return;
        }
        if (m_colourGroup > 0) {
            if (word == "red") m_red = param;
            else if (word == "green") m_green = param;
            else if (word == "blue") m_blue = param;
            return;
        }
        // Changes the code page that later flushes decode with.
        if (word == "ansicpg" && hasParam) {
            m_codePage = param;
        } else if (word == "u" && hasParam) {
            flush();
            const char16_t unit = static_cast<char16_t>(param < 0 ? param + 65536 : param);
            if (!state().skip && unit != 0)
                appendText(QString(QChar(unit)));
            // The next skipAfterUnicode text bytes are fallback for readers without Unicode;
            // textByte drops them, counting each \'hh escape as one.
            m_unicodeSkip = state().skipAfterUnicode;
            return;
        } else if (word == "uc") {
            state().skipAfterUnicode = param;
        } else if (word == "par") {
            paragraph();
        } else if (word == "line") {
            flush();
            appendText(QString(QChar::LineSeparator));
        } else if (word == "tab") {
            flush();
            appendText(QStringLiteral("\t"));
        } else if (word == "emdash" || word == "endash" || word == "bullet" || word == "lquote"
                   || word == "rquote" || word == "ldblquote" || word == "rdblquote") {
            flush();
            static const QHash<QByteArray, QChar> marks = {{"emdash", QChar(0x2014)}, {"endash", QChar(0x2013)},
                {"bullet", QChar(0x2022)}, {"lquote", QChar(0x2018)}, {"rquote", QChar(0x2019)},
                {"ldblquote", QChar(0x201C)}, {"rdblquote", QChar(0x201D)}};
            appendText(QString(marks.value(word)));
        } else {
            // Character and paragraph properties apply to what follows, so pending text is written
            // under the old formatting first.
            flush();
            GroupState &s = state();
            if (word == "b") s.bold = !hasParam || param != 0;
            else if (word == "i") s.italic = !hasParam || param != 0;
            else if (word == "ul") s.underline = !hasParam || param != 0;
            else if (word == "ulnone") s.underline = false;
            else if (word == "fs" && hasParam) s.halfPoints = param;
            else if (word == "cf" && hasParam) s.colour = param;
            else if (word == "plain") { s.bold = s.italic = s.underline = false; s.halfPoints = 24; s.colour = 0; }
            else if (word == "pard") s.alignment = Qt::AlignLeft;
            else if (word == "qc") s.alignment = Qt::AlignHCenter;
            else if (word == "qr") s.alignment = Qt::AlignRight;
            else if (word == "qj") s.alignment = Qt::AlignJustify;
            else if (word == "ql") s.alignment = Qt::AlignLeft;
        }
        m_unicodeSkip = 0;
    }

    // The ending block takes the current alignment before the new block is inserted; inside a
    // skipped group no block is made.
    void paragraph()
    {
        flush();
        if (state().skip)
            return;
        applyAlignment();
        m_cursor.insertBlock();
    }

    // Sets the block alignment only when it differs; called at every insertion and paragraph end,
    // so a block keeps the alignment in force at its last text or its end.
    void applyAlignment()
    {
        QTextBlockFormat bf = m_cursor.blockFormat();
        if (bf.alignment() == state().alignment)
            return;
        bf.setAlignment(state().alignment);
        m_cursor.setBlockFormat(bf);
    }

    void flush()
    {
        if (m_bytes.isEmpty())
            return;
        // One decoder per code page, not one per run of text; each run is decoded on its own.
        if (m_decoderCodePage != m_codePage) {
            // m_decoderCodePage starts at 0, so the first flush always builds a decoder.
            m_decoder = QStringDecoder(codePageName());
            m_decoderCodePage = m_codePage;
        }
        // Drops any partial character left from the previous run, so it cannot join this run's
        // bytes.
        m_decoder.resetState();
        // Without a codec for that name the bytes are read as Latin-1.
        const QString text = m_decoder.isValid() ? m_decoder.decode(m_bytes) : QString::fromLatin1(m_bytes);
        m_bytes.clear();
        appendText(text);
    }

    const char *codePageName() const
    {
        switch (m_codePage) {
        case 936: return "GBK";
        case 950: return "Big5";
        case 65001: return "UTF-8";
        case 1252: return "windows-1252";
        // Code pages not listed decode as GBK.
        default: return "GBK";  // help documents here are Chinese
        }
    }

    void appendText(const QString &text)
    {
        if (text.isEmpty() || state().skip)
            return;
        const GroupState &s = state();
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        // Sizes a help viewer can show: a stray \fs of millions would stall the layout.
        f.setFontPointSize(s.halfPoints > 0 ? std::clamp(s.halfPoints / 2.0, 4.0, 144.0) : 12.0);
        // Indexes past the colour table keep the default colour.
        if (s.colour > 0 && s.colour < m_colours.size())
            f.setForeground(m_colours[s.colour]);
        applyAlignment();
        m_cursor.insertText(text, f);
    }

    const QByteArray &m_rtf;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    QVector<GroupState> m_stack;
    // Undecoded text bytes since the last flush.
    QByteArray m_bytes;
    // GBK until an \ansicpg says otherwise.
    int m_codePage = 936;
    QStringDecoder m_decoder;
    int m_decoderCodePage = 0;
    int m_unicodeSkip = 0;
    bool m_destinationPending = false;
    // -1 outside the colour table; otherwise the depth of its group.
    int m_colourGroup = -1;
    QVector<QColor> m_colours;
    int m_red = 0, m_green = 0, m_blue = 0;
};
}

namespace RtfReader {

bool read(const QByteArray &rtf, QTextDocument *document)
{
    // Cleared first, so the content is replaced, not appended to.
    document->clear();
    Parser parser(rtf, document);
    if (!parser.run()) {
        document->clear();
        return false;
    }
    return true;
}

// Reads the whole file into memory; a file that cannot be opened leaves the document empty.
bool readFile(const QString &path, QTextDocument *document)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        document->clear();
        return false;
    }
    return read(f.readAll(), document);
}
}
