// The help viewer from the main loop (F1): what ends it, the seconds on the message
// line, and a help file that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

class HelpRun : public testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = MakeTempDir();
        ASSERT_TRUE(WriteTestGif(dir + "/a.gif", TestGif()));
        ASSERT_TRUE(WriteTestGif(dir + "/b.gif", TestGif()));
    }
    void TearDown() override { RemoveTree(dir); }

    RunResult Run(const std::string &script)
    {
        return RunViewer(dir, {"-q", "a.gif", "b.gif"}, script);
    }

    // The messages from the first count on, and the beep that ends the viewer.
    static std::vector<std::string> AfterHelp(const RunResult &r)
    {
        std::vector<std::string> lines;
        for (int i = TraceFind(r, "message 00:00"); i >= 0 && i < int(r.trace.size()); i++) {
            if (r.trace[i].rfind("beep", 0) == 0 || r.trace[i].rfind("message", 0) == 0)
                lines.push_back(r.trace[i]);
            if (r.trace[i].rfind("beep", 0) == 0)
                break;
        }
        return lines;
    }
};

// A key or a held button ends the viewer; neither is taken as a command (n would show
// the next image, the button is held on Exit).
TEST_F(HelpRun, AKeyOrAHeldButtonEndsItAndIsNoCommand)
{
    WriteFile(dir + "/lumorama.hlp", "Help for the test\nsecond line\n");
    for (const char *input : {"key n", "move 607 385\ndown\nwait 1000\nup"}) {
        RunResult r = Run(std::string("wait 500\nkey F1\nwait 2000\n") + input + "\nwait 1000\n");
        EXPECT_EQ(AfterHelp(r), (std::vector<std::string>{"message 00:00", "message 00:01",
                                                           "message 00:02", "beep 2"}))
            << input << TraceText(r);
        EXPECT_NE(r.out.find("Interrupted!"), std::string::npos) << input << TraceText(r);
    }
}

TEST_F(HelpRun, WithoutInputItEndsOnceTheCountPassesThirty)
{
    WriteFile(dir + "/LUMORAMA.HLP", "Help for the test\n");        // found whatever its case
    RunResult r = Run("wait 500\nkey F1\nwait 40000\n");
    std::vector<std::string> expected;
    for (int s = 0; s <= 30; s++)
        expected.push_back("message 00:" + std::string(s < 10 ? "0" : "") + std::to_string(s));
    expected.push_back("beep 2");
    EXPECT_EQ(AfterHelp(r), expected) << TraceText(r);
    int first = TraceFind(r, "message 00:00"), end = TraceFind(r, "beep 2", first);
    ASSERT_GE(end, 0);
    EXPECT_GE(r.traceTimes[end] - r.traceTimes[first], 30000) << TraceText(r);
    EXPECT_LE(r.traceTimes[end] - r.traceTimes[first], 32000) << TraceText(r);
}

TEST_F(HelpRun, AMissingFileSaysCannotOpenAndRedraws)
{
    RunResult r = Run("wait 500\nsnap before\nkey F1\nwait 1000\nsnap after\nwait 100\n");
    int f1 = TraceFind(r, "snap before");
    ASSERT_GE(f1, 0) << TraceText(r);
    std::vector<std::string> events;
    for (int i = f1 + 1; i < int(r.trace.size()); i++)
        if (r.trace[i].rfind("beep", 0) == 0 || r.trace[i].rfind("message", 0) == 0)
            events.push_back(r.trace[i]);
    EXPECT_EQ(events, (std::vector<std::string>{"message Cannot open", "beep 1"})) << TraceText(r);
    Picture before, after;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/before.gif", before));
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", after));
    // The view as it was; only the message line has changed.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640 * 82 / 100; x++)
            ASSERT_EQ(before.pixels[y * 640 + x], after.pixels[y * 640 + x]) << x << "," << y;
}

}  // namespace
