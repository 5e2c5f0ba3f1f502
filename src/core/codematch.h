// Codes and document numbers as users type them: found whatever the case of their ASCII letters,
// the way both engines' lower() compares text (only A–Z fold; Chinese and other letters stay as
// they are). Where two stored codes differ only in case, the one typed exactly comes first.
#pragma once
#include <QString>
#include <QStringView>

namespace CodeMatch {
// Equal, ignoring the case of ASCII letters.
bool same(QStringView stored, QStringView typed);
bool startsWith(QStringView stored, QStringView typed);
bool contains(QStringView stored, QStringView typed);

// SQL: `column` equals the bound parameter `name`, ignoring ASCII case. Fixed names only.
QString sqlSame(const QString &column, const QString &name);
// SQL order term that puts the rows where `column` equals `name` exactly first.
QString sqlExactFirst(const QString &column, const QString &name);
}
