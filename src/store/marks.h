// The user's marks on the image table's entries (kept in the table, so that they stay
// with their entries when one is closed).
#pragma once
#include <cstdio>

bool ToggleMark(int index);                 // the entry's mark now
int MarkedCount();
void MarkAll();                             // the picker's marks: every entry it loaded
// The marked names, in table order, exactly as given, each ended by separator.
void WriteMarkedNames(FILE *out, char separator);
