/*
 * Puts the error text on the message line, then beeps; in full screen ShowMessage draws nothing.
 */
#include "ui/report.h"

#include "base/errors.h"
#include "ui/beep.h"
#include "ui/message.h"

void ReportError()
{
    ShowMessage(ErrorText());
    Beep(BEEP_ERROR);
}
