// How users reach the makers of the program; shown in help, about and failure messages.
#pragma once
#include <QString>

namespace SupportContact {
inline const QString email = QStringLiteral("support@karvel.cn");
inline const QString phones = QStringLiteral("010-62884471，400-810-4471");
inline const QString web = QStringLiteral("https://www.karvel.cn");
}
