// The window driver under a virtual X server: the window's size and scale, the picture
// it shows against a headless snapshot of the same drawing, a mode switch, keys and
// Ctrl+C. Skipped where Xvfb, xdotool or ImageMagick's import are missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/xwindow.h"

namespace {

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

// Screenshots until the window shows the picture. The first shot, and the last when it
// differs, are kept as keepAs.
long SettledMismatches(const std::string &id, const Picture &picture, int scale,
                       const std::string &keepAs)
{
    long wrong = -1;
    Rgb shot;
    bool first = true;
    ShotUntil(shot, [&](const Rgb &image) {
        wrong = Mismatches(image, XWindowGeometry(id), picture, scale);
        if (first || wrong != 0)
            WriteFile(keepAs, "P6\n" + std::to_string(image.width) + " " +
                                  std::to_string(image.height) + "\n255\n" +
                                  std::string(image.data.begin(), image.data.end()));
        first = false;
        return wrong == 0;
    });
    return wrong;
}

// Whether the screen shows colour rgb at (x, y) within 20 s.
bool ShowsColour(int x, int y, const uint8_t rgb[3])
{
    Rgb shot;
    return ShotUntil(shot, [&](const Rgb &image) {
        if (x >= image.width || y >= image.height)
            return false;
        const uint8_t *got = &image.data[(size_t(y) * image.width + x) * 3];
        return got[0] == rgb[0] && got[1] == rgb[1] && got[2] == rgb[2];
    });
}

const char *const demoScript = "wait 100\nsnap a\nkey m\nwait 100\nsnap b\nkey ESC\n";

// The demo drawn headless for snapshots to compare with, then in a window on a virtual
// X server of its own.
class WindowDriver : public XWindowTest {
protected:
    KernelDemo window;
    std::string id;

    // The demo run headless through these modes, its snapshots in dir.
    void DrawHeadless(const std::string &script, const std::vector<std::string> &modes)
    {
        WriteFile(dir + "/DEMO.bgi", "backend = headless\nscript = " + dir + "/script.txt\n"
                                     "snapshots = " + dir + "\n");
        WriteFile(dir + "/script.txt", script);
        KernelDemo headless;
        ASSERT_TRUE(headless.Start(dir, modes));
        while (!headless.ReadLine().empty()) {
        }
        ASSERT_EQ(headless.Finish(), 0);
    }

    // The demo started in a window on a new screen of this size, the dead keys it is
    // sent in the server's keymap.
    void ShowInWindow(const std::string &size, const std::vector<std::string> &modes)
    {
        ASSERT_TRUE(StartServer(size));
        ASSERT_TRUE(MapKeys({"dead_acute", "dead_tilde"}));
        WriteFile(dir + "/DEMO.bgi", "backend = window\n");
        ASSERT_TRUE(window.Start(dir, modes));
    }

    // Escape ends the demo with status 0.
    void Quit()
    {
        Capture("xdotool key Escape");
        EXPECT_EQ(window.ReadLine(), "key 27 1");
        EXPECT_EQ(window.Finish(), 0);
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
    EXPECT_EQ(window.ReadLine(), "ready 320 200");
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
    EXPECT_EQ(window.ReadLine(), "key 109 50");
    EXPECT_EQ(window.ReadLine(), "ready 1024 768");
    g = XWindowGeometry(id);
    EXPECT_EQ(g.width, 1024);
    EXPECT_EQ(g.height, 768);
    EXPECT_EQ(SettledMismatches(id, large, 1, dir + "/window-1024.ppm"), 0);

    Capture("xdotool windowfocus --sync " + id + " key shift+a F1 ctrl+s alt+x Return");
    for (const char *expected : {"key 65 30", "key 0 59", "key 19 31", "key 0 45", "key 13 28"})
        EXPECT_EQ(window.ReadLine(), expected);
    // Dead keys compose: an acute accent and e type é (Latin-1 233), a tilde and a space ~.
    Capture("xdotool key dead_acute e dead_tilde space");
    EXPECT_EQ(window.ReadLine(), "key 233 0");
    EXPECT_EQ(window.ReadLine(), "key 126 41");
    // Drawing that polls for no input shows while it goes on.
    Capture("xdotool key b");
    EXPECT_EQ(window.ReadLine(), "key 98 48");
    EXPECT_EQ(window.ReadLine(), "busy");
    // It draws until told to stop, after the cyan showed or did not.
    const uint8_t cyan[3] = {0, 255, 255};
    EXPECT_TRUE(ShowsColour(g.x + 512, g.y + 384, cyan));
    WriteFile(dir + "/busy.end", "");
    EXPECT_EQ(window.ReadLine(), "idle");
    // The mouse mask holds every button, the right one as bit 1.
    Capture("xdotool key p");
    EXPECT_EQ(window.ReadLine(), "key 112 25");
    Capture("xdotool click 3");
    EXPECT_EQ(window.ReadLine(), "buttons 2");
    // A tone plays (or is silence without an audio device) and the program goes on.
    Capture("xdotool key t");
    EXPECT_EQ(window.ReadLine(), "key 116 20");
    EXPECT_EQ(window.ReadLine(), "tone");
    Capture("xdotool key ctrl+c");
    EXPECT_EQ(window.ReadLine(), "interrupted");
    EXPECT_EQ(window.Finish(), 0);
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
            EXPECT_EQ(window.ReadLine(), "key 109 50");
        }
        EXPECT_EQ(window.ReadLine(),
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

// A program waiting for a key wakes for a key sent to the window while it waits: each
// is sent once the one before is read, and each is read, in order. How soon it is read,
// and how seldom the idle program wakes, is measured by bench/key_latency.sh.
TEST_F(WindowDriver, KeysSentWhileIdleAreRead)
{
    ShowInWindow("1280x1024x24", {"2"});
    EXPECT_EQ(window.ReadLine(), "ready 640 480");
    id = FindXWindow("Lumorama");
    ASSERT_FALSE(id.empty());
    Capture("xdotool windowfocus --sync " + id);

    struct Key { const char *name, *reported; };
    for (Key k : {Key{"x", "key 120 45"}, Key{"y", "key 121 21"}, Key{"z", "key 122 44"}}) {
        Capture(std::string("xdotool key ") + k.name);
        EXPECT_EQ(window.ReadLine(), k.reported);
    }
    Quit();
}

}  // namespace
