// The window's compose table. When a program opens its input method, libX11 reads the
// whole compose table of the locale, over 5000 sequences for the UTF-8 locales, and
// that parse is most of the time SDL takes to start its video. Typing brings only the
// characters of Latin-1 into the viewer (the rest has no place in a PC character), so
// the program comes with a table of the sequences that give one of them, made from the
// system's table when it is built, and names it in XCOMPOSEFILE for its window: dead
// keys and the compose key type what they did, and the start reads a tenth of the
// lines. A compose file of the user's, wherever libX11 or SDL's other keyboard library
// (xkbcommon, on Wayland) would read one, and the locales whose tables differ are left
// alone.
#include "platform/os/os.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>


extern char **environ;

static bool tableNamed;                 // XCOMPOSEFILE is the viewer's doing

// The characters of a compose result between its quotes (\" and \\ escaped), decoded
// from UTF-8; false for a result that is not plain text.
static bool DecodeResult(const std::string &line, std::vector<unsigned> &codes)
{
    size_t colon = line.find(':');
    size_t open = colon == std::string::npos ? colon : line.find('"', colon);
    if (open == std::string::npos)
        return false;
    std::string bytes;
    size_t i = open + 1;
    for (; i < line.size() && line[i] != '"'; i++) {
        if (line[i] == '\\') {
            if (i + 1 >= line.size() || (line[i + 1] != '"' && line[i + 1] != '\\'))
                return false;           // octal and hex escapes: not for us
            i++;
        }
        bytes += line[i];
    }
    if (i >= line.size())
        return false;
    for (size_t at = 0; at < bytes.size();) {
        unsigned code = uint8_t(bytes[at++]);
        int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        if (code >= 0x80 && code < 0xC0)
            return false;
        code &= more ? 0x3F >> more : 0x7F;
        for (; more; more--) {
            if (at >= bytes.size() || (uint8_t(bytes[at]) & 0xC0) != 0x80)
                return false;
            code = code << 6 | (uint8_t(bytes[at++]) & 0x3F);
        }
        codes.push_back(code);
    }
    return true;
}

// As the keyboard's text input takes them: Latin-1 less the control characters.
static bool TakenByTyping(unsigned code)
{
    return code >= 32 && code != 127 && code <= 255;
}

std::string TrimComposeTable(const std::string &table)
{
    std::istringstream in(table);
    std::string line, out;
    bool head = true;
    while (std::getline(in, line)) {
        size_t first = line.find_first_not_of(" \t");
        bool comment = first == std::string::npos || line[first] == '#';
        if (comment) {
            if (head)
                out += line + "\n";
            continue;
        }
        head = false;
        if (line[first] != '<')
            continue;                   // include and other directives
        std::vector<unsigned> codes;
        if (DecodeResult(line, codes) && codes.size() == 1 && TakenByTyping(codes[0]))
            out += line + "\n";
    }
    return out;
}

// The second word of the line whose first word (less a closing colon) is key, or with
// reverse the first word of the line whose second word is key; "" when none is.
static std::string LookUp(const std::string &path, const std::string &key, bool reverse)
{
    std::string text, error;
    if (!ReadTextFile(path, text, error))
        return "";
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string left, right;
        if (!(words >> left >> right) || left[0] == '#')
            continue;
        if (left.back() == ':')
            left.pop_back();
        if (reverse ? right == key : left == key)
            return reverse ? left : right;
    }
    return "";
}

std::string LocaleComposeTable(const std::string &localeDir, const std::string &locale)
{
    std::string name = LookUp(localeDir + "/locale.alias", locale, false);
    if (name.empty())
        name = locale;
    return LookUp(localeDir + "/compose.dir", name, true);
}

static std::string Env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The locale libX11 will see: the one the environment names, when the system has it.
static std::string TypingLocale()
{
    std::string name = Env("LC_ALL");
    if (name.empty())
        name = Env("LC_CTYPE");
    if (name.empty())
        name = Env("LANG");
    if (name.empty())
        return "C";
    locale_t probe = newlocale(LC_CTYPE_MASK, name.c_str(), locale_t(0));
    if (!probe)
        return "C";
    freelocale(probe);
    return name;
}

static std::string ProgramDirectory()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    path[length] = '\0';
    char *slash = std::strrchr(path, '/');
    return slash ? std::string(path, size_t(slash - path)) : "";
}

// The compose files of the user's that libX11 (XCOMPOSEFILE, ~/.XCompose) and
// xkbcommon (those, $XDG_CONFIG_HOME/XCompose and ~/.config/XCompose) read before the
// locale's table.
static bool UserComposeFile()
{
    if (!Env("XCOMPOSEFILE").empty())
        return true;
    std::string home = Env("HOME"), config = Env("XDG_CONFIG_HOME");
    std::vector<std::string> places;
    if (!config.empty())
        places.push_back(config + "/XCompose");
    if (!home.empty()) {
        places.push_back(home + "/.XCompose");
        places.push_back(home + "/.config/XCompose");
    }
    for (const std::string &path : places)
        if (access(path.c_str(), F_OK) == 0)
            return true;
    return false;
}

bool UseOwnComposeTable(const std::string &ownTable)
{
    if (UserComposeFile())
        return false;
    std::string localeDir = Env("XLOCALEDIR");
    if (localeDir.empty())
        localeDir = "/usr/share/X11/locale";
    if (LocaleComposeTable(localeDir, TypingLocale()) != COMPOSE_SOURCE)
        return false;
    std::string table = ownTable.empty() ? ProgramDirectory() + "/" + COMPOSE_FILE_NAME : ownTable;
    int fd = PlatformOpenRegular(table.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    close(fd);
    tableNamed = setenv("XCOMPOSEFILE", table.c_str(), 1) == 0;
    return tableNamed;
}

void ResetComposeTable()
{
    if (tableNamed)
        unsetenv("XCOMPOSEFILE");
    tableNamed = false;
}

std::vector<char *> ChildEnvironment()
{
    std::vector<char *> variables;
    for (char **entry = environ; *entry; entry++)
        if (!tableNamed || std::strncmp(*entry, "XCOMPOSEFILE=", 13) != 0)
            variables.push_back(*entry);
    variables.push_back(nullptr);
    return variables;
}
