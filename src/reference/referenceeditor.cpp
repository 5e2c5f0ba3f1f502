/*
 * Saves, deletes and lists the rows of one reference-data list as its ReferenceSpec describes.
 * check runs the width and required-field rules without touching the database. save then draws or
 * checks the code, verifies the parent, writes the row and logs it, all inside one Transaction;
 * remove applies the row-count and usage rules and deletes in the same way. shownFields turns a
 * row into caption/value pairs, and both the log summaries and the modify log's before/after
 * comparison are built from it. Result and Removal tell the window what to show, where to put the
 * focus and whether to reload the list.
 */
#include "referenceeditor.h"
#include "core/database.h"
#include "core/operationlog.h"
#include "core/heldrows.h"
#include "core/gbk.h"
#include "core/session.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString saveFailed = QStringLiteral("保存失败。");

// Empty texts are stored as empty texts, not as nulls.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}
}

// Trims the label and drops one trailing full-width colon, so "部门名称：" becomes "部门名称".
QString ReferenceEditor::caption(const QString &label)
{
    QString c = label.trimmed();
    if (c.endsWith(QStringLiteral("：")))
        c.chop(1);
    return c;
}

// Gives one entry per spec field in spec order, then the parent and then the status if the row
// holds their columns. save pairs two of these lists by position, so both rows must hold the same
// columns.
QList<ReferenceEditor::Shown> ReferenceEditor::shownFields(const QVariantMap &row)
{
    QList<Shown> shown;
    for (const ReferenceField &f : m_spec.fields) {
        QString value = row.value(f.column).toString();
        // A choice field's stored digit is replaced by its text: "1" gives "是". An out-of-range
        // number such as "5" stays as it is, and an empty or non-numeric value reads as 0, giving
        // the first choice.
        if (!f.choices.isEmpty())
            value = f.choices.value(value.toInt(), value);
        shown.append({caption(f.label), value});
    }
    if (m_spec.parent && row.contains(m_spec.parent->column)) {
        const QString code = row.value(m_spec.parent->column).toString();
        const QVariant name = m_db.scalar(QStringLiteral("select %1 from %2 where %3 = :code")
                                              .arg(m_spec.parent->nameColumn, m_spec.parent->table, m_spec.parent->codeColumn),
                                          {{"code", code}});
        // Shown as "name（code）" when the parent row is found and the code is not empty; otherwise
        // as the bare code.
        shown.append({caption(m_spec.parent->label),
                      name.isValid() && !code.isEmpty() ? QStringLiteral("%1（%2）").arg(name.toString().trimmed(), code) : code});
    }
    if (m_spec.hasStatus && row.contains(QStringLiteral("zt")))
        shown.append({QStringLiteral("状态"), statusText(row.value(QStringLiteral("zt")))});
    return shown;
}

// Returns every column of the stored row, keyed by field name, or an empty map when no row has the
// code.
QVariantMap ReferenceEditor::storedRow(const QString &code)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select * from %1 where %2 = :code").arg(m_spec.table, m_spec.codeColumn), {{"code", code}});
    QVariantMap row;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i), q.value(i));
    return row;
}

// Joins the non-blank "caption：value" pairs with "；". statusText("0") is "有效", so a valid status
// is left out.
QString ReferenceEditor::rowSummary(const QVariantMap &row)
{
    QStringList parts;
    for (const Shown &f : shownFields(row))
        // A valid row says nothing of its status; a retired one does.
        if (!f.value.trimmed().isEmpty() && !(f.caption == QStringLiteral("状态") && f.value == statusText("0")))
            parts << QStringLiteral("%1：%2").arg(f.caption, f.value.trimmed());
    return parts.join(QStringLiteral("；"));
}

void ReferenceEditor::log(const QString &action, const QString &code, const QString &summary)
{
    OperationLog::append(m_db, {m_spec.command.isEmpty() ? m_spec.caption : m_spec.command, action, code, summary});
}

// With codePrefixed, the session's pubsydwjc goes first: "A1" and typed "001" give "A1001".
QString ReferenceEditor::fullCode(const QString &typed) const
{
    return m_spec.codePrefixed ? session().pubsydwjc + typed : typed;
}

// The order decides which message the user sees first: a missing code, then the first missing
// field in spec order, then the first over-wide value. The focus index is the field's position in
// the spec.
ReferenceEditor::Result ReferenceEditor::check(const Entry &e) const
{
    // Counter codes are never typed, so both the empty check and the width check on the code are
    // skipped for them. The width limit applies to the typed text, before any prefix is added.
    const bool typedCode = !m_spec.counter;
    if (typedCode && e.code.trimmed().isEmpty())
        return {Result::Missing, m_spec.codeEmptyMessage, CodeField};
    for (qsizetype i = 0; i < m_spec.fields.size(); ++i) {
        const ReferenceField &f = m_spec.fields[i];
        if (!f.emptyMessage.isEmpty() && e.values.value(i).trimmed().isEmpty())
            return {Result::Missing, f.emptyMessage, int(i)};
    }
    // Over-wide values are refused before anything is written.
    if (typedCode && e.adding && !Gbk::fits(e.code.trimmed(), m_spec.codeMaxBytes))
        return {Result::TooWide, saveFailed, CodeField};
    for (qsizetype i = 0; i < m_spec.fields.size(); ++i) {
        const ReferenceField &f = m_spec.fields[i];
        if (f.maxBytes > 0 && !Gbk::fits(e.values.value(i).trimmed(), f.maxBytes))
            return {Result::TooWide, saveFailed, int(i)};
    }
    return {};
}

ReferenceEditor::Result ReferenceEditor::save(const Entry &e)
{
    Result r = check(e);
    if (r.kind != Result::Saved)
        return r;
    const Session &s = session();
    const QString exists = QStringLiteral("select %1 from %2 where %1 = :code").arg(m_spec.codeColumn, m_spec.table);
    // When modifying, the loaded code is used unprefixed, because it was stored already prefixed.
    QString code = e.adding ? fullCode(e.code.trimmed()) : e.code.trimmed();
    try {
        Transaction tx(m_db);
        if (e.adding && m_spec.counter) {
            // The callback tells Counters::take whether the prefixed, formatted code for number m
            // is already stored.
            const int n = Counters(m_db).take(*m_spec.counter, [&](int m) {
                return m_db.hasRow(exists, {{"code", fullCode(Counters::format(m))}});
            });
            if (Counters::isExhausted(n)) {
                tx.commit();  // the number is used up all the same
                return {Result::Exhausted, Counters::exhaustedMessage(*m_spec.counter), 0};
            }
            code = fullCode(Counters::format(n));
            // Even after the draw, the drawn code may already exist; the result carries that code
            // and asks for a reload.
            if (m_db.hasRow(exists, {{"code", code}})) {
                tx.commit();  // so the next save draws the next number
                return {Result::Collision, QStringLiteral("系统错误，请重新保存。"), 0, code, true};
            }
        } else if (e.adding) {
            // With duplicateCheckAsTyped, the probe uses the untrimmed text without any prefix,
            // while the write below uses the trimmed code.
            const QString probe = m_spec.duplicateCheckAsTyped ? e.code : code;
            if (m_db.hasRow(exists, {{"code", probe}}))
                return {Result::Duplicate, m_spec.duplicateMessage, CodeField, code, true};
        }

        QStringList columns;
        QVariantMap binds{{"code", code}};
        for (qsizetype i = 0; i < m_spec.fields.size(); ++i) {
            const ReferenceField &f = m_spec.fields[i];
            // keepBlanksOnUpdate keeps the user's spaces only when modifying; new rows are always
            // stored trimmed.
            const QString value = f.keepBlanksOnUpdate && !e.adding ? e.values.value(i) : e.values.value(i).trimmed();
            columns << f.column;
            binds.insert(f.column, text(value));
        }
        // A parent that filters the list is fixed while modifying, so it is written only for new
        // rows.
        if (m_spec.parent && (e.adding || !m_spec.parent->filtersList)) {
            // The parents were listed when the window opened: one deleted since at another
            // workstation fails the save rather than leaving a row whose parent is gone.
            HeldRows::requireAll(m_db, m_spec.parent->table, m_spec.parent->codeColumn, {e.parentCode});
            columns << m_spec.parent->column;
            binds.insert(m_spec.parent->column, text(e.parentCode));
        }
        if (m_spec.hasStatus) {
            columns << QStringLiteral("zt");
            // "9" marks a retired row and "0" a valid one, matching isRetired.
            binds.insert(QStringLiteral("zt"), e.retired ? "9" : "0");
        }
        // On a server the row is held before its old values are read for the log (see materialitems.cpp).
        if (!e.adding && m_db.isServer())
            m_db.exec(QStringLiteral("select %1 from %2 where %1 = :code for update").arg(m_spec.codeColumn, m_spec.table), {{"code", code}});
        // The old values are read before the write, so the log compares against what was stored
        // and not against the new values.
        const QVariantMap before = e.adding ? QVariantMap() : storedRow(code);
        if (e.adding) {
            // The unit is written only on insert, so a modify never changes the unit a row belongs
            // to.
            if (m_spec.writesUnit) {
                columns << QStringLiteral("sydwbh");
                binds.insert(QStringLiteral("sydwbh"), s.pubsydwbh);
            }
            QStringList placeholders;
            for (const QString &c : columns)
                placeholders << ':' + c;
            // Example for departments: insert into sybmb (sybmbh, sybmmc, zt, sydwbh) values
            // (:code, :sybmmc, :zt, :sydwbh).
            m_db.exec(QStringLiteral("insert into %1 (%2, %3) values (:code, %4)")
                          .arg(m_spec.table, m_spec.codeColumn, columns.join(", "), placeholders.join(", ")),
                      binds);
        } else {
            QStringList sets;
            for (const QString &c : columns)
                sets << c + " = :" + c;
            // Every spec column is set, whether it changed or not.
            m_db.changeRow(QStringLiteral("update %1 set %2 where %3 = :code").arg(m_spec.table, sets.join(", "), m_spec.codeColumn),
                           binds);
        }
        if (e.adding) {
            // binds serves as the row here: shownFields looks values up by column name, so the
            // extra "code" key is ignored.
            log(QStringLiteral("新增"), code, rowSummary(binds));
        } else {
            // The stored row is overlaid with the new values, so both lists have the same fields
            // in the same order.
            QVariantMap after = before;
            for (auto it = binds.cbegin(); it != binds.cend(); ++it)
                if (it.key() != QLatin1String("code"))
                    after.insert(it.key(), it.value());
            const QList<Shown> was = shownFields(before), now = shownFields(after);
            QList<OperationLog::Change> changed;
            for (qsizetype i = 0; i < was.size() && i < now.size(); ++i)
                changed.append({was[i].caption, was[i].value, now[i].value});
            // Saved as it was: nothing to record.
            if (const QString summary = OperationLog::changes(changed); !summary.isEmpty())
                log(QStringLiteral("修改"), code, summary);
        }
        tx.commit();
        return {Result::Saved, QStringLiteral("保存成功。"), CodeField, code, true};
    } catch (const RecordGone &gone) {
        return {Result::Gone, gone.message(), CodeField, code, true};
    } catch (const DbError &error) {
        // The key refused the code (stored meanwhile, or equal once trimmed). Any other engine
        // error (disk full, lost connection) is no "save failed" of the user's making: it goes on
        // to the general error box with the engine's own words.
        if (!error.isUniqueViolation())
            throw;
        return {Result::Failed, saveFailed, CodeField};
    }
}

// The minimum-row rule, each usage check in spec order and the delete each return on the first
// refusal.
ReferenceEditor::Removal ReferenceEditor::remove(const QString &code)
{
    // The checks and the delete in one write transaction, so no row that uses the code can be
    // stored between them. On a server the row is locked first: a save that holds it waits to
    // finish, and the checks then see its document.
    Transaction tx(m_db);
    if (m_db.isServer())
        m_db.exec(QStringLiteral("select %1 from %2 where %1 = :code for update").arg(m_spec.codeColumn, m_spec.table),
                  {{"code", code}});
    // The count is taken before the delete. With minimumRows 2, one remaining row gives 1 < 2 and
    // is refused, while two rows may drop to one.
    if (m_spec.minimumRows > 0
        && m_db.scalar(QStringLiteral("select count(0) as sl from %1").arg(m_spec.table)).toInt() < m_spec.minimumRows)
        return {false, m_spec.minimumRowsMessage};
    for (const UsageCheck &u : m_spec.usageChecks) {
        const int used = m_db.scalar(QStringLiteral("select count(0) as sl from %1 where %2 = :code").arg(u.table, u.column),
                                     {{"code", code}}).toInt();
        if (used > 0)
            return {false, u.message};
    }
    const QVariantMap before = storedRow(code);
    // If no row was deleted, it was removed elsewhere; the window is told to reload.
    if (m_db.change(QStringLiteral("delete from %1 where %2 = :code").arg(m_spec.table, m_spec.codeColumn), {{"code", code}}) < 1)
        return {false, RecordGone::text(), true};
    // The log entry is written inside the transaction, so it is committed together with the
    // delete.
    log(QStringLiteral("删除"), code, rowSummary(before));
    tx.commit();
    return {true, {}};
}

// :parent is bound only when the parent filters the list; only then may listSql contain it.
RowSet ReferenceEditor::list(const QString &parentCode)
{
    QSqlQuery q = m_spec.parent && m_spec.parent->filtersList ? m_db.exec(m_spec.listSql, {{"parent", parentCode}})
                                                              : m_db.exec(m_spec.listSql);
    return RowSet::fromQuery(q);
}

RowSet ReferenceEditor::parents()
{
    // Lists without a parent give an empty RowSet.
    if (!m_spec.parent)
        return {};
    QSqlQuery q = m_db.exec(m_spec.parent->listSql);
    return RowSet::fromQuery(q);
}
