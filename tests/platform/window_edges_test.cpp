// The window driver at its edges: a window destroyed from outside, a client killed and an
// X server that ends under the viewer all end the run through its shutdown path with
// nothing left behind, as does a display that cannot be reached; a compose file of the
// user's still composes in the window; the SDL functions a run can do without.
// The runs in a window are skipped where Xvfb or xdotool are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/display/sdl.h"
#include "support/e2e.h"
#include "support/xwindow.h"

namespace {

// No working file (a name ending in .tmp) and no log is left in dir.
void ExpectNothingLeft(const std::string &dir)
{
    for (const std::string &name : ListDir(dir)) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        EXPECT_NE(name, "lumorama.log");
    }
}

bool HasWorkingFile(const std::string &dir)
{
    for (const std::string &name : ListDir(dir))
        if (name.find(".tmp") != std::string::npos)
            return true;
    return false;
}

// The viewer in a window with its row store in a buffer file (no expanded memory).
class WindowLoss : public XWindowTest {
protected:
    WindowLoss()
    {
        tools = {"Xvfb", "xdotool"};
        screen = "1600x1200x24";
    }

    RunOptions Options()
    {
        RunOptions options = WindowOptions();
        options.configLines = {"ems = no"};
        return options;
    }
};

// A window lost while the program runs ends the run as an interrupt would (status 0),
// through the shutdown path, with one line that says why and nothing left behind.
TEST_F(WindowLoss, EndsThroughTheShutdownPathLeavingNothing)
{
    struct Case {
        const char *name;
        const char *command;             // xdotool's, on the window; none: the server ends
        const char *reason;
    };
    const Case cases[] = {
        {"window destroyed", "windowclose", "it was destroyed from outside"},
        {"client killed", "windowkill", "the connection to the X server was lost"},
        {"server ended", nullptr, "the connection to the X server was lost"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(x.pid, 0) << "the server ends in the last case only";
        ViewerProcess viewer = StartViewer(dir, {"-q", SampleGif("hat.gif")}, "", Options());
        ASSERT_TRUE(WaitForTraceLine(viewer, "title hat.gif - Lumorama", 30000));
        std::string id = FindXWindow("hat.gif - Lumorama");
        ASSERT_FALSE(id.empty());
        EXPECT_TRUE(HasWorkingFile(dir)) << "the row store keeps no buffer file";
        if (c.command)
            Capture(std::string("xdotool ") + c.command + " " + id);
        else
            x.Stop();
        RunResult r = FinishViewer(viewer, 30000);
        EXPECT_EQ(r.status, 0) << "as an interrupt ends\n" << TraceText(r);
        EXPECT_EQ(r.err, std::string("lumorama: the window was lost: ") + c.reason + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_GE(TraceFind(r, "exit 0"), 0) << TraceText(r);
        ExpectNothingLeft(dir);
    }
}

// A display that is named but nobody serves: the window never starts, and the buffer
// file the row store may have made meanwhile goes.
TEST(WindowUnreachable, EndsWithStatus255LeavingNothing)
{
    std::string dir = MakeTempDir();
    RunOptions options;
    options.driverLines = {"backend = window"};
    options.configLines = {"ems = no"};
    options.env = {{"DISPLAY", ":4093"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""},
                   {"XDG_RUNTIME_DIR", "/tmp"}};
    RunResult r = RunViewer(dir, {"-q", SampleGif("hat.gif")}, "", options);
    EXPECT_EQ(r.status, 255) << TraceText(r);
    EXPECT_EQ(r.err, "lumorama: cannot open the window: the display cannot be reached\n");
    ExpectNothingLeft(dir);
    RemoveTree(dir);
}

// The user's own sequence composes in the window: the program's own table does not
// take the place of the user's file. A dead acute and an x type the multiplication
// sign (Latin-1 215), which the system's table has no sequence for.
struct WindowCompose : XWindowTest {
    WindowCompose()
    {
        tools = {"Xvfb", "xdotool"};
        screen = "1280x1024x24";
    }
};

TEST_F(WindowCompose, TheUsersOwnSequenceComposes)
{
    std::string home = dir + "/home";
    mkdir(home.c_str(), 0700);
    WriteFile(home + "/.XCompose", "<dead_acute> <x> : \"\xC3\x97\" multiply\n");
    WriteFile(dir + "/DEMO.bgi", "backend = window\n");
    ASSERT_TRUE(MapKeys({"dead_acute"}));
    unsetenv("XCOMPOSEFILE");
    KernelDemo demo;
    ASSERT_TRUE(demo.Start(dir, {"2"}, {{"HOME", home}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""},
                                        {"LC_CTYPE", ""}, {"XDG_CONFIG_HOME", ""},
                                        {"SDL_AUDIODRIVER", "dummy"}}));
    EXPECT_EQ(demo.ReadLine(), "ready 640 480");
    std::string id = FindXWindow("Lumorama");
    ASSERT_FALSE(id.empty());
    // Typed while the demo is stopped, as a busy machine may leave it: it reads the keys
    // once it goes on.
    Capture("xdotool windowfocus --sync " + id);
    kill(demo.pid, SIGSTOP);
    Capture("xdotool key dead_acute x Escape");
    kill(demo.pid, SIGCONT);
    EXPECT_EQ(demo.ReadLine(), "key 215 0");
    EXPECT_EQ(demo.ReadLine(), "key 27 1");
    EXPECT_EQ(demo.Finish(), 0);
}

// The table of SDL's functions: one a run can do without may be missing, as in an SDL 2
// older than it; a missing required one fails the load and is named.
const std::set<std::string> *hidden;
int present;

void *Lookup(void *, const char *name)
{
    return hidden->count(name) ? nullptr : &present;
}

TEST(SdlTable, OnlyTheRequiredFunctionsMustBeThere)
{
    struct Case {
        std::set<std::string> missing;
        bool loads;
        const char *failure;
    };
    const Case cases[] = {
        {{}, true, ""},
        {{"SDL_TLSCleanup"}, true, ""},
        {{"SDL_FillRect"}, false, "SDL lacks SDL_FillRect"},
        {{"SDL_TLSCleanup", "SDL_CreateWindow"}, false, "SDL lacks SDL_CreateWindow"},
    };
    for (const Case &c : cases) {
        hidden = &c.missing;
        SdlLibrary table;
        std::string failure;
        EXPECT_EQ(FindSdlFunctions(Lookup, nullptr, &table, &failure), c.loads);
        EXPECT_EQ(failure, c.failure);
        if (c.loads) {
            EXPECT_TRUE(table.SDL_CreateWindow);
            EXPECT_EQ(table.SDL_TLSCleanup == nullptr, c.missing.count("SDL_TLSCleanup") > 0);
        }
    }
}

}  // namespace
