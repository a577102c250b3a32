#include "store/filelist.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ending.h"
#include "base/errors.h"
#include "base/program.h"
#include "base/screen.h"
#include "base/settings.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/names.h"

FileList fileList;
static char *fixedNames[MAX_FILES];

void ResetFileList()
{
    for (int i = 0; i < fileList.count; i++)
        std::free(fileList.names[i]);
    if (fileList.names != fixedNames)
        std::free(fileList.names);
    std::memset(fixedNames, 0, sizeof fixedNames);
    fileList = FileList{fixedNames, 0, MAX_FILES};
    if (settings.fileLimit <= MAX_FILES)
        return;
    if (auto names = static_cast<char **>(std::calloc(size_t(settings.fileLimit), sizeof(char *)))) {
        fileList = FileList{names, 0, settings.fileLimit};
        return;
    }
    std::fprintf(stderr, "No memory for %d file names: the limit stays %d\n", settings.fileLimit,
                 MAX_FILES);
    settings.fileLimit = MAX_FILES;
}

bool IsOptionArgument(const char *argument)
{
    if (argument[0] == '-')
        return true;
    if (argument[0] != '/')
        return false;
    if (std::strpbrk(argument + 1, "/.*") || PlatformIsDirectory(argument))
        return false;
    FILE *file = PlatformOpenRegularStream(argument);
    if (file)
        std::fclose(file);
    return !file;
}

// -d: the leading decimal number, saturated so that a long run of digits cannot overflow.
static int LeadingNumber(const char *text)
{
    int n = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        n = std::min(n * 10 + (*text - '0'), 1000);
    return n;
}

static void UsageExit(const char *heading)
{
    PrintUsage(heading);
    EndRun(EXIT_USAGE);
}

void ParseOption(const char *argument)
{
    const char *value = argument[1] ? argument + 2 : argument + 1;
    switch (argument[1]) {
    case '0': case '1': case '2': case '3': case '4':
        settings.resolutionIndex = int8_t(argument[1] - '0');
        return;
    case 'm': case 'M':
        for (int i = 0; i < 5; i++)
            if (std::strcmp(value, resolutionTable[i].name) == 0)
                settings.resolutionIndex = int8_t(i);
        return;
    case 'a': case 'A':
        settings.autoload = true;
        return;
    case 'c': case 'C':
        settings.compressColourTable = false;
        return;
    case 'd': case 'D':
        if (value[0] >= '0' && value[0] <= '9') {
            int seconds = LeadingNumber(value);
            if (seconds > 1 && seconds < 30)
                settings.slideDelaySeconds = uint8_t(seconds);
        }
        return;
    case 'k': case 'K': case 'v': case 'V':
        return;
    case 'n': case 'N':
        if (value[0] == 's' || value[0] == 'S')
            settings.noSort = true;
        return;
    case 'q': case 'Q':
        settings.quickStart = true;
        return;
    case 'r': case 'R':
        settings.recursive = true;
        return;
    case 's': case 'S':
        settings.quickStart = settings.fullScreen = settings.startSlideShow = true;
        return;
    case 'i': case 'I': case 'o': case 'O': case 'z': case 'Z':
        ParseNameOption(argument);
        return;
    case 'h': case '?':
        UsageExit("");
    }
    std::string heading = std::string("\nUnkown option \"") + argument + "\"";
    UsageExit(heading.c_str());
}

void PrintUsage(const char *heading)
{
    std::fprintf(stderr, "%s\n\n", heading);
    std::fprintf(stderr, "\t\tLumorama Version %s, A SuperVGA GIF viewer\n", VERSION);
    std::fprintf(stderr, "\nUsage:\n");
    std::fprintf(stderr, "%s [-mRESOLUTION] [-c] [-q] [-s] [-dSECS] GIF_file(s)\n\n", programPath);
    std::fprintf(stderr, "\t    Option -m sets the start up video resolution\n");
    std::fprintf(stderr, "\t        RESOLUTION is X by Y, example: 320x200\n");
    std::fprintf(stderr, "\t        640x400, 640x480, 800x600 or 1024x768\n");
    std::fprintf(stderr, "\t         (or  0, 1, 2, 3 and 4 respectively)\n");
    std::fprintf(stderr, "\t    Option -c stops the compression of the colour table\n");
    std::fprintf(stderr, "\t    Option -q does a quick start up\n");
    std::fprintf(stderr, "\t    Option -s does a quick start up into a slide show\n");
    std::fprintf(stderr, "\t    Option -d sets the delay in seconds for a slide show\n\n");
    std::fprintf(stderr, "\t        SECS is delay value in seconds example: 5\n");
    std::fprintf(stderr, "\t    multiple GIF file names with wildcards are accepted\n\n");
    std::fprintf(stderr, "\t    Option -r walks folders with their subfolders\n");
    std::fprintf(stderr, "\t    Option -i reads more names from standard input, one a line\n");
    std::fprintf(stderr, "\t    Option -o prints the marked names (key x) at the end\n");
    std::fprintf(stderr, "\t    Option -z separates the names of -i and -o by NUL bytes,\n");
    std::fprintf(stderr, "\t        and those of the key handler's input\n\n");
}

bool IsGifFile(const char *name)
{
    FILE *file = PlatformOpenRegularStream(name);
    if (!file) {
        if (errno != EISDIR)                // a directory is searched, not opened
            lastError = ERR_OPEN;
        return false;
    }
    char signature[3];
    bool gif = std::fread(signature, 1, 3, file) == 3 && std::memcmp(signature, "GIF", 3) == 0;
    std::fclose(file);
    return gif;
}

bool IsNameOpen(const char *name)
{
    for (int i = 0; i < imageTable.count; i++)
        if (imageTable.names[i] && std::strcmp(imageTable.names[i], name) == 0)
            return true;
    return false;
}

// The directory part of a search pattern: up to the last '/' before the first '*'.
static std::string PatternPrefix(const std::string &pattern)
{
    size_t star = pattern.find('*');
    std::string head = pattern.substr(0, star);
    size_t slash = head.rfind('/');
    return slash == std::string::npos ? "" : head.substr(0, slash + 1);
}

// The search of ExpandPattern. Adds to *count; false only when a name could not be
// allocated (the names added so far stay).
static bool ExpandInto(const char *pattern, char **list, int *count, bool *found)
{
    *found = false;
    if (!*pattern)
        return true;
    std::string search = pattern;
    size_t n = search.size();
    if (n > 0 && search[n - 1] == '*' && (n < 2 || search[n - 2] != '.'))
        search += ".*";

    std::vector<std::string> names;
    for (int attempt = 0;; attempt++) {
        errno = 0;
        FindResult result = PlatformFindFiles(search.c_str(), names);
        if (result == FIND_OK)
            break;
        if (result == FIND_NO_PATH) {
            // The report names what was asked for, as the user wrote it.
            std::fprintf(stderr, "%s: %s\n", pattern, std::strerror(errno ? errno : ENOENT));
            return true;
        }
        if (attempt == 1)
            return true;
        search += search.back() == '/' ? "*.*" : "/*.*";
    }

    *found = true;
    std::string prefix = PatternPrefix(search);
    for (const std::string &name : names) {
        if (*count >= settings.fileLimit)
            break;
        std::string path = prefix + name;
        if (!IsGifFile(path.c_str()))
            continue;
        char *copy = strdup(path.c_str());
        if (!copy)
            return false;
        list[(*count)++] = copy;
    }
    return true;
}

int ExpandPattern(const char *pattern, char **list, int count)
{
    bool found = false;
    if (!ExpandInto(pattern, list, &count, &found))
        return -1;
    return found ? count : 0;
}

// A copy of the name at the end of the file list; false without memory.
static bool AppendName(const char *name)
{
    char *copy = strdup(name);
    if (copy)
        fileList.names[fileList.count++] = copy;
    return copy != nullptr;
}

// The walk of -r over one folder: whether it found any file.
struct WalkState {
    bool found = false;
};

static bool WalkFile(const char *path, void *context)
{
    auto *state = static_cast<WalkState *>(context);
    state->found = true;
    if (!IsGifFile(path))
        return true;
    if (!AppendName(path))
        return false;                       // as a search stops when memory runs out
    return fileList.count < settings.fileLimit;
}

// What cannot be read is left out, said as a search that failed says it.
static void WalkSkipped(const char *path, int error, void *)
{
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(error));
}

// A folder and its subfolders into the file list; false when nothing was found.
static bool WalkArgument(const char *folder)
{
    WalkState state;
    PlatformWalkFolder(folder, WalkVisitor{WalkFile, WalkSkipped, &state});
    return state.found;
}

static bool RoomLeft();

// Adds the names of one argument; false once the list has reached its limit, which
// is reported once: the arguments after it are not looked at.
static bool AddArgument(const char *argument)
{
    bool found = true;
    if (!std::strchr(argument, '*') && IsGifFile(argument)) {
        AppendName(argument);
    } else if (settings.recursive && PlatformIsDirectory(argument)) {
        found = WalkArgument(argument);
    } else {
        ExpandInto(argument, fileList.names, &fileList.count, &found);
    }
    // Nothing found, or files found of which none is a GIF file on an empty list.
    if (!found || fileList.count == 0)
        std::fprintf(stderr, "file `%s' not found (or not GIF)\n", argument);
    return RoomLeft();
}

// A name read from standard input is a file's whole name: no wildcards, and a name
// that cannot be opened is reported as a pattern that finds nothing would be.
bool AddInputName(const char *name)
{
    bool found = true;
    lastError = ERR_NONE;
    bool gif = IsGifFile(name);
    int error = errno;
    if (gif) {
        AppendName(name);
    } else if (lastError == ERR_OPEN) {
        std::fprintf(stderr, "%s: %s\n", name, PlatformFileErrorText(error));
        found = false;
    } else if (PlatformIsDirectory(name)) {
        // A folder as a folder named on the command line: with -r, its subfolders too.
        if (settings.recursive)
            found = WalkArgument(name);
        else
            ExpandInto(name, fileList.names, &fileList.count, &found);
    }
    lastError = ERR_NONE;
    if (!found || fileList.count == 0)
        std::fprintf(stderr, "file `%s' not found (or not GIF)\n", name);
    return RoomLeft();
}

static bool RoomLeft()
{
    if (fileList.count < settings.fileLimit)
        return true;
    std::fprintf(stderr, "Too many files (> %d)\n", settings.fileLimit);
    PlatformDelay(500);
    while (fileList.count > settings.fileLimit - 1)
        std::free(fileList.names[--fileList.count]);
    return false;
}

int BuildFileList(int argc, char **argv, int fileArguments)
{
    if (fileList.capacity != settings.fileLimit)
        ResetFileList();                    // the limit is known now
    if (fileArguments == 0 && !nameOptions.readInput) {
        bool found = false;
        if (settings.recursive)
            WalkArgument(".");
        else
            ExpandInto(".", fileList.names, &fileList.count, &found);
        if (fileList.count == 0) {
            std::fprintf(stderr, "\nNo GIF files found! - Use option /? for help\n");
            return EXIT_USAGE;
        }
        return 0;
    }
    bool room = true;
    for (int i = 1; i < argc; i++) {
        if (IsOptionArgument(argv[i]))
            ParseOption(argv[i]);
        else if (room)
            room = AddArgument(argv[i]);
    }
    if (room && nameOptions.readInput && ReadInputNames(AddInputName) == 0 && fileArguments == 0) {
        std::fprintf(stderr, "\nNo GIF files found! - Use option /? for help\n");
        return EXIT_USAGE;
    }
    return fileList.count == 0 ? EXIT_FAILURE_255 : 0;
}

int CompareNames(const char *a, const char *b)
{
    return PlatformCompareNames(a, b);
}

void SortFileList()
{
    std::stable_sort(fileList.names, fileList.names + fileList.count,
                     [](const char *a, const char *b) { return CompareNames(a, b) < 0; });
}
