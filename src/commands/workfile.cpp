// Working files: exclusive creation under a free name, a table of the live ones that
// the exit empties, and whole reads and writes that go on after short transfers.
#include "commands/workfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "startup/settings.h"

constexpr int MAX_WORK_FILES = 16;
constexpr int MAX_NAME_TRIES = 10000;

// Paths of the files created and not yet removed or committed, and their slots in the
// fatal path's list of files to remove.
static std::string livePaths[MAX_WORK_FILES];
static int fatalSlots[MAX_WORK_FILES] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                         -1, -1, -1, -1, -1, -1, -1, -1};
static bool exitHookSet;

std::string WorkDirectory()
{
    return settings.bufferDirectory.empty() ? "." : settings.bufferDirectory;
}

static void ExitCleanUp()
{
    RemoveAllWorkFiles();
}

static int FreeSlot()
{
    for (int i = 0; i < MAX_WORK_FILES; i++)
        if (livePaths[i].empty())
            return i;
    return -1;
}

static void Forget(const std::string &path)
{
    for (int i = 0; i < MAX_WORK_FILES; i++)
        if (livePaths[i] == path) {
            livePaths[i].clear();
            PlatformDropWorkingFile(fatalSlots[i]);
            fatalSlots[i] = -1;
        }
}

bool CreateWorkFile(WorkFile &file, const std::string &directory, const char *stem,
                    const char *extension)
{
    RemoveWorkFile(file);
    int slot = FreeSlot();
    if (slot < 0) {
        errno = EMFILE;
        return false;
    }
    if (!exitHookSet) {
        std::atexit(ExitCleanUp);
        exitHookSet = true;
    }
    std::string prefix = directory.empty() ? "" : directory + "/";
    for (int n = 0; n < MAX_NAME_TRIES; n++) {
        std::string path = prefix + stem;
        if (n > 0)
            path += "-" + std::to_string(n);
        path += std::string(".") + extension;
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.path = path;
            livePaths[slot] = path;
            fatalSlots[slot] = PlatformAddWorkingFile(path.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

void RemoveWorkFile(WorkFile &file)
{
    if (file.fd >= 0)
        close(file.fd);
    if (!file.path.empty()) {
        unlink(file.path.c_str());
        Forget(file.path);
    }
    file = WorkFile();
}

// A file that replaces another keeps that one's permissions.
bool CommitWorkFile(WorkFile &file, const std::string &target)
{
    struct stat old;
    if (stat(target.c_str(), &old) == 0)
        chmod(file.path.c_str(), old.st_mode & 07777);
    bool closed = file.fd < 0 || close(file.fd) == 0;
    file.fd = -1;
    if (!closed || rename(file.path.c_str(), target.c_str()) != 0) {
        RemoveWorkFile(file);
        return false;
    }
    Forget(file.path);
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

void RemoveAllWorkFiles()
{
    for (int i = 0; i < MAX_WORK_FILES; i++) {
        if (!livePaths[i].empty())
            unlink(livePaths[i].c_str());
        livePaths[i].clear();
        PlatformDropWorkingFile(fatalSlots[i]);
        fatalSlots[i] = -1;
    }
}

int LiveWorkFiles()
{
    int n = 0;
    for (const std::string &live : livePaths)
        n += !live.empty();
    return n;
}
