// Working files of the commands that change or write images: created exclusively under
// a name no other file has, and removed on every path out, the exit included.
#pragma once
#include <cstddef>
#include <string>

struct WorkFile {
    int fd = -1;
    std::string path;
    int slot = -1;                          // in the platform's table of working files
};

// The buffer path of the settings; the current directory when none is set.
std::string WorkDirectory();
// Creates "dir/stem.ext", or "dir/stem-N.ext" with the first N that no file has, for
// reading and writing. False (errno set) when it cannot be created.
bool CreateWorkFile(WorkFile &file, const std::string &directory, const char *stem,
                    const char *extension);
void RemoveWorkFile(WorkFile &file);        // closes and deletes; nothing when not open
// Closes the file (unless its descriptor was handed on, fd -1) and moves it over target: the target is replaced only by a whole file.
bool CommitWorkFile(WorkFile &file, const std::string &target);
bool Rewind(WorkFile &file);
// Whole transfers: false on a failed or short write, or a read that ends early.
bool WriteAll(int fd, const void *bytes, size_t count);
bool ReadAll(int fd, void *bytes, size_t count);
// Reads up to count bytes; the number read (short only at the end), or -1.
long ReadUpTo(int fd, void *bytes, size_t count);
int LiveWorkFiles();                        // the commands' working files, for tests
