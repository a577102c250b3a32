// Opening the files the program expects: regular files only, never waiting on a FIFO
// or a device; texts of the program's own read to a bound; the run's log.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/os.h"

int PlatformOpenRegular(const char *path, int flags)
{
    // A look first, so that a device is not even opened; the check after the open is
    // the one that counts (the name may have changed in between).
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    int fd;
    do
        fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        close(fd);
        errno = error;
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

FILE *PlatformOpenRegularStream(const char *path)
{
    int fd = PlatformOpenRegular(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

const char *PlatformFileErrorText(int error)
{
    if (error == ENXIO)
        return "not a regular file";
    if (error == EFBIG)
        return "file too large";
    return std::strerror(error);
}

bool PlatformReadText(const char *path, size_t limit, std::string &text, int *error)
{
    text.clear();
    int fd = PlatformOpenRegular(path, O_RDONLY);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = errno;
            break;
        }
        if (got == 0) {
            close(fd);
            return true;
        }
        if (text.size() + size_t(got) > limit) {
            *error = EFBIG;
            break;
        }
        text.append(buffer, size_t(got));
    }
    close(fd);
    text.clear();
    return false;
}

// --- The run's log ---

static FILE *runLog;
static bool runLogNamed;
static std::string runLogName;

// Whether the descriptor is still the file that the name gives.
static bool SameFile(int fd, const char *name)
{
    struct stat open, named;
    return fstat(fd, &open) == 0 && stat(name, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Another viewer holds the named log: this run's log has no name, so nothing of it
// is left behind; the current directory first, else the temporary directory.
static int OpenUnnamedLog()
{
    for (const char *dir : {".", "/tmp"}) {
        int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
    }
    char pattern[] = "/tmp/lumorama-log-XXXXXX";
    int fd = mkostemp(pattern, O_CLOEXEC);
    if (fd >= 0)
        unlink(pattern);
    return fd;
}

unsigned PlatformCreationMode()
{
    // The mask is read, not set and set back: another thread may be making a file.
    static int mode = -1;
    if (mode >= 0)
        return unsigned(mode);
    std::string status;
    int error = 0;
    unsigned mask = 022;
    if (PlatformReadText("/proc/self/status", TEXT_FILE_LIMIT, status, &error)) {
        size_t at = status.find("\nUmask:");
        if (at != std::string::npos)
            mask = unsigned(std::strtoul(status.c_str() + at + 8, nullptr, 8));
    }
    mode = int(0666 & ~mask);
    return unsigned(mode);
}

// The file under the log's name, locked, when it is one that a viewer may hold: fd -1
// when there is none to hold (no file, a symbolic link, one this run cannot read), -2
// when it is no regular file (errno set), -3 when another viewer holds it.
static int HoldOldLog(const char *name)
{
    struct stat st;
    if (lstat(name, &st) != 0 || S_ISLNK(st.st_mode))
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -2;
    }
    int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -3;
    }
    return fd;
}

// A new file beside the log, locked, renamed over its name while the file that had the
// name is held: a viewer that opens either finds it locked.
static int PlaceNewLog(const char *name)
{
    std::string temporary = std::string(name) + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // An interrupt before the rename leaves nothing behind.
    int slot = PlatformAddWorkingFile(temporary.c_str());
    if (fchmod(fd, PlatformCreationMode()) == 0 && flock(fd, LOCK_EX) == 0 &&
        rename(temporary.c_str(), name) == 0) {
        PlatformDropWorkingFile(slot);
        return fd;
    }
    int error = errno;
    close(fd);
    unlink(temporary.c_str());
    PlatformDropWorkingFile(slot);
    errno = error;
    return -1;
}

// The named log is always a new file of this run: whatever had the name (an old log, a
// link to some other file) is replaced by the rename, never opened for writing, so no
// file that the run did not make is emptied. It is taken only under its exclusive
// lock; an old log deleted or replaced by its holder before the lock is looked at again.
static int OpenNamedLog(const char *name, bool *busy)
{
    *busy = false;
    for (int attempt = 0; attempt < 10; attempt++) {
        int old = HoldOldLog(name);
        if (old == -3) {
            *busy = true;
            return -1;
        }
        if (old == -2)
            return -1;
        if (old >= 0 && !SameFile(old, name)) {
            close(old);
            continue;
        }
        int fd = PlaceNewLog(name);
        int error = errno;
        if (old >= 0)
            close(old);
        errno = error;
        return fd;
    }
    *busy = true;
    return -1;
}

FILE *PlatformOpenRunLog(const char *name)
{
    PlatformCloseRunLog(nullptr);
    bool busy = false;
    int fd = OpenNamedLog(name, &busy);
    runLogNamed = fd >= 0;
    if (fd < 0 && busy)
        fd = OpenUnnamedLog();
    if (fd < 0)
        return nullptr;
    // Another viewer may have renamed its own log over this one since: this run's log
    // then has no name.
    runLogNamed = runLogNamed && SameFile(fd, name);
    runLog = fdopen(fd, "w+");
    if (!runLog) {
        close(fd);
        return nullptr;
    }
    // Line by line, so that the file holds every whole line even after a fault.
    std::setvbuf(runLog, nullptr, _IOLBF, 0);
    runLogName = name;
    SetFatalLog(fd, runLogNamed ? runLogName.c_str() : nullptr);
    return runLog;
}

bool PlatformCloseRunLog(FILE *out)
{
    if (!runLog)
        return true;
    SetFatalLog(-1, nullptr);
    std::fflush(runLog);
    int fd = fileno(runLog);
    bool ok = true, empty = true;
    char buffer[4096];
    for (off_t offset = 0; out;) {
        ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        std::fwrite(buffer, 1, size_t(got), out);
        offset += got;
        empty = false;
    }
    if (out)
        std::fflush(out);
    struct stat st;
    if (!out)
        empty = fstat(fd, &st) == 0 && st.st_size == 0;
    // Deleted under the lock, and only while the name is still this run's file.
    if (ok && empty && runLogNamed && SameFile(fd, runLogName.c_str()))
        unlink(runLogName.c_str());
    std::fclose(runLog);
    runLog = nullptr;
    runLogNamed = false;
    runLogName.clear();
    return ok;
}

bool ReadTextFile(const std::string &path, std::string &text, std::string &error)
{
    int code = 0;
    if (PlatformReadText(path.c_str(), TEXT_FILE_LIMIT, text, &code))
        return true;
    error = PlatformFileErrorText(code);
    return false;
}
