/*
 * Keeps stock-take sheets. create snapshots each chosen item's book quantity and movement count
 * into pdmx lines under a new pdzb header. count, addItem, resnapshot and importCounts then change
 * those lines, and count, resnapshot and importCounts also record each entry in pdjl. Each of
 * these four first checks through refusalFor, inside its own transaction, that the sheet exists
 * and is unposted (zt '0'). post turns the differences into stock movements and pdtz rows, and
 * post and remove act on the header only where zt is '0'. Items are taken in code order
 * throughout, and readCounts turns a spreadsheet into the CountLines that importCounts stores.
 */
#include "stocktake.h"
#include "core/dataclock.h"
#include "core/database.h"
#include "core/operationlog.h"
#include "core/decimals.h"
#include "core/heldrows.h"
#include "core/session.h"
#include "spreadsheet/spreadsheetreader.h"
#include <QHash>
#include <algorithm>
#include <cmath>

namespace {
// How an entry of pdjl came about.
constexpr QChar Typed = 'R', Added = 'A', Imported = 'I', ImportedAdded = 'J', Resnapshot = 'S', CountedAsZero = 'Z';

// Turns a stored pdjl fs letter into its words for display; a letter not in the table is shown as
// it is.
QString entryWords(const QString &how)
{
    static const QHash<QString, QString> words = {{"R", QStringLiteral("录入")}, {"A", QStringLiteral("累加")},
                                                  {"I", QStringLiteral("导入")}, {"J", QStringLiteral("导入累加")},
                                                  {"S", QStringLiteral("重新快照")}, {"Z", QStringLiteral("未盘按0处理")}};
    return words.value(how, how);
}

// The sheet's columns, as every list of a sheet starts.
const QString SheetColumns = QStringLiteral(
    "m.bgypbh, b.bgypmc, b.bgypgg, u.jldwmc, b.txm, b.zjm, m.zmsl, m.spsl");
// Every sheet list starts from pdmx m; the left joins keep a line whose item or unit row is gone.
const QString SheetJoins = QStringLiteral(
    "from pdmx m left join bgypb b on b.bgypbh = m.bgypbh left join bgjldwb u on u.jldwbh = b.jldwbh");

// Every quantity written to spsl or pdjl passes this same rounding, first as a StockArithmetic
// quantity, then to the stored form.
double storedQuantity(double q)
{
    return Decimals::stored(StockArithmetic::quantity(q));
}

// A quantity of at most two decimals, as a count is typed.
bool quantityOfTwoDecimals(double q)
{
    // True when rounding as a quantity gives the same value as the stored form, the test that
    // readCounts and post apply to a count.
    return StockArithmetic::quantity(q) == Decimals::stored(q);
}
}

int StockTake::findOnSheet(const RowSet &sheet, const QString &text)
{
    // Blank or whitespace-only text finds nothing.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    const int code = sheet.columnIndex("bgypbh"), barcode = sheet.columnIndex("txm"), mnemonic = sheet.columnIndex("zjm");
    struct Search {
        int column;
        Qt::CaseSensitivity sensitivity;
        QString value;
    };
    // As the document windows find an item: exactly as typed first, so a scanned bar code never
    // lands on another item whose code differs only in case.
    const Search searches[] = {{code, Qt::CaseSensitive, t}, {barcode, Qt::CaseSensitive, t}, {code, Qt::CaseInsensitive, t},
                               {barcode, Qt::CaseInsensitive, t}, {mnemonic, Qt::CaseInsensitive, t.toUpper()}};
    // The searches run in priority order over all rows, so an exact match anywhere beats a
    // case-insensitive match earlier on the sheet. For example, with "ab1" on row 0 and "AB1" on
    // row 3, typing "AB1" gives row 3. The mnemonic is compared upper-cased and regardless of
    // case.
    for (const Search &s : searches)
        for (int r = 0; r < sheet.rowCount(); ++r)
            if (sheet.at(r, s.column).toString().compare(s.value, s.sensitivity) == 0)
                return r;
    return -1;
}

bool StockTake::validQuantity(double quantity)
{
    // NaN and infinity fail isfinite, and negatives and anything from LargestQuantity up are
    // refused, so 0 is a valid count.
    return std::isfinite(quantity) && quantity >= 0 && quantity < LargestQuantity;
}

// Each caller binds :p to the sheet number and :t to the snapshot stamp; an item without a stock
// row snapshots as 0 with movement count 0.
QString StockTake::snapshotSelect(const QString &where) const
{
    // The book quantity and the movement count of the stock row, read together: an item moved
    // afterwards shows a count that differs from the one kept here.
    return QStringLiteral("select :p, b.bgypbh, coalesce(k.kcsl, 0), coalesce(k.bdcs, 0), :t "
                          "from bgypb b left join bgypkcb k on k.bgypbh = b.bgypbh where ")
        + where;
}

namespace {
QString logCommand()
{
    // Every stock-take action is logged under the stock-take kind's entry command.
    return DocumentKinds::of(DocumentKind::StockTake).entryCommand;
}
}

SaveResult StockTake::create(const NewStockTake &take)
{
    // The remark is trimmed before its length is checked, so surrounding spaces do not count
    // against 255; a refusal names the field Edit2.
    const QString remark = take.remark.trimmed();
    if (!DocumentSave::textsFit({{remark, 255}}))
        return SaveResult::refused(QStringLiteral("备注太长，请缩短后再保存。"), QStringLiteral("Edit2"));
    // One clock reading stamps the header's jlsj and every line's kzsj, so the whole sheet carries
    // one snapshot time.
    const QDateTime now = DataClock::now(m_db);
    // header and rest are handed to DocumentSave::run, which passes them the sheet number. The
    // header starts at zt '0', and the categories are stored comma-joined, as header() splits them
    // again.
    const auto header = [&](const QString &number) {
        m_db.exec(QStringLiteral("insert into pdzb (pdbh, pdrq, lbfw, bz, mpbz, zt, czybh, jlsj, sydwbh) "
                                 "values (:n, :d, :l, :b, :m, '0', :o, :t, :u)"),
                  {{"n", number}, {"d", take.date}, {"l", take.categories.join(',')}, {"b", remark},
                   {"m", take.blind ? "1" : "0"}, {"o", session().pubczybh}, {"t", DataClock::stamp(now)}, {"u", session().pubsydwbh}});
    };
    const auto rest = [&](const QString &number) {
        QVariantMap binds{{"p", number}, {"t", DataClock::stamp(now)}};
        // An item with zt '9' enters only with non-zero stock; a null zt counts as not '9'.
        QString where = QStringLiteral("((b.zt <> '9' or b.zt is null) or coalesce(k.kcsl, 0) <> 0)");
        if (!take.categories.isEmpty()) {
            // The chosen categories are checked through checkStillThere before they filter, and
            // each is bound as its own parameter; two categories give "b.bgyplbbh in (:c0,:c1)".
            DocumentSave::checkStillThere(m_db, QStringLiteral("bgyplbb"), QStringLiteral("bgyplbbh"), take.categories);
            QStringList names;
            for (int i = 0; i < take.categories.size(); ++i) {
                names << QStringLiteral(":c%1").arg(i);
                binds.insert(QStringLiteral("c%1").arg(i), take.categories[i]);
            }
            where += QStringLiteral(" and b.bgyplbbh in (%1)").arg(names.join(','));
        }
        // One statement: the engine reads every stock row at one moment. On a server the items
        // stay held until the end, so none is deleted under the new sheet; they are taken in code
        // order, as a save takes its items, so a stock-in that sets the prices of two of them never
        // waits for this in a circle.
        const QString hold = m_db.isServer() ? QStringLiteral(" for share of b") : QString();
        // items counts the lines the insert made, for the log text.
        const int items = m_db.exec(QStringLiteral("insert into pdmx (pdbh, bgypbh, zmsl, bdcs, kzsj) ") + snapshotSelect(where)
                                        + QStringLiteral(" order by b.bgypbh") + hold,
                                    binds)
                              .numRowsAffected();
        OperationLog::append(m_db, {logCommand(), QStringLiteral("新增"), number,
                                    QStringLiteral("盘点 %1 种物料，类别：%2%3")
                                        .arg(items)
                                        .arg(take.categories.isEmpty() ? QStringLiteral("全部") : take.categories.join(QStringLiteral("、")),
                                             take.blind ? QStringLiteral("，盲盘") : QString())});
    };
    return DocumentSave::run(m_db, DocumentKind::StockTake, take.date, header, rest);
}

std::optional<StockTakeHeader> StockTake::header(const QString &number)
{
    // An unknown number gives nullopt.
    QSqlQuery q = m_db.exec(QStringLiteral("select pdbh, pdrq, lbfw, bz, mpbz, zt, czybh, jlsj, gzrq, gzczy from pdzb where pdbh = :p"),
                            {{"p", number}});
    if (!q.next())
        return std::nullopt;
    StockTakeHeader h;
    h.number = q.value(0).toString();
    h.date = q.value(1).toDate();
    // SkipEmptyParts turns the empty lbfw of an all-category sheet into an empty list, as create
    // stored it.
    h.categories = q.value(2).toString().split(',', Qt::SkipEmptyParts);
    h.remark = q.value(3).toString();
    // blind and posted are true only for the text '1'.
    h.blind = q.value(4).toString() == QLatin1String("1");
    h.posted = q.value(5).toString() == QLatin1String("1");
    h.operatorCode = q.value(6).toString();
    h.created = q.value(7).toDateTime();
    h.postedOn = q.value(8).toDate();
    h.postedBy = q.value(9).toString();
    return h;
}

RowSet StockTake::list()
{
    // Newest sheet number first; hs counts a sheet's lines and ps counts those holding a count
    // (spsl not null).
    return m_db.rows(QStringLiteral(
        "select h.pdbh, h.pdrq, h.bz, h.mpbz, h.zt, h.czybh, h.gzrq,"
        " (select count(*) from pdmx m where m.pdbh = h.pdbh) as hs,"
        " (select count(*) from pdmx m where m.pdbh = h.pdbh and m.spsl is not null) as ps "
        "from pdzb h order by h.pdbh desc"));
}

RowSet StockTake::sheet(const QString &number)
{
    return m_db.rows(QStringLiteral("select %1 %2 where m.pdbh = :p order by m.bgypbh").arg(SheetColumns, SheetJoins),
                     {{"p", number}});
}

bool StockTake::heldItems(const QStringList &items)
{
    // Only RecordGone becomes false; any other exception passes through to the caller, and on
    // false the caller must return without committing.
    try {
        HeldRows::requireAll(m_db, QStringLiteral("bgypb"), QStringLiteral("bgypbh"), items);
        return true;
    } catch (const RecordGone &) {
        return false;  // the caller's transaction rolls back
    }
}

std::optional<QString> StockTake::refusalFor(const QString &number)
{
    // On a server the header is read for share, so a post, which updates that row, cannot change
    // it between this check and the caller's commit.
    const QString hold = m_db.isServer() ? QStringLiteral(" for share") : QString();
    const QVariant state = m_db.scalar(QStringLiteral("select zt from pdzb where pdbh = :p") + hold, {{"p", number}});
    // No row means the sheet was deleted, and any zt other than '0' means it is posted.
    if (!state.isValid())
        return RecordGone::text();
    if (state.toString() != QLatin1String("0"))
        return postedMessage();
    return std::nullopt;
}

QString StockTake::entrySql()
{
    return QStringLiteral("insert into pdjl (pdbh, bgypbh, sl, fs, czybh, gzz, jlsj) values (:p, :b, :q, :f, :o, :w, :t)");
}

QVariantMap StockTake::entryValues(const QString &number, const QString &item, double quantity, QChar how, const QDateTime &when)
{
    return {{"p", number}, {"b", item}, {"q", quantity}, {"f", QString(how)}, {"o", session().pubczybh},
            {"w", DataClock::workstation().left(50)}, {"t", DataClock::stamp(when)}};
}

StockTake::Outcome StockTake::count(const QString &number, const QString &item, double quantity, Mode mode)
{
    // The typed quantity is checked before rounding, and the sum is checked again below, since
    // adding two valid counts can reach LargestQuantity.
    if (!validQuantity(quantity))
        return {Outcome::Refused, quantityMessage()};
    const double q = storedQuantity(quantity);
    const QDateTime now = DataClock::now(m_db);
    Transaction tx(m_db);
    if (auto refusal = refusalFor(number))
        return {Outcome::Refused, *refusal};
    // On a server the line is locked for update, so two workstations adding to one item in turn
    // each build on the other's total.
    const QString hold = m_db.isServer() ? QStringLiteral(" for update") : QString();
    QSqlQuery line = m_db.exec(QStringLiteral("select spsl from pdmx where pdbh = :p and bgypbh = :b") + hold,
                               {{"p", number}, {"b", item}});
    // An item not on the sheet is reported as NotOnSheet, and nothing is written.
    if (!line.next())
        return {Outcome::NotOnSheet};
    const QVariant before = line.value(0);
    // First never overwrites: an existing count comes back with its value, so the caller can ask
    // again in another mode.
    if (!before.isNull() && mode == Mode::First)
        return {Outcome::AlreadyCounted, {}, before.toDouble()};
    // Add on a line counted at 4 with 2.5 typed stores 6.5; any other mode, or Add on an uncounted
    // line, stores just the typed quantity.
    const double counted = mode == Mode::Add && !before.isNull() ? storedQuantity(before.toDouble() + q) : q;
    if (!validQuantity(counted))
        return {Outcome::Refused, quantityMessage()};
    m_db.changeRow(QStringLiteral("update pdmx set spsl = :q where pdbh = :p and bgypbh = :b"),
                   {{"q", counted}, {"p", number}, {"b", item}});
    // pdjl records the typed amount, not the new total: A for an add, R otherwise.
    m_db.exec(entrySql(), entryValues(number, item, q, mode == Mode::Add ? Added : Typed, now));
    tx.commit();
    return {Outcome::Stored, {}, counted};
}

StockTake::Outcome StockTake::addItem(const QString &number, const QString &item)
{
    const QDateTime now = DataClock::now(m_db);
    Transaction tx(m_db);
    if (auto refusal = refusalFor(number))
        return {Outcome::Refused, *refusal};
    // Held on a server until the end: the item cannot be deleted under its new line.
    if (!heldItems({item}))
        return {Outcome::Refused, RecordGone::text()};
    // Added at another workstation meanwhile: nothing changes here, and nothing is logged.
    if (m_db.exec(QStringLiteral("insert into pdmx (pdbh, bgypbh, zmsl, bdcs, kzsj) ")
                      + snapshotSelect(QStringLiteral("b.bgypbh = :b")) + QStringLiteral(" on conflict (pdbh, bgypbh) do nothing"),
                  {{"p", number}, {"b", item}, {"t", DataClock::stamp(now)}})
            .numRowsAffected()
        == 1)
        OperationLog::append(m_db, {logCommand(), QStringLiteral("增加物料"), number, QStringLiteral("物料 ") + item});
    tx.commit();
    return {Outcome::Stored};
}

StockTake::Outcome StockTake::resnapshot(const QString &number, const QStringList &items, bool uncountedOnly)
{
    const QDateTime now = DataClock::now(m_db);
    Transaction tx(m_db);
    if (auto refusal = refusalFor(number))
        return {Outcome::Refused, *refusal};
    // A re-snapshot rereads the stock row, stamps kzsj and clears the count. With uncountedOnly
    // the update matches only lines still uncounted, so a count taken meanwhile is kept.
    PreparedStatement again(m_db, QStringLiteral(
        "update pdmx set zmsl = coalesce((select k.kcsl from bgypkcb k where k.bgypbh = pdmx.bgypbh), 0),"
        " bdcs = coalesce((select k.bdcs from bgypkcb k where k.bgypbh = pdmx.bgypbh), 0), kzsj = :t, spsl = null "
        "where pdbh = :p and bgypbh = :b") + (uncountedOnly ? QStringLiteral(" and spsl is null") : QString()));
    PreparedStatement book(m_db, QStringLiteral("select zmsl from pdmx where pdbh = :p and bgypbh = :b"));
    PreparedStatement entry(m_db, entrySql());
    // Items are sorted so the lines change in code order, as in the other calls.
    QStringList sorted = items;
    std::sort(sorted.begin(), sorted.end());
    QStringList countedMeanwhile;
    for (const QString &item : std::as_const(sorted)) {
        if (uncountedOnly) {
            // change returns the number of rows changed; anything but 1 puts the item on
            // countedMeanwhile, and the item gets no entry.
            if (again.change({{"p", number}, {"b", item}, {"t", DataClock::stamp(now)}}) != 1) {
                countedMeanwhile << item;
                continue;
            }
        } else {
            // Without uncountedOnly every listed line is re-snapshotted and its count is
            // discarded.
            again.changeRow({{"p", number}, {"b", item}, {"t", DataClock::stamp(now)}});
        }
        // The entry records the new book quantity read back from pdmx, marked S.
        entry.exec(entryValues(number, item, book.scalar({{"p", number}, {"b", item}}).toDouble(), Resnapshot, now));
    }
    // Only the items actually re-snapshotted are logged, and with none no log line is written.
    QStringList taken = sorted;
    for (const QString &item : std::as_const(countedMeanwhile))
        taken.removeOne(item);
    if (!taken.isEmpty())
        OperationLog::append(m_db, {logCommand(), QStringLiteral("重新快照"), number,
                                    QStringLiteral("%1 种物料：%2").arg(taken.size()).arg(OperationLog::listedBriefly(taken))});
    tx.commit();
    // The commit comes before the kept items are reported, so the rest of the re-snapshot stands.
    if (!countedMeanwhile.isEmpty())
        return {Outcome::Stored, QStringLiteral("以下物料刚在其他工作站盘点过，保留其实盘数量，没有重新快照：") + countedMeanwhile.join(QStringLiteral("、"))};
    return {Outcome::Stored};
}

RowSet StockTake::linesWithMovement(const QString &number, bool counted)
{
    // yd: the stock row changed since the line's snapshot (its movement count differs, or it holds
    // another quantity); ydsl: by how much. A posted sheet shows what its posting wrote: the price
    // and amount of each adjustment (tdj, tje), and no movement (its own posting moved the rows).
    const bool posted = m_db.hasRow(QStringLiteral("select 1 from pdzb where pdbh = :p and zt = '1'"), {{"p", number}});
    const QString moved = posted ? QStringLiteral("''")
                                 : QStringLiteral("case when coalesce(k.bdcs, 0) <> coalesce(m.bdcs, 0) or coalesce(k.kcsl, 0) <> m.zmsl "
                                                  "then '1' else '' end");
    // %3 makes the filter spsl is not null for counted lines and is null for uncounted ones. dj
    // prefers the posted pdtz price over the item's current one. For example, a snapshot of zmsl
    // 10 and bdcs 3 with a stock-in since (kcsl 12, bdcs 4) gives yd '1' and ydsl 2.
    return m_db.rows(QStringLiteral(
                         "select %1, coalesce(t.dj, b.dj) as dj, t.je as tje, %4 as yd,"
                         " coalesce(k.kcsl, 0) - m.zmsl as ydsl "
                         "%2 left join bgypkcb k on k.bgypbh = m.bgypbh "
                         "left join pdtz t on t.pdbh = m.pdbh and t.bgypbh = m.bgypbh "
                         "where m.pdbh = :p and m.spsl is %3 null order by m.bgypbh")
                         .arg(SheetColumns, SheetJoins, counted ? QStringLiteral("not") : QString(), moved),
                     {{"p", number}});
}

namespace {
// The quantity moved since the snapshot, for a moved line only.
void keepMovedQuantity(RowSet &lines)
{
    // ydsl is kept, rounded, only where yd is set; on unmoved lines it becomes null, so no
    // movement is shown there.
    const int moved = lines.columnIndex("yd"), since = lines.columnIndex("ydsl");
    for (int r = 0; r < lines.rowCount(); ++r)
        lines.setValue(r, since, lines.at(r, moved).toString().isEmpty() ? QVariant() : QVariant(Decimals::stored(lines.at(r, since).toDouble())));
}
}

RowSet StockTake::differences(const QString &number)
{
    RowSet lines = linesWithMovement(number, true);
    keepMovedQuantity(lines);
    // Each result row has the line's columns followed by cysl, pdlx and cyje, in that order.
    RowSet result(lines.columns() + QStringList{"cysl", "pdlx", "cyje"});
    const int book = lines.columnIndex("zmsl"), counted = lines.columnIndex("spsl"), price = lines.columnIndex("dj"),
              posted = lines.columnIndex("tje"), moved = lines.columnIndex("yd");
    for (int r = 0; r < lines.rowCount(); ++r) {
        // The difference is counted minus book, rounded: book 10 with a count of 7.5 gives -2.5, a
        // 盘亏 line.
        const double difference = Decimals::stored(lines.at(r, counted).toDouble() - lines.at(r, book).toDouble());
        // A moved item stays listed even when its count agrees with the book of the snapshot: the
        // count may have been taken after the movement.
        if (difference == 0 && lines.at(r, moved).toString().isEmpty())
            continue;
        QVariantList row = lines.row(r);
        // A moved line whose difference is 0 gets an empty kind.
        const QString kind = difference > 0 ? QStringLiteral("盘盈") : difference < 0 ? QStringLiteral("盘亏") : QString();
        // A posted line shows the amount its posting wrote, while an unposted one prices the
        // difference at the current dj.
        const QVariant amount = lines.at(r, posted).isNull() ? QVariant(StockArithmetic::amount(difference, lines.at(r, price).toDouble()))
                                                             : lines.at(r, posted);
        row << difference << kind << amount;
        result.append(row);
    }
    return result;
}

RowSet StockTake::uncounted(const QString &number)
{
    // Uncounted lines, with the movement since their snapshot, show what is still to count.
    RowSet lines = linesWithMovement(number, false);
    keepMovedQuantity(lines);
    return lines;
}

namespace {
QString listed(const QString &heading, const QStringList &lines)
{
    // At most 20 items are named, and a longer list adds its total: 35 items name 20, then 共 35.
    constexpr int Named = 20;
    QString list = lines.mid(0, Named).join('\n');
    if (lines.size() > Named)
        list += QStringLiteral("\n……共 %1 个物料").arg(lines.size());
    return heading + list;
}
}

StockTake::Outcome StockTake::post(const QString &number, bool uncountedAsZero)
{
    // One clock reading dates the posting, its header stamp and every movement.
    const QDateTime now = DataClock::now(m_db);
    struct Adjustment {
        QString item;
        double quantity, price;
    };
    // uncounted is set only under uncountedAsZero, for the log summary.
    int uncounted = 0;
    // Only CommitUnknown is caught here; any other exception reaches the caller.
    try {
        Transaction tx(m_db);
        // Taken first: a count or re-snapshot in progress finishes before, and none comes after.
        if (m_db.change(QStringLiteral("update pdzb set zt = '1', gzrq = :d, gzczy = :o, gzsj = :t where pdbh = :p and zt = '0'"),
                        {{"d", now.date()}, {"o", session().pubczybh}, {"t", DataClock::stamp(now)}, {"p", number}}) != 1) {
            // The update matched nothing, so an existing sheet is already posted and a missing one
            // is gone.
            const bool exists = m_db.hasRow(QStringLiteral("select pdbh from pdzb where pdbh = :p"), {{"p", number}});
            return {Outcome::Refused, exists ? postedMessage() : RecordGone::text()};
        }
        if (uncountedAsZero) {
            // Entered like any count: who took the uncounted items as not there, where and when.
            uncounted = m_db.exec(QStringLiteral("insert into pdjl (pdbh, bgypbh, sl, fs, czybh, gzz, jlsj) "
                                     "select pdbh, bgypbh, 0, :f, :o, :w, :t from pdmx where pdbh = :p and spsl is null order by bgypbh"),
                      {{"f", QString(CountedAsZero)}, {"o", session().pubczybh}, {"w", DataClock::workstation().left(50)},
                       {"t", DataClock::stamp(now)}, {"p", number}}).numRowsAffected();
            // The zeros are written after the pdjl entries, because those select on spsl is null
            // and would find nothing afterwards.
            m_db.exec(QStringLiteral("update pdmx set spsl = 0 where pdbh = :p and spsl is null"), {{"p", number}});
        }
        QList<Adjustment> adjustments;
        QStringList unusable;
        // Only counted lines are read, in code order. The price is bgypb's dj, and it reads as 0
        // when the item row is gone (a null value).
        QSqlQuery q = m_db.exec(QStringLiteral("select m.bgypbh, m.zmsl, m.spsl, b.dj from pdmx m left join bgypb b on b.bgypbh = m.bgypbh "
                                               "where m.pdbh = :p and m.spsl is not null order by m.bgypbh"),
                                {{"p", number}});
        while (q.next()) {
            const double book = q.value(1).toDouble(), counted = q.value(2).toDouble();
            // What a count or import could not have stored (a sheet that came in another way).
            if (!validQuantity(counted) || !quantityOfTwoDecimals(counted) || !std::isfinite(book) || std::fabs(book) >= LargestQuantity) {
                unusable << q.value(0).toString();
                continue;
            }
            // A line whose count equals the book makes no adjustment.
            const double difference = Decimals::stored(counted - book);
            if (difference != 0)
                adjustments.append({q.value(0).toString(), difference, q.value(3).toDouble()});
        }
        // One unusable line refuses the whole posting, and the return comes before any commit.
        if (!unusable.isEmpty())
            return {Outcome::Refused, listed(QStringLiteral("以下物料的实盘数量或账面数量不正确，不能过账：\n"), unusable)};
        // Moved in item order, as every save moves stock, so a posting and a save never wait for
        // each other in a circle; the stock reached is then read under those locks.
        QList<StockMovement> movements;
        for (const Adjustment &a : std::as_const(adjustments))
            movements.append(StockBalance::ofLine(DocumentKind::StockTake, a.item, now.date(), a.quantity,
                                                  StockArithmetic::amount(a.quantity, a.price)));
        // All movements go to StockBalance::move at once, in the adjustments' item-code order.
        StockBalance::move(m_db, movements);
        // The stock reached, read in one statement for the whole sheet (a round trip per item would
        // keep a server posting of thousands of items waiting for seconds).
        QHash<QString, double> adjusted;
        for (const Adjustment &a : std::as_const(adjustments))
            adjusted.insert(a.item, a.quantity);
        // Only items this sheet adjusted are checked, so an item already below 0 that the sheet
        // left alone does not block the posting.
        QStringList negative;
        QSqlQuery below = m_db.exec(QStringLiteral("select k.bgypbh, k.kcsl, b.bgypmc from pdmx m join bgypkcb k on k.bgypbh = m.bgypbh "
                                                   "left join bgypb b on b.bgypbh = m.bgypbh "
                                                   "where m.pdbh = :p and k.kcsl < 0 order by k.bgypbh"),
                                    {{"p", number}});
        while (below.next()) {
            const auto a = adjusted.constFind(below.value(0).toString());
            const double reached = Decimals::stored(below.value(1).toDouble());
            // The stock shown is the stock reached minus the adjustment: reached -3 after an
            // adjustment of -5 shows 库存 2 and 调整 -5.
            if (a != adjusted.constEnd() && reached < 0)
                negative << QStringLiteral("%1 %2（库存 %3，调整 %4）")
                                .arg(a.key(), below.value(2).toString(), Decimals::general(Decimals::stored(reached - *a)),
                                     Decimals::general(*a));
        }
        // As with every refusal here, returning before commit drops the header change and the
        // movements above.
        if (!negative.isEmpty())
            return {Outcome::Refused, listed(QStringLiteral("以下物料过账后库存将小于0，请重新盘点或重新快照后再过账：\n"), negative)};
        // pdtz rows are inserted 50 to a statement, with the binds numbered from 0 within each
        // batch; 120 adjustments make statements of 50, 50 and 20.
        constexpr int RowsPerStatement = 50;
        for (qsizetype first = 0; first < adjustments.size(); first += RowsPerStatement) {
            QStringList rows;
            QVariantMap binds{{"p", number}};
            for (qsizetype i = first; i < std::min(adjustments.size(), first + RowsPerStatement); ++i) {
                const Adjustment &a = adjustments[i];
                rows << QStringLiteral("(:p, :b%1, :q%1, :d%1, :j%1)").arg(i - first);
                binds.insert(QStringLiteral("b%1").arg(i - first), a.item);
                binds.insert(QStringLiteral("q%1").arg(i - first), a.quantity);
                binds.insert(QStringLiteral("d%1").arg(i - first), a.price);
                binds.insert(QStringLiteral("j%1").arg(i - first), StockArithmetic::amount(a.quantity, a.price));
            }
            m_db.exec(QStringLiteral("insert into pdtz (pdbh, bgypbh, sl, dj, je) values ") + rows.join(','), binds);
        }
        // Gains and losses are summed as absolute quantities and amounts for the log.
        LineTotals gains, losses;
        for (const Adjustment &a : std::as_const(adjustments))
            (a.quantity > 0 ? gains : losses).add(std::fabs(a.quantity), std::fabs(StockArithmetic::amount(a.quantity, a.price)));
        QString summary = gains.text(QStringLiteral("盘盈")) + QStringLiteral("；") + losses.text(QStringLiteral("盘亏"));
        // The uncounted items are mentioned only when some were actually set to 0.
        if (uncountedAsZero && uncounted > 0)
            summary += QStringLiteral("；未盘 %1 种按 0 处理").arg(uncounted);
        OperationLog::append(m_db, {logCommand(), QStringLiteral("过账"), number, summary});
        tx.commit();
    } catch (const CommitUnknown &) {
        return {Outcome::Refused, CommitUnknown::text()};
    }
    return {Outcome::Stored};
}

StockTake::Outcome StockTake::remove(const QString &number)
{
    Transaction tx(m_db);
    // The header is deleted only while zt is '0'; only posting writes pdtz, so an unposted sheet
    // has no pdtz rows to remove.
    if (m_db.change(QStringLiteral("delete from pdzb where pdbh = :p and zt = '0'"), {{"p", number}}) != 1) {
        const bool exists = m_db.hasRow(QStringLiteral("select pdbh from pdzb where pdbh = :p"), {{"p", number}});
        return {Outcome::Refused, exists ? QStringLiteral("已过账的盘点单不能删除。") : RecordGone::text()};
    }
    // items counts the deleted lines for the log.
    const int items = m_db.exec(QStringLiteral("delete from pdmx where pdbh = :p"), {{"p", number}}).numRowsAffected();
    m_db.exec(QStringLiteral("delete from pdjl where pdbh = :p"), {{"p", number}});
    OperationLog::append(m_db, {logCommand(), QStringLiteral("删除"), number, QStringLiteral("删除未过账的盘点单，%1 种物料").arg(items)});
    tx.commit();
    return {Outcome::Stored};
}

RowSet StockTake::adjustments(const QDate &from, const QDate &to, const QString &item, const QString &number)
{
    // Adjustments whose posting date gzrq lies between from and to, both included. pdmx is left
    // joined, so an adjustment still lists without its line.
    QString sql = QStringLiteral(
        "select h.pdbh, h.gzrq, t.bgypbh, b.bgypmc, b.bgypgg, u.jldwmc, m.zmsl, m.spsl, t.sl, t.dj, t.je "
        "from pdtz t join pdzb h on h.pdbh = t.pdbh left join pdmx m on m.pdbh = t.pdbh and m.bgypbh = t.bgypbh "
        "left join bgypb b on b.bgypbh = t.bgypbh left join bgjldwb u on u.jldwbh = b.jldwbh "
        "where h.gzrq >= :from and h.gzrq <= :to");
    QVariantMap binds{{"from", from}, {"to", to}};
    // A blank item or number applies no filter; otherwise the trimmed value must match exactly.
    if (!item.trimmed().isEmpty()) {
        sql += QStringLiteral(" and t.bgypbh = :b");
        binds.insert("b", item.trimmed());
    }
    if (!number.trimmed().isEmpty()) {
        sql += QStringLiteral(" and h.pdbh = :p");
        binds.insert("p", number.trimmed());
    }
    return m_db.rows(sql + QStringLiteral(" order by h.gzrq, h.pdbh, t.bgypbh"), binds);
}

RowSet StockTake::entries(const QString &number, const QString &item)
{
    // Entries come in jlid order, and fs is replaced by its words.
    RowSet rows = m_db.rows(QStringLiteral("select sl, fs, czybh, gzz, jlsj from pdjl where pdbh = :p and bgypbh = :b order by jlid"),
                            {{"p", number}, {"b", item}});
    const int how = rows.columnIndex("fs");
    for (int r = 0; r < rows.rowCount(); ++r)
        rows.setValue(r, how, entryWords(rows.at(r, how).toString()));
    return rows;
}

CountReading StockTake::readCounts(const QString &number, const Worksheet &sheet)
{
    CountReading reading;
    // By default codes are in column 1, counts in column 2 and data starts on row 1. A header cell
    // 编号 moves the code column and starts data on row 2, and 实盘数量 moves the count column. Headers
    // 序号, 编号, 名称, 实盘数量 give codes in 2, counts in 4, from row 2.
    int codeColumn = 1, countColumn = 2, first = 1;
    const int columns = sheet.columnCount(1, 1);
    for (int c = 1; c <= columns; ++c) {
        const QString title = sheet.text(1, c).trimmed();
        if (title == QStringLiteral("编号"))
            codeColumn = c, first = 2;
        else if (title == QStringLiteral("实盘数量"))
            countColumn = c;
    }
    // Codes as stored, and in any letter case, as the other look-ups match them.
    QHash<QString, QString> codes, anyCase;
    // Every item code is loaded once, so sheet rows are matched in memory. When two codes differ
    // only in case, anyCase keeps one of them, and an exact match still finds either.
    QSqlQuery q = m_db.exec(QStringLiteral("select bgypbh from bgypb"));
    while (q.next()) {
        const QString code = q.value(0).toString();
        codes.insert(code, code);
        anyCase.insert(code.toLower(), code);
    }
    QHash<QString, double> onSheet;  // item → its count now (NaN: none)
    q = m_db.exec(QStringLiteral("select bgypbh, spsl from pdmx where pdbh = :p"), {{"p", number}});
    while (q.next())
        onSheet.insert(q.value(0).toString(), q.value(1).isNull() ? qQNaN() : q.value(1).toDouble());

    QHash<QString, int> at;  // item → its place in reading.counts
    for (int row = first; row <= sheet.rowCount(); ++row) {
        const QString code = sheet.text(row, codeColumn).trimmed(), countText = sheet.text(row, countColumn).trimmed();
        if (countText.isEmpty())
            continue;  // not counted (a blank line of the printed sheet)
        // An exact match is tried first, then the any-case match; an empty result means no such
        // item.
        const QString item = codes.value(code, anyCase.value(code.toLower()));
        if (item.isEmpty()) {
            reading.problems << QStringLiteral("第 %1 行：编号“%2”不是物料编号").arg(row).arg(code);
            continue;
        }
        bool ok = false;
        const double quantity = sheet.number(row, countColumn, &ok);
        if (!ok || !validQuantity(quantity) || !quantityOfTwoDecimals(quantity)) {
            reading.problems << QStringLiteral("第 %1 行：实盘数量“%2”不是有效的数量（不小于 0，最多两位小数）").arg(row).arg(countText);
            continue;
        }
        // A code listed twice is summed into its first CountLine, so rows of 3 and 2 for one item
        // give 5, and notOnSheet and alreadyCounted count the item once.
        if (at.contains(item)) {
            CountLine &line = reading.counts[at.value(item)];
            line.quantity = storedQuantity(line.quantity + quantity);
            continue;
        }
        at.insert(item, int(reading.counts.size()));
        reading.counts.append({item, storedQuantity(quantity)});
        const auto there = onSheet.constFind(item);
        // Counts are kept for items not on the sheet too, and importCounts adds their lines.
        if (there == onSheet.constEnd())
            ++reading.notOnSheet;
        else if (!std::isnan(*there))
            ++reading.alreadyCounted;
    }
    return reading;
}

StockTake::Outcome StockTake::importCounts(const QString &number, const QList<CountLine> &counts, Mode mode)
{
    const QDateTime now = DataClock::now(m_db);
    Transaction tx(m_db);
    if (auto refusal = refusalFor(number))
        return {Outcome::Refused, *refusal};
    // Sorting by item keeps the held rows and the pdmx changes in code order.
    QList<CountLine> sorted = counts;
    std::sort(sorted.begin(), sorted.end(), [](const CountLine &a, const CountLine &b) { return a.item < b.item; });
    QStringList items;
    for (const CountLine &c : std::as_const(sorted))
        items << c.item;
    // Every item is held before any line is touched, and one gone item refuses the whole import.
    if (!heldItems(items))
        return {Outcome::Refused, RecordGone::text()};
    PreparedStatement add(m_db, QStringLiteral("insert into pdmx (pdbh, bgypbh, zmsl, bdcs, kzsj) ")
                                    + snapshotSelect(QStringLiteral("b.bgypbh = :b"))
                                    + QStringLiteral(" on conflict (pdbh, bgypbh) do nothing"));
    const QString hold = m_db.isServer() ? QStringLiteral(" for update") : QString();
    PreparedStatement current(m_db, QStringLiteral("select spsl from pdmx where pdbh = :p and bgypbh = :b") + hold);
    PreparedStatement update(m_db, QStringLiteral("update pdmx set spsl = :q where pdbh = :p and bgypbh = :b"));
    PreparedStatement entry(m_db, entrySql());
    for (const CountLine &c : std::as_const(sorted)) {
        // Each quantity is checked again, since importCounts takes any list of counts.
        if (!validQuantity(c.quantity))
            return {Outcome::Refused, quantityMessage()};
        // An item not yet on the sheet is snapshotted first, and an existing line is left as it
        // is.
        add.exec({{"p", number}, {"b", c.item}, {"t", DataClock::stamp(now)}});
        const QVariant before = current.scalar({{"p", number}, {"b", c.item}});
        // Counted at another workstation since the file was read: the user says how to go on.
        if (mode == Mode::First && !before.isNull())
            return {Outcome::AlreadyCounted};
        const bool adding = mode == Mode::Add && !before.isNull();
        // Add onto an existing 4 with 2 from the file stores 6 and records J; otherwise the file's
        // quantity replaces the count and records I.
        const double counted = adding ? storedQuantity(before.toDouble() + c.quantity) : storedQuantity(c.quantity);
        if (!validQuantity(counted))
            return {Outcome::Refused, quantityMessage()};
        update.changeRow({{"q", counted}, {"p", number}, {"b", c.item}});
        entry.exec(entryValues(number, c.item, c.quantity, adding ? ImportedAdded : Imported, now));
    }
    // One log line covers the whole import and gives the number of items.
    OperationLog::append(m_db, {logCommand(), QStringLiteral("导入"), number,
                                QStringLiteral("导入 %1 种物料的实盘数量%2").arg(sorted.size()).arg(mode == Mode::Add ? QStringLiteral("（累加）") : QString())});
    tx.commit();
    return {Outcome::Stored};
}
