// The real program: every dialog leaves the screen as it found it, at every resolution,
// over a picture narrower than the box and over one wider than the view.
#include <gtest/gtest.h>

#include <string>

#include "app/video.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "ui/menu.h"

namespace {

struct Dialog {
    const char *name, *script;
    const char *shows;                      // the start of a trace line the dialog makes
    const char *before = "";                // what comes before the first snapshot
    bool mouse = false;                     // the question of Escape wants a mouse
};

// Each ends with the picture drawn again; the waits are the commands' own pauses.
const Dialog DIALOGS[] = {
    {"save", "key CTRL+S\nwait 500\ntype out.gif\nkey ENTER\nwait 2000\n", "prompt Writing file"},
    {"save cancelled", "key CTRL+S\nwait 500\ntype abc\nkey ESC\nwait 800\n", "prompt Save to file"},
    {"save refused", "key CTRL+S\nwait 500\ntype abcdefghi.gif\nkey ENTER\nwait 1500\n",
     "prompt File name abcdefghi.gif"},
    {"resize", "key w\nwait 500\ntype 20 20 small.gif\nkey ENTER\nwait 4500\n", "prompt Use OPEN"},
    {"resize refused", "key w\nwait 500\ntype 5 5 small.gif\nkey ENTER\nwait 1500\n", "prompt Size should"},
    {"open cancelled", "key o\nwait 500\ntype abc\nkey ESC\nwait 800\n", "prompt file : "},
    {"open not found", "key o\nwait 500\ntype none.gif\nkey ENTER\nwait 800\n", "message Not found"},
    {"about", "key a\nwait 12000\n", "beep 2"},
    {"exit question in full screen", "key ESC\nwait 500\nkey x\nwait 800\n", "prompt Exit, sure?",
     "move 0 0\nkey f\nwait 800\n", true},
};

// The screen, outside the message line (which shows what the command reports), is the
// same after the dialog as before it.
TEST(Dialogs, LeaveNothingBehindAtEveryResolution)
{
    const struct { const char *option; int width, height; } modes[] = {
        {"-0", 320, 200}, {"-1", 640, 400}, {"-2", 640, 480}, {"-3", 800, 600}, {"-4", 1024, 768},
    };
    const struct { int width, height; } pictures[] = {{40, 30}, {1100, 700}};
    for (const auto &m : modes) {
        screenWidth = uint16_t(m.width);
        screenHeight = uint16_t(m.height);
        LayoutPanel();
        int messageTop = menuTable[MENU_ITEMS - 1].bottom + 1;
        for (const auto &p : pictures)
            for (const Dialog &d : DIALOGS) {
                std::string dir = MakeTempDir();
                TestGif gif;
                gif.width = p.width;
                gif.height = p.height;
                gif.bitsPerPixel = 8;
                gif.pixel = [](int x, int y) { return (x / 7 + y / 5) % 200 + 20; };
                ASSERT_TRUE(WriteTestGif(dir + "/pic.gif", gif));
                RunOptions options;
                options.driverLines = {d.mouse ? "mouse = yes" : "mouse = no"};
                RunResult r = RunViewer(dir, {"-q", m.option, "pic.gif"},
                                        std::string("wait 500\n") + d.before + "snap before\n" + d.script +
                                            "snap after\n",
                                        options);
                std::string what = std::string(m.option) + " " + std::to_string(p.width) + " " + d.name;
                EXPECT_EQ(r.status, 0) << what << TraceText(r);
                EXPECT_GE(TraceFindPrefix(r, d.shows), 0) << what << TraceText(r);
                Picture before, after;
                ASSERT_TRUE(ReadGifPicture(dir + "/snaps/before.gif", before)) << what;
                ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", after)) << what;
                ASSERT_EQ(before.width, m.width) << what;
                ASSERT_EQ(after.width, m.width) << what;
                int differ = 0, firstX = -1, firstY = -1;
                for (int y = 0; y < m.height; y++)
                    for (int x = 0; x < m.width; x++) {
                        bool message = y >= messageTop && y <= panelTop + panelHeight &&
                                       x >= panelLeft && x <= panelLeft + panelWidth;
                        size_t i = size_t(y) * m.width + x;
                        if (!message && before.pixels[i] != after.pixels[i] && differ++ == 0) {
                            firstX = x;
                            firstY = y;
                        }
                    }
                EXPECT_EQ(differ, 0) << what << ": first at " << firstX << "," << firstY;
                EXPECT_TRUE(before.palette == after.palette) << what;
                RemoveTree(dir);
            }
    }
}

}  // namespace
