// The window's compose table: the sequences of dead keys and the compose key that give
// a character the viewer takes from typing, in a table of the program's own.
#pragma once
#include <string>
#include <vector>

// The system table the viewer's own is made from, under the X locale directory.
constexpr const char *COMPOSE_SOURCE = "en_US.UTF-8/Compose";
constexpr const char *COMPOSE_FILE_NAME = "lumorama.compose";

// The lines of a compose table whose result is one character of Latin-1 other than a
// control character (what typing brings into the program), with the comments at its
// head.
std::string TrimComposeTable(const std::string &table);

// The system compose table that libX11 reads for the locale named (as in LANG), as a
// path under localeDir such as "en_US.UTF-8/Compose"; "" when there is none.
std::string LocaleComposeTable(const std::string &localeDir, const std::string &locale);

// Before the window's input method opens: names the program's own table in XCOMPOSEFILE
// (ownTable, beside the program when empty) where libX11 would read COMPOSE_SOURCE
// whole. A user's own table, another locale's or a missing file leave things as they
// are. Returns whether the table was named.
bool UseOwnComposeTable(const std::string &ownTable = "");
// Takes the name back (at the window's end, or for tests).
void ResetComposeTable();
// The environment for a program the viewer starts: without the table's name when the
// viewer set it. The pointers are those of environ.
std::vector<char *> ChildEnvironment();
