// The signal paths, the one table of working files and the exit.
//
// The handlers may touch only what is ready before any signal: flags, and the names
// of the working files with the identity (device and inode) of each file once it was
// made. Removing checks that identity, so a file that replaced a working file under
// its name (a save of another viewer, say) is never removed.
#include <fcntl.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/os.h"

static volatile sig_atomic_t interruptPending;
static volatile sig_atomic_t interruptSignalled;   // a signal of the interrupt came: the alarm runs
static bool inInterrupt;                // the interrupt path is running
static void (*onInterrupt)();
static void (*exitHook)(int status);
static volatile sig_atomic_t interruptWakeFd = -1;  // readable after an interrupt signal

enum { WORKING_FILES = 32, WORKING_NAME_BYTES = 4096 };
struct WorkingFile {
    volatile sig_atomic_t used;
    volatile sig_atomic_t known;        // device and inode hold the file's identity
    dev_t device;
    ino_t inode;
    char name[WORKING_NAME_BYTES];
};
static WorkingFile workingFiles[WORKING_FILES];
static volatile sig_atomic_t fatalLogFd = -1;
static volatile sig_atomic_t childGroup;   // a user's program still running, or 0
static char fatalLogName[WORKING_NAME_BYTES];  // "" for a log without a name

int PlatformAddWorkingFile(const char *path)
{
    size_t length = std::strlen(path);
    if (length >= WORKING_NAME_BYTES)
        return -1;
    for (int slot = 0; slot < WORKING_FILES; slot++)
        if (!workingFiles[slot].used) {
            WorkingFile &file = workingFiles[slot];
            std::memcpy(file.name, path, length + 1);
            file.known = 0;
            file.used = 1;                  // set last: a handler sees a whole name
            PlatformNoteWorkingFile(slot);
            return slot;
        }
    return -1;
}

static bool ValidSlot(int slot)
{
    return slot >= 0 && slot < WORKING_FILES && workingFiles[slot].used;
}

void PlatformNoteWorkingFile(int slot)
{
    if (!ValidSlot(slot))
        return;
    WorkingFile &file = workingFiles[slot];
    struct stat st;
    file.known = 0;
    if (lstat(file.name, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.known = 1;
}

// Async-signal-safe: lstat and unlink only. A file whose identity was never recorded
// was never made by this run, so it is left alone.
static void RemoveIfOurs(WorkingFile &file)
{
    struct stat st;
    if (file.known && lstat(file.name, &st) == 0 && st.st_dev == file.device &&
        st.st_ino == file.inode)
        unlink(file.name);
}

void PlatformRemoveWorkingFile(int slot)
{
    if (!ValidSlot(slot))
        return;
    RemoveIfOurs(workingFiles[slot]);
    workingFiles[slot].used = 0;
}

void PlatformDropWorkingFile(int slot)
{
    if (slot >= 0 && slot < WORKING_FILES)
        workingFiles[slot].used = 0;
}

bool PlatformIsWorkingFile(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    for (WorkingFile &file : workingFiles)
        if (file.used && file.known && file.device == st.st_dev && file.inode == st.st_ino)
            return true;
    return false;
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

void PlatformNoteChildGroup(int group)
{
    childGroup = group;
}

// Async-signal-safe: a program of the user's does not outlive the viewer.
static void EndChildGroup()
{
    if (childGroup > 0)
        kill(-pid_t(childGroup), SIGKILL);
    childGroup = 0;
}

// Async-signal-safe. The empty log of the run goes too, on the handlers' paths.
static void RemoveAll(bool emptyLog)
{
    EndChildGroup();
    for (WorkingFile &file : workingFiles)
        if (file.used) {
            RemoveIfOurs(file);
            file.used = 0;
        }
    struct stat st;
    if (emptyLog && fatalLogFd >= 0 && fatalLogName[0] && fstat(fatalLogFd, &st) == 0 &&
        st.st_size == 0)
        unlink(fatalLogName);
}

void PlatformRemoveWorkingFiles()
{
    RemoveAll(false);
}

int PlatformLiveWorkingFiles()
{
    int live = 0;
    for (WorkingFile &file : workingFiles)
        live += file.used != 0;
    return live;
}

static void InterruptHandler(int)
{
    // The program takes the interrupt where it next waits or polls; the alarm ends a
    // program that has not ended a second later (it makes no such call, waiting on a
    // file, or its interrupt path waits on one).
    if (!interruptSignalled) {
        interruptSignalled = 1;
        alarm(1);
    }
    interruptPending = 1;
    int error = errno;
    uint64_t one = 1;
    if (interruptWakeFd >= 0 && write(interruptWakeFd, &one, sizeof one) < 0) {
    }
    errno = error;
}

void PlatformPollUnlessInterrupted(pollfd *fds, int count, int ms)
{
    pollfd all[POLL_UNLESS_INTERRUPTED_MAX + 1];
    count = count < POLL_UNLESS_INTERRUPTED_MAX ? count : POLL_UNLESS_INTERRUPTED_MAX;
    std::copy(fds, fds + count, all);
    all[count] = {interruptWakeFd, POLLIN, 0};
    if (poll(all, nfds_t(count + 1), ms < 0 ? 0 : ms) <= 0)
        all[count].revents = 0;
    uint64_t signalled;
    if ((all[count].revents & POLLIN) && read(all[count].fd, &signalled, sizeof signalled) < 0) {
    }
    for (int i = 0; i < count; i++)
        fds[i].revents = all[i].revents;
}

bool PlatformSleepUnlessInterrupted(int fd, int ms)
{
    pollfd p = {fd, POLLIN, 0};
    PlatformPollUnlessInterrupted(&p, 1, ms);
    return (p.revents & POLLIN) != 0;
}

// Files first, words last: a write to a stream nobody reads may fail or block.
static void WatchdogHandler(int number)
{
    // An alarm from outside, before any interrupt, is one itself.
    if (!interruptSignalled) {
        InterruptHandler(number);
        return;
    }
    int error = errno;
    RemoveAll(true);
    // Once the interrupt path has begun, it has given its own report.
    if (interruptPending)
        WriteText(STDOUT_FILENO, "Interrupted!\n");
    errno = error;
    _exit(0);
}

// Every signal whose default ends the process is taken. Those whose default also dumps
// core take the fatal path, named by it; the others take the keyboard interrupt's.
// PIPE and XFSZ are ignored instead (see PlatformInstallSignals).
struct FaultSignal {
    int number;
    const char *report;
    bool sent;                          // only ever sent, never a fault of the program's
};
static const FaultSignal faultSignals[] = {
    {SIGSEGV, "SEGV\n", false}, {SIGBUS, "BUS\n", false},   {SIGFPE, "FPE\n", false},
    {SIGILL, "ILL\n", false},   {SIGABRT, "ABRT\n", false}, {SIGTRAP, "TRAP\n", false},
    {SIGSYS, "SYS\n", false},   {SIGQUIT, "QUIT\n", true},  {SIGXCPU, "XCPU\n", true}};
// INT, TERM and HUP were the design's; the rest (the real-time signals too) end the
// process just as quietly when left to their default.
static const int designInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
static const int otherInterrupts[] = {SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
                                      SIGSTKFLT};

static const char *FatalName(int number)
{
    for (const FaultSignal &fault : faultSignals)
        if (fault.number == number)
            return fault.report;
    return "ABRT\n";
}

static volatile sig_atomic_t fatalInstalled;

static void FatalHandler(int number)
{
    // A second fault from here on ends the program at once.
    struct sigaction initial = {};
    initial.sa_handler = SIG_DFL;
    for (const FaultSignal &fault : faultSignals)
        sigaction(fault.number, &initial, nullptr);
    RemoveAll(true);
    WriteText(STDERR_FILENO, FatalName(number));
    _exit(EXIT_USAGE);
}

// A copy out of or into a mapped file meets BUS where the file has no page for it
// (another program cut it short, or a full disk has no room for a page written): the
// copy jumps back to its start and fails. The handler runs with BUS unblocked
// (SA_NODEFER), so the jump need not restore the signal mask. The mark is volatile: to
// the compiler, a copy in between cannot read it.
static thread_local sigjmp_buf *volatile mappedCopy;

static void BusHandler(int number)
{
    if (mappedCopy)
        siglongjmp(*mappedCopy, 1);
    if (fatalInstalled)
        FatalHandler(number);
    signal(SIGBUS, SIG_DFL);                // the fault comes again and ends the program
}

static void InstallBusHandler()
{
    static bool installed;
    if (installed)
        return;
    installed = true;
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = BusHandler;
    action.sa_flags = SA_NODEFER;
    sigaction(SIGBUS, &action, nullptr);
}

uint8_t *PlatformMapFile(int fd, size_t length, bool writable)
{
    InstallBusHandler();
    int access = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void *bytes = length ? mmap(nullptr, length, access, MAP_SHARED, fd, 0) : MAP_FAILED;
    return bytes == MAP_FAILED ? nullptr : static_cast<uint8_t *>(bytes);
}

void PlatformUnmapFile(const uint8_t *bytes, size_t length)
{
    if (bytes)
        munmap(const_cast<uint8_t *>(bytes), length);
}

void PlatformReleaseMapped(const uint8_t *bytes, size_t length)
{
    if (!bytes || !length)
        return;
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t first = uintptr_t(bytes) / page * page;
    uintptr_t end = (uintptr_t(bytes) + length + page - 1) / page * page;
    madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED);
}

bool PlatformCopyMapped(uint8_t *destination, size_t pitch, const uint8_t *source, size_t stride,
                        size_t count, size_t rows)
{
    sigjmp_buf here;
    if (sigsetjmp(here, 0)) {
        mappedCopy = nullptr;
        return false;
    }
    mappedCopy = &here;
    PlatformCopyRows(destination, pitch, source, stride, count, rows);
    mappedCopy = nullptr;
    return true;
}

// A signal the program was started with ignored (as nohup and a shell's background
// jobs start it) ends nothing, so it stays ignored.
static bool Ignored(int number)
{
    struct sigaction now;
    return sigaction(number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

void PlatformAddInterruptSignals(sigset_t *set)
{
    for (int number : designInterrupts)
        sigaddset(set, number);
    for (int number : otherInterrupts)
        sigaddset(set, number);
    for (int number = SIGRTMIN; number <= SIGRTMAX; number++)
        sigaddset(set, number);
    sigaddset(set, SIGALRM);
}

void PlatformInstallSignals(void (*interrupt)())
{
    onInterrupt = interrupt;
    if (interruptWakeFd < 0)
        interruptWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = InterruptHandler;
    action.sa_flags = SA_RESTART;
    for (int number : designInterrupts)
        sigaction(number, &action, nullptr);
    for (int number : otherInterrupts)
        if (!Ignored(number))
            sigaction(number, &action, nullptr);
    for (int number = SIGRTMIN; number <= SIGRTMAX; number++)
        if (!Ignored(number))
            sigaction(number, &action, nullptr);
    action.sa_handler = WatchdogHandler;
    sigaction(SIGALRM, &action, nullptr);
    action.sa_handler = FatalHandler;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const FaultSignal &fault : faultSignals)
        if (fault.number != SIGBUS && !(fault.sent && Ignored(fault.number)))
            sigaction(fault.number, &action, nullptr);
    InstallBusHandler();
    fatalInstalled = 1;
    // A file that reaches the size limit makes its write fail, as a full disk does,
    // and so does a write to a pipe that nobody reads, rather than ending the program.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    // A child's status is collected (the key handler's): one started with SIGCHLD
    // ignored would be reaped unseen, its failure taken for success.
    signal(SIGCHLD, SIG_DFL);
}

void RaiseInterrupt()
{
    interruptPending = 1;
}

bool PlatformInterruptPending()
{
    return interruptPending && !inInterrupt;
}

void PlatformCheckInterrupt()
{
    if (!interruptPending || inInterrupt)
        return;
    interruptPending = 0;
    inInterrupt = true;
    EndChildGroup();
    if (onInterrupt)
        onInterrupt();
    else
        PlatformExit(0);
    inInterrupt = false;
}

void PlatformSetExitHook(void (*hook)(int status))
{
    exitHook = hook;
}

[[noreturn]] void PlatformExit(int status)
{
    int code = status & 0xFF;
    inInterrupt = true;                 // the exit is under way: no interrupt path now
    if (exitHook)
        exitHook(code);
    PlatformRemoveWorkingFiles();
    std::exit(code);
}

void ResetOs()
{
    interruptPending = 0;
    interruptSignalled = 0;
    alarm(0);
    inInterrupt = false;
    ResetRandom();
}
