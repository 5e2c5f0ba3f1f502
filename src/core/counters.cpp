#include "counters.h"
#include "database.h"

QString Counters::column(Counter counter)
{
    switch (counter) {
    case Counter::zclsh: return QStringLiteral("zclsh");
    case Counter::rylsh: return QStringLiteral("rylsh");
    case Counter::mxlblsh: return QStringLiteral("mxlblsh");
    case Counter::mxlbxmlsh: return QStringLiteral("mxlbxmlsh");
    }
    return {};
}

QString Counters::exhaustedMessage(Counter counter)
{
    return column(counter) + QStringLiteral("，系统错误。");
}

int Counters::take(Counter counter, const std::function<bool(int)> &isTaken)
{
    const QString c = column(counter);  // fixed names, never user text
    const QVariant v = m_db.scalar(QStringLiteral("update lshb set %1 = %1 + 1 returning %1 - 1").arg(c));
    if (!v.isValid())
        throw DbError(QStringLiteral("lshb has no row"));
    const int n = v.toInt();
    if (!isExhausted(n))
        return n;
    // Past the end the counter goes on counting (10000 + the last number given), so every later
    // take goes on from there and skips the codes in use, wrapping round once through 1..9999.
    const int start = n > Largest ? (n - Largest - 1) % Largest + 1 : 1;
    for (int i = 0; i < Largest; ++i) {
        const int m = (start - 1 + i) % Largest + 1;
        if (!isTaken(m)) {
            m_db.exec(QStringLiteral("update lshb set %1 = :next").arg(c), {{"next", Largest + 1 + m}});
            return m;
        }
    }
    return 0;
}

void Counters::raisePast(Counter counter, int number)
{
    // Past 9999 the counter wraps round and skips codes in use by itself: 10000 starts that.
    const int next = qMin(number, Largest) + 1;
    m_db.exec(QStringLiteral("update lshb set %1 = :next where %1 < :below").arg(column(counter)),
              {{"next", next}, {"below", next}});
}
