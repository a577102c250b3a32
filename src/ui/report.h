// Failures the user hears: the text of lastError on the message line and the error beep.
#pragma once

void ReportError();
