#include "referenceimport.h"
#include "core/commands.h"
#include "core/counters.h"
#include "core/database.h"
#include "core/gbk.h"
#include "core/operationlog.h"
#include "core/session.h"
#include "spreadsheet/spreadsheetreader.h"
#include <QRegularExpression>
#include <QSqlQuery>
#include <optional>
#include <stdexcept>

namespace {
// A column of the target table filled from the sheet, with its width in GBK bytes.
struct Column {
    QString name;
    int maxBytes = 0;
    QString what;  // how the log and the layout text call it
};

// The parent a row names in column 3, which must exist already.
struct Parent {
    Column column;
    QString table;
    QString key;
    QString emptyLine;
    QString wrongLine;
    bool wrongLineShowsCode = false;
};

// A column elsewhere that holds codes of the kind's table: a row it names is in use.
struct User {
    QString table;
    QString column;
};

struct KindDescription {
    QString caption;
    QString table;
    Column code, name;
    std::optional<Parent> parent;
    bool writesUnit = false;  // imported rows belong to the unit "5"
    QString status;           // zt of imported rows
    std::optional<Counter> counter;
    QList<User> users;
};

const KindDescription &describe(ReferenceKind kind)
{
    static const KindDescription departments{
        QStringLiteral("部门信息"), "sybmb", {"sybmbh", 20, "部门编号"}, {"sybmmc", 50, "部门名称"}, std::nullopt, true, "0",
        std::nullopt, {{"zcb", "sybmbh"}, {"syrb", "sybmbh"}, {"bgypckzb", "sybmbh"}}};
    static const KindDescription persons{
        QStringLiteral("人员信息"), "syrb", {"syrbh", 8, "人员编号"}, {"syrmc", 30, "人员姓名"},
        Parent{{"sybmbh", 20, "所属部门编号"}, "sybmb", "sybmbh", QStringLiteral("部门编号为空，转入下一行。"),
               QStringLiteral("所属部门编号错误，转入下一行。"), true},
        true, "0", Counter::rylsh, {{"zcb", "syrbh"}, {"bgypckzb", "syrbh"}, {"bgypckzb", "lyrbh"}}};
    static const KindDescription categories{
        QStringLiteral("资产类别"), "zclbb", {"lbbh", 10, "类别编号"}, {"lbmc", 50, "类别名称"}, std::nullopt, false, "5",
        std::nullopt, {{"zcb", "zclbbh"}, {"mxlbb", "lbbh"}}};
    static const KindDescription subcategories{
        QStringLiteral("明细类别"), "mxlbb", {"mxlbbh", 10, "明细类别编号"}, {"mxlbmc", 50, "明细类别名称"},
        Parent{{"lbbh", 10, "所属类别编号"}, "zclbb", "lbbh", QStringLiteral("类别编号为空，转入下一行。"),
               QStringLiteral("所属类别编号错误，转入下一行。"), false},
        false, "0", Counter::mxlblsh, {{"zcb", "mxlbbh"}, {"mxlbxmb", "mxlbbh"}}};
    switch (kind) {
    case ReferenceKind::Departments: return departments;
    case ReferenceKind::Persons: return persons;
    case ReferenceKind::Categories: return categories;
    case ReferenceKind::Subcategories: return subcategories;
    }
    return departments;
}

// Ends the import: everything is rolled back and the reason closes the log.
class ImportFailed : public std::runtime_error {
public:
    explicit ImportFailed(const QString &reason) : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

QString widthText(int bytes)
{
    return QStringLiteral("最多%1个字符（%2个汉字）").arg(bytes).arg(bytes / 2);
}

// A value the column cannot hold stops the whole import rather than being cut short.
void checkWidth(int row, const Column &column, const QString &value)
{
    if (!Gbk::fits(value, column.maxBytes))
        throw ImportFailed(QStringLiteral("第[%1]行的%2“%3”太长，%4。").arg(row).arg(column.what, value, widthText(column.maxBytes)));
}

// A line break, tab or NUL inside a code or name would be stored unseen and match nothing.
void checkCharacters(int row, const Column &column, const QString &value)
{
    const QString forbidden = Worksheet::forbiddenCharacterIn(value);
    if (!forbidden.isEmpty())
        throw ImportFailed(QStringLiteral("第[%1]行的%2含有不能保存的字符（%3），请在电子表格中删去后重新导入。")
                               .arg(row)
                               .arg(column.what, forbidden));
}

// The codes of the table that something still refers to, in code order.
QStringList codesInUse(Database &db, const KindDescription &d)
{
    QStringList conditions;
    for (const User &u : d.users)
        conditions << QStringLiteral("%1 in (select %2 from %3)").arg(d.code.name, u.column, u.table);
    QSqlQuery q = db.exec(QStringLiteral("select %1 from %2 where %3 order by %1").arg(d.code.name, d.table, conditions.join(" or ")));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// The number of a code of the form counters give (the unit's prefix and four digits), or nothing.
std::optional<int> drawnNumber(const QString &code)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    const QString prefix = session().pubsydwjc;
    if (!code.startsWith(prefix))
        return std::nullopt;
    const QString rest = code.mid(prefix.size());
    if (!fourDigits.match(rest).hasMatch())
        return std::nullopt;
    return rest.toInt();
}

QString insertStatement(const KindDescription &d)
{
    QStringList columns{d.code.name, d.name.name};
    if (d.parent)
        columns << d.parent->column.name;
    if (d.writesUnit)
        columns << QStringLiteral("sydwbh");
    columns << QStringLiteral("zt");
    QStringList placeholders;
    for (const QString &c : columns)
        placeholders << ':' + c;
    return QStringLiteral("insert into %1 (%2) values (%3)").arg(d.table, columns.join(','), placeholders.join(','));
}

// What a run did, for the operation log.
struct Counts {
    int deleted = 0, imported = 0, duplicate = 0, nameless = 0, parentWrong = 0;

    QString summary(bool deleteExisting, const QString &source) const
    {
        QStringList parts;
        if (!source.isEmpty())
            parts << QStringLiteral("文件：%1").arg(source);
        if (deleteExisting)
            parts << QStringLiteral("删除原数据 %1 行").arg(deleted);
        parts << QStringLiteral("导入 %1 行").arg(imported);
        const int skipped = duplicate + nameless + parentWrong;
        if (skipped > 0) {
            QStringList why;
            if (duplicate > 0)
                why << QStringLiteral("编号重复 %1").arg(duplicate);
            if (nameless > 0)
                why << QStringLiteral("名称为空 %1").arg(nameless);
            if (parentWrong > 0)
                why << QStringLiteral("上级编号为空或错误 %1").arg(parentWrong);
            parts << QStringLiteral("跳过 %1 行（%2）").arg(skipped).arg(why.join(QStringLiteral("，")));
        }
        return parts.join(QStringLiteral("；"));
    }
};

// Appends to `log` as it goes, so a failure leaves the lines up to the row that stopped it.
void importRows(Database &db, const KindDescription &d, const Worksheet &sheet, bool deleteExisting, QStringList &log,
                Counts &counts)
{
    QStringList inUse;
    if (deleteExisting) {
        inUse = codesInUse(db, d);
        counts.deleted = db.change(QStringLiteral("delete from %1").arg(d.table));
        log << QStringLiteral("删除原数据完毕。");
    }
    log << QStringLiteral("开始导入[%1]数据").arg(d.caption);

    PreparedStatement exists(db, QStringLiteral("select * from %1 where %2 = :code").arg(d.table, d.code.name));
    std::optional<PreparedStatement> parentExists;
    if (d.parent)
        parentExists.emplace(db, QStringLiteral("select * from %1 where %2 = :code").arg(d.parent->table, d.parent->key));
    PreparedStatement insert(db, insertStatement(d));

    int highestDrawn = 0;
    for (int row = 1;; ++row) {
        log << QStringLiteral("第[%1]行：").arg(row);
        const QString code = sheet.text(row, 1).trimmed();
        if (code.isEmpty())
            break;
        checkCharacters(row, d.code, code);
        if (exists.hasRow({{"code", code}})) {
            ++counts.duplicate;
            log << QStringLiteral("编号重复，转入下一行。");
            continue;
        }
        const QString name = sheet.text(row, 2).trimmed();
        if (name.isEmpty()) {
            ++counts.nameless;
            log << QStringLiteral("名称为空，转入下一行。");
            continue;
        }
        checkCharacters(row, d.name, name);
        QVariantMap values{{d.code.name, code}, {d.name.name, name}, {"zt", d.status}};
        QString done = QStringLiteral("------------------成功导入一行：") + code + ',' + name;
        if (d.parent) {
            const QString parent = sheet.text(row, 3).trimmed();
            if (parent.isEmpty()) {
                ++counts.parentWrong;
                log << d.parent->emptyLine;
                continue;
            }
            checkCharacters(row, d.parent->column, parent);
            if (!parentExists->hasRow({{"code", parent}})) {
                ++counts.parentWrong;
                log << d.parent->wrongLine + (d.parent->wrongLineShowsCode ? parent : QString());
                continue;
            }
            checkWidth(row, d.parent->column, parent);
            values.insert(d.parent->column.name, parent);
            done += ',' + parent;
        }
        if (d.writesUnit)
            values.insert(QStringLiteral("sydwbh"), QStringLiteral("5"));
        checkWidth(row, d.code, code);
        checkWidth(row, d.name, name);
        insert.exec(values);
        ++counts.imported;
        inUse.removeAll(code);
        if (d.counter)
            highestDrawn = qMax(highestDrawn, drawnNumber(code).value_or(0));
        log << done;
    }
    log << QStringLiteral("编号为空，导入结束。");

    if (!inUse.isEmpty())
        throw ImportFailed(QStringLiteral("以下编号仍在使用，不能删除：") + inUse.join(QStringLiteral("、")));
    if (d.counter && highestDrawn > 0)
        Counters(db).raisePast(*d.counter, highestDrawn);
}
}

QList<ReferenceKind> ReferenceImport::kinds()
{
    return {ReferenceKind::Departments, ReferenceKind::Persons, ReferenceKind::Categories, ReferenceKind::Subcategories};
}

QString ReferenceImport::caption(ReferenceKind kind)
{
    return describe(kind).caption;
}

QString ReferenceImport::layoutText(ReferenceKind kind)
{
    const KindDescription &d = describe(kind);
    QStringList lines;
    lines << QStringLiteral("文件：EXCEL（.xls、.xlsx）或逗号分隔的文本（.csv，UTF-8 或 GBK 编码），只读第一个工作表。")
          << QStringLiteral("不要标题行，从第1行读起，每行一条：")
          << QStringLiteral("第1列：%1，%2；").arg(d.code.what, widthText(d.code.maxBytes))
          << QStringLiteral("第2列：%1，%2；").arg(d.name.what, widthText(d.name.maxBytes));
    if (d.parent)
        lines << QStringLiteral("第3列：%1，须是已有的编号；").arg(d.parent->column.what);
    lines << QStringLiteral("第1列为空的行结束导入。编号已存在或名称为空的行不导入。");
    if (d.counter)
        lines << QStringLiteral("以后手工增加的编号接在导入的最大编号之后。");
    return lines.join('\n');
}

QStringList ReferenceImport::columnTitles(ReferenceKind kind)
{
    const KindDescription &d = describe(kind);
    QStringList titles{d.code.what, d.name.what};
    if (d.parent)
        titles << d.parent->column.what;
    return titles;
}

QString ReferenceImport::failureLine(const QString &reason)
{
    return QStringLiteral("导入失败，已全部撤销：") + reason;
}

ReferenceImport::Outcome ReferenceImport::run(ReferenceKind kind, const Worksheet &sheet, bool deleteExisting,
                                              const QString &source)
{
    // The log of a rolled-back attempt stays up to the failure, so the user sees the row that
    // stopped it; its last line says that none of it was kept.
    Outcome outcome;
    try {
        Transaction tx(m_db);
        Counts counts;
        importRows(m_db, describe(kind), sheet, deleteExisting, outcome.log, counts);
        // A run that neither deleted nor imported a row changed nothing, and leaves nothing to record.
        if (counts.deleted > 0 || counts.imported > 0)
            OperationLog::append(m_db, {Commands::DataImport, QStringLiteral("导入"), describe(kind).caption,
                                        counts.summary(deleteExisting, source)});
        tx.commit();
        outcome.imported = true;
    } catch (const ImportFailed &e) {
        outcome.log << failureLine(e.reason());
    } catch (const DbError &e) {
        outcome.log << failureLine(e.message());
    }
    return outcome;
}
