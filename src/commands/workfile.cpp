// Working files: exclusive creation under a free name, kept in the platform's table of
// working files until they are removed or committed, and whole reads and writes that
// go on after short transfers.
#include "commands/workfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "platform/platform.h"

constexpr int MAX_NAME_TRIES = 10000;

static int liveFiles;                       // made and not yet removed or committed

std::string WorkDirectory()
{
    return settings.bufferDirectory.empty() ? "." : settings.bufferDirectory;
}

// The file goes into the platform's one table of working files at once, so that every
// ending of the run (the exit, the watchdog, a fatal signal) removes it.
bool CreateWorkFile(WorkFile &file, const std::string &directory, const char *stem,
                    const char *extension)
{
    RemoveWorkFile(file);
    std::string prefix = directory.empty() ? "" : directory + "/";
    // The stem of a long name is cut so that the number and extension still fit a name.
    std::string base = stem;
    size_t room = NAME_MAX - std::strlen("-9999.") - std::strlen(extension);
    if (base.size() > room)
        base.resize(room);
    for (int n = 0; n < MAX_NAME_TRIES; n++) {
        std::string path = prefix + base;
        if (n > 0)
            path.append("-").append(std::to_string(n));
        path += std::string(".") + extension;
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        int slot = PlatformAddWorkingFile(path.c_str());
        if (slot < 0) {
            close(fd);
            unlink(path.c_str());
            errno = EMFILE;
            return false;
        }
        file.fd = fd;
        file.path = path;
        file.slot = slot;
        liveFiles++;
        return true;
    }
    errno = EEXIST;
    return false;
}

void RemoveWorkFile(WorkFile &file)
{
    if (file.fd >= 0)
        close(file.fd);
    if (file.slot >= 0) {
        PlatformRemoveWorkingFile(file.slot);
        liveFiles--;
    }
    file = WorkFile();
}

// A file that replaces another keeps that one's permissions; a new one takes those of
// any file the user makes (it was its owner's alone while it was written).
bool CommitWorkFile(WorkFile &file, const std::string &target)
{
    struct stat old;
    if (stat(target.c_str(), &old) == 0)
        chmod(file.path.c_str(), old.st_mode & 07777);
    else
        chmod(file.path.c_str(), PlatformCreationMode());
    bool closed = file.fd < 0 || close(file.fd) == 0;
    file.fd = -1;
    if (!closed || rename(file.path.c_str(), target.c_str()) != 0) {
        RemoveWorkFile(file);
        return false;
    }
    PlatformDropWorkingFile(file.slot);
    liveFiles--;
    file = WorkFile();
    return true;
}

bool Rewind(WorkFile &file)
{
    return lseek(file.fd, 0, SEEK_SET) == 0;
}

bool WriteAll(int fd, const void *bytes, size_t count)
{
    const char *p = static_cast<const char *>(bytes);
    while (count > 0) {
        ssize_t done = write(fd, p, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        count -= size_t(done);
    }
    return true;
}

long ReadUpTo(int fd, void *bytes, size_t count)
{
    char *p = static_cast<char *>(bytes);
    size_t total = 0;
    while (total < count) {
        ssize_t done = read(fd, p + total, count - total);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return -1;
        if (done == 0)
            break;
        total += size_t(done);
    }
    return long(total);
}

bool ReadAll(int fd, void *bytes, size_t count)
{
    return ReadUpTo(fd, bytes, count) == long(count);
}

int LiveWorkFiles()
{
    return liveFiles;
}
