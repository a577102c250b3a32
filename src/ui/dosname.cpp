// Tests and folds of file names as the DOS side of the program knows them.
#include "ui/dosname.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/settings.h"

bool IsValidDosName(const char *name)
{
    // Only the part after the last '/' is tested, so directories may have any form; a path ending
    // in '/' leaves an empty part and is refused.
    const char *slash = std::strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    size_t length = std::strlen(base);
    if (length == 0 || length > 12)
        return false;
    if (const char *dot = std::strchr(base, '.')) {
        if (dot - base > 8 || std::strlen(dot + 1) > 3)
            return false;
    }
    for (const char *p = base; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c > 126 || std::strchr(" \"*+,/:;<=>?[\\]^|", c))
            return false;
    }
    return true;
}

bool IsValidLongName(const char *name)
{
    size_t whole = std::strlen(name);
    const char *slash = std::strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    size_t length = std::strlen(base);
    // PATH_MAX counts the terminator and NAME_MAX does not, hence >= for the whole and > for the
    // part: 255 bytes pass, 256 fail.
    if (whole >= PATH_MAX || length == 0 || length > NAME_MAX || std::strcmp(base, ".") == 0 ||
        std::strcmp(base, "..") == 0)
        return false;
    // This runs over the directories too. Without the cast, UTF-8 bytes above 127 would be
    // negative where char is signed, and refused as control characters.
    for (const char *p = name; *p; p++)
        if (static_cast<unsigned char>(*p) < 32)
            return false;
    return true;
}

char *ToLowerInPlace(char *text)
{
    for (char *p = text; *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = char(*p - 'A' + 'a');
    return text;
}

bool TypedNameValid(const char *name, char *text, size_t size)
{
    // On success text is left untouched, so callers may read it only after false.
    if (settings.longNames ? IsValidLongName(name) : IsValidDosName(name))
        return true;
    if (settings.longNames)
        std::snprintf(text, size, "File name is not valid (a part at most %d long)", NAME_MAX);
    else
        std::snprintf(text, size, "File name %s is not valid DOS name", name);
    return false;
}
