// File names as the DOS side of the program knows them.
#pragma once

bool IsValidDosName(const char *name);      // the name after the last '/' is 8.3
char *ToLowerInPlace(char *text);           // ASCII capitals only
