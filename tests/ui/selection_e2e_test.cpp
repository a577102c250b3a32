// The rubber-band selection of an area, end to end with the headless driver: taken by a
// drag or by two clicks, left with a key or a close of the window, and its size label.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "ui/menu.h"
#include "ui/readouts.h"

namespace {

int Cell(int x, int y) { return (x & 15) | (y & 15) << 4; }

// A press that is no corner: a first corner outside the picture, which ends Scroll.
const std::string END_SCROLL = "move 600 450\ndown\nwait 20\nup\nwait 500\n";
const std::string READOUT = "click 3 19\nwait 500\n";

class SelectionRun : public ViewerRun {};

// Scroll moves the picture by the band from (300, 200) to (250, 150), however the band
// was made: the origin goes to (50, 50), whose readout at the view's top left is column
// 50 and row 49. A press that stays within a few pixels is the first of two clicks.
TEST_F(SelectionRun, ADragOrTwoClicksMakeTheBand)
{
    Gif("big.gif", ReadoutGif(1000, 1000, Cell));
    const struct { const char *name, *band; } cases[] = {
        {"drag", "move 300 200\ndown\nwait 300\nmove 280 180\nwait 100\nmove 250 150\n"
                 "wait 300\nup\nwait 500\n"},
        {"drag, moved before the band shows",
         "move 300 200\ndown\nwait 100\nmove 250 150\nwait 400\nup\nwait 500\n"},
        {"two clicks", "click 300 200\nwait 300\nmove 250 150\nwait 300\nclick 250 150\n"
                       "wait 500\n"},
        {"a long press held still, then a click",
         "move 300 200\ndown\nwait 600\nup\nwait 300\nmove 250 150\nwait 300\n"
         "click 250 150\nwait 500\n"},
        {"a press that wobbles, then a click",
         "move 300 200\ndown\nwait 300\nmove 302 201\nwait 100\nup\nwait 300\n"
         "move 250 150\nwait 300\nclick 250 150\nwait 500\n"},
    };
    for (const auto &c : cases) {
        std::string script = "wait 300\n" + ButtonClick(CMD_SCROLL) + "wait 500\n" + c.band +
                             END_SCROLL + READOUT;
        RunResult r = Run({"big.gif"}, script);
        EXPECT_EQ(Readouts(r), (std::vector<int>{Cell(50, 49)})) << c.name << TraceText(r);
        EXPECT_EQ(TraceFind(r, "beep 1"), -1) << c.name << TraceText(r);
    }
}

// Escape while the band is out cancels the selection and nothing else: Scroll ends
// without moving the picture (the next click is a readout again) and Pick'em lifts no
// piece; no exit is asked. The band may come from two clicks or from a held button,
// whose release then is no click either.
TEST_F(SelectionRun, EscapeCancelsTheBand)
{
    Gif("big.gif", ReadoutGif(1000, 1000, Cell));
    const std::string clicks = "click 300 200\nwait 300\nmove 250 150\nwait 300\n";
    const std::string held = "move 300 200\ndown\nwait 300\nmove 250 150\nwait 300\n";
    const std::string scroll = ButtonClick(CMD_SCROLL) + "wait 500\n";
    const std::string pick = ButtonClick(CMD_PICKEM) + "wait 500\n";
    const std::string kill = ButtonClick(CMD_KILLEM) + "wait 500\n";
    const struct { const char *name; std::string script, expected; } cases[] = {
        {"Scroll, two clicks", scroll + clicks + "key ESC\nwait 500\n" + READOUT,
         "message 0 (0,255,7)"},
        {"Scroll, held", scroll + held + "key ESC\nwait 300\nmove 260 160\nup\nwait 500\n" +
                             READOUT,
         "message 0 (0,255,7)"},
        {"Pick'em, two clicks", pick + clicks + "key ESC\nwait 500\n" + kill,
         "message None found"},
        {"Pick'em, held", pick + held + "key ESC\nwait 300\nup\nwait 500\n" + kill,
         "message None found"},
    };
    for (const auto &c : cases) {
        RunResult r = Run({"big.gif"}, "wait 300\n" + c.script);
        EXPECT_GE(TraceFind(r, c.expected), 0) << c.name << TraceText(r);
        EXPECT_LE(Readouts(r).size(), 1u) << c.name << TraceText(r);
        EXPECT_EQ(TraceFind(r, "message Exit, sure?"), -1) << c.name << TraceText(r);
    }
}

// A band dragged out of the picture ends where it leaves it, and the button held on
// and let go over the panel's Memory button is no click on it.
TEST_F(SelectionRun, AHeldBandOutOfThePictureIsNoClickWhereItIsLetGo)
{
    Gif("big.gif", ReadoutGif(1000, 1000, Cell));
    std::string memory = ButtonClick(CMD_MEMORY).substr(6);     // "X Y\n"
    RunResult r = Run({"big.gif"}, "wait 300\n" + ButtonClick(CMD_SCROLL) + "wait 500\n" +
                                       "move 300 200\ndown\nwait 300\nmove 250 150\nwait 300\n"
                                       "move " + memory + "wait 500\nup\nwait 500\n" +
                                       END_SCROLL + READOUT);
    EXPECT_EQ(TraceFindPrefix(r, "message Core mem"), -1) << TraceText(r);
    EXPECT_EQ(Readouts(r).size(), 1u) << TraceText(r);
    EXPECT_EQ(TraceFind(r, "beep 1"), -1) << TraceText(r);
}

// A close of the window while the band is out ends the run there as Exit does: status
// 0, no "Interrupted!", the exit traced soon after the close.
TEST_F(SelectionRun, ACloseDuringTheBandEndsTheRunAsExitDoes)
{
    Gif("big.gif", ReadoutGif(1000, 1000, Cell));
    const struct { const char *name, *band; } cases[] = {
        {"two clicks", "click 300 200\nwait 300\nmove 250 150\nwait 300\n"},
        {"held", "move 300 200\ndown\nwait 300\nmove 250 150\nwait 300\n"},
    };
    for (const auto &c : cases) {
        RunResult r = Run({"big.gif"}, "wait 300\n" + ButtonClick(CMD_PICKEM) + "wait 500\n" +
                                           c.band + "close\nwait 5000\n");
        EXPECT_EQ(r.status, 0) << c.name << TraceText(r);
        EXPECT_EQ(r.out, "") << c.name << TraceText(r);
        ASSERT_FALSE(r.trace.empty());
        EXPECT_EQ(r.trace.back(), "exit 0") << c.name << TraceText(r);
        EXPECT_LT(r.traceTimes.back(), 2500) << c.name << TraceText(r);
    }
}

// On a white picture the size label stands out: a dark box with light text in it, in
// the middle of the band; once the band is gone the picture is white there again.
TEST_F(SelectionRun, TheSizeLabelIsLegibleOnAWhitePicture)
{
    TestGif white;
    white.width = 700;
    white.height = 500;
    white.bitsPerPixel = 1;
    white.colours = {255, 255, 255, 0, 0, 0};
    white.pixel = [](int x, int y) { return x < 10 && y < 10 ? 1 : 0; };
    Gif("white.gif", white);
    RunResult r = Run({"white.gif"}, "wait 300\n" + ButtonClick(CMD_SCROLL) + "wait 500\n" +
                                         "click 200 150\nwait 300\nmove 400 300\nwait 300\n"
                                         "snap band\nkey ESC\nwait 500\nsnap after\n");
    Picture band, after;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/band.gif", band)) << TraceText(r);
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", after)) << TraceText(r);
    auto sum = [](const Picture &p, int x, int y) {
        const uint8_t *rgb = &p.palette[size_t(p.pixels[size_t(y) * p.width + x]) * 3];
        return rgb[0] + rgb[1] + rgb[2];
    };
    // The label's middle is (300, 225) and its top at 225.
    int dark = 0, light = 0, left = 400, right = 0, top = 300, bottom = 0;
    for (int y = 210; y < 260; y++)
        for (int x = 240; x < 360; x++) {
            if (sum(band, x, y) < 100) {
                dark++;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            EXPECT_GT(sum(after, x, y), 600) << x << "," << y;
        }
    ASSERT_GT(dark, 100);
    EXPECT_LE(left, 300);
    EXPECT_GE(right, 300);
    EXPECT_LE(top, 225);
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            light += sum(band, x, y) > 600;
    EXPECT_GT(light, 10) << "no text on the box";
}

}  // namespace
