// Command-line options and the list of GIF files to view.
#pragma once

constexpr int MAX_FILES = 150;

struct FileList {
    char *names[MAX_FILES];                 // argv texts or malloc'd names, never freed
    int count;
};

extern FileList fileList;
void ResetFileList();

void ParseOption(const char *argument);     // exits for the usage cases
void PrintUsage(const char *heading);
// Appends the GIF files the pattern finds (the list holds at most MAX_FILES);
// returns the new count, 0 when nothing was found, -1 when a name could not be allocated.
int ExpandPattern(const char *pattern, char **list, int count);
bool IsGifFile(const char *name);           // sets lastError 5 when it cannot open
bool IsNameOpen(const char *name);          // one of the image table's names, exactly
// Second pass of the start-up over the arguments (argv[0] is skipped).
void BuildFileList(int argc, char **argv, int fileArguments);
void SortFileList();
