// Comma- or tab-separated text: its encoding told or guessed, then read piece by piece.
#include "spreadsheetformats.h"
#include <QIODevice>
#include <QStringDecoder>

namespace SpreadsheetFormats {
namespace {
constexpr qint64 ChunkBytes = 1024 * 1024;
// The guess looks at this much of the file; validity is checked over all of it.
constexpr qsizetype SampleBytes = 64 * 1024;

const QByteArray Utf8Mark("\xEF\xBB\xBF");

// How plausible the characters of one reading are for a Chinese office's lists: each character
// outside ASCII scores 2 when common (GB2312's first level of hanzi, Chinese punctuation, an
// accented letter in a Western word), 1 when a rarer hanzi (GB2312's second level), and -2 else:
// what Big5, Shift-JIS or Western bytes, or GBK bytes read as UTF-8, turn into (kana, Hebrew,
// Cyrillic, box drawing, user-defined and extension areas, letters standing alone).
struct Evidence {
    qint64 score = 0;
    qint64 unlikely = 0;
    qint64 characters = 0;
    double average() const { return characters == 0 ? 0 : double(score) / double(characters); }
    // A quarter of the characters unlikely: the reading is probably wrong.
    bool junk() const { return unlikely * 4 > characters; }
};

bool isAsciiLetter(QChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAccentedLetter(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7;
}

Evidence evidence(const QString &text)
{
    QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    Evidence e;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80)
            continue;
        const qsizetype width = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = gbk.encode(QStringView(text).mid(i, width));
        gbk.resetState();
        const bool letterBefore = i > 0 && isAsciiLetter(text[i - 1]);
        const bool letterAfter = i + width < text.size() && isAsciiLetter(text[i + width]);
        i += width - 1;
        ++e.characters;
        int score = -2;
        if (bytes.size() == 2 && quint8(bytes[1]) >= 0xA1) {
            const quint8 lead = quint8(bytes[0]);
            if (lead >= 0xA1 && lead <= 0xA3)
                score = 2;
            // A hanzi between two ASCII letters ("M眉ller") is UTF-8's accented letter read as GBK.
            else if (lead >= 0xB0 && lead <= 0xF7 && !(letterBefore && letterAfter))
                score = lead <= 0xD7 ? 2 : 1;
        }
        if (score < 0 && isAccentedLetter(c) && (letterBefore || letterAfter))
            score = 2;
        e.score += score;
        if (score < 0)
            ++e.unlikely;
    }
    return e;
}

QStringDecoder decoderFor(TextEncoding encoding)
{
    return encoding == TextEncoding::Gbk ? QStringDecoder("GBK") : QStringDecoder(QStringDecoder::Utf8);
}

// The file in pieces, from the start (after a UTF-8 byte-order mark); refuses binary content.
class Chunks {
public:
    Chunks(QIODevice &device, qint64 size, CellSink &sink) : m_device(device), m_size(size), m_sink(sink) {}

    void rewind(qint64 to) { m_device.seek(to); m_done = to; }
    // The next piece, empty at the end.
    QByteArray next()
    {
        m_sink.progress(m_done + m_before, m_size * m_passes);
        QByteArray bytes = m_device.read(ChunkBytes);
        if (bytes.contains('\0'))
            throw notASpreadsheet(m_sink.path());
        m_done += bytes.size();
        if (m_done > Worksheet::MaxFileBytes)
            throw tooLarge(m_sink.path());
        return bytes;
    }
    // Progress counts `passes` readings of the file; `before` bytes of it are done.
    void setPasses(int passes, qint64 before)
    {
        m_passes = passes;
        m_before = before;
    }

private:
    QIODevice &m_device;
    qint64 m_size;
    CellSink &m_sink;
    qint64 m_done = 0;
    int m_passes = 1;
    qint64 m_before = 0;
};

// The delimiter the first line uses: a tab when it has tabs outside quotes and no more commas than
// tabs, since amounts in a tab-separated file often carry thousands separators ("1,234.50").
QChar delimiterOf(QStringView text)
{
    int commas = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == '\t')
            ++tabs;
    }
    return tabs > 0 && tabs >= commas ? QChar('\t') : QChar(',');
}

// Fields and rows as a spreadsheet program reads them: a field may be quoted, a quote inside it
// doubled, and then it may hold the delimiter and line breaks. A quote still open at the end of
// the file is refused: it would take the rest of the file into one value.
class CsvParser {
public:
    CsvParser(CellSink &sink, QChar delimiter) : m_sink(sink), m_delimiter(delimiter) {}

    void feed(QStringView text)
    {
        for (QChar c : text)
            take(c);
        m_sink.checkText(m_field.size());
    }

    void end()
    {
        if (m_state == State::Quoted)
            throw unclosedQuote(m_sink.path(), m_quoteRow);
        if (!m_field.isEmpty() || m_wasQuoted)
            endField();
    }

private:
    enum class State { Start, Unquoted, Quoted, QuoteInQuoted, AfterCarriageReturn };

    void take(QChar c)
    {
        if (m_state == State::AfterCarriageReturn) {
            m_state = State::Start;
            if (c == '\n')
                return;
        }
        if (m_state == State::Quoted) {
            if (c == '"')
                m_state = State::QuoteInQuoted;
            else
                append(c);
            return;
        }
        if (m_state == State::QuoteInQuoted) {
            if (c == '"') {
                append(c);
                m_state = State::Quoted;
                return;
            }
            m_state = State::Unquoted;  // text after the closing quote joins the field
        }
        if (m_state == State::Start && c == '"') {
            m_state = State::Quoted;
            m_wasQuoted = true;
            m_quoteRow = m_row;
            return;
        }
        if (c == m_delimiter) {
            endField();
            m_state = State::Start;
        } else if (c == '\r' || c == '\n') {
            endField();
            ++m_row;
            m_column = 1;
            m_state = c == '\r' ? State::AfterCarriageReturn : State::Start;
        } else {
            append(c);
            m_state = State::Unquoted;
        }
    }

    void append(QChar c)
    {
        // A long field is checked as it grows, so one huge value cannot take the memory.
        if ((m_field.size() & 0xFFF) == 0xFFF)
            m_sink.checkText(m_field.size());
        m_field += c;
    }

    void endField()
    {
        if (!m_field.isEmpty() || m_wasQuoted) {
            m_sink.count();
            m_sink.holdText(m_field.size());
            m_field.squeeze();
            m_sink.store(m_row, m_column, {SpreadsheetCell::Kind::Text, m_field, 0});
        }
        m_field.clear();
        m_wasQuoted = false;
        ++m_column;
    }

    CellSink &m_sink;
    QChar m_delimiter;
    State m_state = State::Start;
    QString m_field;
    bool m_wasQuoted = false;
    int m_row = 1, m_column = 1, m_quoteRow = 0;
};

// Whether the whole file decodes without errors as UTF-8 and as GBK.
struct Validity {
    bool utf8 = false, gbk = false;
};

Validity validity(Chunks &chunks)
{
    QStringDecoder asUtf8(QStringDecoder::Utf8), asGbk("GBK");
    // decode() converts only when its result is taken as text.
    for (QByteArray bytes = chunks.next(); !bytes.isEmpty(); bytes = chunks.next()) {
        if (!asUtf8.hasError())
            QString(asUtf8.decode(bytes));
        if (!asGbk.hasError())
            QString(asGbk.decode(bytes));
    }
    // A character cut off at the end shows as an error once anything follows it.
    QString(asUtf8.decode(QByteArray("\n")));
    QString(asGbk.decode(QByteArray("\n")));
    return {!asUtf8.hasError(), !asGbk.hasError()};
}

// Which reading to use when the file does not say: the one that decodes without errors. When both
// do, UTF-8 unless its characters look wrong: GBK text is often valid UTF-8 by chance (郑强, 谢伟
// become Hebrew and Latin odds), while UTF-8 Chinese read as GBK gives plausible-looking hanzi
// (UTF-8's validity is the stronger sign); then the reading with the more plausible characters.
TextEncoding guess(const Validity &valid, const Evidence &utf8, const Evidence &gbk)
{
    if (valid.utf8 && valid.gbk)
        return utf8.unlikely == 0 || utf8.average() >= gbk.average() ? TextEncoding::Utf8 : TextEncoding::Gbk;
    return valid.utf8 ? TextEncoding::Utf8 : TextEncoding::Gbk;
}
}

TextFileReading readCsv(QIODevice &device, qint64 size, CellSink &sink)
{
    if (size > Worksheet::MaxFileBytes)
        throw tooLarge(sink.path());
    const QByteArray head = device.peek(SampleBytes);
    const bool marked = head.startsWith(Utf8Mark);
    const qint64 start = marked ? Utf8Mark.size() : 0;
    const QByteArray sample = head.mid(start);
    const Evidence utf8 = evidence(QStringDecoder(QStringDecoder::Utf8).decode(sample));
    const Evidence gbk = evidence(QStringDecoder("GBK").decode(sample));

    // A first reading checks the bytes (for the guess, and for whether the reading chosen is in
    // doubt); the second takes the cells.
    Chunks chunks(device, size, sink);
    chunks.setPasses(2, 0);
    const Validity valid = validity(chunks);
    TextFileReading reading;
    reading.markedInFile = marked;
    reading.encoding = sink.control().encoding;
    if (reading.encoding == TextEncoding::Automatic)
        reading.encoding = marked ? TextEncoding::Utf8 : guess(valid, utf8, gbk);
    const bool isGbk = reading.encoding == TextEncoding::Gbk;
    const Evidence &chosen = isGbk ? gbk : utf8, &other = isGbk ? utf8 : gbk;
    const bool chosenValid = isGbk ? valid.gbk : valid.utf8, otherValid = isGbk ? valid.utf8 : valid.gbk;
    reading.doubtful = !chosenValid || chosen.junk() || (otherValid && !marked && other.average() > chosen.average());

    chunks.setPasses(2, size);
    chunks.rewind(start);
    QStringDecoder decoder = decoderFor(reading.encoding);
    QByteArray bytes = chunks.next();
    QString text = decoder.decode(bytes);
    CsvParser parser(sink, delimiterOf(text));
    while (!bytes.isEmpty()) {
        parser.feed(text);
        bytes = chunks.next();
        text = decoder.decode(bytes);
    }
    // A character cut off at the end ends the last row, as the end of the file would.
    parser.feed(QString(decoder.decode(QByteArray("\n"))));
    parser.end();
    return reading;
}
}
