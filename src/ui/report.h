// Failures the user hears: the text of lastError on the message line and the error beep.
#pragma once

struct ImageRecord;

void ReportError();
// DrawView with the deltas; a failure is reported. False when the view could not be drawn.
bool DrawViewOrReport(ImageRecord *record, int dx, int dy);
