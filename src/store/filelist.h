// Command-line options and the list of GIF files to view.
#pragma once

constexpr int MAX_FILES = 150;             // the design's limit; settings.fileLimit rules

// Room for settings.fileLimit names: a fixed table of MAX_FILES, or one allocated to a
// larger limit.
struct FileList {
    char **names;                           // malloc'd names, never freed while viewing
    int count;
    int capacity;
};

extern FileList fileList;
// Frees the names the list still owns and makes room for settings.fileLimit names;
// when that cannot be allocated the limit goes back to MAX_FILES, with a line on stderr.
void ResetFileList();

// '-' always starts an option. '/' does only when the argument is no path: no other
// '/', no '.', no '*', and nothing of that name exists ("/?", "/ns", but not "/tmp/a.gif").
bool IsOptionArgument(const char *argument);
void ParseOption(const char *argument);     // exits for the usage cases
void PrintUsage(const char *heading);
// Appends the GIF files the pattern finds (the list holds at most settings.fileLimit);
// returns the new count, 0 when nothing was found, -1 when a name could not be allocated.
int ExpandPattern(const char *pattern, char **list, int count);
// A name from standard input, taken whole (no wildcards); false once the list is full.
bool AddInputName(const char *name);
bool IsGifFile(const char *name);           // sets lastError 5 when it cannot open
bool IsNameOpen(const char *name);          // one of the image table's names, exactly
// Builds fileList from the arguments (argv[0] is skipped); fileArguments is the number
// of arguments that are not options. Returns 0, or the exit status when there is
// nothing to view (1: no GIF file in the current directory, 255: none named usable).
// With settings.recursive a folder is walked with its subfolders.
int BuildFileList(int argc, char **argv, int fileArguments);
void SortFileList();                        // by name, ASCII letters folded to upper case
int CompareNames(const char *a, const char *b);
