// Opening the files the program expects: regular files only, never waiting on a FIFO
// or a device, and texts of the program's own read to a bound.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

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
