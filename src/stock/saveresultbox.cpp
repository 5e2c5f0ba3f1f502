/*
 * Shows a save's outcome: a failure carrying engine detail in the error box, any other non-empty
 * message as info.
 */
#include "saveresultbox.h"
#include "widgets/messages.h"

namespace SaveResultBox {
void show(QWidget *window, const SaveResult &result)
{
    if (result.kind == SaveResult::Failed && !result.detail.isEmpty())
        Messages::engineError(window, result.message + QLatin1Char('\n') + result.detail);
    else if (!result.message.isEmpty())
        Messages::info(window, result.message);
}
}
