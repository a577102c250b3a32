// The services of the PC that the rest of the program calls: keyboard, mouse, clock,
// tones, pseudo-random numbers, memory figure, command shell, signals, directory
// search, the trace of the automation driver and the exit.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Keyboard: BIOS-style type-ahead of (character, scan code) pairs.
bool PlatformKeyAvailable();
uint16_t PlatformReadKey();                 // waits; scan code << 8 | character

// Mouse driver.
bool PlatformMouseReset();                  // true when a mouse is present
int PlatformMouseButtons();                 // bit 0: left button
void PlatformMouseMotion(int *dx, int *dy); // counts moved since the last read
// The automation driver's "move X Y" asks the input layer, when the motion is read,
// which counts bring the program's pointer to screen position (x, y).
typedef void (*PointerCountsFunction)(int x, int y, int *dx, int *dy);
void PlatformSetPointerCounts(PointerCountsFunction function);

// Clock and pauses.
long PlatformSeconds();                     // whole seconds
long PlatformMillis();                      // milliseconds, for the trace and timings
void PlatformDelay(int ms);
// A wait that polls for input says, once a pass, how long it may sleep before its own
// clock-driven work is due (0: it has work now); of several calls before the sleep the
// shortest holds. The next poll that finds no input then blocks for at most ms, waking
// at once for input, for the next script command and when the whole seconds of the
// clock move on. Polls without this nap only briefly, so that work that polls for
// Escape is never slowed down.
void PlatformIdleFor(int ms);

// The window's title: "NAME - Lumorama", or "Lumorama" for no name. Written to the
// trace as "title TEXT" when it changes.
void PlatformSetTitle(const char *name);

// Speaker: a tone of hz for ms milliseconds (takes that long).
void PlatformTone(int hz, int ms);

// Classic portable generator, seed 1, 0 .. 32767.
int PlatformRand();

long PlatformFreeMemoryKB();                // MemAvailable

// Runs the user's interactive shell on the starting terminal; returns its status, or
// -1 when it could not be started, or -2 without a terminal.
int PlatformRunShell();

// Signal paths. INT, TERM and HUP: onInterrupt runs outside the handler, from the next
// platform call; a program that has not ended a second after the signal (it makes no
// call, or its interrupt path waits on a file) is ended there: the working files
// removed, "Interrupted!" on the standard output unless the interrupt path had begun,
// status 0. SEGV, FPE, ILL and ABRT may come from inside the allocator or stdio, so
// their path only writes "SEGV\n" (and so on) to the standard error, removes the
// working files and an empty log of this run, and ends with status 1.
void PlatformInstallSignals(void (*onInterrupt)());
void PlatformCheckInterrupt();              // runs onInterrupt when one is pending
// Working files that the fatal path removes, by names copied here in advance; a slot,
// or -1 when the name is too long or every slot is taken.
int PlatformAddWorkingFile(const char *path);
void PlatformDropWorkingFile(int slot);

// Directory search with DOS wildcards over regular, non-hidden files.
enum FindResult { FIND_OK = 0, FIND_NONE = 1, FIND_NO_PATH = 2 };
// Appends the matching names (without directory) in directory order.
FindResult PlatformFindFiles(const char *pattern, std::vector<std::string> &names);
bool PlatformIsDirectory(const char *path);
// A file of the program's own found whatever the case of its name; the given path
// when nothing matches.
std::string PlatformFindNoCase(const std::string &path);
std::string PlatformExecutableDirectory();

// Files the program expects are regular files: anything else (a FIFO, a device, a
// directory) is a file that cannot be opened, and opening never waits on it.
// PlatformOpenRegular: open(2) flags (O_CLOEXEC added; a created file gets 0666 less
// the umask); a descriptor in blocking mode, or -1 with errno, EISDIR for a directory
// and ENXIO for anything else that is not a regular file.
int PlatformOpenRegular(const char *path, int flags);
FILE *PlatformOpenRegularStream(const char *path);     // for reading; nullptr, errno
// strerror, except "not a regular file" (ENXIO) and "file too large" (EFBIG).
const char *PlatformFileErrorText(int error);
// The run's log, `name` in the current directory, written through the stream it
// returns. It is held under an exclusive lock for the run and emptied when taken; when
// another running viewer holds it, this run keeps a log of its own that has no name, so
// no run reads, empties or deletes a log that another is writing. nullptr (errno) when
// no log can be made.
FILE *PlatformOpenRunLog(const char *name);
// Copies the log to out (none when out is nullptr), deletes the named log when it is
// empty, and closes it; false when it could not be read back.
bool PlatformCloseRunLog(FILE *out);
// Text files of the program's own (driver file, configuration, scripts) are small.
constexpr size_t TEXT_FILE_LIMIT = 1 << 20;
// The whole of a regular file of at most limit bytes; false with the reason in *error
// (EFBIG past the limit).
bool PlatformReadText(const char *path, size_t limit, std::string &text, int *error);

// The trace of the automation driver: one line per event, the clock first.
void PlatformTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void PlatformExit(int status); // writes "exit STATUS" to the trace

// For tests: a headless card without a driver file (no script, virtual clock, a mouse),
// and direct input. After PlatformUseHeadless every DriverLoad succeeds with that card,
// whatever file it names; ResetPlatform keeps that choice, its trace path, the signal
// callbacks and the PlatformSetPointerCounts function, and clears the rest: keys,
// mouse, virtual clock (0), generator seed, pending interrupt, a loaded driver file.
// An interrupt with no onInterrupt registered ends the run by PlatformExit(0).
// Without a script, a headless wait whose polls find no input for 600 s of virtual
// time in a row (600000 polls) ends the run with status 124 rather than spinning on.
void PlatformUseHeadless(const char *tracePath);
void PlatformQueueKey(uint8_t character, uint8_t scanCode);
void PlatformQueueMouse(int dx, int dy, int buttons);  // adds motion, sets the buttons
void ResetPlatform();
