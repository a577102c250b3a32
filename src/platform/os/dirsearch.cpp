// Directory search with DOS wildcards, names found whatever their case, and the
// directory of the running program.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/os/os.h"

// Turns a DOS-style pattern or a name in the wrong case into real directory entries, and finds the
// program's directory through the /proc link. Both searches split the path at its last slash and
// match the last component alone, so the directories before it must be spelled exactly. The
// pattern search tests the name before the file type, which spares a stat for names that do not
// match. No state is kept between calls.
static char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

static bool EqualNoCase(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
    // Equal only when both ended together: "abc" against "abcd" leaves 0 against 'd'.
    return *a == *b;
}

// '?' is one character, '*' any run; ASCII case is ignored.
static bool Glob(const char *pattern, const char *name)
{
    // Where to resume after a mismatch: just past the latest '*', and the name position its run
    // has reached.
    const char *starPattern = nullptr, *starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || LowerAscii(*pattern) == LowerAscii(*name)) {
            pattern++;
            name++;
        } else if (starPattern) {
            // The star takes one more character and matching restarts after it: "*ab" on "aab"
            // fails at the second 'a', then succeeds from there.
            pattern = starPattern;
            name = ++starName;
        } else
            return false;
    }
    while (*pattern == '*')
        pattern++;
    return *pattern == 0;
}

// As on DOS, a pattern ending in ".*" also matches names without a dot ("*.*" is every
// name).
static bool MatchDos(const std::string &pattern, const char *name)
{
    if (Glob(pattern.c_str(), name))
        return true;
    size_t n = pattern.size();
    // "READ*.*" finds "README" by trying "READ*".
    return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && !std::strchr(name, '.') &&
           Glob(pattern.substr(0, n - 2).c_str(), name);
}

static bool IsRegularFile(const std::string &dir, const dirent *entry)
{
    if (entry->d_type == DT_REG)
        return true;
    // Some file systems give no type, and a link must be followed: stat decides for both, so a
    // dangling link is no match.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return false;
    struct stat st;
    return stat((dir + "/" + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directory searched for a path ("." when it has none) and its last component.
static std::string DirectoryPart(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string(".");
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

static std::string LastPart(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FindResult PlatformFindFiles(const char *pattern, std::vector<std::string> &names)
{
    std::string dir = DirectoryPart(pattern), wildcard = LastPart(pattern);
    DIR *d = opendir(dir.c_str());
    if (!d)
        return FIND_NO_PATH;            // errno says why
    // The caller's vector may already hold names; only growth counts as a find.
    size_t before = names.size();
    while (dirent *entry = readdir(d))
        if (entry->d_name[0] != '.' && MatchDos(wildcard, entry->d_name) &&
            IsRegularFile(dir, entry))
            names.push_back(entry->d_name);
    closedir(d);
    return names.size() > before ? FIND_OK : FIND_NONE;
}

bool PlatformIsDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string PlatformFindNoCase(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return path;
    std::string dir = DirectoryPart(path), last = LastPart(path);
    DIR *d = opendir(dir.c_str());
    if (!d)
        return path;
    std::string found = path;
    while (dirent *entry = readdir(d))
        if (EqualNoCase(entry->d_name, last.c_str())) {
            // The directory prefix stays as given, so a bare name gains no "./".
            found = path.substr(0, path.size() - last.size()) + entry->d_name;
            break;
        }
    closedir(d);
    return found;
}

std::string PlatformExecutableDirectory()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return ".";
    // readlink writes no terminating zero, hence the explicit length.
    std::string path(buffer, size_t(length));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
