#include "spreadsheetreader.h"
#include "spreadsheetformats.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace SpreadsheetFormats {
namespace {
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
}

SpreadsheetError damaged(const QString &path)
{
    return SpreadsheetError(QStringLiteral("文件“%1”已损坏或不是完整的电子表格，无法读取。").arg(shown(path)));
}

SpreadsheetError passwordProtected(const QString &path)
{
    return SpreadsheetError(
        QStringLiteral("文件“%1”设有密码保护，无法读取。请在电子表格程序中取消密码并保存后再读取。").arg(shown(path)));
}

SpreadsheetError notASpreadsheet(const QString &path)
{
    return SpreadsheetError(
        QStringLiteral("文件“%1”不是可以读取的电子表格（.xls、.xlsx 或 .csv 文件）。").arg(shown(path)));
}

SpreadsheetError noWorksheet(const QString &path)
{
    return SpreadsheetError(QStringLiteral("文件“%1”中没有工作表。").arg(shown(path)));
}
}

namespace {
const SpreadsheetCell EmptyCell;

bool startsWith(const QByteArray &head, const char *magic, int length)
{
    return head.size() >= length && memcmp(head.constData(), magic, length) == 0;
}

QString decodeText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    // Files saved by spreadsheet programs on Chinese Windows are in the ANSI code page.
    QStringDecoder gbk("GBK");
    return gbk.decode(bytes);
}

// The delimiter the first line uses: a tab when it has tabs outside quotes and no more commas than
// tabs, since amounts in a tab-separated file often carry thousands separators ("1,234.50").
QChar delimiterOf(const QString &text)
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
}

Worksheet Worksheet::fromCsv(const QByteArray &bytes)
{
    Worksheet sheet;
    const QString text = decodeText(bytes);
    const QChar delimiter = delimiterOf(text);
    int row = 1, column = 1;
    QString field;
    bool quoted = false, wasQuoted = false;
    auto endField = [&] {
        if (!field.isEmpty() || wasQuoted)
            sheet.set(row, column, {SpreadsheetCell::Kind::Text, field, 0});
        field.clear();
        wasQuoted = false;
        ++column;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == delimiter) {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            endField();
            ++row;
            column = 1;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || wasQuoted)
        endField();
    return sheet;
}

Worksheet Worksheet::read(const QString &path)
{
    using namespace SpreadsheetFormats;
    QFile file(path);
    if (!file.exists())
        throw SpreadsheetError(QStringLiteral("找不到文件“%1”。").arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(QStringLiteral("文件“%1”无法打开：%2")
                                   .arg(QDir::toNativeSeparators(path), file.errorString()));
    try {
        return readFile(file, path);
    } catch (const TooManyCells &) {
        throw SpreadsheetError(QStringLiteral("文件“%1”的单元格超过 %2 个，无法读取。")
                                   .arg(QDir::toNativeSeparators(path))
                                   .arg(MaxCells));
    }
}

Worksheet Worksheet::readFile(QFile &file, const QString &path)
{
    using namespace SpreadsheetFormats;
    const QByteArray head = file.read(8);
    const QString suffix = QFileInfo(path).suffix().toLower();
    Worksheet sheet;
    if (startsWith(head, "PK\x03\x04", 4) || startsWith(head, "PK\x05\x06", 4)) {
        file.close();
        readXlsx(path, sheet);
    } else if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        file.close();
        // An .xlsx saved with a password is an Office compound file holding the encrypted package.
        if (suffix == "xlsx")
            throw passwordProtected(path);
        readXls(path, sheet);
    } else if (suffix == "csv" || suffix == "txt") {
        file.seek(0);
        const QByteArray bytes = file.readAll();
        if (bytes.contains('\0'))
            throw notASpreadsheet(path);
        sheet = fromCsv(bytes);
    } else if (suffix == "xls" || suffix == "xlsx") {
        throw damaged(path);
    } else {
        throw notASpreadsheet(path);
    }
    return sheet;
}

const SpreadsheetCell &Worksheet::cell(int row, int column) const
{
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return EmptyCell;
    const auto c = r->second.find(column);
    return c == r->second.end() ? EmptyCell : c->second;
}

void Worksheet::set(int row, int column, SpreadsheetCell cell)
{
    if (row < 1 || column < 1)
        return;
    auto &cells = m_rows[row];
    auto [it, added] = cells.try_emplace(column);
    if (added && ++m_cellCount > MaxCells)
        throw TooManyCells();
    it->second = std::move(cell);
}

QString Worksheet::numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // A finance number or code typed as a number comes back as a double: 1234567890, never 1.23456789e+09.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 15);
}

double Worksheet::parseNumber(const QString &text, bool *ok)
{
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    QString t = text.trimmed();
    if (grouped.match(t).hasMatch())
        t.remove(',');
    bool converted = false;
    const double value = t.toDouble(&converted);
    converted = converted && std::isfinite(value);
    if (ok)
        *ok = converted;
    return converted ? value : 0;
}

QString Worksheet::text(int row, int column) const
{
    const SpreadsheetCell &c = cell(row, column);
    switch (c.kind) {
    case SpreadsheetCell::Kind::Empty: return {};
    case SpreadsheetCell::Kind::Text: return c.text;
    case SpreadsheetCell::Kind::Number: return numberText(c.number);
    case SpreadsheetCell::Kind::Boolean: return c.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return {};
}

double Worksheet::number(int row, int column, bool *ok) const
{
    const SpreadsheetCell &c = cell(row, column);
    if (ok)
        *ok = true;
    switch (c.kind) {
    case SpreadsheetCell::Kind::Empty: return 0;
    case SpreadsheetCell::Kind::Number:
    case SpreadsheetCell::Kind::Boolean: return c.number;
    case SpreadsheetCell::Kind::Text:
        if (c.text.trimmed().isEmpty())
            return 0;
        return parseNumber(c.text, ok);
    }
    return 0;
}
