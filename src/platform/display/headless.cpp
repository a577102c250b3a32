// The headless driver: the script of input commands, the virtual clock that runs it,
// and snapshots of the screen.
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/display/driver.h"
#include "platform/devices/devices.h"
#include "platform/os/os.h"

// Typed-ahead keys left when the script is used up, and a close the program has not
// taken, get this long to be read before the run closes anyway.
enum { UNREAD_KEYS_GRACE_MS = 10000, CLICK_MS = 100 };

struct HeadlessState {
    std::vector<ScriptCommand> script;
    size_t next = 0;                    // the first command not run yet
    long endTime = 0;                   // the time after the script's last wait
    bool haveScript = false;
    bool closed = false;                // the end of the script was delivered
    long virtualMillis = 0;
};

static HeadlessState headless;

static std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word[0] == '#')
            break;
        words.push_back(word);
    }
    return words;
}

static bool ParseNumber(const std::string &word, int *value)
{
    char *end = nullptr;
    errno = 0;
    long number = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || errno || number < -1000000 || number > 1000000)
        return false;
    *value = int(number);
    return true;
}

static void Add(std::vector<ScriptCommand> &commands, long time, ScriptKind kind, int a = 0,
                int b = 0, const std::string &name = "")
{
    ScriptCommand command;
    command.time = time;
    command.kind = kind;
    command.a = a;
    command.b = b;
    command.name = name;
    commands.push_back(command);
}

// SHIFT or CTRL, in any case; -1 for anything else.
static int WheelModifierNamed(std::string name)
{
    for (char &c : name)
        c = char(std::toupper(uint8_t(c)));
    return name == "SHIFT" ? WHEEL_SHIFT : name == "CTRL" ? WHEEL_CTRL : -1;
}

// A snapshot is written inside the snapshot directory: no separator, no "..".
static bool SnapshotName(const std::string &name)
{
    return name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

// One line of the script; commands take effect at *time, which waits move on.
static bool ParseLine(const std::string &line, std::vector<ScriptCommand> &commands, long *time)
{
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#')
        return true;
    size_t end = line.find_first_of(" \t", start);
    std::string verb = line.substr(start, end - start);
    std::string rest = end == std::string::npos ? "" : line.substr(end + 1);
    if (verb == "type") {
        // The text is the rest of the line as it stands, a '#' included.
        for (char c : rest) {
            uint8_t ch = uint8_t(c);
            Add(commands, *time, SCRIPT_KEY, ch, PcScanCodeForChar(ch));
        }
        return true;
    }
    if (verb == "key") {
        // The key name is taken as it stands, so that "key #" types a '#'.
        std::istringstream in(rest);
        std::string name;
        in >> name;
        std::string after;
        std::getline(in, after);
        std::vector<std::string> extra = Words(after);
        uint8_t ch, scan;
        if (!extra.empty() || !KeyPairForName(name, &ch, &scan))
            return false;
        Add(commands, *time, SCRIPT_KEY, ch, scan);
        return true;
    }
    std::vector<std::string> args = Words(rest);
    if (verb == "drop") {
        // The paths as words: a path with a space in it cannot be dropped from a script.
        for (const std::string &path : args)
            Add(commands, *time, SCRIPT_DROP, 0, 0, path);
        return !args.empty();
    }
    int x = 0, y = 0;
    bool two = args.size() >= 2 && ParseNumber(args[0], &x) && ParseNumber(args[1], &y);
    if (verb == "wheel" && two && args.size() <= 3) {
        int modifier = args.size() == 2 ? WHEEL_PLAIN : WheelModifierNamed(args[2]);
        if (modifier < 0)
            return false;
        Add(commands, *time, SCRIPT_WHEEL, x, y);
        commands.back().modifier = modifier;
        return true;
    }
    two = two && args.size() == 2;
    if (verb == "move" && two)
        Add(commands, *time, SCRIPT_MOVE, x, y);
    else if (verb == "mouse" && two)
        Add(commands, *time, SCRIPT_MOUSE, x, y);
    else if (verb == "click" && two) {
        Add(commands, *time, SCRIPT_MOVE, x, y);
        Add(commands, *time, SCRIPT_DOWN);
        *time += CLICK_MS;
        Add(commands, *time, SCRIPT_UP);
    } else if ((verb == "down" || verb == "up" || verb == "close") && args.empty())
        Add(commands, *time, verb == "down" ? SCRIPT_DOWN : verb == "up" ? SCRIPT_UP
                                                                         : SCRIPT_CLOSE);
    else if (verb == "wait" && args.size() == 1 && ParseNumber(args[0], &x) && x >= 0)
        *time += x;
    else if (verb == "snap" && args.size() == 1 && SnapshotName(args[0]))
        Add(commands, *time, SCRIPT_SNAP, 0, 0, args[0]);
    else
        return false;
    return true;
}

bool ParseScript(const std::string &text, std::vector<ScriptCommand> &commands, long *endTime,
                 std::string &error)
{
    commands.clear();
    long time = 0;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!ParseLine(line, commands, &time)) {
            error = "line " + std::to_string(number) + ": bad command \"" + line + "\"";
            return false;
        }
    }
    *endTime = time;
    return true;
}

bool LoadScript(const std::string &path, std::string &error)
{
    std::string text;
    if (!ReadTextFile(path, text, error))
        return false;
    HeadlessState state;
    if (!ParseScript(text, state.script, &state.endTime, error))
        return false;
    state.haveScript = true;
    headless = state;
    return true;
}

bool HaveScript()
{
    return headless.haveScript;
}

long NextScriptMillis()
{
    if (headless.next < headless.script.size())
        return headless.script[headless.next].time;
    return headless.haveScript && !headless.closed ? headless.endTime : -1;
}

void ResetHeadless()
{
    headless = HeadlessState();
}

static void RunCommand(const ScriptCommand &command)
{
    switch (command.kind) {
    case SCRIPT_KEY: QueueKeyPair(uint8_t(command.a), uint8_t(command.b)); break;
    case SCRIPT_MOVE: MouseSetTarget(command.a, command.b); break;
    case SCRIPT_MOUSE: MouseAddCounts(command.a, command.b); break;
    case SCRIPT_DOWN: MouseSetButton(true); break;
    case SCRIPT_UP: MouseSetButton(false); break;
    case SCRIPT_SNAP: TakeSnapshot(command.name); break;
    case SCRIPT_CLOSE: DriverRequestClose(); break;
    case SCRIPT_WHEEL: MouseAddWheel(command.a, command.b, command.modifier); break;
    case SCRIPT_DROP: QueueDroppedFile(command.name); break;
    }
}

void RunDueScript(long now)
{
    while (headless.next < headless.script.size() && headless.script[headless.next].time <= now)
        RunCommand(headless.script[headless.next++]);
}

void CheckScriptEnd(long now)
{
    if (!headless.haveScript || headless.closed || headless.next < headless.script.size() ||
        now < headless.endTime)
        return;
    // A close the program has not taken yet ends the run as Exit does, when it is taken.
    bool unread = KeysWaiting() || PlatformCloseRequested();
    if (unread && now < headless.endTime + UNREAD_KEYS_GRACE_MS)
        return;
    headless.closed = true;
    RaiseInterrupt();
    PlatformCheckInterrupt();
}

long VirtualMillis()
{
    return headless.virtualMillis;
}

void AdvanceVirtualClock(long ms)
{
    long target = headless.virtualMillis + (ms > 0 ? ms : 0);
    // Commands met on the way run at their own time, so that their trace lines do too.
    while (headless.next < headless.script.size() &&
           headless.script[headless.next].time <= target) {
        const ScriptCommand &command = headless.script[headless.next++];
        if (command.time > headless.virtualMillis)
            headless.virtualMillis = command.time;
        RunCommand(command);
        if (command.kind == SCRIPT_CLOSE)
            return;
    }
    headless.virtualMillis = target;
}

static uint8_t To8Bit(uint8_t v)
{
    return uint8_t((v > 63 ? 63 : v) * 255 / 63);
}

// A new file beside the final name, under a name no file had (nothing planted there is
// followed or emptied), in the table of working files until it is renamed, so that no
// half file is left, an interrupt included. -1 with errno when it cannot be made.
static int CreatePartFile(const std::string &path, std::string *temporary, int *slot)
{
    *temporary = path + ".part.XXXXXX";
    int fd = mkostemp(temporary->data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    *slot = PlatformAddWorkingFile(temporary->c_str());
    if (*slot < 0) {
        close(fd);
        unlink(temporary->c_str());
        errno = EMFILE;
        return -1;
    }
    return fd;
}

// The file is written beside its final name and renamed, so no half file is left; it
// then takes the mode of any file the user makes.
bool WriteScreenGif(const std::string &path, const uint8_t *pixels, const uint8_t *palette,
                    int width, int height)
{
    std::string temporary;
    int slot = -1;
    int fd = CreatePartFile(path, &temporary, &slot);
    if (fd < 0)
        return false;
    int error = 0;
    errno = 0;
    GifFileType *gif = EGifOpenFileHandle(fd, &error);
    if (!gif) {
        int saved = errno ? errno : EIO;
        close(fd);
        PlatformRemoveWorkingFile(slot);
        errno = saved;
        return false;
    }
    EGifSetGifVersion(gif, false);
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    bool ok = map != nullptr;
    for (int i = 0; ok && i < 256; i++)
        map->Colors[i] = {To8Bit(palette[3 * i]), To8Bit(palette[3 * i + 1]),
                          To8Bit(palette[3 * i + 2])};
    ok = ok && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; y++)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(pixels + size_t(y) * width), width) ==
             GIF_OK;
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    // Made for its owner alone, the file takes the usual mode once it is whole.
    ok = ok && chmod(temporary.c_str(), PlatformCreationMode()) == 0;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) {
        PlatformDropWorkingFile(slot);
        return true;
    }
    int saved = errno ? errno : EIO;
    PlatformRemoveWorkingFile(slot);
    errno = saved;
    return false;
}

bool WriteSnapshot(const std::string &path)
{
    const uint8_t *pixels = DriverPixels(), *palette = DriverPalette();
    int width = DriverModeWidth(), height = DriverModeHeight();
    if (!pixels || !palette || width <= 0 || height <= 0) {
        errno = ENODEV;
        return false;
    }
    return WriteScreenGif(path, pixels, palette, width, height);
}

void TakeSnapshot(const std::string &name)
{
    std::string dir = driverConfig.snapshotDir.empty() ? "." : driverConfig.snapshotDir;
    std::string path = dir + "/" + name + ".gif";
    if (WriteSnapshot(path))
        PlatformTrace("snap %s", name.c_str());
    else
        std::fprintf(stderr, "lumorama: snapshot %s: %s\n", path.c_str(), std::strerror(errno));
}
