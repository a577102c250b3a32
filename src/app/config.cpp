#include "app/config.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "base/program.h"
#include "base/settings.h"
#include "platform/platform.h"

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

static bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool IsValueChar(char c)
{
    return c > ' ' && c <= '~' && c != '#';
}

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the comma-separated numbers of a resol value; false after reporting a number
// outside 0..4 or text that is no number.
static bool ApplyResolutions(const std::string &value, ConfigResult &result)
{
    const char *p = value.c_str();
    while (*p) {
        const char *digits = p + (*p == '+' || *p == '-');
        if (!IsDigit(*digits)) {
            std::fprintf(stderr, "resolution mumber `%s' is not in 0..4\n", p);
            return false;
        }
        long n = 0;
        for (; IsDigit(*digits); digits++)
            n = n * 10 + (*digits - '0') > INT_MAX ? INT_MAX : n * 10 + (*digits - '0');
        if (*p == '-')
            n = -n;
        if (n < 0 || n > 4) {
            std::fprintf(stderr, "resolution mumber %d is not in 0..4\n", int(n));
            return false;
        }
        settings.resolutionConfigured[n] = true;
        result.resolutionChoice = int(n);
        for (p = digits; *p == ',' || IsBlank(*p); p++) {
        }
    }
    return true;
}

// A whole number from low to high, else -1 (a value of more digits than high has is
// out of range however it goes on, so the number never overflows).
static int NumberIn(const std::string &value, int low, int high)
{
    if (value.empty() || value.size() > std::to_string(high).size())
        return -1;
    int n = 0;
    for (char c : value) {
        if (!IsDigit(c))
            return -1;
        n = n * 10 + (c - '0');
    }
    return n >= low && n <= high ? n : -1;
}

// animcache = MB
static int AnimationCacheValue(const std::string &value)
{
    return NumberIn(value, 0, ANIMATION_CACHE_MAX_MB);
}

// files = N
static int FileLimitValue(const std::string &value)
{
    return NumberIn(value, FILES_DEFAULT, FILES_SETTING_MAX);
}

// The key and value of a line; false for a comment or an empty line.
static bool SplitLine(const std::string &line, std::string &key, std::string &value)
{
    size_t i = 0, n = line.size();
    while (i < n && IsBlank(line[i]))
        i++;
    if (i == n || line[i] == '#')
        return false;

    size_t start = i;
    while (i < n && IsLetter(line[i]))
        i++;
    key = line.substr(start, i - start);
    while (i < n && IsBlank(line[i]))
        i++;
    if (i < n && line[i] == '=')
        i++;
    while (i < n && IsBlank(line[i]))
        i++;
    start = i;
    while (i < n && IsValueChar(line[i]))
        i++;
    value = line.substr(start, i - start);
    return true;
}

// One line: false after reporting an error.
static bool ApplyLine(const std::string &line, const std::string &path, bool &resolSeen,
                      ConfigResult &result)
{
    std::string key, value;
    if (!SplitLine(line, key, value))
        return true;
    if (key.size() > CONFIG_TEXT_MAX || value.size() > CONFIG_TEXT_MAX) {
        std::fprintf(stderr, "Setting too long (over %d characters) in config file `%s'\n",
                     CONFIG_TEXT_MAX, path.c_str());
        return false;
    }

    const char *k = key.c_str();
    if (strcasecmp(k, "quickstart") == 0) {
        if (strcasecmp(value.c_str(), "yes") == 0)
            settings.quickStart = true;
    } else if (strcasecmp(k, "svga") == 0) {
        result.driverGiven = true;
        result.driver = value;
        result.driverFile = path;
    } else if (strcasecmp(k, "ems") == 0) {
        if (value == "no")
            settings.storageKind = STORE_FILE;
    } else if (strcasecmp(k, "compress") == 0) {
        if (value == "no")
            settings.compressColourTable = false;
    } else if (strcasecmp(k, "resol") == 0) {
        if (!resolSeen)
            for (bool &configured : settings.resolutionConfigured)
                configured = false;
        resolSeen = true;
        return ApplyResolutions(value, result);
    } else if (strcasecmp(k, "bufpath") == 0) {
        // One trailing separator goes; the root directory keeps its own.
        if (value.size() > 1 && value.back() == '/')
            value.pop_back();
        settings.bufferDirectory = value;
    } else if (strcasecmp(k, "interlaced") == 0) {
        if (strcasecmp(value.c_str(), "yes") == 0)
            settings.interlaced = true;
    } else if (strcasecmp(k, "animate") == 0) {
        if (strcasecmp(value.c_str(), "yes") == 0)
            settings.animate = true;
    } else if (strcasecmp(k, "animcache") == 0) {
        int mb = AnimationCacheValue(value);
        if (mb < 0) {
            std::fprintf(stderr, "animcache number `%s' is not in 0..%d in config file `%s'\n",
                         value.c_str(), ANIMATION_CACHE_MAX_MB, path.c_str());
            return false;
        }
        settings.animationCacheMB = mb;
    } else if (strcasecmp(k, "fit") == 0) {
        if (strcasecmp(value.c_str(), "yes") == 0)
            settings.fit = true;
    } else if (strcasecmp(k, "thumbcache") == 0) {
        if (value.size() > 1 && value.back() == '/')
            value.pop_back();
        settings.thumbCache = value;
    } else if (strcasecmp(k, "greeting") == 0) {
        if (value == "no")
            settings.greeting = false;
    } else if (strcasecmp(k, "files") == 0) {
        // Read once before the file list was built (ReadFileLimit): here it is checked.
        if (FileLimitValue(value) < 0) {
            std::fprintf(stderr, "files number `%s' is not in %d..%d in config file `%s'\n",
                         value.c_str(), FILES_DEFAULT, FILES_SETTING_MAX, path.c_str());
            return false;
        }
    } else if (strcasecmp(k, "longnames") == 0) {
        if (strcasecmp(value.c_str(), "yes") == 0)
            settings.longNames = true;
    } else {
        std::fprintf(stderr, "Undefined setting `%s' in config file `%s'\n", k, path.c_str());
        return false;
    }
    return true;
}

// The lines of a configuration text, each as the C string it was read into.
static std::vector<std::string> ConfigLines(const std::string &text)
{
    std::vector<std::string> lines;
    // Editors may begin a UTF-8 text with a byte-order mark; it is no part of a key.
    size_t first = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t start = first; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        // A line ends at a NUL byte, as it did for the C string of the line.
        std::string line = text.substr(start, end - start);
        line.resize(std::strlen(line.c_str()));
        lines.push_back(line);
        start = end;
    }
    return lines;
}

// The files' texts as the early look for the files key read them (ReadFileLimit),
// kept for the full reading, which takes each once: so each file is read once.
struct KeptText {
    std::string path, text;
    int error = 0;
    bool read = false;
};
static KeptText keptTexts[2];

static bool ReadText(const std::string &path, std::string &text, int *error)
{
    for (KeptText &kept : keptTexts)
        if (!kept.path.empty() && kept.path == path) {
            text = std::move(kept.text);
            *error = kept.error;
            bool read = kept.read;
            kept = KeptText();
            return read;
        }
    // Found whatever the case of its name; the messages name it as it was formed.
    return PlatformReadText(PlatformFindNoCase(path).c_str(), TEXT_FILE_LIMIT, text, error);
}

void ResetConfig()
{
    for (KeptText &kept : keptTexts)
        kept = KeptText();
}

ConfigResult ReadConfigFile(const std::string &path, bool nameFile)
{
    ConfigResult result;
    // A file that cannot be read (none, a directory, a FIFO, a device) is no
    // configuration.
    std::string text;
    int error = 0;
    if (!ReadText(path, text, &error)) {
        if (error == EFBIG) {
            std::fprintf(stderr, "Config file `%s' is too large (over %zu bytes)\n", path.c_str(),
                         TEXT_FILE_LIMIT);
            result.status = EXIT_FAILURE_255;
        }
        return result;
    }
    bool resolSeen = false;
    for (const std::string &line : ConfigLines(text)) {
        if (!ApplyLine(line, path, resolSeen, result)) {
            // The resol messages alone do not say where the line is.
            std::string key, value;
            SplitLine(line, key, value);
            if (nameFile && strcasecmp(key.c_str(), "resol") == 0)
                std::fprintf(stderr, "error in config file `%s'\n", path.c_str());
            result.status = EXIT_FAILURE_255;
            break;
        }
    }
    return result;
}

std::string UserConfigFile()
{
    std::string folder = PlatformUserConfigDirectory();
    return folder.empty() ? "" : folder + "/lumorama.cfg";
}

ConfigResult ReadConfigFiles(const std::string &home)
{
    ConfigResult result = ReadConfigFile(home + "/lumorama.cfg");
    std::string userFile = UserConfigFile();
    if (result.status || userFile.empty())
        return result;
    ConfigResult user = ReadConfigFile(userFile, true);
    result.status = user.status;
    if (user.driverGiven) {
        result.driverGiven = true;
        result.driver = user.driver;
        result.driverFile = user.driverFile;
    }
    if (user.resolutionChoice >= 0)
        result.resolutionChoice = user.resolutionChoice;
    return result;
}

static void ReadLimitOf(const std::string &path, KeptText &kept)
{
    kept = KeptText();
    if (path.empty())
        return;
    kept.read = ReadText(path, kept.text, &kept.error);
    kept.path = path;
    if (!kept.read)
        return;
    for (const std::string &line : ConfigLines(kept.text)) {
        std::string key, value;
        if (SplitLine(line, key, value) && strcasecmp(key.c_str(), "files") == 0 &&
            FileLimitValue(value) > 0)
            settings.fileLimit = FileLimitValue(value);
    }
}

void ReadFileLimit(const std::string &home)
{
    ReadLimitOf(home + "/lumorama.cfg", keptTexts[0]);
    ReadLimitOf(UserConfigFile(), keptTexts[1]);
}
