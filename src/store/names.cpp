#include "store/names.h"

#include <cstdio>
#include <string>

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

int ReadInputNames(bool (*add)(const char *name))
{
    std::string text;
    if (!PlatformReadStandardInput(text))
        return 0;
    char separator = NameSeparator();
    int count = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name.find('\0') != std::string::npos)
            continue;
        count++;
        if (!add(name.c_str()))
            break;
    }
    return count;
}

void WriteMarkedNamesAtEnd()
{
    if (nameOptions.writeMarks)
        WriteMarkedNames(stdout, NameSeparator());
}
