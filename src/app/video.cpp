/*
 * Finds the driver, then enters, switches and leaves graphics modes. The wanted mode travels in
 * settings.resolutionIndex: callers set it, EnterGraphics starts the driver, and DetectMode hands
 * the index over. TakeModeSize then records the real size, which text and panel layout depend on.
 * graphicsOpen tells CloseGraphics whether there is anything to undo.
 */
#include "app/video.h"

#include <cstdio>
#include <string>
#include <strings.h>

#include "app/config.h"
#include "app/shutdown.h"
#include "base/ending.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/program.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/beep.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/view.h"

static bool graphicsOpen;

void ResetVideo()
{
    graphicsOpen = false;
}

bool GraphicsOpen()
{
    return graphicsOpen;
}

// "/opt/lum/lumorama" gives "/opt/lum" and "/lumorama" gives "/". A bare name has no slash, so the
// platform is asked for the executable's directory, with "." when the answer is empty.
std::string HomeDirectoryOf(const char *path)
{
    std::string p = path ? path : "";
    size_t slash = p.rfind('/');
    std::string home = slash == std::string::npos ? PlatformExecutableDirectory()
                       : slash == 0                ? "/"
                                                   : p.substr(0, slash);
    return home.empty() ? "." : home;
}

// "drv/svga.BGI" gives directory "drv" and name "svga" (dot 8, slash 3, so 4 characters);
// "svga.bgi" gives directory ".". Without the extension it returns false and leaves settings
// untouched.
bool SplitDriverSetting(const std::string &setting)
{
    size_t dot = setting.rfind('.');
    if (dot == std::string::npos || strcasecmp(setting.c_str() + dot, ".bgi") != 0)
        return false;
    size_t slash = setting.rfind('/', dot);
    if (slash == std::string::npos) {
        settings.driverDirectory = std::string(".");
        settings.driverName = setting.substr(0, dot);
    } else {
        settings.driverDirectory = setting.substr(0, slash > 0 ? slash : 1);
        settings.driverName = setting.substr(slash + 1, dot - slash - 1);
    }
    return true;
}

static bool ReadableFile(const std::string &path)
{
    FILE *file = PlatformOpenRegularStream(path.c_str());
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// Early failures end here; the log holds nothing yet, so it goes with them.
[[noreturn]] static void FailStartup(int status)
{
    CopyLog();                          // the log goes with them: the status stays
    EndRun(status);
}

// With DETECT, initgraph calls this for the mode number, so the index must be set before
// EnterGraphics.
static int DetectMode()
{
    return settings.resolutionIndex;
}

static bool EnterGraphics()
{
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, settings.driverDirectory.c_str());
    return graphresult() == grOk;
}

// The size of the mode just entered, for the table and every layout.
static void TakeModeSize()
{
    // getmaxx is the last column, not the width: 639 means 640.
    screenWidth = uint16_t(getmaxx() + 1);
    screenHeight = uint16_t(getmaxy() + 1);
    Resolution &entry = resolutionTable[settings.resolutionIndex];
    entry.width = screenWidth;
    entry.height = screenHeight;
    SetupPointer(screenWidth, screenHeight, settings.pointerSensitivity);
}

// A configured driver must exist and end in .bgi before it replaces the default directory and
// name. The resulting path is then checked in either case, and a driver missing there ends with
// EXIT_USAGE instead of 255.
static void CheckDriver(const ConfigResult &config)
{
    if (config.driverGiven) {
        if (!ReadableFile(PlatformFindNoCase(config.driver))) {
            std::fprintf(stderr, "cannot find BGI file '%s'\n", config.driver.c_str());
            std::fprintf(stderr, "error in %s file\n", config.driverFile.c_str());
            FailStartup(EXIT_FAILURE_255);
        }
        if (!SplitDriverSetting(config.driver)) {
            std::fprintf(stderr, "invalid filename %s\n", config.driver.c_str());
            std::fprintf(stderr, "SuperVga driver does not have .bgi extension!\n");
            FailStartup(EXIT_FAILURE_255);
        }
    }
    std::string driverFile = settings.driverDirectory + "/" + settings.driverName + ".bgi";
    if (!ReadableFile(PlatformFindNoCase(driverFile))) {
        std::fprintf(stderr, "Missing BGI driver %s\n", driverFile.c_str());
        FailStartup(EXIT_USAGE);
    }
}

void OpenGraphics(const char *path)
{
    // Opened first because FailStartup copies the log on any failure below.
    OpenLog();
    settings.homeDirectory = HomeDirectoryOf(path);
    settings.driverDirectory = settings.homeDirectory;

    ConfigResult config = ReadConfigFiles(settings.homeDirectory);
    if (config.status)
        FailStartup(config.status);
    // An index already set wins over the file's resol choice; with neither, 2 (640x480) is used.
    if (settings.resolutionIndex < 0)
        settings.resolutionIndex = int8_t(config.resolutionChoice >= 0 ? config.resolutionChoice : 2);

    CheckDriver(config);
    installuserdriver(settings.driverName.c_str(), DetectMode);
    if (!EnterGraphics()) {
        // Mode 0 is the one fallback before giving up.
        settings.resolutionIndex = 0;
        if (!EnterGraphics()) {
            restorecrtmode();
            FailStartup(EXIT_FAILURE_255);
        }
    }
    // Set only once a mode is on, so CloseGraphics does nothing after an earlier failure.
    graphicsOpen = true;
    LoadInterfaceColours();
    TakeModeSize();
    // Scales with the width just taken: 320 gives 2, 640 gives 4, 1024 gives 6.
    textCharSize = uint8_t(screenWidth * 4 / 640);
    SetInterfaceTextStyle();
    mousePresent = PlatformMouseReset();
}

// Size, text style and panel layout change only after the mode is entered; a failure puts the old
// index back. Drawing is left to the caller.
bool SwitchResolution(int index, int charSize)
{
    int8_t old = settings.resolutionIndex;
    settings.resolutionIndex = int8_t(index);
    if (!EnterGraphics()) {
        settings.resolutionIndex = old;
        return false;
    }
    TakeModeSize();
    textCharSize = uint8_t(charSize);
    SetInterfaceTextStyle();
    LayoutPanel();
    return true;
}

// Leaves graphicsOpen and the row store alone, so the shell command can return through
// SwitchResolution.
void RestoreTextMode()
{
    restorecrtmode();
}

void CloseGraphics()
{
    if (!graphicsOpen)
        return;
    // Cleared first, so a second call does nothing, as when OnInterrupt closes and EndRun closes
    // again.
    graphicsOpen = false;
    closegraph();
    CloseBuf();
    restorecrtmode();
}

void ResolutionCommand(int index)
{
    if (index < 0 || index > 4)
        return;
    if (index == settings.resolutionIndex) {
        ShowMessage("It's me");
        return;
    }
    // Mode 0 is exempt: it needs no configuration.
    if (index > 0 && !settings.resolutionConfigured[index]) {
        ShowMessage("Not Configured");
        return;
    }
    if (!SwitchResolution(index, resolutionTable[index].charSize)) {
        ShowMessage("Not supported");
        return;
    }
    DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy);
    DrawPanel();
}
