// The real program: a message leaves nothing of the one before it, at every resolution.
#include <gtest/gtest.h>

#include <string>

#include "app/video.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "ui/menu.h"

namespace {

// The colour picked from the picture shows brackets ("247 (60,60,60)"); then the exit
// question replaces it. A second run asks the same question with nothing before it.
const char AFTER_A_PICK[] = "move 100 100\nwait 200\nclick 100 100\nwait 1000\n"
                            "key e\nwait 1000\nsnap s\nkey y\nwait 500\n";
const char QUESTION_ONLY[] = "move 100 100\nwait 1300\n"
                             "key e\nwait 1000\nsnap s\nkey y\nwait 500\n";

// At 320 x 200 the pointer's coordinates, shown after the pick, cover the message line
// itself; the drawing test of the message line covers that mode.
TEST(MessageLine, LeavesNoMarkOfAnEarlierMessageAtAnyResolution)
{
    const struct { const char *option; int width, height; } modes[] = {
        {"-1", 640, 400}, {"-2", 640, 480}, {"-3", 800, 600}, {"-4", 1024, 768},
    };
    for (const auto &m : modes) {
        Picture snaps[2];
        for (int run = 0; run < 2; run++) {
            std::string dir = MakeTempDir();
            TestGif gif;
            gif.width = 200;
            gif.height = 150;
            ASSERT_TRUE(WriteTestGif(dir + "/pic.gif", gif));
            RunResult r = RunViewer(dir, {"-q", m.option, "pic.gif"}, run == 0 ? AFTER_A_PICK : QUESTION_ONLY);
            EXPECT_EQ(r.status, 0) << m.option << TraceText(r);
            EXPECT_GE(TraceFind(r, "message Exit, sure?"), 0) << m.option << TraceText(r);
            bool bracket = false;
            for (const std::string &line : r.trace)
                bracket = bracket || (line.rfind("message ", 0) == 0 && line.find('(') != std::string::npos);
            EXPECT_EQ(bracket, run == 0) << m.option << TraceText(r);
            EXPECT_TRUE(ReadGifPicture(dir + "/snaps/s.gif", snaps[run])) << m.option;
            RemoveTree(dir);
        }
        ASSERT_EQ(snaps[0].width, m.width);
        ASSERT_EQ(snaps[1].width, m.width);
        screenWidth = uint16_t(m.width);
        screenHeight = uint16_t(m.height);
        LayoutPanel();
        // Everything under the last button row, inside the panel.
        int differ = 0;
        for (int y = menuTable[MENU_ITEMS - 1].bottom + 1; y <= panelTop + panelHeight; y++)
            for (int x = panelLeft; x <= panelLeft + panelWidth; x++) {
                size_t i = size_t(y) * m.width + x;
                differ += snaps[0].pixels[i] != snaps[1].pixels[i];
            }
        EXPECT_EQ(differ, 0) << m.option;
    }
}

}  // namespace
