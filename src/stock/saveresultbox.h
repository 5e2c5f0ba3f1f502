// How a document window tells the user what its save gave.
#pragma once
#include "documentsave.h"

class QWidget;

namespace SaveResultBox {
// The result's message in the usual box; a save the engine failed (disk full, lost connection)
// goes to the general error box with the engine's own words under the message, so the user can
// tell it from a document that was refused.
void show(QWidget *window, const SaveResult &result);
}
