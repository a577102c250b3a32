// Opening the files the program expects: regular files only, never waiting on a FIFO
// or a device; texts of the program's own read to a bound; the run's log.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The named log, taken only under its exclusive lock; a file deleted or replaced by
// its holder between the open and the lock is opened again.
static int OpenNamedLog(const char *name, bool *busy)
{
    *busy = false;
    for (int attempt = 0; attempt < 10; attempt++) {
        int fd = PlatformOpenRegular(name, O_RDWR | O_CREAT);
        if (fd < 0)
            return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            *busy = true;
            return -1;
        }
        if (SameFile(fd, name)) {
            if (ftruncate(fd, 0) == 0)
                return fd;
            int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
        close(fd);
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
