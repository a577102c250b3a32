/*
 * Shows and sounds a drawing failure before the caller gets false.
 */
#include "ui/report.h"

#include "startup/errors.h"
#include "ui/beep.h"
#include "ui/message.h"
#include "view/view.h"

void ReportError()
{
    ShowMessage(ErrorText());
    Beep(BEEP_ERROR);
}

bool DrawViewOrReport(ImageRecord *record, int dx, int dy)
{
    // Any result but -1, even 0, counts as drawn.
    if (DrawView(record, dx, dy) != -1)
        return true;
    ReportError();
    return false;
}
