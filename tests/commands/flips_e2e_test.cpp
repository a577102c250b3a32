
#include "support/viewer_run.h"

// Flips and the quarter turn in the real viewer: round trips on the screen, a large turn
// in expanded memory and in the buffer file against ImageMagick's, and a full disk.

namespace {

int Pattern(int x, int y) { return (x * 7 + y * 13 + x * y / 5) % 251; }

bool WritePattern(const std::string &path, int w, int h)
{
    return WritePixelGif(path, w, h, Pattern);
}

// The view area of a snapshot: w x h pixels at (3, 19).
std::vector<uint8_t> ViewArea(const std::string &path, int w, int h)
{
    Picture snap;
    std::vector<uint8_t> area;
    if (!ReadGifPicture(path, snap))
        return area;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            area.push_back(snap.pixels[size_t(19 + y) * snap.width + 3 + x]);
    return area;
}

const char SAVE_AS_T[] = "key CTRL+S\nwait 500\ntype t.gif\nkey ENTER\nwait 3000\n";

}  // namespace

TEST_F(ViewerRun, TwoFlipsEachAndFourTurnsGiveTheSameScreen)
{
    ASSERT_TRUE(WritePattern(dir + "/p.gif", 120, 90));
    std::string script = "wait 300\nsnap start\n";
    for (const char *key : {"h", "h", "v", "v", "CTRL+R", "CTRL+R", "CTRL+R", "CTRL+R"})
        script += std::string("key ") + key + "\nwait 800\n";
    script += "snap end\n";
    RunResult r = Run({"p.gif"}, script);
    EXPECT_EQ(TraceCount(r, "message Done"), 6) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "beep 2"), 9) << TraceText(r);
    std::vector<uint8_t> start = ViewArea(dir + "/snaps/start.gif", 120, 90);
    ASSERT_FALSE(start.empty());
    EXPECT_TRUE(start == ViewArea(dir + "/snaps/end.gif", 120, 90));
    ExpectNoWorkingFiles(dir);
}

TEST_F(ViewerRun, TurnedScreenShowsTheFormerRightColumnOnTop)
{
    ASSERT_TRUE(WritePattern(dir + "/p.gif", 64, 40));
    RunResult r = Run({"p.gif"}, "wait 300\nkey CTRL+R\nwait 800\nsnap turned\n");
    Picture snap;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/turned.gif", snap));
    Picture file;
    ASSERT_TRUE(ReadGifPicture(dir + "/p.gif", file));
    // The view now shows 40 x 64 at (3, 19): its row 0 is the file's column 63.
    for (int x = 0; x < 40; x++)
        EXPECT_EQ(snap.pixels[19 * 640 + 3 + x], file.pixels[x * 64 + 63]) << x;
    for (int y = 0; y < 64; y++)
        EXPECT_EQ(snap.pixels[(19 + y) * 640 + 3], file.pixels[63 - y]) << y;
}

// A 3000 x 3000 turn, saved and read back by ImageMagick, against ImageMagick's own turn,
// with the row store in expanded memory and in the buffer file.
TEST_F(ViewerRun, LargeTurnMatchesAnIndependentRotation)
{
    if (!OnPath("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_TRUE(WritePattern(dir + "/big.gif", 3000, 3000));
    std::string expected = Capture("convert '" + dir + "/big.gif' -rotate -90 +repage rgb:- 2>/dev/null");
    ASSERT_EQ(expected.size(), 27000000u);
    for (const char *ems : {"yes", "no"}) {
        RunOptions options;
        options.configLines = {std::string("ems = ") + ems};
        options.timeoutSeconds = 120;
        RunResult r = Run({"big.gif"}, std::string("wait 300\nkey CTRL+R\nwait 3000\n") + SAVE_AS_T,
                          options);
        EXPECT_GE(TraceFind(r, "message Done"), 0) << TraceText(r);
        std::string turned = Capture("convert '" + dir + "/t.gif' +repage rgb:- 2>/dev/null");
        EXPECT_TRUE(turned == expected) << "ems = " << ems << ", " << turned.size() << " bytes";
        unlink((dir + "/t.gif").c_str());
    }
}

// The working files cannot grow: "Write fail", the picture stays, nothing is left.
TEST_F(ViewerRun, TurnOnAFullDiskFailsAndKeepsThePicture)
{
    TestGif gif;
    gif.width = 600;
    gif.height = 500;
    gif.bitsPerPixel = 8;
    gif.pixel = [](int x, int y) { return (x * 97 + y * 31) % 256; };
    ASSERT_TRUE(WriteTestGif(dir + "/p.gif", gif));
    RunOptions options;
    options.fileSizeLimit = 200000;         // the 300000 pixels do not fit
    RunResult r = Run({"p.gif"}, "wait 300\nsnap before\nkey CTRL+R\nwait 800\nkey v\nwait 800\n"
                                 "key r\nwait 500\nsnap after\n", options);
    EXPECT_EQ(TraceCount(r, "message Write fail"), 2) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "beep 1"), 2) << TraceText(r);
    std::vector<uint8_t> before = ViewArea(dir + "/snaps/before.gif", 512, 459);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == ViewArea(dir + "/snaps/after.gif", 512, 459));
    ExpectNoWorkingFiles(dir);
}
