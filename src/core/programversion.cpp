/*
 * Hands out the version text fixed at build time by KARVEL_VERSION.
 */
#include "programversion.h"

namespace ProgramVersion {
QString text()
{
    return QStringLiteral(KARVEL_VERSION);
}
}
