#include "materialitems.h"
#include "core/codematch.h"
#include "core/commands.h"
#include "core/database.h"
#include "core/operationlog.h"
#include "core/gbk.h"
#include "core/heldrows.h"
#include "core/session.h"
#include <QSqlQuery>
#include <optional>

namespace {
const QString listSelect = QStringLiteral("select bgypb.*, bgjldwb.jldwmc from bgypb, bgjldwb where bgypb.jldwbh = bgjldwb.jldwbh");
const QString pickerSelect = QStringLiteral(
    "select bgypb.bgypbh, bgypb.txm, bgypb.zjm, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc, bgypkcb.kcsl "
    "from ((bgypb inner join bgjldwb on bgypb.jldwbh = bgjldwb.jldwbh) left join bgypkcb on bgypb.bgypbh = bgypkcb.bgypbh) "
    "where (bgypb.zt <> '9' or bgypb.zt is null)");

// An item's fields as the item window names them, for the operation log: empty when the item
// is not there.
QList<OperationLog::Change> itemFields(Database &db, const QString &code)
{
    QSqlQuery q = db.exec(QStringLiteral("select bgypb.*, bgyplbb.bgyplbmc, bgjldwb.jldwmc from (bgypb "
                                         "left join bgyplbb on bgypb.bgyplbbh = bgyplbb.bgyplbbh) "
                                         "left join bgjldwb on bgypb.jldwbh = bgjldwb.jldwbh where bgypb.bgypbh = :c"),
                          {{"c", code}});
    if (!q.next())
        return {};
    const auto text = [&q](const char *column) { return q.value(QLatin1String(column)).toString().trimmed(); };
    const auto named = [&](const char *codeColumn, const char *nameColumn) {
        const QString c = text(codeColumn), n = text(nameColumn);
        return n.isEmpty() ? c : QStringLiteral("%1（%2）").arg(n, c);
    };
    const auto number = [&q](const char *column) {
        const QVariant v = q.value(QLatin1String(column));
        return v.isNull() ? QVariant() : QVariant(v.toDouble());
    };
    return {{QStringLiteral("名称"), {}, text("bgypmc")},
            {QStringLiteral("规格"), {}, text("bgypgg")},
            {QStringLiteral("所属类别"), {}, named("bgyplbbh", "bgyplbmc")},
            {QStringLiteral("计量单位"), {}, named("jldwbh", "jldwmc")},
            {QStringLiteral("条形码"), {}, text("txm")},
            {QStringLiteral("助记码"), {}, text("zjm")},
            {QStringLiteral("库存上限"), {}, number("kcsx")},
            {QStringLiteral("库存下限"), {}, number("kcxx")},
            {QStringLiteral("状态"), {}, text("zt") == QLatin1String("9") ? QStringLiteral("无效") : QStringLiteral("有效")}};
}

// "名称：螺丝；规格：M6；…": the fields that hold something.
QString itemSummary(const QList<OperationLog::Change> &fields)
{
    QStringList parts;
    for (const OperationLog::Change &f : fields) {
        const QString value = f.after.typeId() == QMetaType::Double ? OperationLog::quantity(f.after.toDouble()) : f.after.toString();
        if (!value.isEmpty())
            parts << QStringLiteral("%1：%2").arg(f.caption, value);
    }
    return parts.join(QStringLiteral("；"));
}

void logItem(Database &db, const QString &action, const QString &code, const QString &summary)
{
    OperationLog::append(db, {Commands::MaterialItems, action, code, summary});
}

// A limit as typed: empty counts as 0; anything else must be a number.
std::optional<double> limit(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}
}

RowSet MaterialItems::categories()
{
    return m_db.rows(QStringLiteral("select * from bgyplbb where zt <> '9' or zt is null order by bgyplbbh"));
}

RowSet MaterialItems::units()
{
    return m_db.rows(QStringLiteral("select * from bgjldwb where zt <> '9' or zt is null order by jldwbh"));
}

RowSet MaterialItems::list(const QString &category)
{
    if (category == AllCategories)
        return m_db.rows(listSelect + QStringLiteral(" order by bgypb.bgypbh"));
    return m_db.rows(listSelect + QStringLiteral(" and bgypb.bgyplbbh = :k order by bgypb.bgypbh"), {{"k", category}});
}

RowSet MaterialItems::pickerList(const QString &category, bool hideZeroStock)
{
    QString sql = pickerSelect;
    QVariantMap binds;
    if (category != AllCategories) {
        sql += QStringLiteral(" and bgypb.bgyplbbh = :k");
        binds.insert("k", category);
    }
    if (hideZeroStock)
        sql += QStringLiteral(" and bgypkcb.kcsl > 0");
    return m_db.rows(sql + QStringLiteral(" order by bgypb.bgypbh"), binds);
}

MaterialItems::Result MaterialItems::save(const Entry &e)
{
    const QString code = e.code.trimmed();
    const QString name = e.name.trimmed();
    if (code.isEmpty())
        return {Result::Missing, QStringLiteral("请输入编号！"), "Edit1"};
    if (name.isEmpty())
        return {Result::Missing, QStringLiteral("请输入名称！"), "Edit2"};
    if (e.unit.isEmpty())
        return {Result::Missing, QStringLiteral("必须输入计量单位，请到信息设置－物料信息－计量单位中设置！"), "dw1"};
    if (e.category.isEmpty())
        return {Result::Missing, QStringLiteral("必须选择一个类别，请到信息设置－物料信息－物料类别中设置！"), "lb1"};
    const QString failed = QStringLiteral("保存失败。");
    const std::optional<double> upper = limit(e.upper), lower = limit(e.lower);
    const QString spec = e.spec.trimmed(), barcode = e.barcode.trimmed(), mnemonic = e.mnemonic.trimmed().toUpper();
    const QList<std::pair<QString, int>> widths = {{code, 20}, {name, 50}, {spec, 50}, {barcode, 20}, {mnemonic, 50}};
    for (const auto &[value, bytes] : widths)
        if (!Gbk::fits(value, bytes))
            return {Result::Failed, failed, {}};
    if (!upper || !lower)
        return {Result::Failed, failed, {}};
    try {
        Transaction tx(m_db);
        if (e.adding && m_db.hasRow(QStringLiteral("select bgypbh from bgypb where bgypbh = :c"), {{"c", code}}))
            return {Result::Duplicate, QStringLiteral("该编号已存在请重新输入。"), "Edit1"};
        // The lists were read when the window opened: a category or unit deleted since at another
        // workstation fails the save rather than leaving an item that names nothing.
        // The item itself is still there: the editor stays open with what was typed.
        try {
            HeldRows::requireAll(m_db, QStringLiteral("bgyplbb"), QStringLiteral("bgyplbbh"), {e.category});
        } catch (const RecordGone &gone) {
            return {Result::Failed, gone.message(), "lb1"};
        }
        try {
            HeldRows::requireAll(m_db, QStringLiteral("bgjldwb"), QStringLiteral("jldwbh"), {e.unit});
        } catch (const RecordGone &gone) {
            return {Result::Failed, gone.message(), "dw1"};
        }
        QVariantMap binds{{"c", code}, {"n", name}, {"g", spec}, {"w", e.unit}, {"u", *upper}, {"l", *lower},
                          {"k", e.category}, {"s", e.retired ? "9" : "0"}, {"b", barcode}, {"m", mnemonic}};
        // On a server the row is held before its old values are read for the log: a change saved
        // meanwhile at another workstation is then what this one's entry starts from.
        if (!e.adding && m_db.isServer())
            m_db.exec(QStringLiteral("select bgypbh from bgypb where bgypbh = :c for update"), {{"c", code}});
        const QList<OperationLog::Change> before = e.adding ? QList<OperationLog::Change>() : itemFields(m_db, code);
        if (e.adding) {
            binds.insert("d", session().pubsydwbh);
            m_db.exec(QStringLiteral("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, kcsx, kcxx, bgyplbbh, sydwbh, zt, txm, zjm) "
                                     "values (:c, :n, :g, :w, :u, :l, :k, :d, :s, :b, :m)"),
                      binds);
        } else {
            m_db.changeRow(QStringLiteral("update bgypb set bgypmc = :n, bgypgg = :g, jldwbh = :w, kcsx = :u, kcxx = :l, "
                                          "bgyplbbh = :k, zt = :s, txm = :b, zjm = :m where bgypbh = :c"),
                           binds);
        }
        QList<OperationLog::Change> after = itemFields(m_db, code);
        if (e.adding) {
            logItem(m_db, QStringLiteral("新增"), code, itemSummary(after));
        } else {
            for (qsizetype i = 0; i < after.size() && i < before.size(); ++i)
                after[i].before = before[i].after;
            // Saved as it was: nothing to record.
            if (const QString summary = OperationLog::changes(after); !summary.isEmpty())
                logItem(m_db, QStringLiteral("修改"), code, summary);
        }
        tx.commit();
    } catch (const RecordGone &gone) {
        return {Result::Gone, gone.message(), {}};
    } catch (const DbError &error) {
        // Only the key refusing the code is a failed save; other engine errors (disk full, lost
        // connection) reach the general error box with the engine's words.
        if (!error.isUniqueViolation())
            throw;
        return {Result::Failed, failed, {}};
    }
    return {Result::Saved, QStringLiteral("保存成功。"), {}};
}

QString MaterialItems::remove(const QString &code)
{
    const QList<std::pair<QString, QString>> uses = {
        {"bgyprkmx", QStringLiteral("该项目已在物料入库中使用，不能删除！请先更改后再删除。或更改为无效。")},
        {"bgypckmx", QStringLiteral("该项目已在物料出库中使用，不能删除！请先更改后再删除。或更改为无效。")},
        {"bgypkcb", QStringLiteral("该项目已在物料库存中使用，不能删除！请先更改后再删除。或更改为无效。")},
        {"pdmx", QStringLiteral("该项目已在库存盘点中使用，不能删除！请先更改后再删除。或更改为无效。")}};
    // The checks and the delete in one write transaction: no document can take the item between
    // them. On a server the row is locked first: a save that holds it waits to finish, and the
    // checks then see its document.
    Transaction tx(m_db);
    if (m_db.isServer())
        m_db.exec(QStringLiteral("select bgypbh from bgypb where bgypbh = :k for update"), {{"k", code}});
    for (const auto &[table, message] : uses)
        if (m_db.scalar(QStringLiteral("select count(0) as sl from %1 where bgypbh = :k").arg(table), {{"k", code}}).toInt() > 0)
            return message;
    const QString summary = itemSummary(itemFields(m_db, code));
    if (m_db.change(QStringLiteral("delete from bgypb where bgypbh = :k"), {{"k", code}}) < 1)
        return RecordGone::text();
    const int pictures = m_db.change(QStringLiteral("delete from tpb where lsh1 = :k and lx = 'BGYPZP'"), {{"k", code}});
    logItem(m_db, QStringLiteral("删除"), code,
            pictures > 0 ? summary + QStringLiteral("；图片 %1 张").arg(pictures) : summary);
    tx.commit();
    return {};
}

int MaterialItems::quickFind(const RowSet &rows, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    // One pass over the rows per keystroke: each row is tried against the searches in their order
    // of precedence, and only a search that beats the best match so far is still worth trying.
    // Codes and bar codes also match in another letter case, just after the same search in the
    // case typed.
    enum Rank { CodeAnyCase = 1, Barcode, BarcodeAnyCase, Mnemonic, Name, None };
    const QString upper = t.toUpper();
    const int code = rows.columnIndex("bgypbh"), barcode = rows.columnIndex("txm"), mnemonic = rows.columnIndex("zjm"),
              name = rows.columnIndex("bgypmc");
    auto cell = [&rows](int r, int column) { return column < 0 ? QString() : rows.at(r, column).toString(); };
    int best = -1, bestRank = None;
    const auto found = [&](int r, int rank) {
        best = r;
        bestRank = rank;
    };
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString c = cell(r, code);
        if (c.startsWith(t))
            return r;
        if (bestRank > CodeAnyCase && CodeMatch::startsWith(c, t)) {
            found(r, CodeAnyCase);
            continue;
        }
        if (bestRank > Barcode) {
            const QString b = cell(r, barcode);
            if (b.contains(t)) {
                found(r, Barcode);
                continue;
            }
            if (bestRank > BarcodeAnyCase && CodeMatch::contains(b, t)) {
                found(r, BarcodeAnyCase);
                continue;
            }
        }
        if (bestRank > Mnemonic && cell(r, mnemonic).contains(upper))
            found(r, Mnemonic);
        else if (bestRank > Name && cell(r, name).contains(t))
            found(r, Name);
    }
    return best;
}

QStringList MaterialItems::labelFields()
{
    return {QStringLiteral("bgypbh"), QStringLiteral("bgypmc"), QStringLiteral("bgypgg"), QStringLiteral("jldwmc"),
            QStringLiteral("txm")};
}

QVariantList MaterialItems::label(const RowSet &list, int row)
{
    const QString code = list.text(row, QStringLiteral("bgypbh"));
    const QString barcode = list.text(row, QStringLiteral("txm")).trimmed();
    return {code, list.text(row, QStringLiteral("bgypmc")), list.text(row, QStringLiteral("bgypgg")),
            list.text(row, QStringLiteral("jldwmc")), barcode.isEmpty() ? code : barcode};
}
