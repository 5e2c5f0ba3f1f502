// .xlsx workbooks: a zip archive of XML parts (libzip for the archive, QXmlStreamReader for the parts).
#include "spreadsheetformats.h"
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>
#include <zip.h>

namespace SpreadsheetFormats {
namespace {
// A part larger than this is not a worksheet anyone exports by hand; refusing it keeps a hostile
// archive (a tiny file that unpacks to gigabytes) from exhausting memory.
constexpr zip_uint64_t MaxPartSize = 200ull * 1024 * 1024;
constexpr int MaxRow = 1048576, MaxColumn = 16384;

struct ZipClose {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

class Archive {
public:
    explicit Archive(const QString &path) : m_path(path)
    {
        int error = 0;
        m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
        if (!m_zip)
            throw damaged(path);
    }

    bool has(const QString &name) const { return locate(name) >= 0; }

    QByteArray part(const QString &name) const
    {
        const zip_int64_t index = locate(name);
        if (index < 0)
            throw damaged(m_path);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip.get(), index, 0, &stat) != 0)
            throw damaged(m_path);
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw passwordProtected(m_path);
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > MaxPartSize)
            throw damaged(m_path);
        zip_file_t *file = zip_fopen_index(m_zip.get(), index, 0);
        if (!file)
            throw damaged(m_path);
        QByteArray bytes;
        char buffer[65536];
        zip_int64_t got = 0;
        while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, qsizetype(got));
            if (zip_uint64_t(bytes.size()) > MaxPartSize)
                break;
        }
        // A damaged member shows as a read error or a checksum mismatch at the end.
        const bool failed = got < 0 || zip_uint64_t(bytes.size()) > MaxPartSize;
        if (zip_fclose(file) != 0 || failed)
            throw damaged(m_path);
        return bytes;
    }

private:
    zip_int64_t locate(const QString &name) const
    {
        // Part names are case-insensitive in the package format.
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    QString m_path;
    std::unique_ptr<zip_t, ZipClose> m_zip;
};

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

// The text of a string item (<si> or <is>): its <t> runs, leaving out phonetic guides (<rPh>).
QString stringItem(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return unescape(text);
}

void checkXml(const QXmlStreamReader &xml, const QString &path)
{
    if (xml.hasError())
        throw damaged(path);
}

// Id → target of a relationships part, targets resolved against `base` (the folder of its source).
QHash<QString, QString> relationships(const QByteArray &bytes, const QString &base, const QString &path,
                                      QHash<QString, QString> *byType = nullptr)
{
    QHash<QString, QString> targets;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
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
    checkXml(xml, path);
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

QStringList sharedStrings(const Archive &archive, const QString &part, const QString &path)
{
    QStringList strings;
    if (part.isEmpty() || !archive.has(part))
        return strings;
    QXmlStreamReader xml(archive.part(part));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.append(stringItem(xml));
    }
    checkXml(xml, path);
    return strings;
}

void readSheet(const QByteArray &bytes, const QStringList &strings, Worksheet &sheet, const QString &path)
{
    QXmlStreamReader xml(bytes);
    int row = 0, column = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            const auto r = xml.attributes().value("r");
            bool ok = true;
            row = r.isEmpty() ? row + 1 : r.toInt(&ok);
            if (!ok || row < 1 || row > MaxRow)
                throw damaged(path);
            column = 0;
        } else if (xml.name() == QLatin1String("c")) {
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
            while (xml.readNext() != QXmlStreamReader::Invalid) {
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        value = stringItem(xml);
                        hasValue = true;
                    }
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            checkXml(xml, path);
            if (!hasValue || row < 1 || column < 1)
                continue;
            SpreadsheetCell cell;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= strings.size())
                    throw damaged(path);
                cell = {SpreadsheetCell::Kind::Text, strings[index], 0};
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
            }
            sheet.set(row, column, std::move(cell));
        }
    }
    checkXml(xml, path);
}
}

void readXlsx(const QString &path, Worksheet &sheet)
{
    const Archive archive(path);
    if (!archive.has("[Content_Types].xml"))
        throw notASpreadsheet(path);  // some other zip archive

    QHash<QString, QString> packageTypes;
    if (archive.has("_rels/.rels"))
        relationships(archive.part("_rels/.rels"), {}, path, &packageTypes);
    const QString workbook = packageTypes.value("officeDocument", "xl/workbook.xml");
    if (!archive.has(workbook))
        throw notASpreadsheet(path);  // a word-processor document or a presentation

    const QString workbookRels = folderOf(workbook) + "_rels/" + workbook.section('/', -1) + ".rels";
    if (!archive.has(workbookRels))
        throw damaged(path);
    QHash<QString, QString> workbookTypes;
    const auto targets = relationships(archive.part(workbookRels), folderOf(workbook), path, &workbookTypes);

    // The first <sheet> of the workbook is the first tab the user sees.
    QString firstSheet;
    QXmlStreamReader xml(archive.part(workbook));
    while (!xml.atEnd() && firstSheet.isEmpty()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
            for (const auto &a : xml.attributes()) {
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    firstSheet = targets.value(a.value().toString());
            }
            if (firstSheet.isEmpty())
                throw damaged(path);
        }
    }
    checkXml(xml, path);
    if (firstSheet.isEmpty())
        throw noWorksheet(path);
    if (!archive.has(firstSheet))
        throw damaged(path);

    const QStringList strings = sharedStrings(archive, workbookTypes.value("sharedStrings"), path);
    readSheet(archive.part(firstSheet), strings, sheet, path);
}
}
