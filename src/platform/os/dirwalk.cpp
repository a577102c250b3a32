// The walk through a folder and its subfolders: every regular, non-hidden file in
// sorted order, each folder once however many links lead to it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/os.h"

int PlatformCompareNames(const char *a, const char *b)
{
    for (;; a++, b++) {
        unsigned char x = uint8_t(*a), y = uint8_t(*b);
        if (x >= 'a' && x <= 'z')
            x = uint8_t(x - 32);
        if (y >= 'a' && y <= 'z')
            y = uint8_t(y - 32);
        if (x != y || x == 0)
            return int(x) - int(y);
    }
}

// Names as the file list sorts them, bytes deciding a tie.
static bool NameBefore(const std::string &a, const std::string &b)
{
    int order = PlatformCompareNames(a.c_str(), b.c_str());
    return order != 0 ? order < 0 : a < b;
}

static std::string Join(const std::string &dir, const char *name)
{
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The visible names of a folder, sorted; false with errno when it cannot be read.
static bool ReadFolder(const std::string &dir, std::vector<std::string> &names)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return false;
    errno = 0;
    while (dirent *entry = readdir(d))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    int error = errno;
    closedir(d);
    if (error) {
        errno = error;
        return false;
    }
    std::sort(names.begin(), names.end(), NameBefore);
    return true;
}

bool PlatformWalkFolder(const char *root, const WalkVisitor &visitor)
{
    std::set<std::pair<dev_t, ino_t>> walked;
    // Pending paths, the next one last: a folder's entries go on in reverse, so the
    // walk takes each subfolder at its place among the files.
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        std::string path = std::move(pending.back());
        pending.pop_back();
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
                visitor.skipped(path.c_str(), errno, visitor.context);
            continue;                       // a dangling link names nothing to show
        }
        if (S_ISREG(st.st_mode)) {
            if (!visitor.file(path.c_str(), visitor.context))
                return false;
            continue;
        }
        if (!S_ISDIR(st.st_mode) || !walked.insert({st.st_dev, st.st_ino}).second)
            continue;                       // a device, or a folder reached before
        std::vector<std::string> names;
        if (!ReadFolder(path, names)) {
            visitor.skipped(path.c_str(), errno, visitor.context);
            continue;
        }
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            pending.push_back(Join(path, it->c_str()));
    }
    return true;
}
