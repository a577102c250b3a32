// The colour commands in the real viewer: messages, limits, the adjusted palette seen in
// snapshots, the grey display, Restore and the reset when another image is shown.

#include <array>

#include "support/viewer_run.h"

namespace {

// Button centres of the 640 x 480 panel.
const char LIGHT_PLUS[] = "click 553 81\nwait 600\n";
const char LIGHT_MINUS[] = "click 609 81\nwait 600\n";
const char RED_PLUS[] = "click 553 97\nwait 600\n";
const char RED_MINUS[] = "click 609 97\nwait 600\n";
const char GREEN_PLUS[] = "click 553 113\nwait 600\n";
const char GREEN_MINUS[] = "click 609 113\nwait 600\n";
const char BLACK_AND_WHITE[] = "click 609 241\nwait 600\n";

// Three stripes, 8 pixels wide each: the colours of the worked example.
TestGif Stripes()
{
    TestGif gif;
    gif.width = 24;
    gif.height = 16;
    gif.bitsPerPixel = 2;
    gif.colours = {200, 100, 40, 240, 0, 0, 250, 250, 250, 0, 0, 0};
    gif.pixel = [](int x, int) { return x / 8; };
    return gif;
}

typedef std::array<int, 3> Colour;

// A 6-bit register value as the snapshot widens it.
Colour Shown(int r, int g, int b)
{
    return {r * 255 / 63, g * 255 / 63, b * 255 / 63};
}

// The colour of stripe k on the screen (the view starts at 3, 19).
Colour StripeColour(const Picture &snap, int k)
{
    const uint8_t *rgb = &snap.palette[snap.pixels[size_t(20) * snap.width + 3 + 8 * k + 4] * 3];
    return {rgb[0], rgb[1], rgb[2]};
}

}  // namespace

class AdjustRun : public ViewerRun {
protected:
    RunOptions options;
    void SetUp() override
    {
        ViewerRun::SetUp();
        options.driverLines = {"mouse = yes"};
        ASSERT_TRUE(WriteTestGif(dir + "/a.gif", Stripes()));
        ASSERT_TRUE(WriteTestGif(dir + "/b.gif", Stripes()));
    }
    Picture Snap(const std::string &name)
    {
        Picture p;
        EXPECT_TRUE(ReadGifPicture(dir + "/snaps/" + name + ".gif", p)) << name;
        return p;
    }
};

TEST_F(AdjustRun, WorkedExampleIsShownAndNextResetsIt)
{
    std::string script = std::string("wait 300\nsnap plain\n") + LIGHT_PLUS + LIGHT_PLUS + RED_MINUS +
                         "snap adjusted\nkey n\nwait 500\nsnap second\n" + LIGHT_PLUS;
    RunResult r = Run({"a.gif", "b.gif"}, script, options);
    EXPECT_TRUE(InOrder(r, {"message Light  5% added", "message Light 10% added",
                            "message Red -5% added", "message image 2", "message Light  5% added"}))
        << TraceText(r);
    Picture plain = Snap("plain"), adjusted = Snap("adjusted"), second = Snap("second");
    ASSERT_GT(adjusted.width, 0);
    EXPECT_EQ(StripeColour(plain, 0), Shown(49, 24, 9));
    EXPECT_EQ(StripeColour(adjusted, 0), Shown(51, 27, 10));
    EXPECT_EQ(StripeColour(adjusted, 1), Shown(62, 0, 0));
    EXPECT_EQ(StripeColour(adjusted, 2), Shown(61, 61, 61)) << "a channel past 255 stays plain";
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(StripeColour(second, k), StripeColour(plain, k)) << k;
}

TEST_F(AdjustRun, LimitsStopTheCountersAndEveryPressBeeps)
{
    std::string script = "wait 300\n";
    for (int i = 0; i < 9; i++)
        script += LIGHT_PLUS;
    for (int i = 0; i < 23; i++)
        script += LIGHT_MINUS;
    script += std::string(RED_PLUS) + RED_MINUS + GREEN_PLUS + GREEN_PLUS + GREEN_MINUS;
    RunResult r = Run({"a.gif"}, script, options);
    for (int percent = 5; percent <= 40; percent += 5) {
        char text[40];
        std::snprintf(text, sizeof text, "message Light %2d%% added", percent);
        EXPECT_EQ(TraceCount(r, text), 2 - (percent == 40)) << text << TraceText(r);
    }
    EXPECT_EQ(TraceCount(r, "message Color saturated"), 1);
    EXPECT_EQ(TraceCount(r, "message Light -70% added"), 1) << "once, not again at the limit";
    EXPECT_EQ(TraceCount(r, "message Red  5% added"), 1);
    EXPECT_TRUE(InOrder(r, {"message Color saturated", "message Light -70% added",
                            "message Red  5% added", "message Green  5% added",
                            "message Green 10% added", "message Green  5% added"}))
        << TraceText(r);
    // Red- back to 0 shows nothing: the line stays as the loop cleared it.
    int red = TraceFind(r, "message Red  5% added");
    ASSERT_GE(red, 0);
    EXPECT_EQ(TraceFind(r, "message Green  5% added", red) - red, 5) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "beep 2"), 1 + 9 + 23 + 5) << "the start, then every press";
    EXPECT_EQ(TraceCount(r, "beep 1"), 0);
}

TEST_F(AdjustRun, GreyModeFollowsTheMeanPercentageUntilRestore)
{
    std::string script = std::string("wait 300\nsnap plain\n") + BLACK_AND_WHITE + "snap grey\n" +
                         LIGHT_PLUS + "snap lighter\n" + RED_PLUS + "snap red\nkey r\nwait 500\n" +
                         "snap restored\n" + LIGHT_PLUS + "snap after\n";
    RunResult r = Run({"a.gif"}, script, options);
    Picture plain = Snap("plain"), grey = Snap("grey"), lighter = Snap("lighter"),
            red = Snap("red"), restored = Snap("restored"), after = Snap("after");
    ASSERT_GT(after.width, 0);
    // Levels: half of each channel summed, the lightest colour at 63.
    EXPECT_EQ(StripeColour(grey, 0), Shown(28, 28, 28));
    EXPECT_EQ(StripeColour(grey, 1), Shown(20, 20, 20));
    EXPECT_EQ(StripeColour(grey, 2), Shown(63, 63, 63));
    EXPECT_EQ(StripeColour(lighter, 0), Shown(29, 29, 29));    // 28 + 5% of 28
    EXPECT_EQ(StripeColour(lighter, 1), Shown(21, 21, 21));
    EXPECT_EQ(StripeColour(lighter, 2), Shown(63, 63, 63));
    // Red+ adds a third of its step to the mean: 6 percent of 28 rounds down to 1.
    EXPECT_EQ(StripeColour(red, 0), Shown(29, 29, 29));
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(StripeColour(restored, k), StripeColour(plain, k)) << k;
    EXPECT_EQ(StripeColour(after, 0), Shown(51, 25, 10)) << "counting starts again at 5%";
    EXPECT_TRUE(InOrder(r, {"message Light  5% added", "message Red  5% added",
                            "message Light  5% added"}))
        << TraceText(r);
}
