// The real program: the first picture on the screen after start-up, and the messages of
// a first file that cannot be loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "view/colour.h"

namespace {

const char SNAP_AND_EXIT[] = "wait 100\nsnap first\nkey e\nkey y\n";

using FirstPicture = StillPointerRun;

// Colour of screen pixel (x, y) of a snapshot, in 8-bit channels.
std::vector<uint8_t> SnapColour(const Picture &snap, int x, int y)
{
    const uint8_t *rgb = &snap.palette[snap.pixels[size_t(y) * snap.width + x] * 3];
    return {rgb[0], rgb[1], rgb[2]};
}

// A file colour as the display shows it: 6 bits, widened again by the snapshot.
std::vector<uint8_t> Displayed(const Picture &file, int x, int y)
{
    const uint8_t *rgb = &file.palette[file.pixels[size_t(y) * file.width + x] * 3];
    std::vector<uint8_t> out;
    for (int c = 0; c < 3; c++)
        out.push_back(uint8_t(To6Bit(rgb[c]) * 255 / 63));
    return out;
}

TEST_F(FirstPicture, IsDrawnInItsFrameWithTheFilesColours)
{
    std::string gif = SampleGif("harvesters.gif");
    RunResult r = RunViewer(dir, {"-q", gif}, SNAP_AND_EXIT, options);
    ASSERT_EQ(r.status, 0) << r.err << TraceText(r);
    ASSERT_GE(TraceFind(r, "snap first"), 0) << TraceText(r);
    EXPECT_GE(TraceFindPrefix(r, "message Core avail "), 0) << TraceText(r);
    EXPECT_EQ(r.err, "");

    Picture snap, file;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/first.gif", snap));
    ASSERT_TRUE(ReadGifPicture(gif, file));
    ASSERT_EQ(snap.width, 640);
    ASSERT_EQ(snap.height, 480);
    // 1165 x 859 in a view of 512 x 459 at (3, 19).
    int wrong = 0;
    for (int y = 0; y < 459; y++)
        for (int x = 0; x < 512; x++)
            wrong += SnapColour(snap, 3 + x, 19 + y) != Displayed(file, x, y);
    EXPECT_EQ(wrong, 0);
    // The frame right of the view and under it, in one colour.
    std::vector<uint8_t> frame = SnapColour(snap, 515, 100);
    EXPECT_EQ(SnapColour(snap, 300, 478), frame);
    EXPECT_EQ(SnapColour(snap, 2, 300), frame);
    EXPECT_NE(SnapColour(snap, 300, 300), frame);
    // The colour strip runs through the title bar: many colours along one row of it.
    std::vector<std::vector<uint8_t>> strip;
    for (int x = 3; x < 515; x++) {
        std::vector<uint8_t> c = SnapColour(snap, x, 4);
        if (strip.empty() || c != strip.back())
            strip.push_back(c);
    }
    EXPECT_GT(strip.size(), 50u);
}

TEST_F(FirstPicture, BrokenFirstFileShowsItsErrorAndTheRestGoOn)
{
    std::string whole = ReadFile(SampleGif("hat.gif"));
    WriteFile(dir + "/a-cut.gif", whole.substr(0, whole.size() / 2));
    RunResult r = RunViewer(dir, {"-q", "-ns", "a-cut.gif", SampleGif("hat.gif")}, SNAP_AND_EXIT,
                            options);
    ASSERT_EQ(r.status, 0) << r.err << TraceText(r);
    int message = TraceFind(r, "message Misc. error");
    EXPECT_GE(message, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "beep 1", message), 0) << TraceText(r);
    EXPECT_NE(r.err.find("\nGIF-LIB error: "), std::string::npos) << r.err;
    std::vector<std::string> left = ListDir(dir);
    for (const std::string &name : left)
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(FirstPicture, InterlacedFirstFileIsRefusedWithItsMessage)
{
    RunResult r = RunViewer(dir, {"-q", SampleGif("hippopotamus.interlaced.gif")}, SNAP_AND_EXIT,
                            options);
    ASSERT_EQ(r.status, 0) << r.err << TraceText(r);
    int message = TraceFind(r, "message Interlaced!");
    ASSERT_GE(message, 0) << TraceText(r);
    int beep = TraceFind(r, "beep 1");
    EXPECT_GE(beep, 0) << TraceText(r);
    EXPECT_LT(beep, message) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "message Misc. error"), -1) << TraceText(r);
    EXPECT_GE(r.traceTimes.back() - r.traceTimes[size_t(message)], 3000) << TraceText(r);
}

// A background load must not change the colour the pointer cross is drawn and erased
// in: the cross drawn before it would be "erased" in another colour and stay behind.
TEST_F(FirstPicture, BackgroundLoadLeavesNoCrossBehind)
{
    TestGif shown;                              // 256 colours, all in use: pen 255
    shown.width = 400;
    shown.height = 300;
    shown.bitsPerPixel = 8;
    shown.pixel = [](int x, int y) { return (x + 3 * y) % 256; };
    TestGif waiting;                            // 16 colours: pen 15
    waiting.width = 64;
    waiting.height = 64;
    ASSERT_TRUE(WriteTestGif(dir + "/a.gif", shown));
    ASSERT_TRUE(WriteTestGif(dir + "/b.gif", waiting));
    options.driverLines = {};
    RunResult r = RunViewer(dir, {"-q", "-ns", "a.gif", "b.gif"},
                            "move 200 200\nwait 8000\nmove 300 250\nwait 100\nsnap after\n"
                            "key e\nkey y\n",
                            options);
    ASSERT_EQ(r.status, 0) << r.err << TraceText(r);
    ASSERT_GE(TraceFind(r, "message b.gif"), 0) << TraceText(r);   // loaded in the background
    Picture snap, file;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", snap));
    ASSERT_TRUE(ReadGifPicture(dir + "/a.gif", file));
    int wrong = 0;
    for (int d = -7; d <= 7; d++) {
        wrong += SnapColour(snap, 200 + d, 200) != Displayed(file, 197 + d, 181);
        wrong += SnapColour(snap, 200, 200 + d) != Displayed(file, 197, 181 + d);
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace

namespace {

// A GIF whose two-colour table (white, blue) is smaller than its pixels' code size:
// the left half of each row is colour 1, the right half index 2, past the table.
std::string PixelsPastTheTable(int side)
{
    std::vector<int> codes;
    for (int i = 0; i < side * side; i++) {
        if (i % 200 == 0)
            codes.push_back(256);               // clear: the codes stay 9 bits wide
        codes.push_back(i % side < side / 2 ? 1 : 2);
    }
    codes.push_back(257);
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= uint32_t(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            data += char(bits & 0xFF);
    }
    if (count > 0)
        data += char(bits & 0xFF);
    std::string gif = "GIF87a";
    gif += {char(side), 0, char(side), 0, char(0x80), 0, 0};  // global table of 2 entries
    gif += {char(255), char(255), char(255), 0, 0, char(255)};
    gif += {',', 0, 0, 0, 0, char(side), 0, char(side), 0, 0, 8};
    for (size_t at = 0; at < data.size(); at += 255) {
        std::string block = data.substr(at, 255);
        gif += char(block.size()) + block;
    }
    gif += {0, ';'};
    return gif;
}

TEST_F(FirstPicture, PixelsPastTheColourTableAreBlack)
{
    const int side = 16;
    WriteFile(dir + "/past.gif", PixelsPastTheTable(side));
    RunResult r = RunViewer(dir, {"-q", "past.gif"}, SNAP_AND_EXIT, options);
    ASSERT_EQ(r.status, 0) << TraceText(r);
    Picture snap;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/first.gif", snap));
    // The view starts at (3, 19); the table is blue and white, the interface black.
    const std::vector<uint8_t> blue = {0, 0, 255}, black = {0, 0, 0};
    const int x0 = 3, y0 = 19;
    for (int y = y0; y < y0 + side; y++)
        for (int x = x0; x < x0 + side; x++)
            ASSERT_EQ(SnapColour(snap, x, y), x - x0 < side / 2 ? blue : black)
                << "at (" << x - x0 << ", " << y - y0 << ")";
}

}  // namespace
