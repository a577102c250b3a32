// Every module's state back to how the program starts, for a clean run.
#pragma once

void ResetAllState();
