// Names in and names out, for the shell: -i reads further names from standard input,
// -o prints the marked names at the end, -z separates both by NUL bytes instead of
// newlines (so that a name may hold a newline).
#pragma once

struct NameOptions {
    bool readInput;                         // -i
    bool writeMarks;                        // -o
    bool nulSeparated;                      // -z
};

extern NameOptions nameOptions;
void ResetNameOptions();
void ParseNameOption(const char *argument); // -i, -o or -z, in either case
char NameSeparator();
// With -i: every name of standard input, in order, handed to add until it returns
// false. Empty names are none; a line holding a NUL byte is no name. Returns the names
// read (a terminal or an empty input gives none).
int ReadInputNames(bool (*add)(const char *name));
// With -o: the marked names on the standard output (after the log's text).
void WriteMarkedNamesAtEnd();
