/*
 * Loads, checks and saves registered equipment: the item row in zcb, its remark in zksmb and its
 * detail values in mxlbxmzb. It also supplies the choice lists the registration window shows. A
 * new item's code combines the data-clock month, the session's pubsydwjc and a counter drawn
 * inside the transaction, passing over numbers whose code already exists. A change writes only the
 * columns whose inputs are enabled. Both saves run fitsColumns first, check the chosen list rows
 * through requireChosenRows, write inside one Transaction, and log through OperationLog using
 * loggedFields; a change is logged only when changesBetween finds a difference. RecordGone and
 * unique-key violations become failed Results, and other database errors propagate.
 */
#include "equipmentregistration.h"
#include "core/dataclock.h"
#include <algorithm>
#include <optional>
#include "core/commands.h"
#include "core/counters.h"
#include "core/database.h"
#include "core/gbk.h"
#include "core/heldrows.h"
#include "core/session.h"
#include "stock/stockchoices.h"

namespace {
// Inside the save's transaction: the rows chosen from the window's lists (for the inputs named, or
// all) are still there and stay held, else RecordGone.
void requireChosenRows(Database &db, const EquipmentItem &item, const QSet<QString> &inputs = {})
{
    // The window's lists were read when it opened: a row deleted since at another workstation
    // fails the save rather than leaving an item that names nothing (the queries, which name the
    // department, person and classification, would never list it).
    const std::tuple<const char *, const char *, const char *, QString> choices[] = {
        {"lb1", "zclbb", "lbbh", item.categoryCode.trimmed()},
        {"mxlb1", "mxlbb", "mxlbbh", item.subcategoryCode.trimmed()},
        {"jldw1", "jldwb", "jldwbh", item.unitCode},
        {"bm1", "sybmb", "sybmbh", item.departmentCode},
        {"syr1", "syrb", "syrbh", item.personCode},
        {"dqzk1", "zczkb", "zczkbh", item.conditionCode},
    };
    // With an empty inputs set every list is checked; otherwise only the named inputs are, so a
    // locked input's stored code goes unchecked. The category and subcategory codes are trimmed,
    // the same way the saves store them.
    for (const auto &[input, table, column, code] : choices)
        if (inputs.isEmpty() || inputs.contains(QLatin1String(input)))
            HeldRows::requireAll(db, QLatin1String(table), QLatin1String(column), {code});
}

// An empty text is stored as an empty text, never as NULL.
QString text(const QString &s)
{
    // isNull is true only for a default-constructed QString, so a non-null empty text passes
    // through unchanged.
    return s.isNull() ? QStringLiteral("") : s;
}

QString numberText(const QVariant &v)
{
    // A NULL number loads as a null QString. Any other number becomes text with up to 15
    // significant digits, so a stored 0.30000000000000004 reads back as 0.3.
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15);
}

}

RowSet EquipmentRegistration::categories()
{
    // Rows whose zt is '9' are left out. The explicit is-null test keeps rows with a NULL zt,
    // because <> alone is not true for NULL.
    return m_db.rows(QStringLiteral("select lbbh, lbmc from zclbb where zt <> '9' or zt is null order by lbbh"));
}

RowSet EquipmentRegistration::subcategories(const QString &category)
{
    // Only the subcategories of the given category, with the same zt filter, ordered by code.
    return m_db.rows(QStringLiteral("select mxlbbh, mxlbmc from mxlbb where lbbh = :c and (zt <> '9' or zt is null) order by mxlbbh"),
                {{"c", category}});
}

RowSet EquipmentRegistration::units()
{
    return m_db.rows(QStringLiteral("select jldwbh, jldwmc from jldwb where zt <> '9' or zt is null order by jldwbh"));
}

RowSet EquipmentRegistration::departments()
{
    return StockChoices::departments(m_db);
}

RowSet EquipmentRegistration::allPersons()
{
    // Every person whatever the department, ordered by department code so each department's
    // persons come together.
    return m_db.rows(QStringLiteral("select syrbh, syrmc from syrb where zt <> '9' or zt is null order by sybmbh"));
}

RowSet EquipmentRegistration::persons(const QString &department)
{
    // Persons of one department, ordered by name rather than code.
    return m_db.rows(QStringLiteral("select syrbh, syrmc from syrb where sybmbh = :d and (zt <> '9' or zt is null) order by syrmc"),
                {{"d", department}});
}

RowSet EquipmentRegistration::conditions()
{
    // Retired conditions are offered too: the conditions list has no status.
    return m_db.rows(QStringLiteral("select zczkbh, zczkmc from zczkb order by zczkbh"));
}

RowSet EquipmentRegistration::detailValues(const QString &equipmentCode, const QString &subcategory)
{
    // The left outer join lists every active item of the subcategory even when the equipment has
    // no value for it yet; lbxmz is NULL then. The equipment code sits in the join condition
    // because a where test on it would drop those rows.
    return m_db.rows(QStringLiteral("select mxlbxmb.lbxmbh, mxlbxmb.lbxmmc, mxlbxmzb.lbxmz, mxlbxmb.txsm, mxlbxmb.zdbz "
                               "from mxlbxmb left outer join mxlbxmzb "
                               "on (mxlbxmzb.zcbh = :code and mxlbxmb.lbxmbh = mxlbxmzb.lbxmbh) "
                               "where mxlbxmb.mxlbbh = :sub and (mxlbxmb.zt <> '9' or mxlbxmb.zt is null) "
                               "order by mxlbxmb.lbxmbh"),
                {{"code", text(equipmentCode)}, {"sub", text(subcategory)}});
}

// Names of the inputs the operator may not change, from the operator's rows in byxxgb joined to
// the names in xgxmb. Each name is trimmed before use.
QStringList EquipmentRegistration::lockedInputs(const QString &operatorCode)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select xgxmb.xm from byxxgb, xgxmb "
                                           "where byxxgb.czybh = :op and byxxgb.xmbh = xgxmb.xmbh"),
                            {{"op", text(operatorCode)}});
    QStringList names;
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

// Returns nullopt when no zcb row has the code. Numbers are returned as text through numberText,
// and the remark comes from zksmb; it is empty when there is no remark row, since an invalid
// QVariant converts to an empty string.
std::optional<EquipmentItem> EquipmentRegistration::load(const QString &code)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select * from zcb where zcbh = :code"), {{"code", text(code)}});
    if (!q.next())
        return std::nullopt;
    const auto v = [&q](const char *column) { return q.value(QLatin1String(column)); };
    EquipmentItem item;
    item.name = v("zcmc").toString();
    item.spec = v("zcgg").toString();
    item.categoryCode = v("zclbbh").toString();
    item.subcategoryCode = v("mxlbbh").toString();
    item.unitCode = v("jldwbh").toString();
    item.quantity = numberText(v("sl"));
    item.purchaseAmount = numberText(v("yz"));
    item.currentValue = numberText(v("jz"));
    item.yearsOfUse = numberText(v("synx"));
    item.purchaseDate = v("gjrq").toDate();
    item.departmentCode = v("sybmbh").toString();
    item.personCode = v("syrbh").toString();
    item.financeNumber = v("cwbh").toString();
    item.conditionCode = v("zczkbh").toString();
    item.location = v("cfwz").toString();
    item.purchasedFrom = v("gzdw").toString();
    item.maintainedBy = v("wxdw").toString();
    item.remark = m_db.scalar(QStringLiteral("select zksm from zksmb where zcbh = :code"), {{"code", text(code)}}).toString();
    return item;
}

// Reads the stored item and the names behind its codes in one query. The results are Change
// entries with only the after value set, so the same list can serve as either side of
// changesBetween. The left joins keep the item when a referenced row is gone; named then shows
// just the code. Returns an empty list when the item does not exist.
QList<OperationLog::Change> EquipmentRegistration::loggedFields(const QString &code)
{
    QSqlQuery q = m_db.exec(
        QStringLiteral("select zcb.*, zclbb.lbmc, mxlbb.mxlbmc, jldwb.jldwmc, sybmb.sybmmc, syrb.syrmc, zczkb.zczkmc "
                       "from (((((zcb left join zclbb on zcb.zclbbh = zclbb.lbbh) left join mxlbb on zcb.mxlbbh = mxlbb.mxlbbh) "
                       "left join jldwb on zcb.jldwbh = jldwb.jldwbh) left join sybmb on zcb.sybmbh = sybmb.sybmbh) "
                       "left join syrb on zcb.syrbh = syrb.syrbh) left join zczkb on zcb.zczkbh = zczkb.zczkbh "
                       "where zcb.zcbh = :code"),
        {{"code", text(code)}});
    if (!q.next())
        return {};
    const auto v = [&q](const char *column) { return q.value(QLatin1String(column)); };
    const auto t = [&v](const char *column) { return v(column).toString().trimmed(); };
    const auto named = [&t](const char *codeColumn, const char *nameColumn) {
        const QString c = t(codeColumn), n = t(nameColumn);
        // For example, code 01 with name N shows as N（01）; with no name it shows only 01.
        return n.isEmpty() ? c : QStringLiteral("%1（%2）").arg(n, c);
    };
    // Numbers are kept as doubles so that summaryOf formats them through OperationLog::quantity.
    const auto number = [&v](const char *column) { return v(column).isNull() ? QVariant() : QVariant(v(column).toDouble()); };
    const auto money = [&v](const char *column) {
        return v(column).isNull() ? QVariant() : QVariant(OperationLog::amount(v(column).toDouble()));
    };
    // A date is logged as the first 10 characters of its text, which is the date part of an ISO
    // date-time.
    const QVariant date = v("gjrq");
    QList<OperationLog::Change> fields = {
        {QStringLiteral("名称"), {}, t("zcmc")},
        {QStringLiteral("规格型号"), {}, t("zcgg")},
        {QStringLiteral("大类"), {}, named("zclbbh", "lbmc")},
        {QStringLiteral("小类"), {}, named("mxlbbh", "mxlbmc")},
        {QStringLiteral("计量单位"), {}, named("jldwbh", "jldwmc")},
        {QStringLiteral("数量"), {}, number("sl")},
        {QStringLiteral("购置金额"), {}, money("yz")},
        {QStringLiteral("当前价值"), {}, money("jz")},
        {QStringLiteral("购置日期"), {}, date.isNull() ? QString() : date.toString().left(10)},
        {QStringLiteral("使用年限"), {}, number("synx")},
        {QStringLiteral("使用部门"), {}, named("sybmbh", "sybmmc")},
        {QStringLiteral("使用人"), {}, named("syrbh", "syrmc")},
        {QStringLiteral("财务编号"), {}, t("cwbh")},
        {QStringLiteral("存放位置"), {}, t("cfwz")},
        {QStringLiteral("购置单位"), {}, t("gzdw")},
        {QStringLiteral("维修单位"), {}, t("wxdw")},
        {QStringLiteral("当前状况"), {}, named("zczkbh", "zczkmc")},
    };
    // Releases the main query before the next statements run on the same connection.
    q.finish();
    fields.append({QStringLiteral("说明"), {},
                   m_db.scalar(QStringLiteral("select zksm from zksmb where zcbh = :code"), {{"code", text(code)}}).toString().trimmed()});
    // Every detail value the item holds, by its item's name: in item order, so that two readings
    // line up (a value removed or added shows as empty).
    QSqlQuery d = m_db.exec(QStringLiteral("select mxlbxmzb.lbxmbh, mxlbxmb.lbxmmc, mxlbxmzb.lbxmz from mxlbxmzb "
                                           "left join mxlbxmb on mxlbxmzb.lbxmbh = mxlbxmb.lbxmbh "
                                           "where mxlbxmzb.zcbh = :code order by mxlbxmzb.lbxmbh"),
                            {{"code", text(code)}});
    // A detail value whose item is missing from mxlbxmb is logged under its item code instead.
    while (d.next()) {
        const QString item = d.value(1).toString().trimmed();
        fields.append({item.isEmpty() ? d.value(0).toString() : item, {}, d.value(2).toString().trimmed()});
    }
    return fields;
}

// Joins caption：value pairs with ；, leaving out empty values. mainOnly keeps only the nine
// captions in main; for example, a name of A and a spec of B give 名称：A；规格型号：B.
QString EquipmentRegistration::summaryOf(const QList<OperationLog::Change> &fields, bool mainOnly)
{
    static const QStringList main = {QStringLiteral("名称"),     QStringLiteral("规格型号"), QStringLiteral("小类"),
                                     QStringLiteral("数量"),     QStringLiteral("购置金额"), QStringLiteral("购置日期"),
                                     QStringLiteral("使用部门"), QStringLiteral("使用人"),   QStringLiteral("当前状况")};
    QStringList parts;
    for (const OperationLog::Change &f : fields) {
        if (mainOnly && !main.contains(f.caption))
            continue;
        // Only Double variants, as built by number(), go through OperationLog::quantity; every
        // other type goes through toString.
        const QString value = f.after.typeId() == QMetaType::Double ? OperationLog::quantity(f.after.toDouble()) : f.after.toString();
        if (!value.isEmpty())
            parts << QStringLiteral("%1：%2").arg(f.caption, value);
    }
    return parts.join(QStringLiteral("；"));
}

// Before and after of each field, matched by caption (detail values may come and go).
static QString changesBetween(const QList<OperationLog::Change> &before, const QList<OperationLog::Change> &after)
{
    // Each caption in after is paired with its value in before; the last match wins if a caption
    // repeats, and the value is empty if the caption is new. Captions found only in before are
    // then added with an empty after value, so a removed detail value still shows as a change.
    QList<OperationLog::Change> pairs;
    for (const OperationLog::Change &a : after) {
        QVariant was;
        for (const OperationLog::Change &b : before)
            if (b.caption == a.caption)
                was = b.after;
        pairs.append({a.caption, was, a.after});
    }
    for (const OperationLog::Change &b : before) {
        const bool kept = std::any_of(after.cbegin(), after.cend(), [&](const OperationLog::Change &a) { return a.caption == b.caption; });
        if (!kept)
            pairs.append({b.caption, b.after, QVariant()});
    }
    return OperationLog::changes(pairs);
}

QString EquipmentRegistration::equipmentCode(const QDate &date, const QString &prefix, int number)
{
    // The date's yyyyMM, then the prefix, then the formatted counter. Codes from different months
    // therefore differ in their first six characters, even when the counter repeats.
    return date.toString(QStringLiteral("yyyyMM")) + prefix + Counters::format(number);
}

QDateTime EquipmentRegistration::now()
{
    // Workstations' clocks differ; on a shared server its clock decides, so codes follow one calendar.
    return DataClock::now(m_db);
}

// Returns the first failed check, with its message and the name of the input to focus, in input
// order. Among the list texts only the category is trimmed. An empty purchase amount, current
// value or years of use is set to "0" in item itself, which is why item is taken by reference.
std::optional<EquipmentCheck> EquipmentRegistration::check(EquipmentItem &item, const EquipmentLists &lists)
{
    if (item.name.trimmed().isEmpty())
        return EquipmentCheck{QStringLiteral("请输入名称！"), "Edit2"};
    if (lists.categoryText.trimmed().isEmpty())
        return EquipmentCheck{QStringLiteral("大类别不能为空，请到信息设置中设置！"), "lb1"};
    if (lists.subcategoryText.isEmpty())
        return EquipmentCheck{QStringLiteral("小类别不能为空，请到信息设置中设置！"), "mxlb1"};
    if (lists.unitText.isEmpty())
        return EquipmentCheck{QStringLiteral("计量单位不能为空，请到信息设置中设置！"), "jldw1"};
    if (lists.departmentText.isEmpty())
        return EquipmentCheck{QStringLiteral("使用部门不能为空，请到信息设置中设置！"), "bm1"};
    if (lists.personText.isEmpty())
        return EquipmentCheck{QStringLiteral("使用人不能为空，请到信息设置中设置！"), "syr1"};
    const auto isNumber = [](const QString &s) {
        bool ok = false;
        s.trimmed().toDouble(&ok);
        return ok;
    };
    if (item.purchaseAmount.trimmed().isEmpty())
        item.purchaseAmount = "0";
    if (!isNumber(item.purchaseAmount))
        return EquipmentCheck{QStringLiteral("购置金额输入错误！"), "Edit5"};
    if (item.currentValue.trimmed().isEmpty())
        item.currentValue = "0";
    if (!isNumber(item.currentValue))
        return EquipmentCheck{QStringLiteral("当前价值输入错误！"), "Edit6"};
    if (item.yearsOfUse.trimmed().isEmpty())
        item.yearsOfUse = "0";
    // The quantity is not defaulted: an item without a quantity is a typing slip to correct.
    if (!isNumber(item.quantity))
        return EquipmentCheck{QStringLiteral("数量输入错误！"), "Edit4"};
    return std::nullopt;
}

// Checks each trimmed text against its column width in GBK through Gbk::fits, and each detail
// value against 255. A details set without an lbxmz column skips the detail check.
bool EquipmentRegistration::fitsColumns(const EquipmentItem &item, const RowSet &details)
{
    const std::pair<QString, int> widths[] = {{item.name.trimmed(), 255},          {item.spec.trimmed(), 255},
                                              {item.financeNumber.trimmed(), 50},  {item.location.trimmed(), 100},
                                              {item.purchasedFrom.trimmed(), 100}, {item.maintainedBy.trimmed(), 255}};
    for (const auto &[value, width] : widths)
        if (!Gbk::fits(value, width))
            return false;
    const int value = details.columnIndex(QStringLiteral("lbxmz"));
    for (int r = 0; value >= 0 && r < details.rowCount(); ++r)
        if (!Gbk::fits(details.at(r, value).toString().trimmed(), 255))
            return false;
    return true;
}

// Inserts a value for each item the equipment has no row for. An existing row is updated only for
// a new item, or when that detail row's zdbz is "1". Returns at once for empty details or when the
// lbxmbh or lbxmz column is missing; without a zdbz column, a change never updates existing
// values.
void EquipmentRegistration::writeDetails(const QString &code, const RowSet &details, bool newItem)
{
    const int itemColumn = details.columnIndex(QStringLiteral("lbxmbh"));
    const int valueColumn = details.columnIndex(QStringLiteral("lbxmz"));
    const int changeColumn = details.columnIndex(QStringLiteral("zdbz"));
    if (details.isEmpty() || itemColumn < 0 || valueColumn < 0)
        return;
    PreparedStatement stored(m_db, QStringLiteral("select zcbh from mxlbxmzb where zcbh = :code and lbxmbh = :item"));
    PreparedStatement insert(m_db, QStringLiteral("insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values (:code, :item, :value)"));
    PreparedStatement update(m_db, QStringLiteral("update mxlbxmzb set lbxmz = :value where zcbh = :code and lbxmbh = :item"));
    for (int r = 0; r < details.rowCount(); ++r) {
        const QString item = details.at(r, itemColumn).toString();
        const QVariantMap binds{{"code", code}, {"item", text(item)}, {"value", text(details.at(r, valueColumn).toString().trimmed())}};
        if (!stored.hasRow({{"code", code}, {"item", text(item)}}))
            insert.exec(binds);
        else if (newItem || (changeColumn >= 0 && details.at(r, changeColumn).toString() == QLatin1String("1")))
            update.exec(binds);
        // Otherwise the value stays as first saved.
    }
}

EquipmentRegistration::Result EquipmentRegistration::saveNew(const EquipmentItem &item, const RowSet &details)
{
    if (!fitsColumns(item, details))
        return {false, failedMessage(), {}};
    const Session &s = session();
    try {
        std::optional<Transaction> tx;
        QString code;
        QDateTime stamp;
        try {
            tx.emplace(m_db);  // a server that cannot be reached fails here, before the number
            if (!s.mayRegisterEquipment())
                return {false, noRightMessage(), {}};
            // The code's month comes from the data clock, read once so that every attempt uses the
            // same date.
            stamp = now();
            const QString exists = QStringLiteral("select zcbh from zcb where zcbh = :code");
            const auto isTaken = [&](int m) {
                return m_db.hasRow(exists, {{"code", equipmentCode(stamp.date(), s.pubsydwjc, m)}});
            };
            // A code already in use (brought in from elsewhere) is passed over: the next number is drawn.
            for (int attempt = 0; attempt <= Counters::Largest; ++attempt) {
                // take also receives isTaken, but the loop checks the returned number again and
                // draws another while the code is in use, for at most Counters::Largest + 1
                // attempts.
                const int n = Counters(m_db).take(Counter::zclsh, isTaken);
                if (Counters::isExhausted(n)) {
                    tx->commit();  // the number is used up all the same
                    return {false, Counters::exhaustedMessage(Counter::zclsh), {}};
                }
                code = equipmentCode(stamp.date(), s.pubsydwjc, n);
                if (!isTaken(n))
                    break;
            }
        } catch (const DbError &e) {
            // Only errors raised while opening the transaction or numbering get this network
            // message; errors after this point go to the outer handlers.
            return {false, QStringLiteral("系统错误，请检查网络及服务器 。\n") + e.message(), {}};
        }
        // Checked after numbering, inside the transaction, so the chosen rows stay held until
        // commit.
        requireChosenRows(m_db, item);
        m_db.exec(QStringLiteral("insert into zcb (zcbh, zcmc, zcgg, zclbbh, mxlbbh, jldwbh, sl, gjrq, synx, sydwbh, sybmbh, "
                                 "syrbh, zclxbh, czybh, yz, jz, cwbh, zczkbh, xtsj, cfwz, gzdw, wxdw) values (:zcbh, :zcmc, "
                                 ":zcgg, :zclbbh, :mxlbbh, :jldwbh, :sl, :gjrq, :synx, :sydwbh, :sybmbh, :syrbh, '1', :czybh, "
                                 ":yz, :jz, :cwbh, :zczkbh, :xtsj, :cfwz, :gzdw, :wxdw)"),
                  {{"zcbh", code},
                   {"zcmc", text(item.name.trimmed())},
                   {"zcgg", text(item.spec.trimmed())},
                   {"zclbbh", text(item.categoryCode.trimmed())},
                   {"mxlbbh", text(item.subcategoryCode.trimmed())},
                   {"jldwbh", text(item.unitCode)},
                   {"sl", item.quantity.trimmed().toDouble()},
                   {"gjrq", item.purchaseDate},
                   {"synx", item.yearsOfUse.trimmed().toDouble()},
                   {"sydwbh", text(s.pubsydwbh)},
                   {"sybmbh", text(item.departmentCode)},
                   {"syrbh", text(item.personCode)},
                   {"czybh", text(s.pubczybh)},
                   {"yz", item.purchaseAmount.trimmed().toDouble()},
                   {"jz", item.currentValue.trimmed().toDouble()},
                   {"cwbh", text(item.financeNumber.trimmed())},
                   {"zczkbh", text(item.conditionCode)},
                   {"xtsj", DataClock::stamp(stamp)},
                   {"cfwz", text(item.location.trimmed())},
                   {"gzdw", text(item.purchasedFrom.trimmed())},
                   {"wxdw", text(item.maintainedBy.trimmed())}});
        // Every new item gets a zksmb row, even when the remark is empty.
        m_db.exec(QStringLiteral("insert into zksmb (zcbh, zksm) values (:code, :remark)"),
                  {{"code", code}, {"remark", text(item.remark.trimmed())}});
        writeDetails(code, details, true);
        // The summary is read back from the stored rows, so the log shows what the database holds,
        // including the names behind the codes.
        OperationLog::append(m_db, {Commands::EquipmentRegister, QStringLiteral("新增"), code, summaryOf(loggedFields(code), true)});
        tx->commit();
        return {true, savedMessage(), code};
    } catch (const RecordGone &e) {
        return {false, e.message(), {}};
    } catch (const DbError &e) {
        // Only a key refused is this save's own failure; any other engine error reaches the
        // error box with the engine's words (the transaction is rolled back either way).
        if (e.isUniqueViolation())
            return {false, failedMessage(), {}};
        throw;
    }
}

// Writes only the zcb columns whose input is in enabledInputs. cfwz, gzdw, wxdw and xgsj are
// written whenever at least one of those columns is, and the remark only when Memo2 is enabled.
EquipmentRegistration::Result EquipmentRegistration::saveChanges(const QString &code, const EquipmentItem &item,
                                                                 const QSet<QString> &enabledInputs, const RowSet &details)
{
    if (!fitsColumns(item, details))
        return {false, failedMessage(), code};
    // Each input that may be written, with its column and value; a disabled (locked) input keeps
    // the stored value.
    const std::tuple<const char *, const char *, QVariant> fields[] = {
        {"Edit2", "zcmc", text(item.name.trimmed())},
        {"Edit3", "zcgg", text(item.spec.trimmed())},
        {"lb1", "zclbbh", text(item.categoryCode.trimmed())},
        {"mxlb1", "mxlbbh", text(item.subcategoryCode.trimmed())},
        {"jldw1", "jldwbh", text(item.unitCode.trimmed())},
        {"Edit4", "sl", item.quantity.trimmed().toDouble()},
        {"DateTimePicker1", "gjrq", item.purchaseDate},
        {"Edit7", "synx", item.yearsOfUse.trimmed().toDouble()},
        {"bm1", "sybmbh", text(item.departmentCode)},
        {"syr1", "syrbh", text(item.personCode)},
        {"Edit5", "yz", item.purchaseAmount.trimmed().toDouble()},
        {"Edit6", "jz", item.currentValue.trimmed().toDouble()},
        {"Edit8", "cwbh", text(item.financeNumber.trimmed())},
        {"dqzk1", "zczkbh", text(item.conditionCode)},
    };
    QStringList sets;
    QVariantMap binds{{"code", text(code)}};
    for (const auto &[input, column, value] : fields)
        if (enabledInputs.contains(QLatin1String(input))) {
            // For example, with only Edit2 and Edit4 enabled, the statement becomes update zcb set
            // zcmc = :zcmc, sl = :sl, then the four fixed columns, where zcbh = :code.
            sets << QStringLiteral("%1 = :%1").arg(QLatin1String(column));
            binds.insert(QLatin1String(column), value);
        }
    try {
        Transaction tx(m_db);
        // The stored item decides, not the window: one deleted, set to a final condition meanwhile at
        // another workstation, or an operator without the right is refused before anything is written.
        const QString lock = m_db.isServer() ? QStringLiteral(" for update") : QString();
        // coalesce turns a NULL condition into empty text, so stored is invalid only when the item
        // has no row.
        const QVariant stored = m_db.scalar(QStringLiteral("select coalesce(zczkbh, '') from zcb where zcbh = :code") + lock,
                                            {{"code", text(code)}});
        if (!stored.isValid())
            throw RecordGone();
        if (isFinalCondition(stored.toString()))
            return {false, finalConditionMessage(), code};
        if (!session().mayChangeRegisteredEquipment())
            return {false, noRightMessage(), code};
        // The before picture is taken inside the transaction, after the row check, so it matches
        // what this save replaces.
        const QList<OperationLog::Change> before = loggedFields(code);
        // With every input of the item locked, the item's row stays exactly as it was.
        if (!sets.isEmpty()) {
            requireChosenRows(m_db, item, enabledInputs);
            sets << QStringLiteral("cfwz = :cfwz") << QStringLiteral("gzdw = :gzdw") << QStringLiteral("wxdw = :wxdw")
                 << QStringLiteral("xgsj = :xgsj");
            binds.insert("cfwz", text(item.location.trimmed()));
            binds.insert("gzdw", text(item.purchasedFrom.trimmed()));
            binds.insert("wxdw", text(item.maintainedBy.trimmed()));
            binds.insert("xgsj", DataClock::stamp(now()));
            m_db.changeRow(QStringLiteral("update zcb set %1 where zcbh = :code").arg(sets.join(", ")), binds);
        }
        // The remark is an input of its own and is written even when every zcb column is locked.
        if (enabledInputs.contains(QStringLiteral("Memo2"))) {
            const QVariantMap remark{{"code", text(code)}, {"remark", text(item.remark.trimmed())}};
            // An item brought in without a remark row gets one, so the remark typed is not lost.
            if (m_db.change(QStringLiteral("update zksmb set zksm = :remark where zcbh = :code"), remark) == 0)
                m_db.exec(QStringLiteral("insert into zksmb (zcbh, zksm) values (:code, :remark)"), remark);
        }
        // With newItem false, new values are inserted and existing ones are updated only where
        // zdbz is "1".
        writeDetails(code, details, false);
        // Saved as it was: nothing to record.
        if (const QString changed = changesBetween(before, loggedFields(code)); !changed.isEmpty())
            OperationLog::append(m_db, {Commands::EquipmentRegister, QStringLiteral("修改"), code, changed});
        // Nothing is committed until the row, remark, details and log entry are all written.
        tx.commit();
        return {true, savedMessage(), code};
    } catch (const RecordGone &e) {
        // RecordGone here comes either from the missing item above or from requireChosenRows.
        return {false, e.message(), code};
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            return {false, failedMessage(), code};
        throw;
    }
}
