// .xlsx workbooks: a zip archive of XML parts (libzip for the archive, QXmlStreamReader for the parts).
#include "spreadsheetformats.h"
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>
#include <zip.h>

namespace SpreadsheetFormats {
namespace {
// Parts are read piece by piece, never whole. Past these bounds an archive is not a worksheet
// anyone exports: a tiny file that unpacks to gigabytes (a zip bomb) is refused after at most
// this much work.
constexpr zip_uint64_t MaxPartBytes = 100ull * 1024 * 1024;
constexpr zip_uint64_t MaxTotalBytes = 128ull * 1024 * 1024;
// A cell holds at most 32,767 characters; a stretch of an XML part without markup much longer
// than that is no spreadsheet, and the XML reader would hold all of it at once.
constexpr qint64 MaxStretchWithoutMarkup = 1024 * 1024;
// Workbooks have tens of parts; the archive's directory is refused before libzip reads it, as
// every entry costs memory.
constexpr quint32 MaxEntries = 10000;
constexpr int MaxRow = 1048576, MaxColumn = 16384;

struct ZipClose {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The number of entries the archive's end record announces; refuses archives it cannot vouch
// for (no end record, a zip64 archive, which no workbook needs).
quint32 announcedEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw damaged(path);
    const qint64 tail = std::min<qint64>(file.size(), 22 + 65535);
    file.seek(file.size() - tail);
    const QByteArray bytes = file.read(tail);
    for (qsizetype at = bytes.size() - 22; at >= 0; --at) {
        if (bytes.at(at) != 'P' || !bytes.mid(at, 4).startsWith("PK\x05\x06"))
            continue;
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
        const quint32 entries = b[10] | (b[11] << 8);
        if (entries == 0xFFFF)
            throw damaged(path);
        return entries;
    }
    throw damaged(path);
}

// One member of the archive as a device, for the XML reader to pull from. It counts what is
// unpacked against the bounds above (and the whole archive's share of them) and the stretches
// without markup; past any of them, and on a damaged member, it fails and says why.
class PartDevice : public QIODevice {
public:
    enum class Failure { None, Damaged, TooLarge, NoMarkup };

    PartDevice(zip_file_t *file, zip_uint64_t &total) : m_file(file), m_total(total)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    Failure failure() const { return m_failure; }
    zip_uint64_t unpacked() const { return m_unpacked; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_failure != Failure::None || m_atEnd)
            return -1;
        if (maxSize <= 0)
            return 0;
        const zip_int64_t got = zip_fread(m_file.get(), data, zip_uint64_t(std::min<qint64>(maxSize, 65536)));
        if (got < 0)
            return fail(Failure::Damaged);
        if (got == 0) {
            m_atEnd = true;
            // A damaged member shows as a checksum mismatch at the end.
            if (zip_fclose(m_file.release()) != 0)
                return fail(Failure::Damaged);
            return -1;
        }
        m_unpacked += zip_uint64_t(got);
        m_total += zip_uint64_t(got);
        if (m_unpacked > MaxPartBytes || m_total > MaxTotalBytes)
            return fail(Failure::TooLarge);
        for (zip_int64_t i = 0; i < got; ++i) {
            if (data[i] == '<')
                m_sinceMarkup = 0;
            else if (++m_sinceMarkup > MaxStretchWithoutMarkup)
                return fail(Failure::NoMarkup);
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 fail(Failure failure)
    {
        m_failure = failure;
        return -1;
    }

    std::unique_ptr<zip_file_t, ZipFileClose> m_file;
    zip_uint64_t &m_total;
    zip_uint64_t m_unpacked = 0;
    qint64 m_sinceMarkup = 0;
    bool m_atEnd = false;
    Failure m_failure = Failure::None;
};

class Archive {
public:
    explicit Archive(const QString &path) : m_path(path)
    {
        if (announcedEntries(path) > MaxEntries)
            throw damaged(path);
        int error = 0;
        m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
        if (!m_zip)
            throw damaged(path);
        if (zip_get_num_entries(m_zip.get(), 0) > zip_int64_t(MaxEntries))
            throw damaged(path);
    }

    bool has(const QString &name) const { return locate(name) >= 0; }

    // The unpacked size the archive states for a member (for progress only: it may lie).
    zip_uint64_t statedSize(const QString &name) const
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const zip_int64_t index = locate(name);
        if (index < 0 || zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return 0;
        return stat.size;
    }

    std::unique_ptr<PartDevice> open(const QString &name)
    {
        const zip_int64_t index = locate(name);
        if (index < 0)
            throw damaged(m_path);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &stat) != 0)
            throw damaged(m_path);
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw passwordProtected(m_path);
        zip_file_t *file = zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0);
        if (!file)
            throw damaged(m_path);
        return std::make_unique<PartDevice>(file, m_unpacked);
    }

    // Throws the device's failure, or damaged() for malformed XML.
    void check(const QXmlStreamReader &xml, const PartDevice &device) const
    {
        switch (device.failure()) {
        case PartDevice::Failure::TooLarge: throw unpacksTooLarge(m_path);
        case PartDevice::Failure::Damaged:
        case PartDevice::Failure::NoMarkup: throw damaged(m_path);
        case PartDevice::Failure::None: break;
        }
        if (xml.hasError())
            throw damaged(m_path);
    }

private:
    zip_int64_t locate(const QString &name) const
    {
        // Part names are case-insensitive in the package format.
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    QString m_path;
    std::unique_ptr<zip_t, ZipClose> m_zip;
    zip_uint64_t m_unpacked = 0;
};

// Reads the next token; a document type declaration (which could declare entities that expand
// to gigabytes) has no place in a workbook.
QXmlStreamReader::TokenType next(QXmlStreamReader &xml, const QString &path)
{
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::DTD)
        throw damaged(path);
    return token;
}

// "_x000D_" and its kin stand for characters XML cannot hold.
QString unescape(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of an element holding only text (<t>, <v>), its length checked against the bound.
QString elementText(QXmlStreamReader &xml, const CellSink &sink, qsizetype before)
{
    QString text;
    const QString path = sink.path();
    int depth = 1;
    while (depth > 0) {
        switch (next(xml, path)) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            sink.checkText(before + text.size());
            break;
        case QXmlStreamReader::StartElement: ++depth; break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Invalid: return text;
        default: break;
        }
    }
    return text;
}

// The text of a string item (<si> or <is>): its <t> runs, leaving out phonetic guides (<rPh>).
QString stringItem(QXmlStreamReader &xml, const CellSink &sink)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (next(xml, sink.path()) != QXmlStreamReader::Invalid) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += elementText(xml, sink, text.size());
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return unescape(text);
}

// Id → target of a relationships part, targets resolved against `base` (the folder of its source).
QHash<QString, QString> relationships(Archive &archive, const QString &part, const QString &base, const QString &path,
                                      QHash<QString, QString> *byType = nullptr)
{
    QHash<QString, QString> targets;
    const auto device = archive.open(part);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (next(xml, path) == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
            if (targets.size() > int(MaxEntries))
                throw damaged(path);
            const auto a = xml.attributes();
            QString target = a.value("Target").toString();
            target = target.startsWith('/') ? target.mid(1) : base + target;
            // Resolve "../" steps: a target may point out of the source's folder.
            QStringList parts;
            for (const QString &p : target.split('/')) {
                if (p == QLatin1String(".."))
                    parts.isEmpty() ? void() : parts.removeLast();
                else if (p != QLatin1String(".") && !p.isEmpty())
                    parts.append(p);
            }
            target = parts.join('/');
            targets.insert(a.value("Id").toString(), target);
            if (byType)
                byType->insert(a.value("Type").toString().section('/', -1), target);
        }
    }
    archive.check(xml, *device);
    return targets;
}

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf('/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// "BC12" → column 55, row 12; false when it is no cell reference.
bool parseReference(QStringView ref, int &column, int &row)
{
    int c = 0, r = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > MaxColumn)
            return false;
    }
    if (i == 0)
        return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit())
            return false;
        r = r * 10 + ref[i].digitValue();
        if (r > MaxRow)
            return false;
    }
    column = c;
    row = r;
    return true;
}

// Reports progress every so many elements, as parts pass by.
class Progress {
public:
    Progress(CellSink &sink, qint64 total) : m_sink(sink), m_total(std::max<qint64>(total, 1)) {}
    void step(const PartDevice &device)
    {
        if ((++m_steps & 0x3FF) == 0)
            m_sink.progress(std::min<qint64>(m_before + qint64(device.unpacked()), m_total), m_total);
    }
    void partDone(const PartDevice &device) { m_before += qint64(device.unpacked()); }

private:
    CellSink &m_sink;
    qint64 m_total;
    qint64 m_before = 0;
    quint32 m_steps = 0;
};

// Every string counts as read, used or not: a small file must not hold millions of them.
QStringList sharedStrings(Archive &archive, const QString &part, CellSink &sink, Progress &progress)
{
    QStringList strings;
    if (part.isEmpty() || !archive.has(part))
        return strings;
    const auto device = archive.open(part);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        progress.step(*device);
        if (next(xml, sink.path()) == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            sink.count();
            strings.append(stringItem(xml, sink));
            sink.holdText(strings.constLast().size());
        }
    }
    archive.check(xml, *device);
    progress.partDone(*device);
    return strings;
}

void readSheet(Archive &archive, const QString &part, const QStringList &strings, CellSink &sink, Progress &progress)
{
    const QString &path = sink.path();
    const auto device = archive.open(part);
    QXmlStreamReader xml(device.get());
    int row = 0, column = 0, rows = 0;
    while (!xml.atEnd()) {
        progress.step(*device);
        if (next(xml, path) != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            // Rows hold no cells to count; a sheet has no more rows than this however they are numbered.
            if (++rows > MaxRow)
                throw damaged(path);
            const auto r = xml.attributes().value("r");
            bool ok = true;
            row = r.isEmpty() ? row + 1 : r.toInt(&ok);
            if (!ok || row < 1 || row > MaxRow)
                throw damaged(path);
            column = 0;
        } else if (xml.name() == QLatin1String("c")) {
            sink.count();
            const auto attributes = xml.attributes();
            const QString type = attributes.value("t").toString();
            const auto ref = attributes.value("r");
            int refRow = row;
            if (ref.isEmpty()) {
                if (++column > MaxColumn)
                    throw damaged(path);
            } else if (!parseReference(ref, column, refRow)) {
                throw damaged(path);
            }
            if (refRow > 0)
                row = refRow;
            QString value;
            bool hasValue = false;
            while (next(xml, path) != QXmlStreamReader::Invalid) {
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v")) {
                        value = elementText(xml, sink, 0);
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        value = stringItem(xml, sink);
                        hasValue = true;
                    }
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            archive.check(xml, *device);
            if (!hasValue || row < 1 || column < 1)
                continue;
            SpreadsheetCell cell;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= strings.size())
                    throw damaged(path);
                cell = {SpreadsheetCell::Kind::Text, strings[index], 0};  // shares the string's characters
            } else if (type == QLatin1String("b")) {
                cell = {SpreadsheetCell::Kind::Boolean, {}, value.trimmed() == QLatin1String("1") ? 1.0 : 0.0};
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                bool ok = false;
                const double number = value.trimmed().toDouble(&ok);
                if (value.trimmed().isEmpty())
                    continue;
                if (!ok)
                    throw damaged(path);
                cell = {SpreadsheetCell::Kind::Number, {}, number};
            } else {  // "str" (a formula's text), "inlineStr", "e" (an error such as #N/A), "d" (an ISO date)
                if (value.isEmpty())
                    continue;
                cell = {SpreadsheetCell::Kind::Text, type == QLatin1String("str") ? unescape(value) : value, 0};
                sink.holdText(cell.text.size());
            }
            sink.store(row, column, std::move(cell));
        }
    }
    archive.check(xml, *device);
}

// The first <sheet> of the workbook is the first tab the user sees.
QString firstSheetOf(Archive &archive, const QString &workbook, const QHash<QString, QString> &targets, const QString &path)
{
    const auto device = archive.open(workbook);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (next(xml, path) == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
            QString first;
            for (const auto &a : xml.attributes()) {
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    first = targets.value(a.value().toString());
            }
            if (first.isEmpty())
                throw damaged(path);
            return first;
        }
    }
    archive.check(xml, *device);
    return {};
}
}

void readXlsx(CellSink &sink)
{
    const QString &path = sink.path();
    Archive archive(path);
    if (!archive.has("[Content_Types].xml"))
        throw notASpreadsheet(path);  // some other zip archive

    QHash<QString, QString> packageTypes;
    if (archive.has("_rels/.rels"))
        relationships(archive, "_rels/.rels", {}, path, &packageTypes);
    const QString workbook = packageTypes.value("officeDocument", "xl/workbook.xml");
    if (!archive.has(workbook))
        throw notASpreadsheet(path);  // a word-processor document or a presentation

    const QString workbookRels = folderOf(workbook) + "_rels/" + workbook.section('/', -1) + ".rels";
    if (!archive.has(workbookRels))
        throw damaged(path);
    QHash<QString, QString> workbookTypes;
    const auto targets = relationships(archive, workbookRels, folderOf(workbook), path, &workbookTypes);

    const QString firstSheet = firstSheetOf(archive, workbook, targets, path);
    if (firstSheet.isEmpty())
        throw noWorksheet(path);
    if (!archive.has(firstSheet))
        throw damaged(path);

    const QString stringsPart = workbookTypes.value("sharedStrings");
    Progress progress(sink, qint64(archive.statedSize(firstSheet)) +
                                (stringsPart.isEmpty() ? 0 : qint64(archive.statedSize(stringsPart))));
    const QStringList strings = sharedStrings(archive, stringsPart, sink, progress);
    readSheet(archive, firstSheet, strings, sink, progress);
}
}
