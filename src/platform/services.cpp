// The operating-system services: clock and pauses, tones, pseudo-random numbers, the
// free-memory figure, the command shell, the signal paths and the exit.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/compose.h"
#include "platform/driver.h"
#include "platform/platform.h"

static volatile sig_atomic_t interruptPending;
static volatile sig_atomic_t interruptSignalled;   // INT, TERM or HUP came: the alarm runs
static bool inInterrupt;                // the interrupt path is running
static void (*onInterrupt)();
static uint32_t randomNext = 1;

// The real clock counts from the start of the program.
static const auto realOrigin = std::chrono::steady_clock::now();

static long RealMillis()
{
    auto elapsed = std::chrono::steady_clock::now() - realOrigin;
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

long PlatformSeconds()
{
    PlatformCheckInterrupt();
    if (DriverVirtualClock())
        return VirtualMillis() / 1000;
    return long(std::time(nullptr));
}

long PlatformMillis()
{
    return DriverVirtualClock() ? VirtualMillis() : RealMillis();
}

void PlatformDelay(int ms)
{
    PlatformCheckInterrupt();
    if (DriverVirtualClock()) {
        AdvanceVirtualClock(ms);
        PlatformCheckInterrupt();
        return;
    }
    // A real pause keeps the window alive: events are read and the picture presented.
    long end = RealMillis() + (ms > 0 ? ms : 0);
    for (;;) {
        DriverPoll();
        long left = end - RealMillis();
        if (left <= 0)
            break;
        DriverWait(int(left));
    }
}

void PlatformTone(int hz, int ms)
{
    PlatformCheckInterrupt();
    if (DriverLoaded() && !DriverHeadless())
        WindowTone(hz, ms);
    PlatformDelay(ms);
}

int PlatformRand()
{
    randomNext = randomNext * 1103515245u + 12345u;
    return int(randomNext / 65536 % 32768);
}

long PlatformFreeMemoryKB()
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("MemAvailable:", 0) == 0)
            return std::atol(line.c_str() + 13);
    return 0;
}

// --- The command shell ---

static bool Executable(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A command name along PATH; entries that are empty or relative (the current
// directory among them) are never searched.
static std::string FindOnPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream entries(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(entries, dir, ':'))
        if (!dir.empty() && dir[0] == '/' && Executable(dir + "/" + name))
            return dir + "/" + name;
    return "";
}

static std::string ShellPath(const char *shell)
{
    if (!shell || !*shell)
        return "";
    std::string name = shell;
    if (name[0] == '/')
        return name;
    return name.find('/') == std::string::npos ? FindOnPath(name) : "";
}

// Runs one shell on the terminal and waits; -1 when it could not be started.
static int RunOneShell(const std::string &path)
{
    int report[2];
    if (path.empty() || pipe2(report, O_CLOEXEC) != 0)
        return -1;
    // Made before the fork: the child of a program with threads does little but exec.
    std::vector<char *> environment = ChildEnvironment();
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (child == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        const char *argv[] = {path.c_str(), nullptr};
        execve(path.c_str(), const_cast<char *const *>(argv), environment.data());
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got > 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int PlatformRunShell()
{
    if (!isatty(STDIN_FILENO))
        return -2;
    std::fflush(nullptr);
    // Ctrl+C typed at the shell belongs to the shell, not to the waiting viewer.
    struct sigaction ignore = {}, oldInt, oldQuit;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    int status = RunOneShell(ShellPath(std::getenv("SHELL")));
    if (status == -1)
        status = RunOneShell("/bin/sh");
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return status;
}

// --- Signals ---

// What the signal handlers may touch: flags, and names formed before any signal.
enum { WORKING_FILES = 24, WORKING_NAME_BYTES = 4096 };
struct WorkingFile {
    volatile sig_atomic_t used;
    char name[WORKING_NAME_BYTES];
};
static WorkingFile workingFiles[WORKING_FILES];
static volatile sig_atomic_t fatalLogFd = -1;
static char fatalLogName[WORKING_NAME_BYTES];  // "" for a log without a name

int PlatformAddWorkingFile(const char *path)
{
    size_t length = std::strlen(path);
    if (length >= WORKING_NAME_BYTES)
        return -1;
    for (int slot = 0; slot < WORKING_FILES; slot++)
        if (!workingFiles[slot].used) {
            std::memcpy(workingFiles[slot].name, path, length + 1);
            workingFiles[slot].used = 1;    // set last: a handler sees a whole name
            return slot;
        }
    return -1;
}

void PlatformDropWorkingFile(int slot)
{
    if (slot >= 0 && slot < WORKING_FILES)
        workingFiles[slot].used = 0;
}

void SetFatalLog(int fd, const char *name)
{
    fatalLogFd = -1;
    size_t length = name ? std::strlen(name) : 0;
    if (length >= WORKING_NAME_BYTES)
        return;                             // too long to delete there: it stays
    std::memcpy(fatalLogName, name ? name : "", length + 1);
    fatalLogFd = fd;
}

static void WriteText(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t written = write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

// Async-signal-safe: unlink and fstat only.
static void RemoveWorkingFiles()
{
    for (WorkingFile &file : workingFiles)
        if (file.used)
            unlink(file.name);
    struct stat st;
    if (fatalLogFd >= 0 && fatalLogName[0] && fstat(fatalLogFd, &st) == 0 && st.st_size == 0)
        unlink(fatalLogName);
}

static void InterruptHandler(int)
{
    // The program takes the interrupt at its next platform call; the alarm ends a
    // program that has not ended a second later (it makes no call, waiting on a file,
    // or its interrupt path waits on one).
    if (!interruptSignalled) {
        interruptSignalled = 1;
        alarm(1);
    }
    interruptPending = 1;
}

static void WatchdogHandler(int)
{
    if (!interruptSignalled)
        return;
    int error = errno;
    // Once the interrupt path has begun, it has given its own report.
    if (interruptPending)
        WriteText(STDOUT_FILENO, "Interrupted!\n");
    RemoveWorkingFiles();
    errno = error;
    _exit(0);
}

static void FatalHandler(int number)
{
    // A second fault from here on ends the program at once.
    struct sigaction initial = {};
    initial.sa_handler = SIG_DFL;
    for (int fatal : {SIGSEGV, SIGFPE, SIGILL, SIGABRT})
        sigaction(fatal, &initial, nullptr);
    WriteText(STDERR_FILENO, number == SIGSEGV ? "SEGV\n" : number == SIGFPE ? "FPE\n"
                             : number == SIGILL ? "ILL\n" : "ABRT\n");
    RemoveWorkingFiles();
    _exit(1);
}

void PlatformInstallSignals(void (*interrupt)())
{
    onInterrupt = interrupt;
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = InterruptHandler;
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
    action.sa_handler = WatchdogHandler;
    sigaction(SIGALRM, &action, nullptr);
    action.sa_handler = FatalHandler;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int number : {SIGSEGV, SIGFPE, SIGILL, SIGABRT})
        sigaction(number, &action, nullptr);
    // A file that reaches the size limit makes its write fail, as a full disk does,
    // rather than ending the program.
    signal(SIGXFSZ, SIG_IGN);
}

void RaiseInterrupt()
{
    interruptPending = 1;
}

void PlatformCheckInterrupt()
{
    if (!interruptPending || inInterrupt)
        return;
    interruptPending = 0;
    inInterrupt = true;
    if (onInterrupt)
        onInterrupt();
    else
        PlatformExit(0);
    inInterrupt = false;
}

[[noreturn]] void PlatformExit(int status)
{
    int code = status & 0xFF;
    inInterrupt = true;                 // the exit is under way: no interrupt path now
    PlatformTrace("exit %d", code);
    DriverCloseTrace();
    WindowShutdown();
    std::exit(code);
}

void ResetServices()
{
    interruptPending = 0;
    interruptSignalled = 0;
    alarm(0);
    inInterrupt = false;
    randomNext = 1;
}

void ResetPlatform()
{
    ResetServices();
    ResetKeyboard();
    ResetMouse();
    ResetHeadless();
    DriverReset();
}
