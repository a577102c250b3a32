#include "startup/config.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "platform/platform.h"
#include "startup/program.h"
#include "startup/settings.h"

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

// The megabytes of decoded frames an animation keeps: a whole number up to
// ANIMATION_CACHE_MAX_MB, 0 for none.
static bool ApplyAnimationCache(const std::string &value, const std::string &path)
{
    bool digits = !value.empty() && value.size() <= 5 &&
                  value.find_first_not_of("0123456789") == std::string::npos;
    int mb = digits ? std::atoi(value.c_str()) : -1;
    if (mb < 0 || mb > ANIMATION_CACHE_MAX_MB) {
        std::fprintf(stderr, "Bad value `%s' of animcache (0 to %d megabytes) in config file `%s'\n",
                     value.c_str(), ANIMATION_CACHE_MAX_MB, path.c_str());
        return false;
    }
    settings.animationCacheMB = mb;
    return true;
}

// One line: false after reporting an error.
static bool ApplyLine(const std::string &line, const std::string &path, bool &resolSeen,
                      ConfigResult &result)
{
    size_t i = 0, n = line.size();
    while (i < n && IsBlank(line[i]))
        i++;
    if (i == n || line[i] == '#')
        return true;

    size_t start = i;
    while (i < n && IsLetter(line[i]))
        i++;
    std::string key = line.substr(start, i - start);
    while (i < n && IsBlank(line[i]))
        i++;
    if (i < n && line[i] == '=')
        i++;
    while (i < n && IsBlank(line[i]))
        i++;
    start = i;
    while (i < n && IsValueChar(line[i]))
        i++;
    std::string value = line.substr(start, i - start);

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
        return ApplyAnimationCache(value, path);
    } else if (strcasecmp(k, "greeting") == 0) {
        if (value == "no")
            settings.greeting = false;
    } else {
        std::fprintf(stderr, "Undefined setting `%s' in config file `%s'\n", k, path.c_str());
        return false;
    }
    return true;
}

ConfigResult ReadConfigFile(const std::string &path)
{
    ConfigResult result;
    // Found whatever the case of its name; the messages name it as it was formed. A file
    // that cannot be read (none, a directory, a FIFO, a device) is no configuration.
    std::string text;
    int error = 0;
    if (!PlatformReadText(PlatformFindNoCase(path).c_str(), TEXT_FILE_LIMIT, text, &error)) {
        if (error == EFBIG) {
            std::fprintf(stderr, "Config file `%s' is too large (over %zu bytes)\n", path.c_str(),
                         TEXT_FILE_LIMIT);
            result.status = EXIT_FAILURE_255;
        }
        return result;
    }
    bool resolSeen = false;
    // Editors may begin a UTF-8 text with a byte-order mark; it is no part of a key.
    size_t first = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t start = first; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        // A line ends at a NUL byte, as it did for the C string of the line.
        std::string line = text.substr(start, end - start);
        line.resize(std::strlen(line.c_str()));
        start = end;
        if (!ApplyLine(line, path, resolSeen, result)) {
            result.status = EXIT_FAILURE_255;
            break;
        }
    }
    return result;
}
