/*
 * Checks a backup file, opened as m_db, before it is restored, and throws BackupRefusal on the
 * first problem found: Damaged with a readable reason through refuse and refuseValue, or WrongKind
 * or TooNew with no reason when the file is not this program's or is newer. disarm changes the
 * file: it drops foreign triggers, views and changed indexes, empties SQLite's statistics, and
 * refuses our tables that are not plain rowid tables or that have computed or default columns. The
 * other checks read tables and columns of the program's schema by name, so checkValues and
 * checkRelations assume checkTables has passed. alignLedger writes corrections into m_db.
 */
#include "backupcheck.h"
#include "ownschema.h"
#include "tablecopy.h"
#include "core/database.h"
#include "core/gbk.h"
#include "core/passwords.h"
#include "core/schema.h"
#include "core/startupchecks.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
using OwnSchema::Column;

// Every refusal raised here is of kind Damaged; WrongKind and TooNew are thrown directly by the
// checks, with an empty reason.
[[noreturn]] void refuse(const QString &reason)
{
    throw BackupRefusal{BackupRefusal::Damaged, reason};
}

// A stored value as the operator reads it in a message.
QString shown(const QVariant &value)
{
    // Null, binary and long text each get a short form, so one bad value never floods the message:
    // a 25-character text shows its first 20 characters and "…".
    if (value.isNull())
        return QStringLiteral("空");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("二进制数据");
    const QString text = value.toString();
    return text.size() > 20 ? text.left(20) + QStringLiteral("…") : text;
}

// The wording of each kind matches the test wrongKind makes for it.
QString expected(const Column &c)
{
    switch (c.kind) {
    case Column::Text: return QStringLiteral("应为文字");
    case Column::Integer: return QStringLiteral("应为整数");
    case Column::Real: return QStringLiteral("应为数字");
    // Precision 17 in 'g' form writes a bound such as 1e12 out in full, as 1000000000000, rather
    // than rounding it.
    case Column::Decimal: return QStringLiteral("应为绝对值小于 %1 的数字").arg(c.bound, 0, 'g', 17);
    case Column::Date: return QStringLiteral("应为 YYYY-MM-DD 形式的日期");
    case Column::Timestamp: return QStringLiteral("应为 YYYY-MM-DD HH:MM:SS 形式的时间");
    case Column::Blob: return QStringLiteral("应为二进制数据");
    }
    // Reached only for a kind outside the enum.
    return {};
}

// Holds for a value that is certainly not of the column's kind (a missing key included). Text too
// wide is decided afterwards, as SQLite cannot count GBK bytes.
QString wrongKind(const Column &c, const QString &value, const QString &bound)
{
    // The statement uses %1 for the column; the arg call at the end puts the quoted column into
    // every %1 at once, including the one a key prepends.
    QString sql;
    switch (c.kind) {
    case Column::Text: sql = QStringLiteral("typeof(%1) not in ('text', 'null')"); break;
    // The server keeps an integer in 32 bits.
    case Column::Integer:
        // A wide integer column only needs integer storage; any other integer column must also fit
        // 32 bits, so 2147483648 is refused.
        sql = c.wide ? QStringLiteral("typeof(%1) not in ('integer', 'null')")
                     : QStringLiteral("typeof(%1) not in ('integer', 'null') or %1 not between -2147483648 and 2147483647");
        break;
    // A real column also takes integer storage, since SQLite stores a whole number such as 3.0 as
    // an integer.
    case Column::Real: sql = QStringLiteral("typeof(%1) not in ('integer', 'real', 'null')"); break;
    // bound is a bind name such as ":bound2", not a number; checkValues binds the column's bound
    // to it.
    case Column::Decimal: sql = QStringLiteral("typeof(%1) not in ('integer', 'real', 'null') or abs(%1) >= ") + bound; break;
    // The forms the program stores: a date that SQLite would write differently is none of them.
    case Column::Date: sql = QStringLiteral("typeof(%1) not in ('text', 'null') or date(%1) is not %1"); break;
    // "is not" compares null as a value, so a text that datetime() cannot read (giving null) or
    // writes differently counts as wrong.
    case Column::Timestamp: sql = QStringLiteral("typeof(%1) not in ('text', 'null') or datetime(%1) is not %1"); break;
    case Column::Blob: sql = QStringLiteral("typeof(%1) not in ('blob', 'null')"); break;
    }
    // A key column may not be null, although null passes every kind test.
    if (c.key)
        sql = QStringLiteral("%1 is null or ") + sql;
    // The parentheses let the result be joined with "or" and also selected as a 0/1 column.
    return '(' + sql.arg(value) + ')';
}

// A text that may be too wide: its UTF-8 bytes are never fewer than its GBK bytes.
QString maybeTooWide(const Column &c, const QString &value)
{
    // A text within the width in UTF-8 bytes surely fits, so only the others go on to the exact
    // GBK count: with width 10, five Chinese characters take 15 UTF-8 bytes and are selected, then
    // Gbk::fits counts 10 GBK bytes and accepts them.
    return QStringLiteral("(typeof(%1) = 'text' and length(cast(%1 as blob)) > %2)").arg(value).arg(c.width);
}

// Document lines need their document and item, a return its stock-out (its lines may outlive a
// deleted stock-out line, whose return stays on record).
struct Relation {
    // A row of table is an orphan when no row of parent has parentColumn equal to its column.
    const char *table, *column, *parent, *parentColumn;
};
// checkRelations tests these pairs in this order and refuses the first orphan found.
constexpr Relation relations[] = {
    {"bgyprkmx", "rkbh", "bgyprkzb", "rkbh"}, {"bgyprkmx", "bgypbh", "bgypb", "bgypbh"},
    {"bgypckmx", "ckbh", "bgypckzb", "ckbh"}, {"bgypckmx", "bgypbh", "bgypb", "bgypbh"},
    {"ckthmx", "thdbh", "ckthzb", "thdbh"},   {"ckthmx", "bgypbh", "bgypb", "bgypbh"},
    {"ckthzb", "ckbh", "bgypckzb", "ckbh"},
    {"pdmx", "pdbh", "pdzb", "pdbh"},         {"pdmx", "bgypbh", "bgypb", "bgypbh"},
    {"pdjl", "pdbh", "pdzb", "pdbh"},         {"pdtz", "pdbh", "pdzb", "pdbh"},
    {"pdtz", "bgypbh", "bgypb", "bgypbh"},
};

// Values the stock-take's rules keep within bounds, which the column's type alone does not: what a
// posting would otherwise turn into stock no count could have given.
struct Rule {
    // bad is an SQL condition, placed into a where clause as it stands, that holds for a wrong
    // row; problem is UTF-8 text for the message.
    const char *table, *column, *bad, *problem;
};
// For spsl 1.234, spsl * 100 is 123.4 and differs from its rounding by 0.4, so it is refused; the
// 1e-6 margin lets 0.29, whose product is 28.999999999999996, pass.
constexpr Rule rules[] = {
    {"pdmx", "spsl", "spsl is not null and (spsl < 0 or spsl >= 1e12 or abs(spsl * 100 - round(spsl * 100)) > 1e-6)",
     "实盘数量应为不小于 0、最多两位小数的数量"},
    {"pdmx", "zmsl", "zmsl is null or abs(zmsl) >= 1e12", "账面数量超出范围"},
    {"pdzb", "zt", "zt is null or zt not in ('0', '1')", "状态应为 0 或 1"},
    {"pdzb", "mpbz", "mpbz is not null and mpbz not in ('0', '1')", "应为 0 或 1"},
    {"pdtz", "bgypbh", "not exists (select 1 from pdmx m where m.pdbh = pdtz.pdbh and m.bgypbh = pdtz.bgypbh)",
     "盘点表中没有这个物料"},
    // A movement count is raised by one at every movement; near the top of its type it would stop them.
    {"bgypkcb", "bdcs", "bdcs < 0 or bdcs > 1000000000", "变动次数超出范围"},
    {"pdmx", "bdcs", "bdcs < 0 or bdcs > 1000000000", "变动次数超出范围"},
};

// Every table and column name put into SQL here goes through this quoting.
QString q(const QString &name)
{
    return TableCopy::quoted(name);
}
}

// Names a row by its key values, such as "rkbh=…" joined with "、"; a table without keys, a row no
// longer found, or a null key part stops the loop short and falls back to the rowid.
QString BackupCheck::rowName(const QString &table, qint64 rowid)
{
    const OwnSchema::Table *own = OwnSchema::current().table(table);
    const QStringList keys = own ? own->keyColumns() : QStringList();
    if (!keys.isEmpty()) {
        QStringList columns;
        for (const QString &k : keys)
            columns << q(k);
        QSqlQuery row =
            m_db.exec(QStringLiteral("select %1 from %2 where rowid = :r").arg(columns.join(','), q(table)), {{"r", rowid}});
        if (row.next()) {
            QStringList parts;
            for (int i = 0; i < keys.size() && !row.isNull(i); ++i)
                parts << keys[i] + '=' + shown(row.value(i));
            if (parts.size() == keys.size())
                return parts.join(QStringLiteral("、"));
        }
    }
    return QStringLiteral("rowid %1").arg(rowid);
}

// The message reads as table (row) column: problem; refuse then throws, so nothing after a call
// runs.
void BackupCheck::refuseValue(const QString &table, qint64 rowid, const QString &column, const QString &problem)
{
    refuse(QStringLiteral("表 %1（%2）列 %3：%4").arg(table, rowName(table, rowid), column, problem));
}

// Entries are read into a list inside their own block, so no statement on sqlite_master is still
// open while the drops below change the schema.
void BackupCheck::disarm()
{
    const OwnSchema::Schema &own = OwnSchema::current();
    struct Entry {
        QString type, name, table, sql;
    };
    QList<Entry> entries;
    {
        QSqlQuery s = m_db.exec(QStringLiteral("select type, name, tbl_name, sql from sqlite_master"));
        while (s.next())
            entries.append({s.value(0).toString(), s.value(1).toString(), s.value(2).toString(), s.value(3).toString()});
    }
    // The program keeps no triggers or views, so every one is foreign. Triggers first: dropping a
    // view takes its triggers along.
    for (const char *type : {"trigger", "view", "index"}) {
        for (const Entry &e : std::as_const(entries)) {
            // Indexes SQLite makes for a key or unique constraint have no statement and cannot be
            // dropped.
            if (e.type != QLatin1String(type) || e.sql.isEmpty())  // an index of a key has no statement
                continue;
            // An index is kept only when its statement equals the program's exactly; the same name
            // with other columns is dropped.
            if (e.type == QLatin1String("index") && own.indexes.value(e.name.toLower()) == e.sql)
                continue;
            // "if exists" passes over an entry an earlier drop already took along.
            m_db.exec(QStringLiteral("drop %1 if exists %2").arg(e.type, q(e.name)));
        }
    }
    // Statistics steer how SQLite runs the checks; a crafted set could make them crawl.
    for (const Entry &e : std::as_const(entries))
        if (e.type == QLatin1String("table") && e.name.startsWith(QLatin1String("sqlite_stat"), Qt::CaseInsensitive))
            m_db.exec(QStringLiteral("delete from %1").arg(q(e.name)));

    // Only our own tables are tested; foreign tables stay, and checkTables refuses them later.
    for (const Entry &e : std::as_const(entries)) {
        if (e.type != QLatin1String("table") || !own.table(e.name))
            continue;  // a table that is not ours is never read
        // A virtual table starts with "create virtual table" and is refused here.
        if (!e.sql.startsWith(QLatin1String("create table"), Qt::CaseInsensitive))
            refuse(QStringLiteral("表 %1 的定义不是本程序的（不是普通的表）").arg(e.name));
        QSqlQuery kind = m_db.exec(QStringLiteral("select type, wr from pragma_table_list where name = :t and schema = 'main'"),
                                   {{"t", e.name}});
        // The type must be an ordinary table and wr 0, not a WITHOUT ROWID table, since the checks
        // and rowName address rows by rowid.
        if (!kind.next() || kind.value(0).toString() != QLatin1String("table") || kind.value(1).toInt() != 0)
            refuse(QStringLiteral("表 %1 的定义不是本程序的（不是普通的表）").arg(e.name));
        // Nothing of ours is computed by the table itself.
        QSqlQuery columns = m_db.exec(QStringLiteral("select name, hidden, dflt_value from pragma_table_xinfo(:t)"), {{"t", e.name}});
        // hidden is nonzero for generated and hidden columns; a declared default is refused just
        // as well.
        while (columns.next())
            if (columns.value(1).toInt() != 0 || !columns.isNull(2))
                refuse(QStringLiteral("表 %1 列 %2 的定义不是本程序的（有计算出的值）").arg(e.name, columns.value(0).toString()));
    }
}

void BackupCheck::checkIntegrity()
{
    // The argument limits the report to three messages; a sound file yields exactly one row, "ok".
    QSqlQuery result = m_db.exec(QStringLiteral("pragma integrity_check(3)"));
    QStringList problems;
    while (result.next())
        problems << result.value(0).toString();
    if (problems != QStringList{QStringLiteral("ok")})
        refuse(QStringLiteral("备份文件已损坏（完整性检查：%1）").arg(problems.join(QStringLiteral("；"))));
}

int BackupCheck::checkVersion()
{
    // Exactly one sysset row is required; kinds.next() below relies on this count.
    const int rows = m_db.scalar(QStringLiteral("select count(*) from sysset")).toInt();
    if (rows != 1)
        refuse(QStringLiteral("表 sysset 应有且只有一行，现有 %1 行").arg(rows));
    const StartupChecks::SystemRow row = StartupChecks::read(m_db);
    // A sysset without a schema version or without bbh marks a file that is not this program's,
    // rather than a damaged one.
    if (row.status == StartupChecks::SystemRow::NoSchemaVersion || !m_db.hasColumn(QStringLiteral("sysset"), QStringLiteral("bbh")))
        throw BackupRefusal{BackupRefusal::WrongKind, {}};
    QSqlQuery kinds = m_db.exec(QStringLiteral("select typeof(dbver), dbver, typeof(bbh), bbh from sysset"));
    kinds.next();
    const QString versions = QStringLiteral("0 到 %1").arg(Schema::currentVersion);
    // dbver must be stored as an integer; a text "5" is refused even though it would read as 5.
    if (kinds.value(0).toString() != QLatin1String("integer") || kinds.value(1).toLongLong() < 0)
        refuse(QStringLiteral("表 sysset 列 dbver：应为 %1 的整数，现为“%2”").arg(versions, shown(kinds.value(1))));
    if (!QStringList{"integer", "null"}.contains(kinds.value(2).toString()))
        refuse(QStringLiteral("表 sysset 列 bbh：应为整数，现为“%1”").arg(shown(kinds.value(3))));
    // Any version above Schema::currentVersion counts as too new, even where StartupChecks reports
    // otherwise.
    if (row.status == StartupChecks::SystemRow::ProgramTooOld || row.status == StartupChecks::SystemRow::SchemaTooNew
        || kinds.value(1).toLongLong() > Schema::currentVersion)
        throw BackupRefusal{BackupRefusal::TooNew, {}};
    // The version comes from StartupChecks' reading, which the typeof tests above have confirmed.
    return row.dbver;
}

int BackupCheck::plainPasswords()
{
    // Counts stored passwords that are not hashes; 0 when czyb has no kl column at all.
    int plain = 0;
    if (!m_db.hasColumn(QStringLiteral("czyb"), QStringLiteral("kl")))
        return 0;
    QSqlQuery passwords = m_db.exec(QStringLiteral("select kl from czyb where kl is not null"));
    while (passwords.next())
        plain += Passwords::isHash(passwords.value(0).toString()) ? 0 : 1;
    return plain;
}

// A missing table or column of ours means another kind of file (WrongKind); an extra one means a
// damaged file. Names compare without case.
void BackupCheck::checkTables()
{
    const OwnSchema::Schema &own = OwnSchema::current();
    const QStringList present = TableCopy::tables(m_db);
    for (const OwnSchema::Table &table : own.tables) {
        if (!present.contains(table.name, Qt::CaseInsensitive))
            throw BackupRefusal{BackupRefusal::WrongKind, {}};
        const QStringList columns = TableCopy::columns(m_db, table.name);
        for (const Column &c : table.columns)
            if (!columns.contains(c.name, Qt::CaseInsensitive))
                throw BackupRefusal{BackupRefusal::WrongKind, {}};
        for (const QString &c : columns)
            if (!table.column(c))
                refuse(QStringLiteral("表 %1 列 %2 不是本程序的列").arg(table.name, c));
    }
    for (const QString &table : present)
        if (!own.table(table))
            refuse(QStringLiteral("表 %1 不是本程序的表").arg(table));
}

// For each table, one query returns only rows with a possibly bad value; the reason is then told
// apart here.
void BackupCheck::checkValues()
{
    for (const OwnSchema::Table &table : OwnSchema::current().tables) {
        // One pass over the table: the rows with a value that is wrong, or may be too wide.
        QStringList selected{QStringLiteral("rowid")}, suspicious;
        QVariantMap binds;
        for (int i = 0; i < table.columns.size(); ++i) {
            const Column &c = table.columns[i];
            const QString bound = QStringLiteral(":bound%1").arg(i);
            if (c.kind == Column::Decimal)
                binds.insert(bound.mid(1), c.bound);
            const QString wrong = wrongKind(c, q(c.name), bound);
            selected << wrong << q(c.name);
            suspicious << wrong;
            if (c.kind == Column::Text && c.width > 0)
                suspicious << maybeTooWide(c, q(c.name));
        }
        QSqlQuery rows = m_db.exec(QStringLiteral("select %1 from %2 where %3")
                                       .arg(selected.join(','), q(table.name), suspicious.join(QStringLiteral(" or "))),
                                   binds);
        while (rows.next()) {
            const qint64 rowid = rows.value(0).toLongLong();
            for (int i = 0; i < table.columns.size(); ++i) {
                const Column &c = table.columns[i];
                const QVariant value = rows.value(2 + 2 * i);
                const QString name = c.name;
                if (rows.value(1 + 2 * i).toInt() != 0) {
                    // The open statement is ended before refuseValue, whose rowName runs another
                    // query on the same connection.
                    rows.finish();
                    // A null key gets its own message; refuseValue throws, so the general message
                    // below is not reached then.
                    if (c.key && value.isNull())
                        refuseValue(table.name, rowid, name, QStringLiteral("键不能为空"));
                    refuseValue(table.name, rowid, name, QStringLiteral("%1，现为“%2”").arg(expected(c), shown(value)));
                }
                // Rows selected only for their UTF-8 length reach here too; a text that fits in
                // GBK passes.
                if (c.kind == Column::Text && c.width > 0 && !value.isNull() && !Gbk::fits(value.toString(), c.width)) {
                    rows.finish();
                    refuseValue(table.name, rowid, name,
                                QStringLiteral("最多 %1 个字节（一个汉字算 2 个），现为“%2”").arg(c.width).arg(shown(value)));
                }
            }
        }
        const QStringList keys = table.keyColumns();
        if (keys.isEmpty())
            continue;
        QStringList quotedKeys;
        for (const QString &k : keys)
            quotedKeys << q(k);
        // scalar gives an invalid value when no key group has two rows; null keys were refused
        // above, so grouping nulls together cannot mislead.
        const QVariant twice = m_db.scalar(QStringLiteral("select min(rowid) from %1 group by %2 having count(*) > 1 limit 1")
                                               .arg(q(table.name), quotedKeys.join(',')));
        if (twice.isValid() && !twice.isNull())
            refuse(QStringLiteral("表 %1（%2）：这个键有不止一行").arg(table.name, rowName(table.name, twice.toLongLong())));
    }
}

// A null in the child column matches no parent row, so it counts as an orphan and shows as "空".
void BackupCheck::checkRelations()
{
    for (const Relation &r : relations) {
        const QString table = QLatin1String(r.table), column = QLatin1String(r.column);
        QSqlQuery orphan = m_db.exec(
            QStringLiteral("select rowid, %2 from %1 c where not exists (select 1 from %3 p where p.%4 = c.%2) limit 1")
                .arg(q(table), q(column), q(QLatin1String(r.parent)), q(QLatin1String(r.parentColumn))));
        if (!orphan.next())
            continue;
        const qint64 rowid = orphan.value(0).toLongLong();
        const QString value = shown(orphan.value(1));
        orphan.finish();
        refuseValue(table, rowid, column, QStringLiteral("表 %1 中没有“%2”").arg(QLatin1String(r.parent), value));
    }
    for (const Rule &r : rules) {
        const QString table = QLatin1String(r.table), column = QLatin1String(r.column);
        // The rule's condition is the whole where clause; the first matching row is refused.
        QSqlQuery bad = m_db.exec(QStringLiteral("select rowid, %2 from %1 where %3 limit 1").arg(q(table), q(column), QLatin1String(r.bad)));
        if (!bad.next())
            continue;
        const qint64 rowid = bad.value(0).toLongLong();
        const QString value = shown(bad.value(1));
        bad.finish();
        refuseValue(table, rowid, column, QStringLiteral("%1，现为“%2”").arg(QString::fromUtf8(r.problem), value));
    }
    // An adjustment moves stock only as part of a posting: one of an open stock-take (or of a
    // posting without its date) would change the stock and no statement would show when.
    QSqlQuery unposted = m_db.exec(QStringLiteral(
        "select rowid, pdbh from pdtz t where not exists "
        "(select 1 from pdzb h where h.pdbh = t.pdbh and h.zt = '1' and h.gzrq is not null) limit 1"));
    if (unposted.next()) {
        const qint64 rowid = unposted.value(0).toLongLong();
        const QString number = shown(unposted.value(1));
        unposted.finish();
        refuseValue(QStringLiteral("pdtz"), rowid, QStringLiteral("pdbh"), QStringLiteral("盘点单“%1”没有过账").arg(number));
    }
}

// lshb must have exactly one row, and every column in it must be non-null and at least 0, whatever
// columns it has.
void BackupCheck::checkCounters()
{
    const int rows = m_db.scalar(QStringLiteral("select count(*) from lshb")).toInt();
    if (rows != 1)
        refuse(QStringLiteral("表 lshb（流水号）应有且只有一行，现有 %1 行").arg(rows));
    QSqlQuery counters = m_db.exec(QStringLiteral("select * from lshb"));
    counters.next();
    for (int i = 0; i < counters.record().count(); ++i)
        if (counters.isNull(i) || counters.value(i).toLongLong() < 0)
            refuse(QStringLiteral("表 lshb 列 %1：应为不小于 0 的整数，现为“%2”")
                       .arg(counters.record().fieldName(i), shown(counters.value(i))));
}

// Unlike plainPasswords, which only counts, any password not stored as a hash is refused here.
void BackupCheck::checkOperators()
{
    {
        QSqlQuery passwords = m_db.exec(QStringLiteral("select rowid, kl from czyb where kl is not null"));
        while (passwords.next()) {
            if (Passwords::isHash(passwords.value(1).toString()))
                continue;
            const qint64 rowid = passwords.value(0).toLongLong();
            passwords.finish();
            refuseValue(QStringLiteral("czyb"), rowid, QStringLiteral("kl"), QStringLiteral("口令没有加密，本版本不能用它登录"));
        }
    }
    const QString nobody = QStringLiteral("，恢复后无人能够登录");
    if (!m_db.hasRow(QStringLiteral("select 1 from czyb")))
        refuse(QStringLiteral("表 czyb 中没有操作员") + nobody);
    const QVariantMap inUse{{"inUse", QStringLiteral("0")}, {"granted", QStringLiteral("1")}};
    // Only the inUse bind is passed, as this statement has no :granted.
    if (!m_db.hasRow(QStringLiteral("select 1 from czyb where tybz = :inUse and kl is not null"), {{"inUse", QStringLiteral("0")}}))
        refuse(QStringLiteral("表 czyb 中的操作员都已停用或没有口令") + nobody);
    // Needs an operator in use, with a password and the right of qx23, so the restored data can
    // still set up operators.
    if (!m_db.hasRow(QStringLiteral("select 1 from czyb where tybz = :inUse and qx23 = :granted and kl is not null"), inUse))
        refuse(QStringLiteral("表 czyb 中没有能够登录并有“操作员设置”权限（qx23）的操作员，恢复后无人能够设置操作员"));
}

// Compares the stored stock with the movements and corrects m_db when they differ; the differences
// found go back to the caller in either case.
QList<LedgerDifference> BackupCheck::alignLedger()
{
    StockLedger ledger(m_db);
    const LedgerComparison comparison = ledger.compare();
    if (!comparison.agrees())
        ledger.correct(comparison.differences);
    return comparison.differences;
}
