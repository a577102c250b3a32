// File names as the DOS side of the program knows them.
#pragma once
#include <cstddef>

bool IsValidDosName(const char *name);      // the name after the last '/' is 8.3
// With the longnames setting: a name Linux takes (the whole shorter than PATH_MAX, the
// part after the last '/' 1 to NAME_MAX bytes, not "." or "..", no control character).
bool IsValidLongName(const char *name);
char *ToLowerInPlace(char *text);           // ASCII capitals only
// A typed name as the dialogs take it: a long one with the longnames setting, else a
// DOS name. False, with the refusal's text in text, when it is not.
bool TypedNameValid(const char *name, char *text, size_t size);
