// The program's version, set once in the top CMakeLists.txt (project VERSION) and shown by
// --version, the status bar and the about box. The data file's own numbers (sysset.bbh and
// dbver) are separate.
#pragma once
#include <QString>

namespace ProgramVersion {
QString text();  // "1.0"
}
