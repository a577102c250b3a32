// The driver file, the dispatch between the window and the headless driver, the input
// poll shared by every platform call, and the trace.
#include "platform/display/driver.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/devices/devices.h"
#include "platform/os/os.h"

DriverConfig driverConfig;

static bool loaded;                     // a driver file or the override is in force
static bool headlessOverride;           // PlatformUseHeadless: no driver file needed
static std::string loadedPath;
static int modeWidth, modeHeight;
static FILE *traceFile;
static std::string traceFilePath;       // the path traceFile was opened for
static bool traceFailed;
static long lastIdleMillis;
static int tightPolls;
static long idlePolls;                  // polls in a row that found no input
static int idleAllowance = -1;          // what the waiting pass may sleep; -1: no wait
static bool idleOnSeconds;              // ... and whether whole seconds end the sleep
static std::string title = "Lumorama";
static const uint8_t *screenPixels, *screenPalette;
static int failureStatus = -1;          // a display failure reported: its status
static bool closeRequested;             // the window was closed: the program ends as Exit
static void CloseDisplay(int status);

// A headless run without a script gets input only from its test; a wait that outlasts
// any test's input ends the run as a failure instead of spinning the virtual clock on.
// A wait for input alone sleeps at most INPUT_SLEEP_MS at a time: input, the script and
// the interrupt signals end its sleep, so this is only a bound, not a rhythm.
enum { NO_INPUT_LIMIT_MS = 600000, INPUT_SLEEP_MS = 3600000 };

static std::string Trim(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

static bool ParseModes(const std::string &value, bool modes[5])
{
    for (int i = 0; i < 5; i++)
        modes[i] = false;
    std::stringstream list(value);
    std::string item;
    bool any = false;
    while (std::getline(list, item, ',')) {
        item = Trim(item);
        if (item.size() != 1 || item[0] < '0' || item[0] > '4')
            return false;
        modes[item[0] - '0'] = true;
        any = true;
    }
    return any;
}

static bool ParseChoice(const std::string &value, const char *yes, const char *no, bool *out)
{
    if (value == yes)
        *out = true;
    else if (value == no)
        *out = false;
    else
        return false;
    return true;
}

static bool ParseSetting(const std::string &key, const std::string &value, DriverConfig &config)
{
    if (key == "backend") {
        config.backend = value;
        return value == "window" || value == "headless";
    }
    if (key == "modes")
        return ParseModes(value, config.modes);
    if (key == "trace")
        config.tracePath = value;
    else if (key == "script")
        config.scriptPath = value;
    else if (key == "snapshots")
        config.snapshotDir = value;
    else if (key == "clock")
        return ParseChoice(value, "virtual", "real", &config.virtualClock);
    else if (key == "mouse")
        return ParseChoice(value, "yes", "no", &config.mouse);
    else
        return false;
    return true;
}

bool DriverParse(const std::string &text, DriverConfig &config, std::string &error)
{
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        size_t equals = line.find('=');
        std::string key = equals == std::string::npos ? line : Trim(line.substr(0, equals));
        std::string value = equals == std::string::npos ? "" : Trim(line.substr(equals + 1));
        if (equals == std::string::npos || !ParseSetting(key, value, config)) {
            error = "line " + std::to_string(number) + ": bad setting \"" + line + "\"";
            return false;
        }
    }
    return true;
}

static void CloseTrace()
{
    if (traceFile)
        std::fclose(traceFile);
    traceFile = nullptr;
    traceFilePath.clear();
    traceFailed = false;
}

bool DriverLoad(const std::string &path)
{
    PlatformSetExitHook(CloseDisplay);
    if (headlessOverride) {
        loaded = true;
        return true;
    }
    std::string found = PlatformFindNoCase(path);
    // A second initgraph (a resolution switch) keeps the running script and clock.
    if (loaded && found == loadedPath)
        return true;
    std::string text, error;
    if (!ReadTextFile(found, text, error)) {
        std::fprintf(stderr, "%s: %s\n", found.c_str(), error.c_str());
        return false;
    }
    DriverConfig config;
    if (!DriverParse(text, config, error)) {
        std::fprintf(stderr, "%s: %s\n", found.c_str(), error.c_str());
        return false;
    }
    if (config.backend != "headless" || config.scriptPath.empty())
        ResetHeadless();
    else if (!LoadScript(config.scriptPath, error)) {
        std::fprintf(stderr, "%s: %s\n", config.scriptPath.c_str(), error.c_str());
        return false;
    }
    if (config.tracePath != traceFilePath)
        CloseTrace();
    driverConfig = config;
    loadedPath = found;
    loaded = true;
    return true;
}

bool DriverLoaded() { return loaded; }
bool DriverHeadless() { return loaded && driverConfig.backend == "headless"; }
bool DriverVirtualClock() { return DriverHeadless() && driverConfig.virtualClock; }
int DriverModeWidth() { return modeWidth; }
int DriverModeHeight() { return modeHeight; }

void DriverResetConfig()
{
    CloseTrace();
    driverConfig = DriverConfig();
    loaded = headlessOverride = false;
    loadedPath.clear();
    modeWidth = modeHeight = 0;
    idlePolls = 0;
}

void DriverReset()
{
    PlatformSetExitHook(CloseDisplay);
    failureStatus = -1;
    closeRequested = false;
    ResetFramePacing();
    tightPolls = 0;
    lastIdleMillis = idlePolls = 0;
    idleAllowance = -1;
    idleOnSeconds = false;
    title = "Lumorama";
    if (headlessOverride)
        CloseTrace();
    else
        DriverResetConfig();
}

void PlatformUseHeadless(const char *tracePath)
{
    PlatformSetExitHook(CloseDisplay);
    CloseTrace();
    driverConfig = DriverConfig();
    driverConfig.backend = "headless";
    driverConfig.tracePath = tracePath ? tracePath : "";
    headlessOverride = loaded = true;
    loadedPath.clear();
    ResetHeadless();
}

bool DriverEnterMode(int mode, int width, int height)
{
    if (mode < 0 || mode > 4 || !driverConfig.modes[mode])
        return false;
    if (!DriverHeadless() && !WindowEnterMode(width, height))
        return false;
    modeWidth = width;
    modeHeight = height;
    PlatformTrace("mode %d %dx%d", mode, width, height);
    return true;
}

void DriverLeaveGraphics()
{
    if (!DriverHeadless())
        WindowLeave();
}

void DriverFrameChanged()
{
    if (!DriverHeadless())
        WindowFrameChanged();
}

void DriverPaletteChanged()
{
    if (!DriverHeadless())
        WindowFrameChanged();
}

void DriverPoll()
{
    PlatformCheckInterrupt();
    if (DriverHeadless())
        RunDueScript(PlatformMillis());
    else if (WindowOpen())
        WindowPoll();
    PlatformCheckInterrupt();
}

void PlatformPollAside(long elapsedMs)
{
    if (DriverVirtualClock()) {
        AdvanceVirtualClock(elapsedMs);
        CheckScriptEnd(VirtualMillis());
    } else if (DriverHeadless()) {
        CheckScriptEnd(PlatformMillis());
    }
    DriverPoll();
}

void DriverNoteInput()
{
    idleAllowance = -1;
    idleOnSeconds = false;
    tightPolls = 0;
    idlePolls = 0;
}

static void AllowIdle(long ms)
{
    ms = std::clamp(ms, 0L, long(INPUT_SLEEP_MS));
    if (idleAllowance < 0 || ms < idleAllowance)
        idleAllowance = int(ms);
}

void PlatformIdleFor(int ms)
{
    AllowIdle(ms);
    idleOnSeconds = true;
}

void PlatformIdleForInput()
{
    AllowIdle(INPUT_SLEEP_MS);
}

// Milliseconds until the whole seconds of the clock (time) reach second, and one more.
static long MillisToSecond(long second)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (second <= now.tv_sec)
        return 0;
    return (second - now.tv_sec) * 1000 - now.tv_nsec / 1000000 + 1;
}

// The virtual clock moves a millisecond a poll and never sleeps: nothing to allow there.
void PlatformIdleUntilSecond(long second)
{
    if (!DriverVirtualClock())
        AllowIdle(MillisToSecond(second));
}

void DriverWait(int ms, bool onSeconds)
{
    long sleep = ms;
    if (onSeconds) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long second = MillisToSecond(now.tv_sec + 1);
        if (second < sleep)
            sleep = second;
    }
    if (DriverHeadless()) {
        // A command already due runs at the next poll; the script's end is checked there.
        long next = NextScriptMillis() - PlatformMillis();
        if (next > 0 && next < sleep)
            sleep = next;
    }
    if (sleep <= 0)
        return;
    if (!DriverHeadless() && WindowOpen())
        WindowSleep(int(sleep));
    else
        PlatformSleepUnlessInterrupted(-1, int(sleep));
}

void DriverIdle()
{
    if (DriverVirtualClock()) {
        idleAllowance = -1;
        idleOnSeconds = false;
        AdvanceVirtualClock(1);
        CheckScriptEnd(VirtualMillis());
        if (!HaveScript() && ++idlePolls == NO_INPUT_LIMIT_MS + 1) {
            char text[80];
            std::snprintf(text, sizeof text, "headless driver: no input for %d s",
                          NO_INPUT_LIMIT_MS / 1000);
            DriverReportFailure(EXIT_NO_INPUT, text);
        }
        return;
    }
    if (DriverHeadless())
        CheckScriptEnd(PlatformMillis());
    // A waiting pass sleeps once, unless input came in that a later poll of the pass
    // will read, or a close waits for the program. Wheel notches and dropped files
    // that came in before the pass are left to whoever reads them: a wait that does not
    // read them still sleeps.
    if (idleAllowance >= 0) {
        int allowed = idleAllowance;
        bool onSeconds = idleOnSeconds;
        idleAllowance = -1;
        idleOnSeconds = false;
        bool arrived = MouseTakeWheelArrival();
        arrived = TakeDropArrival() || arrived;
        if (allowed > 0 && !KeysWaiting() && !MouseWaiting() && !arrived && !closeRequested)
            DriverWait(allowed, onSeconds);
        tightPolls = 0;
        lastIdleMillis = PlatformMillis();
        return;
    }
    // Polls that keep finding nothing in quick succession mean the program waits: sleep
    // a little each time instead of spinning. Work between polls ends the sleeping.
    long now = PlatformMillis();
    tightPolls = now - lastIdleMillis <= 2 ? tightPolls + 1 : 0;
    if (tightPolls >= 20) {
        if (WindowOpen())
            WindowSleep(2);
        else
            usleep(2000);
        now = PlatformMillis();
    }
    lastIdleMillis = now;
}

void PlatformSetTitle(const char *name)
{
    std::string text = name && *name ? std::string(name) + " - Lumorama" : "Lumorama";
    if (text == title)
        return;
    title = text;
    PlatformTrace("title %s", title.c_str());
    if (!DriverHeadless())
        WindowSetTitle(title.c_str());
}

static bool OpenTrace()
{
    if (traceFile)
        return true;
    if (traceFailed)
        return false;
    // Opened as every output path is: never waiting on a FIFO, only a regular file.
    const char *path = driverConfig.tracePath.c_str();
    int fd = PlatformOpenRegular(path, O_WRONLY | O_CREAT | O_APPEND);
    traceFile = fd < 0 ? nullptr : fdopen(fd, "a");
    if (!traceFile) {
        int error = errno;
        if (fd >= 0)
            close(fd);
        std::fprintf(stderr, "%s: %s\n", path, PlatformFileErrorText(error));
        traceFailed = true;
        return false;
    }
    traceFilePath = driverConfig.tracePath;
    return true;
}

// Every field of a line (names of files among them) is one line of printable text:
// a backslash is written twice, a line feed, a carriage return and a tab as \n, \r
// and \t, and every other control character as \xHH.
std::string TraceEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += char(c);
    }
    return out;
}

void PlatformTrace(const char *format, ...)
{
    if (driverConfig.tracePath.empty() || !OpenTrace())
        return;
    char small[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text = small;
    if (length >= int(sizeof small)) {
        text.assign(size_t(length) + 1, '\0');
        va_start(args, format);
        std::vsnprintf(text.data(), text.size(), format, args);
        va_end(args);
        text.resize(size_t(length));
    }
    // One line a flush, so that a killed run keeps every line written so far.
    std::fprintf(traceFile, "%ld %s\n", PlatformMillis(), TraceEscape(text).c_str());
    std::fflush(traceFile);
}

// Closes the trace at the exit and between tests (PlatformExit, ResetPlatform).
void DriverCloseTrace()
{
    CloseTrace();
}

void DriverSetScreen(const uint8_t *pixels, const uint8_t *palette)
{
    screenPixels = pixels;
    screenPalette = palette;
}

const uint8_t *DriverPixels() { return screenPixels; }
const uint8_t *DriverPalette() { return screenPalette; }

void DriverReportFailure(int status, const char *message)
{
    if (failureStatus >= 0)
        return;
    std::fprintf(stderr, "lumorama: %s\n", message);
    failureStatus = status;
    RaiseInterrupt();
}

int PlatformDisplayFailure()
{
    return failureStatus;
}

void DriverRequestClose()
{
    if (closeRequested)
        RaiseInterrupt();
    closeRequested = true;
}

bool PlatformCloseRequested()
{
    return closeRequested;
}

// What the exit closes: the trace, with its last line, and the window.
static void CloseDisplay(int status)
{
    PlatformTrace("exit %d", status);
    DriverCloseTrace();
    WindowShutdown();
}

void ResetPlatform()
{
    ResetOs();
    ResetKeyboard();
    ResetMouse();
    ResetDroppedFiles();
    ResetHeadless();
    DriverReset();
}
