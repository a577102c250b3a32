#include "store/names.h"

#include <climits>
#include <cstdio>

#include "platform/platform.h"
#include "store/marks.h"

NameOptions nameOptions;

void ResetNameOptions()
{
    nameOptions = NameOptions();
}

void ParseNameOption(const char *argument)
{
    switch (argument[1] | 0x20) {
    case 'i': nameOptions.readInput = true; break;
    case 'o': nameOptions.writeMarks = true; break;
    case 'z': nameOptions.nulSeparated = true; break;
    }
}

char NameSeparator()
{
    return nameOptions.nulSeparated ? '\0' : '\n';
}

// The input is read a piece at a time and no further than the names are wanted, so an
// endless producer (yes a.gif | lumorama -i) costs no more than the list holds. A name
// longer than a path may be is no file's: it is passed over, as is an empty one or one
// holding a NUL byte.
int ReadInputNames(bool (*add)(const char *name))
{
    char buffer[65536];
    char name[PATH_MAX];
    size_t length = 0;
    bool spoilt = false;
    char separator = NameSeparator();
    int count = 0;
    auto take = [&]() {
        bool more = true;
        if (length > 0 && !spoilt) {
            name[length] = '\0';
            count++;
            more = add(name);
        }
        length = 0;
        spoilt = false;
        return more;
    };
    long got;
    while ((got = PlatformReadStandardInput(buffer, sizeof buffer)) > 0)
        for (long i = 0; i < got; i++) {
            if (buffer[i] == separator) {
                if (!take())
                    return count;
            } else if (buffer[i] == '\0' || length == sizeof name - 1) {
                spoilt = true;
            } else {
                name[length++] = buffer[i];
            }
        }
    if (got == 0)
        take();                             // the last name needs no separator after it
    return count;
}

void WriteMarkedNamesAtEnd()
{
    if (nameOptions.writeMarks)
        WriteMarkedNames(stdout, NameSeparator());
}
