// The operating-system services: files and the run's log, directory search,
// pseudo-random numbers, the memory figure, the command shell, the signal paths with
// the table of working files, the compose table of the window's keyboard, and the exit.
// Nothing here knows of a display.
#pragma once
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Classic portable generator, seed 1, 0 .. 32767.
int PlatformRand();
void ResetRandom();                         // back to seed 1

long PlatformFreeMemoryKB();                // MemAvailable

// Runs the user's interactive shell on the starting terminal; returns its status, or
// -1 when it could not be started, or -2 without a terminal.
int PlatformRunShell();

// --- Signals and working files ---
// Every signal whose default would end the process is taken. INT, TERM, HUP, ALRM,
// USR1, USR2, VTALRM, PROF, IO, PWR, STKFLT and the real-time signals set a pending
// interrupt that the program takes where it waits or polls for input
// (PlatformCheckInterrupt, called by the input polls and pauses): the onInterrupt
// callback runs the program's shutdown path. A program that has not ended a second
// after the signal (it makes no such call, or its interrupt path waits on a file) is
// ended by the watchdog: the working files removed first, then "Interrupted!" on the
// standard output unless the interrupt path had begun, status 0. SEGV, BUS, FPE, ILL,
// ABRT, TRAP, SYS, QUIT and XCPU (those whose default dumps core) may come from inside
// the allocator or stdio, so their path removes the working files and an empty log of
// this run, then writes "SEGV\n" (and so on) to the standard error, and ends with status
// 1 (a BUS inside PlatformCopyMapped is that copy's failure instead). Of those added to
// the design's INT, TERM, HUP and faults, one that the program was started with ignored
// stays ignored. PIPE and XFSZ are ignored: a closed output stream or a file at its size
// limit makes writes fail instead of ending the run.
void PlatformInstallSignals(void (*onInterrupt)());
void PlatformCheckInterrupt();              // runs onInterrupt when one is pending
bool PlatformInterruptPending();
void RaiseInterrupt();                      // the interrupt path, raised by the drivers
// Adds the signals of the interrupt path to set: a thread of the platform's own blocks
// them, so that they end the program thread's waits.
void PlatformAddInterruptSignals(sigset_t *set);
// Sleeps until fd (-1: none) is readable, ms pass or a signal of the interrupt path
// comes (once the signals are installed, its handler makes an eventfd readable, so a
// signal just before the sleep ends it too); true when fd is readable. The sleeps of
// the program's thread go through here, so that they need no limit for the signals.
bool PlatformSleepUnlessInterrupted(int fd, int ms);
// The same over up to POLL_UNLESS_INTERRUPTED_MAX descriptors with their own events;
// their revents say what came (none after ms or a signal).
constexpr int POLL_UNLESS_INTERRUPTED_MAX = 4;
void PlatformPollUnlessInterrupted(struct pollfd *fds, int count, int ms);

// The one table of the program's working files (the row store's buffer file and the
// commands' temporary files). Names are copied in advance and the file's device and
// inode are recorded once it exists, so that the fatal and watchdog handlers can
// remove them without allocating, and nothing removes a file that has since been
// replaced under the same name. A slot, or -1 when the name is too long or every slot
// is taken.
int PlatformAddWorkingFile(const char *path);
// Records the identity of the file now under the slot's name (call once it is made).
void PlatformNoteWorkingFile(int slot);
// Removes the slot's file when it still is the file recorded, and frees the slot.
void PlatformRemoveWorkingFile(int slot);
void PlatformDropWorkingFile(int slot);     // frees the slot, leaving the file
// Whether path names a working file of this run that exists (a save must not land on it).
bool PlatformIsWorkingFile(const char *path);
// Removes every working file still recorded (normal end, watchdog, fatal path).
void PlatformRemoveWorkingFiles();
int PlatformLiveWorkingFiles();             // slots in use, for tests

// The run's log for the fatal path: its descriptor, and its name when it is the named
// log (deleted there when empty); -1 when there is none.
void SetFatalLog(int fd, const char *name);

// The exit: the display registers what must be closed first (the trace's "exit
// STATUS" line, the window). Used by the program's one shutdown path only.
void PlatformSetExitHook(void (*hook)(int status));
// Every status the run ends with, the program's and the platform's, in one table.
enum ExitStatus {
    EXIT_OK = 0,                            // normal end, keyboard interrupt, a window lost
    EXIT_USAGE = 1,                         // usage, no GIF files, missing driver, fatal signal
    EXIT_NO_INPUT = 124,                    // a driver given no input for ten minutes
    EXIT_FAILURE_255 = 255,                 // nothing usable, setting errors, no graphics mode
};
[[noreturn]] void PlatformExit(int status);
void ResetOs();

// --- Directory search ---
// DOS wildcards over regular, non-hidden files.
enum FindResult { FIND_OK = 0, FIND_NONE = 1, FIND_NO_PATH = 2 };
// Appends the matching names (without directory) in directory order.
FindResult PlatformFindFiles(const char *pattern, std::vector<std::string> &names);
bool PlatformIsDirectory(const char *path);
// The walk of a folder and its subfolders, depth first, each folder's names in sorted
// order (ASCII letters folded): every regular file that is not hidden goes to file,
// whose false ends the walk. Symbolic links are followed, except to a folder already
// walked (so a loop ends); a folder or link that cannot be read goes to skipped with
// the reason, and the walk goes on. Returns false when file ended it.
struct WalkVisitor {
    bool (*file)(const char *path, void *context);
    void (*skipped)(const char *path, int error, void *context);
    void *context;
};
bool PlatformWalkFolder(const char *root, const WalkVisitor &visitor);
// The order of file names: bytes compared with ASCII letters folded to capitals, as
// the file list sorts them and the walk goes through a folder. <0, 0 or >0.
int PlatformCompareNames(const char *a, const char *b);
// A file of the program's own found whatever the case of its name; the given path
// when nothing matches.
std::string PlatformFindNoCase(const std::string &path);
std::string PlatformExecutableDirectory();

// --- Files ---
// Files the program expects are regular files: anything else (a FIFO, a device, a
// directory) is a file that cannot be opened, and opening never waits on it.
// PlatformOpenRegular: open(2) flags (O_CLOEXEC added; a created file gets 0666 less
// the umask); a descriptor in blocking mode, or -1 with errno, EISDIR for a directory
// and ENXIO for anything else that is not a regular file.
int PlatformOpenRegular(const char *path, int flags);
FILE *PlatformOpenRegularStream(const char *path);     // for reading; nullptr, errno
// strerror, except "not a regular file" (ENXIO) and "file too large" (EFBIG).
const char *PlatformFileErrorText(int error);
// The mode a file the user keeps is made with: 0666 less the umask.
unsigned PlatformCreationMode();
// The run's log, `name` in the current directory, written through the stream it
// returns. It is a new file renamed over whatever had the name (an old log, a symbolic
// link), so no file the run did not make is followed or emptied; a directory or another
// file that is not regular under the name is left alone and no log is made. It is held
// under an exclusive lock for the run; when another running viewer holds it, this run
// keeps a log of its own that has no name, so no run reads, replaces or deletes a log
// that another is writing. nullptr (errno) when no log can be made.
FILE *PlatformOpenRunLog(const char *name);
// Copies the log to out (none when out is nullptr), deletes the named log when it is
// empty, and closes it; false when it could not be read back.
bool PlatformCloseRunLog(FILE *out);
// Text files of the program's own (driver file, configuration, scripts) are small.
constexpr size_t TEXT_FILE_LIMIT = 1 << 20;
// The whole of a regular file of at most limit bytes; false with the reason in *error
// (EFBIG past the limit).
bool PlatformReadText(const char *path, size_t limit, std::string &text, int *error);
// The same within TEXT_FILE_LIMIT, with the reason as text.
bool ReadTextFile(const std::string &path, std::string &text, std::string &error);

// --- Copies ---
// `rows` runs of count bytes, stride bytes apart, into destination pitch bytes apart
// (neither side may overlap the other).
void PlatformCopyRows(uint8_t *destination, size_t pitch, const uint8_t *source, size_t stride,
                      size_t count, size_t rows);

// --- Mapped files ---
// A view of a file's first `length` bytes, which may reach past its end, shared with
// the file (what is written to either shows in the other); writable when asked. nullptr
// when the system cannot map it.
uint8_t *PlatformMapFile(int fd, size_t length, bool writable);
void PlatformUnmapFile(const uint8_t *bytes, size_t length);
// The pages of a mapping that hold any of the bytes are let go: the program no longer
// holds them, and the next access takes them from the file again (what was written
// stays in the file).
void PlatformReleaseMapped(const uint8_t *bytes, size_t length);
// Copies `rows` runs of count bytes, stride bytes apart, into destination, pitch bytes
// apart, where either side lies in a mapping. False when a run reached a page that the
// file does not have (it was cut short since, or a full disk has no room for a page
// written), what a read or a write would report as short; the destination may then
// hold part of the copy.
bool PlatformCopyMapped(uint8_t *destination, size_t pitch, const uint8_t *source, size_t stride,
                        size_t count, size_t rows);

// --- The compose table of the window's keyboard ---
// The sequences of dead keys and the compose key that give a character the viewer
// takes from typing, in a table of the program's own.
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
// whole. A compose file of the user's (XCOMPOSEFILE, ~/.XCompose,
// $XDG_CONFIG_HOME/XCompose, ~/.config/XCompose), another locale's table or a missing
// file leave things as they are. Returns whether the table was named.
bool UseOwnComposeTable(const std::string &ownTable = "");
// Takes the name back (at the window's end, or for tests).
void ResetComposeTable();
// The environment for a program the viewer starts: without the table's name when the
// viewer set it. The pointers are those of environ.
std::vector<char *> ChildEnvironment();

// --- Standard input and the user's programs ---
// The next bytes of standard input, at most size: their count, 0 at its end or when it
// is a terminal, -1 when it cannot be read.
long PlatformReadStandardInput(char *buffer, size_t size);

// The folder of the user's own files: $XDG_CONFIG_HOME/lumorama when that is an
// absolute path (a relative one is ignored, as the base-directory rules say), else
// $HOME/.config/lumorama; "" without either.
std::string PlatformUserConfigDirectory();

// A program of the user's, run without a shell: its one argument, its standard input a
// pipe that gets `input` (fed as it reads, never waited on), its standard output and
// error the viewer's standard error, in a process group of its own.
struct ProgramRun {
    int pid = -1;
    int input = -1;                         // the pipe's end the viewer writes, -1 once done
    int watch = -1;                         // a pidfd of the child, -1 where there is none
    std::string text;
    size_t written = 0;
    int status = -1;                        // its exit status, 128 + the signal that ended it
    long waitedMs = 0;                      // the real time the last wait took
};
// False with errno when it cannot be started (no such file, not executable).
bool PlatformStartProgram(const char *path, const char *argument, const std::string &input,
                          ProgramRun *run);
// Feeds the input and waits at most ms for the program's end; true once it has ended.
bool PlatformWaitProgram(ProgramRun *run, int ms);
// Ends the program's process group (TERM, KILL after a moment) and collects it.
void PlatformStopProgram(ProgramRun *run);
// What tells whether a file changed: its size, its time and its inode (a file put in
// its place); exists false when there is no file under the name.
struct FileStamp {
    bool exists = false;
    long long size = 0, nanoseconds = 0, inode = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp PlatformFileStamp(const char *path);
// The process group the interrupt, fatal and exit paths end first (0: none).
void PlatformNoteChildGroup(int group);
