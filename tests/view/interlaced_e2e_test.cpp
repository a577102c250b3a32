// The real program and the interlaced setting: refused by default, shown as giflib
// decodes it when switched on, in the foreground and in the background.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "view/colour.h"

namespace {

using Interlaced = StillPointerRun;

// Pixels of the view at (3, 19) of a 640 x 480 snapshot that differ from the file's
// picture as the display shows it (6-bit channels, widened again by the snapshot).
int WrongPixels(const Picture &snap, const Picture &file)
{
    int wrong = 0;
    for (int y = 0; y < file.height; y++)
        for (int x = 0; x < file.width && x < 512; x++) {
            const uint8_t *shown = &snap.palette[snap.pixels[size_t(19 + y) * snap.width + 3 + x] * 3];
            const uint8_t *want = &file.palette[file.pixels[size_t(y) * file.width + x] * 3];
            for (int c = 0; c < 3; c++)
                wrong += shown[c] != To6Bit(want[c]) * 255 / 63;
        }
    return wrong;
}

TEST_F(Interlaced, RefusedUnlessSwitchedOnThenShownAsGiflibDecodesIt)
{
    const struct { const char *setting; bool shown; } cases[] = {
        {"", false}, {"interlaced = no", false}, {"interlaced = yes", true},
    };
    Picture regular;
    ASSERT_TRUE(ReadGifPicture(SampleGif("hippopotamus.regular.gif"), regular));
    for (const auto &c : cases) {
        options.configLines = {c.setting};
        RunResult r = RunViewer(dir, {"-q", SampleGif("hippopotamus.interlaced.gif")},
                                "wait 100\nsnap first\nkey e\nkey y\n", options);
        ASSERT_EQ(r.status, 0) << c.setting << TraceText(r);
        EXPECT_EQ(TraceFind(r, "message Interlaced!") >= 0, !c.shown) << c.setting << TraceText(r);
        EXPECT_EQ(TraceFind(r, "beep 1") >= 0, !c.shown) << c.setting << TraceText(r);
        if (c.shown) {
            Picture snap;
            ASSERT_TRUE(ReadGifPicture(dir + "/snaps/first.gif", snap));
            EXPECT_EQ(WrongPixels(snap, regular), 0);
        }
    }
}

// The second file comes in while the viewer is idle, one block's worth of rows a step
// (1000 x 100: four blocks of 32 rows and less); Next then draws it from the row store.
TEST_F(Interlaced, LoadsInTheBackground)
{
    TestGif first, second;
    second.width = 1000;
    second.height = 100;
    second.bitsPerPixel = 8;
    second.interlaced = true;
    second.pixel = [](int x, int y) { return (x / 3 + y * 5) % 240; };
    ASSERT_TRUE(WriteTestGif(dir + "/a.gif", first));
    ASSERT_TRUE(WriteTestGif(dir + "/b.gif", second));
    options.configLines = {"interlaced = yes"};
    options.driverLines = {};                   // the idle test watches the pointer
    RunResult r = RunViewer(dir, {"-q", "a.gif", "b.gif"},
                            "move 630 470\nwait 12000\nkey n\nwait 500\nsnap second\nkey e\nkey y\n", options);
    ASSERT_EQ(r.status, 0) << TraceText(r);
    int done = TraceFind(r, "message b.gif");
    ASSERT_GE(done, 0) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Autoloading ..."), 5) << TraceText(r);
    EXPECT_EQ(TraceFind(r, "message Interlaced!"), -1) << TraceText(r);
    int next = TraceFind(r, "message image 2", done);
    ASSERT_GT(next, done) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "message Core avail", done), -1) << "decoded again\n" << TraceText(r);

    Picture snap, file;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/second.gif", snap));
    ASSERT_TRUE(ReadGifPicture(dir + "/b.gif", file));
    EXPECT_EQ(WrongPixels(snap, file), 0);
}

}  // namespace
