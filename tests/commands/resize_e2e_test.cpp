// Resize in the real viewer: the written pictures, the dialog's refusals, working files
// of the user's, a full disk and an interrupt in the middle of a run.
#include <signal.h>

#include <cstring>

#include "support/viewer_run.h"

namespace {

std::string ResizeScript(const std::string &typed)
{
    return "key w\nwait 500\ntype " + typed + "\nkey ENTER\nwait 4500\n";
}

int Mixed(int x, int y) { return (x * 3 + y * 7 + (x ^ y)) % 256; }

// The colour of pixel (x, y) of a decoded file.
std::vector<uint8_t> ColourAt(const Picture &p, int x, int y)
{
    const uint8_t *c = &p.palette[p.pixels[size_t(y) * p.width + x] * 3];
    return {c[0], c[1], c[2]};
}

}  // namespace

// Same size, doubled and halved, with either option: each output pixel is the source
// pixel the rule names.
TEST_F(ViewerRun, ResizedPicturesTakeTheSourcePixelsTheRulesName)
{
    ASSERT_TRUE(WritePixelGif(dir + "/s.gif", 320, 200, Mixed));
    ASSERT_TRUE(WritePixelGif(dir + "/l.gif", 640, 400, Mixed));
    const struct { const char *source, *typed; int w, h, step; bool half; } cases[] = {
        {"s.gif", "320 200 o.gif p", 320, 200, 1, false},
        {"s.gif", "320 200 o.gif", 320, 200, 1, false},
        {"s.gif", "640 400 o.gif p", 640, 400, 2, false},
        {"s.gif", "640 400 o.gif s", 640, 400, 2, false},
        {"l.gif", "320 200 o.gif p", 320, 200, 2, true},
        {"l.gif", "320 200 o.gif", 320, 200, 2, true},
    };
    for (const auto &c : cases) {
        RunResult r = Run({c.source}, "wait 300\n" + ResizeScript(c.typed));
        EXPECT_TRUE(InOrder(r, {"message Horz scale 0s", "message Rotate 0s", "message Vert scale 0s",
                                "message Rotate 0s", "message Total 0s", "prompt Use OPEN to load this image"}))
            << c.typed << TraceText(r);
        Picture source, out;
        ASSERT_TRUE(ReadGifPicture(dir + "/" + c.source, source));
        ASSERT_TRUE(ReadGifPicture(dir + "/o.gif", out)) << c.typed;
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        int wrong = 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                int sx = c.half ? x * c.step : x / c.step, sy = c.half ? y * c.step : y / c.step;
                wrong += ColourAt(out, x, y) != ColourAt(source, sx, sy);
            }
        EXPECT_EQ(wrong, 0) << c.typed;
        EXPECT_EQ(ReadFile(dir + "/o.gif").substr(0, 6), "GIF87a");
        ExpectNoWorkingFiles(dir);
        unlink((dir + "/o.gif").c_str());
    }
}

TEST_F(ViewerRun, ResizeKeepsTheScreenAndWritesTheNewSizeAsTheLogicalScreen)
{
    ASSERT_TRUE(WritePixelGif(dir + "/s.gif", 120, 80, Mixed));
    RunOptions options;
    options.driverLines = {"mouse = no"};
    RunResult r = Run({"s.gif"}, "wait 300\nsnap before\n" + ResizeScript("1000 800 big.gif p") +
                                     "snap after\n" + ResizeScript("1000 800 b2.gif") +
                                     ResizeScript("1000 800 b3.gif x"), options);
    EXPECT_TRUE(InOrder(r, {"prompt Use PRECISION priority option ...",
                            "prompt Making file big.gif W = 1000, H = 800 Option = p ...",
                            "prompt Use SPEED priority option ...", "prompt Use SPEED priority option ...",
                            "prompt Making file b3.gif W = 1000, H = 800 Option = s ..."}))
        << TraceText(r);
    Picture before, after, big;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/before.gif", before));
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", after));
    for (int y = 0; y < 80; y++)
        ASSERT_EQ(std::memcmp(&before.pixels[(19 + y) * 640 + 3], &after.pixels[(19 + y) * 640 + 3], 120), 0)
            << "row " << y;
    EXPECT_TRUE(before.palette == after.palette);
    ASSERT_TRUE(ReadGifPicture(dir + "/big.gif", big));
    EXPECT_EQ(big.width, 1000);
    std::string header = ReadFile(dir + "/big.gif");
    EXPECT_EQ(uint8_t(header[6]) | uint8_t(header[7]) << 8, 1000) << "the new logical screen";
    EXPECT_EQ(uint8_t(header[8]) | uint8_t(header[9]) << 8, 800);
    ExpectNoWorkingFiles(dir);
}

TEST_F(ViewerRun, SizesOutsideTheRangeOrBadNamesWriteNothing)
{
    ASSERT_TRUE(WritePixelGif(dir + "/s.gif", 64, 48, Mixed));
    // Numbers past the range of an int are out of range too, not taken modulo 2^32.
    RunResult r = Run({"s.gif"}, "wait 300\n" + ResizeScript("5 100 a.gif") + ResizeScript("3001 100 b.gif") +
                                     ResizeScript("100 9 c.gif") + ResizeScript("100") +
                                     ResizeScript("4294967396 100 d.gif") +
                                     ResizeScript("100 4294967306 e.gif") +
                                     ResizeScript("-4294967196 100 f.gif") +
                                     ResizeScript("99999999999999999999999 100 g.gif") +
                                     ResizeScript("100 100 toolongname.gif"));
    EXPECT_EQ(TraceCount(r, "prompt Size should be in <10, 10>..<3000, 3000>"), 8) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "prompt File name toolongname.gif is not valid DOS name"), 1) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "prompt Making file"), -1);
    for (const char *name : {"a.gif", "b.gif", "c.gif", "d.gif", "e.gif", "f.gif", "g.gif", "toolongname.gif"})
        EXPECT_FALSE(FileExists(dir + "/" + name)) << name;
}

// The entry takes 39 characters, however wide the box: here the 39th is the o of the
// name, and what is typed after it is ignored.
TEST_F(ViewerRun, ResizeEntryTakesThirtyNineCharacters)
{
    ASSERT_TRUE(WritePixelGif(dir + "/s.gif", 64, 48, Mixed));
    std::string typed = "12 12" + std::string(33, ' ') + "o.gif p";
    ASSERT_EQ(typed.find('o'), 38u);
    RunResult r = Run({"s.gif"}, "wait 300\n" + ResizeScript(typed));
    EXPECT_GE(TraceFind(r, "prompt Making file o W = 12, H = 12 Option = s ..."), 0) << TraceText(r);
    EXPECT_TRUE(FileExists(dir + "/o"));
    EXPECT_FALSE(FileExists(dir + "/o.gif"));
}

// Files of the user's under the working names stay as they were; the run still works.
TEST_F(ViewerRun, ResizeLeavesFilesUnderItsWorkingNamesAlone)
{
    ASSERT_TRUE(WritePixelGif(dir + "/s.gif", 64, 48, Mixed));
    mkdir((dir + "/buf").c_str(), 0755);
    const char *names[] = {"data1.tmp", "data2.tmp", "data4.tmp", "vert.tmp", "r1.tmp"};
    for (const char *name : names)
        WriteFile(dir + "/buf/" + name, std::string("user's ") + name);
    RunOptions options;
    options.configLines = {"bufpath = " + dir + "/buf"};
    RunResult r = Run({"s.gif"}, "wait 300\n" + ResizeScript("128 96 o.gif") +
                                     "key v\nwait 800\nkey CTRL+R\nwait 800\n", options);
    for (const char *name : names)
        EXPECT_EQ(ReadFile(dir + "/buf/" + name), std::string("user's ") + name);
    EXPECT_EQ(ListDir(dir + "/buf").size(), std::size(names) + 0) << "the buffer file is gone too";
    Picture out;
    ASSERT_TRUE(ReadGifPicture(dir + "/o.gif", out)) << TraceText(r);
    EXPECT_EQ(out.width, 128);
    EXPECT_EQ(TraceCount(r, "message Done"), 2) << TraceText(r);
}

TEST_F(ViewerRun, ResizeOnAFullDiskFailsAndKeepsTheOlderFile)
{
    ASSERT_TRUE(WritePixelGif(dir + "/s.gif", 300, 300, Mixed));
    WriteFile(dir + "/o.gif", "an older file");
    RunOptions options;
    options.fileSizeLimit = 500000;         // data1.tmp of 3000 x 300 does not fit
    RunResult r = Run({"s.gif"}, "wait 300\n" + ResizeScript("3000 3000 o.gif"), options);
    EXPECT_TRUE(InOrder(r, {"prompt Making file o.gif W = 3000, H = 3000 Option = s ...",
                            "message Write fail", "prompt Use OPEN to load this image"}))
        << TraceText(r);
    EXPECT_EQ(ReadFile(dir + "/o.gif"), "an older file");
    ExpectNoWorkingFiles(dir);
}

// SIGTERM while a large resize or save runs: the interrupt waits for the command's
// next poll, so the command finishes whole, or the watchdog ends the run a second
// later; either way the working files go and the output is the older file or a whole
// new one, never a half-written one.
TEST_F(ViewerRun, InterruptDuringAResizeOrASaveLeavesNothingBehind)
{
    ASSERT_TRUE(WritePixelGif(dir + "/s.gif", 3000, 3000, Mixed));
    const struct { std::string script, started, finished; } cases[] = {
        {ResizeScript("2999 2999 o.gif p"), "prompt Making file", "message Total"},
        {"key CTRL+S\nwait 500\ntype o.gif\nkey ENTER\nwait 3000\n", "prompt Writing file",
         "message 100%"},
    };
    for (const auto &c : cases) {
        WriteFile(dir + "/o.gif", "an older file");
        ViewerProcess viewer = StartViewer(dir, {"-q", "s.gif"}, "wait 300\n" + c.script);
        ASSERT_TRUE(WaitForTraceLine(viewer, c.started, 30000)) << c.started;
        kill(viewer.pid, SIGTERM);
        RunResult r = FinishViewer(viewer, 30000);
        EXPECT_EQ(r.status, 0) << TraceText(r);
        Picture out;
        if (TraceFindPrefix(r, c.finished) == -1)
            EXPECT_EQ(ReadFile(dir + "/o.gif"), "an older file") << c.started;
        else
            EXPECT_TRUE(ReadGifPicture(dir + "/o.gif", out)) << c.started;
        ExpectNoWorkingFiles(dir);
        EXPECT_NE(r.out.find("Interrupted!"), std::string::npos) << r.out;
    }
}
