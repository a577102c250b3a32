// The window driver under a virtual X server: the window's size and scale, the picture
// it shows against a headless snapshot of the same drawing, a mode switch, keys and
// Ctrl+C. Skipped where Xvfb, xdotool or ImageMagick's import are missing.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

std::string DemoPath()
{
    std::string bin = LUMORAMA_BIN;
    return bin.substr(0, bin.rfind('/')) + "/kernel_demo";
}

// A child process whose standard output we read line by line.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string pending;
};

Child Start(const std::vector<std::string> &argv)
{
    int pipeFds[2];
    Child child;
    if (pipe(pipeFds) != 0)
        return child;
    child.pid = fork();
    if (child.pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], 1);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

// The next line of the child's output, or "" after timeoutMs (generous: a loaded machine
// may take seconds to open a window).
std::string ReadLine(Child &child, int timeoutMs = 30000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t newline = child.pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = child.pending.substr(0, newline);
            child.pending.erase(0, newline + 1);
            return line;
        }
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        pollfd p = {child.out, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return "";
        char buffer[256];
        ssize_t n = read(child.out, buffer, sizeof buffer);
        if (n <= 0)
            return "";
        child.pending.append(buffer, size_t(n));
    }
}

// The exit status, or -1 when the child did not end within timeoutMs (it is killed).
int Finish(Child &child, int timeoutMs = 30000)
{
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            close(child.out);
            child.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    close(child.out);
    child.pid = -1;
    return -1;
}

// Screen pixels of the window that differ from the snapshot shown at scale.
long Mismatches(const Rgb &screen, const WindowGeometry &g, const Picture &picture, int scale)
{
    long wrong = 0;
    for (int y = 0; y < picture.height * scale; y++)
        for (int x = 0; x < picture.width * scale; x++) {
            int sx = g.x + x, sy = g.y + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) {
                wrong++;
                continue;
            }
            const uint8_t *got = &screen.data[(size_t(sy) * screen.width + sx) * 3];
            int index = picture.pixels[size_t(y / scale) * picture.width + x / scale];
            const uint8_t *want = &picture.palette[size_t(index) * 3];
            wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
        }
    return wrong;
}

// Screenshots until the window shows the picture: the server may lag, a loaded machine
// by seconds.
long SettledMismatches(const std::string &id, const Picture &picture, int scale,
                       const std::string &keepAs)
{
    long wrong = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int attempt = 0; wrong != 0 && std::chrono::steady_clock::now() < deadline; attempt++) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Rgb screen;
        std::string shot = Capture("import -window root -depth 8 ppm:-");
        if (!ReadPpm(shot, screen))
            continue;
        wrong = Mismatches(screen, XWindowGeometry(id), picture, scale);
        if (wrong != 0 || attempt == 0)
            WriteFile(keepAs, shot);
    }
    return wrong;
}

// Whether the screen shows colour rgb at (x, y) before the deadline.
bool ShowsColourBefore(int x, int y, const uint8_t rgb[3],
                       std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline) {
        Rgb screen;
        if (ReadPpm(Capture("import -window root -depth 8 ppm:-"), screen) && x < screen.width &&
            y < screen.height) {
            const uint8_t *got = &screen.data[(size_t(y) * screen.width + x) * 3];
            if (got[0] == rgb[0] && got[1] == rgb[1] && got[2] == rgb[2])
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

const char *const demoScript = "wait 100\nsnap a\nkey m\nwait 100\nsnap b\nkey ESC\n";

// The demo drawn headless for snapshots to compare with, then in a window on a virtual
// X server of its own.
class WindowDriver : public ::testing::Test {
protected:
    std::string dir;
    XServer x;
    Child window;
    std::string id;

    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "import"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        dir = MakeTempDir();
    }

    void TearDown() override
    {
        if (window.pid > 0)
            Finish(window, 0);                  // a test that stopped half-way
        x.Stop();
        if (!dir.empty())
            RemoveTree(dir);
    }

    // The demo run headless through these modes, its snapshots in dir.
    void DrawHeadless(const std::string &script, const std::vector<std::string> &modes)
    {
        WriteFile(dir + "/DEMO.bgi", "backend = headless\nscript = " + dir + "/script.txt\n"
                                     "snapshots = " + dir + "\n");
        WriteFile(dir + "/script.txt", script);
        Child headless = Start(DemoArgs(modes));
        while (!ReadLine(headless).empty()) {
        }
        ASSERT_EQ(Finish(headless), 0);
    }

    // The demo started in a window on a new screen of this size.
    void ShowInWindow(const std::string &screen, const std::vector<std::string> &modes)
    {
        ASSERT_TRUE(x.Start(screen)) << "Xvfb did not start";
        WriteFile(dir + "/DEMO.bgi", "backend = window\n");
        window = Start(DemoArgs(modes));
    }

    // Escape ends the demo with status 0.
    void Quit()
    {
        Capture("xdotool key Escape");
        EXPECT_EQ(ReadLine(window), "key 27 1");
        EXPECT_EQ(Finish(window), 0);
    }

    std::vector<std::string> DemoArgs(const std::vector<std::string> &modes)
    {
        std::vector<std::string> args = {DemoPath(), dir};
        args.insert(args.end(), modes.begin(), modes.end());
        return args;
    }
};

TEST_F(WindowDriver, ShowsTheHeadlessPictureAtTheLargestScaleAndTakesKeys)
{
    // The same drawing, headless: modes 0 and 4 (320x200, then 1024x768).
    DrawHeadless(demoScript, {"0", "4"});
    Picture small, large;
    ASSERT_TRUE(ReadGifPicture(dir + "/a.gif", small));
    ASSERT_TRUE(ReadGifPicture(dir + "/b.gif", large));
    ASSERT_EQ(small.width, 320);
    ASSERT_EQ(large.width, 1024);

    // A UTF-8 locale: the window types through the program's own compose table.
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("XCOMPOSEFILE");
    ShowInWindow("1280x1024x24", {"0", "4"});
    EXPECT_EQ(ReadLine(window), "ready 320 200");
    id = FindXWindow("Lumorama");
    ASSERT_FALSE(id.empty());

    // 320x200 on the 1280 x 1024 screen: scale 4 would leave no room for the window's
    // decorations, so it is 3.
    WindowGeometry g = XWindowGeometry(id);
    EXPECT_EQ(g.width, 960);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(SettledMismatches(id, small, 3, dir + "/window-320.ppm"), 0);

    // The mode switch resizes the window: 1024x768 fits only at scale 1.
    Capture("xdotool windowfocus --sync " + id + " key m");
    EXPECT_EQ(ReadLine(window), "key 109 50");
    EXPECT_EQ(ReadLine(window), "ready 1024 768");
    g = XWindowGeometry(id);
    EXPECT_EQ(g.width, 1024);
    EXPECT_EQ(g.height, 768);
    EXPECT_EQ(SettledMismatches(id, large, 1, dir + "/window-1024.ppm"), 0);

    Capture("xdotool windowfocus --sync " + id + " key shift+a F1 ctrl+s alt+x Return");
    for (const char *expected : {"key 65 30", "key 0 59", "key 19 31", "key 0 45", "key 13 28"})
        EXPECT_EQ(ReadLine(window), expected);
    // Dead keys compose: an acute accent and e type é (Latin-1 233), a tilde and a space ~.
    Capture("xdotool key dead_acute e dead_tilde space");
    EXPECT_EQ(ReadLine(window), "key 233 0");
    EXPECT_EQ(ReadLine(window), "key 126 41");
    // Drawing that polls for no input shows while it goes on.
    Capture("xdotool key b");
    EXPECT_EQ(ReadLine(window), "key 98 48");
    EXPECT_EQ(ReadLine(window), "busy");
    const uint8_t cyan[3] = {0, 255, 255};
    EXPECT_TRUE(ShowsColourBefore(g.x + 512, g.y + 384, cyan,
                                  std::chrono::steady_clock::now() + std::chrono::seconds(3)));
    EXPECT_EQ(ReadLine(window), "idle");
    // The mouse mask holds every button, the right one as bit 1.
    Capture("xdotool key p");
    EXPECT_EQ(ReadLine(window), "key 112 25");
    Capture("xdotool click 3");
    EXPECT_EQ(ReadLine(window), "buttons 2");
    // A tone plays (or is silence without an audio device) and the program goes on.
    Capture("xdotool key t");
    EXPECT_EQ(ReadLine(window), "key 116 20");
    EXPECT_EQ(ReadLine(window), "tone");
    Capture("xdotool keydown ctrl sleep 0.1 key c sleep 0.1 keyup ctrl");
    EXPECT_EQ(ReadLine(window), "interrupted");
    EXPECT_EQ(Finish(window), 0);
}

// Every mode, one after the other in one window, pixel for pixel as the headless
// driver draws it, at the largest whole scale that leaves room for the decorations on a
// 1600 x 1200 screen.
TEST_F(WindowDriver, EveryModeShowsTheHeadlessPictureAtItsScale)
{
    struct Mode { const char *number; int width, height, scale; };
    const Mode modes[] = {{"0", 320, 200, 4}, {"1", 640, 400, 2}, {"2", 640, 480, 2},
                          {"3", 800, 600, 1}, {"4", 1024, 768, 1}};
    std::string script = "wait 100\n";
    for (int i = 0; i < 5; i++)
        script += "snap m" + std::to_string(i) + "\nkey m\nwait 100\n";
    DrawHeadless(script + "key ESC\n", {"0", "1", "2", "3", "4"});

    ShowInWindow("1600x1200x24", {"0", "1", "2", "3", "4"});
    for (int i = 0; i < 5; i++) {
        const Mode &m = modes[i];
        if (i > 0) {
            Capture("xdotool windowfocus --sync " + id + " key m");
            EXPECT_EQ(ReadLine(window), "key 109 50");
        }
        EXPECT_EQ(ReadLine(window),
                  "ready " + std::to_string(m.width) + " " + std::to_string(m.height));
        if (id.empty())
            id = FindXWindow("Lumorama");
        ASSERT_FALSE(id.empty());
        Picture picture;
        ASSERT_TRUE(ReadGifPicture(dir + "/m" + std::to_string(i) + ".gif", picture));
        WindowGeometry g = XWindowGeometry(id);
        EXPECT_EQ(g.width, m.width * m.scale) << "mode " << m.number;
        EXPECT_EQ(g.height, m.height * m.scale) << "mode " << m.number;
        EXPECT_EQ(SettledMismatches(id, picture, m.scale, dir + "/window-" + m.number + ".ppm"), 0)
            << "mode " << m.number;
    }
    Quit();
}

// A program waiting for a key sleeps on the window's events, and a key sent while it has
// been idle for a while wakes it: each is read, in order. How soon it is read, and how
// seldom the idle program wakes, is measured by bench/key_latency.sh.
TEST_F(WindowDriver, KeysSentWhileIdleAreRead)
{
    ShowInWindow("1280x1024x24", {"2"});
    EXPECT_EQ(ReadLine(window), "ready 640 480");
    id = FindXWindow("Lumorama");
    ASSERT_FALSE(id.empty());
    Capture("xdotool windowfocus --sync " + id);

    struct Key { const char *name, *reported; };
    for (Key k : {Key{"x", "key 120 45"}, Key{"y", "key 121 21"}, Key{"z", "key 122 44"}}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));    // idle in its wait
        Capture(std::string("xdotool key ") + k.name);
        EXPECT_EQ(ReadLine(window), k.reported);
    }
    Quit();
}

}  // namespace
