// Animated files in the real program, headless on the virtual clock: every frame as
// ImageMagick composes it, reached by Ctrl+N; the schedule in the trace; pausing,
// playing once, commands during the playback, flips and coming back to the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/animated_gifs.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "view/colour.h"

namespace {

constexpr int VIEW_LEFT = 3, VIEW_TOP = 19;    // the view of a small picture at 640 x 480

// Sixteen colours of the global table; index 3 is the background.
std::vector<uint8_t> GlobalColours()
{
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16; i++)
        rgb.insert(rgb.end(), {uint8_t(i * 16 + 5), uint8_t(250 - i * 12), uint8_t((i * 73) % 256)});
    return rgb;
}

AnimatedFrame Frame(int left, int top, int width, int height, int disposal, int delayCs,
                    std::function<int(int, int)> pixel)
{
    AnimatedFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.disposal = disposal;
    f.delayCs = delayCs;
    f.pixel = std::move(pixel);
    return f;
}

// Every disposal, transparency, a local table, offsets, frames reaching past the canvas
// and one wholly outside it, and delays of 0 and 1.
AnimatedGif Showcase()
{
    AnimatedGif gif;
    gif.screenWidth = 40;
    gif.screenHeight = 30;
    gif.global = GlobalColours();
    gif.background = 3;
    gif.loop = 0;
    // 1: the whole canvas, kept.
    gif.frames.push_back(Frame(0, 0, 40, 30, 1, 10, [](int x, int y) { return (x / 5 + y / 3) % 16; }));
    // 2: a square with holes, cleared to the background after.
    AnimatedFrame holes = Frame(5, 5, 10, 10, 2, 20, [](int x, int y) { return (x + y) % 3 == 0 ? 0 : 7; });
    holes.transparent = 0;
    gif.frames.push_back(holes);
    // 3: a local table of its own, the picture before it restored after.
    AnimatedFrame local = Frame(20, 10, 12, 8, 3, 5, [](int x, int y) { return (x * 3 + y) % 8; });
    for (int i = 0; i < 8; i++)
        local.local.insert(local.local.end(), {uint8_t(255 - i * 30), uint8_t(i * 31), 200});
    gif.frames.push_back(local);
    // 4: over the right and bottom edges, delay 0 (played as 10).
    gif.frames.push_back(Frame(30, 20, 15, 15, 0, 0, [](int x, int y) { return 9 + (x ^ y) % 4; }));
    // 5: wholly outside the canvas, delay 1 (played as 10).
    gif.frames.push_back(Frame(50, 40, 6, 6, 1, 1, [](int, int) { return 2; }));
    // 6: transparent at the corner, cleared after.
    AnimatedFrame corner = Frame(0, 0, 8, 8, 2, 30, [](int x, int y) { return x < y ? 4 : 14; });
    corner.transparent = 14;
    gif.frames.push_back(corner);
    return gif;
}

// Screen colours of snapshot pixel (x, y).
std::vector<uint8_t> SnapColour(const Picture &snap, int x, int y)
{
    const uint8_t *rgb = &snap.palette[snap.pixels[size_t(y) * snap.width + x] * 3];
    return {rgb[0], rgb[1], rgb[2]};
}

std::vector<uint8_t> Shown(const uint8_t *rgb)
{
    std::vector<uint8_t> out;
    for (int c = 0; c < 3; c++)
        out.push_back(uint8_t(To6Bit(rgb[c]) * 255 / 63));
    return out;
}

// ImageMagick's frames of the file, coalesced, in 8-bit RGB; the pixels it leaves
// transparent show what lies behind the picture, as the program's canvas does: the
// screen around the view, cleared to register 0, the interface's black.
struct Coalesced {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames;   // width x height x 3 each
};

// The tests that hold frames against ImageMagick's are skipped where it is missing.
#define SKIP_WITHOUT_CONVERT()                                                                     \
    if (!OnPath("convert"))                                                                        \
    GTEST_SKIP() << "ImageMagick's convert is not installed"

const uint8_t BEHIND[3] = {0, 0, 0};

bool Coalesce(const std::string &path, int width, int height, const uint8_t behind[3],
              Coalesced &out)
{
    // ImageMagick starts its canvas as the file's background colour unless it is told
    // to start clear, as browsers and nsxiv do.
    std::string rgba = Capture("convert '" + path + "' -set background none -coalesce -depth 8 rgba:- 2>/dev/null");
    size_t frame = size_t(width) * height * 4;
    if (rgba.empty() || rgba.size() % frame != 0)
        return false;
    out.width = width;
    out.height = height;
    for (size_t at = 0; at < rgba.size(); at += frame) {
        std::vector<uint8_t> rgb(size_t(width) * height * 3);
        for (size_t i = 0; i < size_t(width) * height; i++) {
            const uint8_t *p = reinterpret_cast<const uint8_t *>(&rgba[at + i * 4]);
            for (int c = 0; c < 3; c++)
                rgb[i * 3 + c] = p[3] == 0 ? behind[c] : p[c];
        }
        out.frames.push_back(rgb);
    }
    return true;
}

// The pixels of the whole view in the snapshot that differ from the frame as the
// display shows it.
int ViewDiffers(const Picture &snap, const std::vector<uint8_t> &frame, int width, int height)
{
    int wrong = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            wrong += SnapColour(snap, VIEW_LEFT + x, VIEW_TOP + y) !=
                     Shown(&frame[(size_t(y) * width + x) * 3]);
    return wrong;
}

class AnimationRun : public ViewerRun {
protected:
    RunOptions options;

    void SetUp() override
    {
        ViewerRun::SetUp();
        options.driverLines = {"mouse = no"};   // no pointer cross over the picture
    }

    void Write(const std::string &name, const AnimatedGif &gif)
    {
        ASSERT_TRUE(WriteAnimatedGif(dir + "/" + name, gif)) << name;
    }

    // The file written, and ImageMagick's coalesced frames of it at its canvas size over
    // what lies behind the picture; false when convert gave none.
    bool WriteCoalesced(const std::string &name, const AnimatedGif &gif, Coalesced &magick)
    {
        Write(name, gif);
        return Coalesce(dir + "/" + name, gif.screenWidth, gif.screenHeight, BEHIND, magick);
    }

    // The `frame I` lines: frame numbers and their times.
    static std::vector<std::pair<int, long>> Frames(const RunResult &r, int from = 0)
    {
        std::vector<std::pair<int, long>> frames;
        for (size_t i = size_t(std::max(from, 0)); i < r.trace.size(); i++)
            if (r.trace[i].rfind("frame ", 0) == 0)
                frames.push_back({std::stoi(r.trace[i].substr(6)), r.traceTimes[i]});
        return frames;
    }

    Picture Snap(const std::string &name)
    {
        Picture snap;
        EXPECT_TRUE(ReadGifPicture(dir + "/snaps/" + name + ".gif", snap)) << name;
        return snap;
    }
};

// --- Every frame as ImageMagick composes it ---

TEST_F(AnimationRun, EveryFrameReachedByCtrlNIsImageMagicksCoalescedFrame)
{
    SKIP_WITHOUT_CONVERT();
    AnimatedGif gif = Showcase();
    Coalesced magick;
    ASSERT_TRUE(WriteCoalesced("show.gif", gif, magick));
    ASSERT_EQ(magick.frames.size(), gif.frames.size());
    int n = int(gif.frames.size());
    // Without the setting the keys ask for the frames: Ctrl+N from frame 1 to the last
    // and round to frame 1 again.
    std::string script = "wait 200\n";
    for (int k = 2; k <= n + 1; k++)
        script += "key CTRL+N\nwait 100\nsnap f" + std::to_string(k) + "\n";
    RunResult r = Run({"show.gif"}, script, options);
    for (int k = 2; k <= n + 1; k++) {
        int frame = (k - 1) % n + 1;
        EXPECT_GE(TraceFind(r, "message Frame " + std::to_string(frame) + "/" + std::to_string(n)), 0)
            << TraceText(r);
        Picture snap = Snap("f" + std::to_string(k));
        ASSERT_EQ(snap.width, 640);
        EXPECT_EQ(ViewDiffers(snap, magick.frames[size_t(frame - 1)], 40, 30), 0) << "frame " << frame;
        // Each frame shows something of its own (frame 5 lies outside: it is frame 4).
        int before = (frame + n - 2) % n;
        if (frame != 5) {
            EXPECT_GT(ViewDiffers(snap, magick.frames[size_t(before)], 40, 30), 0) << "frame " << frame;
        }
    }
}

} // namespace

namespace {

// A first frame smaller than the canvas, at an offset and with holes: the composed
// first frame is not the file's first image. Frame 2 covers the canvas.
AnimatedGif OffsetStart()
{
    AnimatedGif gif;
    gif.screenWidth = 30;
    gif.screenHeight = 20;
    gif.global = GlobalColours();
    gif.background = 2;
    gif.loop = 0;
    AnimatedFrame first = Frame(6, 4, 12, 10, 1, 30, [](int x, int y) { return (x + 2 * y) % 5 == 0 ? 9 : 5 + x % 3; });
    first.transparent = 9;
    gif.frames.push_back(first);
    gif.frames.push_back(Frame(0, 0, 30, 20, 1, 30, [](int x, int y) { return (x / 3 + y / 2) % 16; }));
    gif.frames.push_back(Frame(10, 10, 8, 6, 0, 30, [](int, int) { return 12; }));
    return gif;
}

// The pixels of a GIF file written by the program, in 8-bit RGB through its table.
std::vector<uint8_t> FileColours(const Picture &picture)
{
    std::vector<uint8_t> rgb;
    for (uint8_t p : picture.pixels)
        rgb.insert(rgb.end(), &picture.palette[p * 3], &picture.palette[p * 3] + 3);
    return rgb;
}

// The stored image is the composed first frame: on the screen with the setting from
// the start, and without it from the first key on, and Save writes it (canvas size,
// the file's exact colours) while the playback is at a later frame.
TEST_F(AnimationRun, TheStoredImageIsTheComposedFirstFrame)
{
    SKIP_WITHOUT_CONVERT();
    AnimatedGif gif = OffsetStart();
    Coalesced magick;
    ASSERT_TRUE(WriteCoalesced("off.gif", gif, magick));
    ASSERT_EQ(magick.frames.size(), 3u);
    const std::string save = "key CTRL+S\nwait 500\ntype o.gif\nkey ENTER\nwait 1500\n";
    struct Case { const char *what; std::vector<std::string> config; std::string script; };
    const Case cases[] = {
        // Frame 1 from 111 ms, frame 2 from 411, frame 3 from 711: Save during frame 2.
        {"playing", {"animate = yes"}, "wait 250\nsnap first\nwait 300\n" + save + "wait 1000\n"},
        // Ctrl+N: frame 2, 3, then 1 again at the canvas size.
        {"keys", {}, "wait 300\nkey CTRL+N\nwait 100\nkey CTRL+N\nwait 100\nkey CTRL+N\nwait 100\n"
                     "snap first\n" + save},
    };
    for (const Case &c : cases) {
        unlink((dir + "/o.gif").c_str());
        RunOptions o = options;
        o.configLines = c.config;
        RunResult r = Run({"off.gif"}, c.script, o);
        Picture first = Snap("first");
        EXPECT_EQ(ViewDiffers(first, magick.frames[0], 30, 20), 0) << c.what;
        Picture saved;
        ASSERT_TRUE(ReadGifPicture(dir + "/o.gif", saved)) << c.what << TraceText(r);
        ASSERT_EQ(saved.width, 30) << c.what;
        ASSERT_EQ(saved.height, 20) << c.what;
        EXPECT_EQ(FileColours(saved), magick.frames[0]) << c.what;
    }
}

// Without the setting the stored image of a multi-image file is its first image, as it
// always was, until a key asks for the frames.
TEST_F(AnimationRun, WithoutTheSettingNothingPlaysAndTheFirstImageIsStored)
{
    AnimatedGif gif = OffsetStart();
    Write("off.gif", gif);
    RunResult r = Run({"off.gif"}, "wait 1500\nkey CTRL+S\nwait 500\ntype o.gif\nkey ENTER\nwait 1500\n",
                      options);
    EXPECT_EQ(TraceFindPrefix(r, "frame "), -1) << TraceText(r);
    Picture saved;
    ASSERT_TRUE(ReadGifPicture(dir + "/o.gif", saved)) << TraceText(r);
    EXPECT_EQ(saved.width, 12);
    EXPECT_EQ(saved.height, 10);
}

// --- The schedule ---

// Showcase's delays in ms: 100, 200, 50, then 0 and 1 played as 10 cs, then 300.
const long SHOWCASE_MS[] = {100, 200, 50, 100, 100, 300};

// Frame k is due at the start plus the delays before it, to the millisecond, in the
// loop that polls without a mouse and in the wait with one.
TEST_F(AnimationRun, FramesComeAtTheSumOfTheDelaysExactly)
{
    Write("show.gif", Showcase());
    for (const char *mouse : {"mouse = no", "mouse = yes"}) {
        RunOptions o = options;
        o.driverLines = {mouse, };
        o.configLines = {"animate = yes"};
        RunResult r = Run({"show.gif"}, "move 600 470\nwait 4000\n", o);
        std::vector<std::pair<int, long>> frames = Frames(r);
        ASSERT_GE(frames.size(), 18u) << mouse << TraceText(r);   // three loops
        long start = frames[0].second, due = start;
        for (size_t i = 0; i < frames.size(); i++) {
            int expected = int(i % 6) + 1;
            EXPECT_EQ(frames[i].first, expected) << mouse << " line " << i;
            EXPECT_EQ(frames[i].second, due) << mouse << " frame " << expected << " of loop " << i / 6;
            due += SHOWCASE_MS[i % 6];
        }
    }
}

// The NETSCAPE2.0 count n repeats n times after the first play; a file without it plays
// once. Either way the last frame stays on the screen.
TEST_F(AnimationRun, AFiniteAnimationStopsOnItsLastFrame)
{
    SKIP_WITHOUT_CONVERT();
    struct Case { int loop, plays; };
    for (const Case &c : {Case{-1, 1}, Case{1, 2}, Case{2, 3}}) {
        AnimatedGif gif;
        gif.screenWidth = 20;
        gif.screenHeight = 12;
        gif.global = GlobalColours();
        gif.loop = c.loop;
        for (int k = 0; k < 3; k++)
            gif.frames.push_back(Frame(k * 5, 0, 8, 12, 0, 10, [k](int x, int y) { return (x + y + 4 * k) % 16; }));
        Coalesced magick;
        ASSERT_TRUE(WriteCoalesced("once.gif", gif, magick));
        RunOptions o = options;
        o.configLines = {"animate = yes"};
        RunResult r = Run({"once.gif"}, "wait 1500\nsnap end\n", o);
        std::vector<std::pair<int, long>> frames = Frames(r);
        ASSERT_EQ(frames.size(), size_t(3 * c.plays)) << "loop " << c.loop << TraceText(r);
        EXPECT_EQ(frames.back().first, 3);
        EXPECT_EQ(frames.back().second - frames.front().second, (3 * c.plays - 1) * 100);
        EXPECT_EQ(ViewDiffers(Snap("end"), magick.frames[2], 20, 12), 0) << "loop " << c.loop;
    }
}

// Ctrl+Space pauses on the frame shown and plays on from it, the next frame a whole
// delay after; a play that ended starts again from frame 1.
TEST_F(AnimationRun, CtrlSpacePausesAndPlaysOn)
{
    Write("show.gif", Showcase());
    options.configLines = {"animate = yes"};
    // Frame 1 at 111, frame 2 at 211, frame 3 at 411: paused at 330 on frame 2.
    RunResult r = Run({"show.gif"}, "wait 330\nkey CTRL+SPACE\nwait 100\nsnap a\nwait 900\nsnap b\n"
                                    "key CTRL+SPACE\nwait 1000\n", options);
    std::vector<std::pair<int, long>> frames = Frames(r);
    ASSERT_GE(frames.size(), 6u) << TraceText(r);
    EXPECT_EQ(frames[1].first, 2);
    // Nothing between the two keys; then frame 2 again as the play goes on.
    EXPECT_EQ(frames[2].first, 2) << TraceText(r);
    EXPECT_GE(frames[2].second, 1330);
    EXPECT_LT(frames[2].second, 1340);
    EXPECT_EQ(frames[3].first, 3);
    EXPECT_EQ(frames[3].second, frames[2].second + 200);
    EXPECT_EQ(frames[4].first, 4);
    EXPECT_EQ(frames[4].second, frames[3].second + 50);
    Picture a = Snap("a"), b = Snap("b");
    EXPECT_EQ(a.pixels, b.pixels);
}

// --- Commands during the playback ---

// A redraw that only changes the view lets the playback go on; with a paused frame the
// frame stays, magnified.
TEST_F(AnimationRun, AZoomKeepsTheFrameAndThePlayback)
{
    SKIP_WITHOUT_CONVERT();
    AnimatedGif gif = Showcase();
    Coalesced magick;
    ASSERT_TRUE(WriteCoalesced("show.gif", gif, magick));
    RunResult r = Run({"show.gif"}, "wait 200\nkey CTRL+N\nwait 100\nkey u\nwait 300\nsnap zoomed\n", options);
    Picture snap = Snap("zoomed");
    const std::vector<uint8_t> &frame = magick.frames[1];
    int wrong = 0;
    for (int y = 0; y < 60; y++)    // at 2 the view is 80 x 60
        for (int x = 0; x < 80; x++)
            wrong += SnapColour(snap, VIEW_LEFT + x, VIEW_TOP + y) !=
                     Shown(&frame[(size_t(y / 2) * 40 + x / 2) * 3]);
    EXPECT_EQ(wrong, 0) << TraceText(r);

    options.configLines = {"animate = yes"};
    r = Run({"show.gif"}, "wait 500\nkey u\nwait 2000\n", options);
    int zoom = TraceFind(r, "message Zoom at 2");
    ASSERT_GE(zoom, 0) << TraceText(r);
    EXPECT_GE(Frames(r, zoom).size(), 5u) << TraceText(r);
}

// The dump writes the frame on the screen.
TEST_F(AnimationRun, TheDumpWritesTheFrameShown)
{
    SKIP_WITHOUT_CONVERT();
    AnimatedGif gif = Showcase();
    Coalesced magick;
    ASSERT_TRUE(WriteCoalesced("show.gif", gif, magick));
    RunResult r = Run({"show.gif"}, "wait 200\nkey CTRL+N\nwait 50\nkey CTRL+N\nwait 50\nkey CTRL+N\n"
                                    "wait 100\nkey CTRL+D\nwait 500\n", options);
    Picture dump;
    ASSERT_TRUE(ReadGifPicture(dir + "/rama1.gif", dump)) << TraceText(r);
    ASSERT_EQ(dump.width, 40);
    ASSERT_EQ(dump.height, 29);                 // the view: its last row is not drawn
    std::vector<uint8_t> expected(magick.frames[3].begin(), magick.frames[3].begin() + 40 * 29 * 3);
    EXPECT_EQ(FileColours(dump), expected);
}

// A flip changes the stored image: it stays still, also after going away and back,
// and the keys give the error beep; the other image plays on when it comes back.
TEST_F(AnimationRun, AFlipLeavesTheImageStillAndNextAndBackPlaysOn)
{
    Write("a.gif", Showcase());
    Write("b.gif", OffsetStart());
    TestGif still;
    ASSERT_TRUE(WriteTestGif(dir + "/c.gif", still));
    options.configLines = {"animate = yes"};
    // a plays; to b, which plays; to c, still; back to b, which plays from frame 1.
    RunResult r = Run({"-ns", "a.gif", "b.gif", "c.gif"},
                      "wait 700\nkey n\nwait 1000\nkey n\nwait 500\nkey CTRL+SPACE\nwait 300\n"
                      "key CTRL+N\nwait 300\nkey b\nwait 1000\n"
                      // b is flipped: still; away to a and back, still.
                      "key h\nwait 1000\nkey CTRL+SPACE\nwait 300\nkey b\nwait 1000\nkey n\nwait 1000\n",
                      options);
    int toB = TraceFind(r, "message image 2"), toC = TraceFind(r, "message image 3");
    int backToB = TraceFind(r, "message image 2", toC), toA = TraceFind(r, "message image 1", backToB);
    int backAgain = TraceFind(r, "message image 2", toA);
    ASSERT_TRUE(toB > 0 && toC > toB && backToB > toC && toA > backToB && backAgain > toA) << TraceText(r);
    EXPECT_GE(Frames(r, 0).size() - Frames(r, toB).size(), 3u) << "a played";
    EXPECT_GE(Frames(r, toB).size() - Frames(r, toC).size(), 3u) << "b played";
    // c is still: the keys beep, no frame.
    EXPECT_EQ(Frames(r, toC).size(), Frames(r, backToB).size()) << TraceText(r);
    EXPECT_EQ(CountFrom(r, "beep 1", toC) - CountFrom(r, "beep 1", backToB), 2) << TraceText(r);
    // Back on b: from frame 1 on, until the flip.
    int flip = TraceFind(r, "beep 2", backToB);
    std::vector<std::pair<int, long>> back = Frames(r, backToB);
    ASSERT_FALSE(back.empty()) << TraceText(r);
    EXPECT_EQ(back[0].first, 1);
    EXPECT_GE(back.size() - Frames(r, flip).size(), 3u) << TraceText(r);
    // After the flip: no frame of b ever again; Ctrl+Space beeps.
    EXPECT_EQ(Frames(r, flip).size(), Frames(r, toA).size() - Frames(r, backAgain).size())
        << TraceText(r);
    EXPECT_EQ(Frames(r, backAgain).size(), 0u) << TraceText(r);
    EXPECT_GE(CountFrom(r, "beep 1", flip) - CountFrom(r, "beep 1", toA), 1) << TraceText(r);
}

// The keys on a picture of one image, with the setting and without: the error beep.
TEST_F(AnimationRun, AStillImageBeepsForTheKeys)
{
    TestGif still;
    ASSERT_TRUE(WriteTestGif(dir + "/c.gif", still));
    for (const char *setting : {"animate = no", "animate = yes"})
        for (const char *key : {"CTRL+SPACE", "CTRL+N", "CTRL+P"}) {
            RunOptions o = options;
            o.configLines = {setting};
            RunResult r = Run({"c.gif"}, std::string("wait 300\nkey ") + key + "\nwait 300\n", o);
            EXPECT_EQ(TraceCount(r, "beep 1"), 1) << setting << " " << key << TraceText(r);
            EXPECT_EQ(TraceFindPrefix(r, "frame "), -1) << setting << " " << key;
            EXPECT_EQ(TraceFindPrefix(r, "message Frame"), -1) << setting << " " << key;
        }
}

// Ctrl+P steps back, round from frame 1 to the last.
TEST_F(AnimationRun, CtrlPStepsBackRound)
{
    Write("show.gif", Showcase());
    RunResult r = Run({"show.gif"}, "wait 300\nkey CTRL+P\nwait 100\nkey CTRL+P\nwait 100\n"
                                    "key CTRL+N\nwait 100\n", options);
    EXPECT_TRUE(InOrder(r, {"frame 6", "message Frame 6/6", "frame 5", "message Frame 5/6",
                            "frame 6", "message Frame 6/6"}))
        << TraceText(r);
}

} // namespace

namespace {

// A selection dragged from (x1, y1) to (x2, y2).
std::string Selection(int x1, int y1, int x2, int y2)
{
    return "click " + std::to_string(x1) + " " + std::to_string(y1) + "\nwait 300\nmove " +
           std::to_string(x2) + " " + std::to_string(y2) + "\nwait 300\nclick " +
           std::to_string(x2) + " " + std::to_string(y2) + "\nwait 400\n";
}

const std::string AWAY = "move 600 470\n";

// A floating piece holds the playback until it is killed; a lens until the view is
// drawn again; the glass only while it is shown (its command).
TEST_F(AnimationRun, PiecesAndALensHoldThePlayback)
{
    ASSERT_TRUE(WriteMovingGif(dir + "/m.gif", 200, 8, 10));
    options.driverLines = {};
    options.configLines = {"animate = yes"};
    RunResult r = Run({"m.gif"}, "wait 500\n" + ButtonClick(CMD_PICKEM) + "wait 400\n" +
                                     Selection(50, 50, 110, 110) + AWAY + "wait 2000\n" +
                                     ButtonClick(CMD_KILLEM) + "wait 400\nclick 80 80\nwait 400\n" +
                                     AWAY + "wait 1500\n" + ButtonClick(CMD_CONVEX) + "wait 400\n" +
                                     Selection(60, 60, 120, 120) + "wait 600\nclick 600 470\nwait 400\n" +
                                     AWAY + "wait 1500\nkey t\nwait 1500\n",
                      options);
    int pick = TraceFind(r, "message Select an area"), kill = TraceFind(r, "message Select object");
    int lens = TraceFind(r, "message 100 %");
    ASSERT_TRUE(pick > 0 && kill > pick && lens > kill) << TraceText(r);
    EXPECT_GE(Frames(r, 0).size() - Frames(r, pick).size(), 3u) << TraceText(r);
    // From the piece to its end, nothing.
    EXPECT_EQ(Frames(r, pick).size(), Frames(r, kill).size()) << TraceText(r);
    std::vector<std::pair<int, long>> after = Frames(r, kill);
    EXPECT_GE(after.size() - Frames(r, lens).size(), 5u) << "the frames go on" << TraceText(r);
    // After the lens nothing until t draws the view again.
    int t = TraceFindPrefix(r, "frame ", lens);
    ASSERT_GT(t, lens) << TraceText(r);
    EXPECT_GE(r.traceTimes[size_t(t)] - r.traceTimes[size_t(lens)], 1500) << TraceText(r);
    EXPECT_GE(Frames(r, t).size(), 5u) << TraceText(r);
}

// The autoloader goes on between the frames: another file is decoded block by block
// while they come on time.
TEST_F(AnimationRun, BackgroundLoadingGoesOnBetweenFrames)
{
    ASSERT_TRUE(WriteMovingGif(dir + "/a.gif", 40, 4, 5));
    TestGif large;
    large.width = 2000;                     // 94 blocks
    large.height = 1500;
    large.bitsPerPixel = 8;
    ASSERT_TRUE(WriteTestGif(dir + "/b.gif", large));
    options.driverLines = {};
    options.configLines = {"animate = yes"};
    RunResult r = Run({"-ns", "a.gif", "b.gif"}, AWAY + "wait 9000\n", options);
    int first = TraceFind(r, "message Autoloading ..."), done = TraceFind(r, "message b.gif");
    ASSERT_TRUE(first > 0 && done > first) << TraceText(r);
    std::vector<std::pair<int, long>> during = Frames(r, first);
    size_t between = during.size() - Frames(r, done).size();
    EXPECT_GE(between, 4u) << TraceText(r);
    // Up to the end of the load, every frame on its time.
    std::vector<std::pair<int, long>> frames = Frames(r);
    for (size_t i = 1; i < frames.size() && frames[i].second <= r.traceTimes[size_t(done)]; i++)
        EXPECT_EQ(frames[i].second - frames[0].second, 50 * long(i)) << "frame line " << i;
}

} // namespace

namespace {

// A file cut off inside its fourth frame plays the three frames before it, round and
// round.
TEST_F(AnimationRun, ABrokenFilePlaysTheFramesBeforeTheBreak)
{
    AnimatedGif gif = Showcase(), three = Showcase();
    three.frames.resize(3);
    Write("three.gif", three);
    Write("full.gif", gif);
    std::string full = ReadFile(dir + "/full.gif"), prefix = ReadFile(dir + "/three.gif");
    ASSERT_EQ(full.compare(0, prefix.size() - 1, prefix, 0, prefix.size() - 1), 0);
    WriteFile(dir + "/cut.gif", full.substr(0, prefix.size() - 1 + 30));
    options.configLines = {"animate = yes"};
    RunResult r = Run({"cut.gif"}, "wait 2500\n", options);
    std::vector<std::pair<int, long>> frames = Frames(r);
    ASSERT_GE(frames.size(), 6u) << TraceText(r);
    for (size_t i = 0; i < frames.size(); i++)
        EXPECT_EQ(frames[i].first, int(i % 3) + 1) << TraceText(r);
}

} // namespace

namespace {

// A red ball, transparent around it, moving over a canvas whose background colour is
// red as well, each frame cleared after it.
AnimatedGif RedBall()
{
    AnimatedGif gif;
    gif.screenWidth = 12;
    gif.screenHeight = 6;
    gif.global = {255, 0, 0, 255, 255, 255};    // red, and white for the transparent index
    gif.background = 0;
    gif.loop = 0;
    for (int k = 0; k < 4; k++) {
        AnimatedFrame ball = Frame(k * 2, 1, 4, 4, 2, 10, [](int x, int y) {
            return (x == 0 || x == 3) && (y == 0 || y == 3) ? 1 : 0;
        });
        ball.transparent = 1;
        gif.frames.push_back(ball);
    }
    return gif;
}

// The ball is seen from the first frame on, over what lies behind the picture, as nsxiv
// and browsers show it; the screen's red background colour is not painted.
TEST_F(AnimationRun, TheRedBallIsSeenOverARedBackground)
{
    SKIP_WITHOUT_CONVERT();
    AnimatedGif gif = RedBall();
    Coalesced magick;
    ASSERT_TRUE(WriteCoalesced("ball.gif", gif, magick));
    ASSERT_EQ(magick.frames.size(), 4u);
    options.configLines = {"animate = yes"};
    // Frame 1 from 111 ms, frame 2 from 211.
    RunResult r = Run({"ball.gif"}, "wait 160\nsnap f1\nwait 100\nsnap f2\n", options);
    const std::vector<uint8_t> red = {255, 0, 0}, behind(BEHIND, BEHIND + 3);
    int k = 0;
    for (const char *name : {"f1", "f2"}) {
        Picture snap = Snap(name);
        EXPECT_EQ(ViewDiffers(snap, magick.frames[size_t(k)], 12, 6), 0) << name << TraceText(r);
        int ball = 0, clear = 0;
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 12; x++) {
                std::vector<uint8_t> c = SnapColour(snap, VIEW_LEFT + x, VIEW_TOP + y);
                ball += c == red;
                clear += c == behind;
            }
        EXPECT_EQ(ball, 12) << name;            // a 4 x 4 square less its corners
        EXPECT_EQ(ball + clear, 12 * 6) << name;
        k++;
    }
}

// Ten frames on 16 colours; frame 6 covers the canvas, so frames 6 to 10 do not depend
// on frame 5.
AnimatedGif TenFrames()
{
    AnimatedGif gif;
    gif.screenWidth = 24;
    gif.screenHeight = 16;
    gif.global = GlobalColours();
    gif.loop = 0;
    for (int k = 0; k < 10; k++) {
        AnimatedFrame f = Frame(k % 3 * 4, k % 2 * 3, 12, 10, 1, 10, [k](int x, int y) { return (x + y + k) % 16; });
        if (k == 4 || k == 5)
            f = Frame(0, 0, 24, 16, 1, 10, [k](int x, int y) { return (x * 5 + y * 3 + x * y / 3 + k) % 16; });
        gif.frames.push_back(f);
    }
    return gif;
}

// Bad codes half-way through frame 5: it shows what decoded of it, and frames 6 to 10
// follow as ImageMagick composes them from the sound file.
TEST_F(AnimationRun, BadDataInFrameFiveOfTenStillShowsFramesSixToTen)
{
    SKIP_WITHOUT_CONVERT();
    AnimatedGif gif = TenFrames();
    Coalesced magick;
    ASSERT_TRUE(WriteCoalesced("sound.gif", gif, magick));
    ASSERT_EQ(magick.frames.size(), 10u);
    size_t fifth = AnimatedFrameOffset(gif, 4, dir + "/four.gif");
    WriteFile(dir + "/bad.gif", BreakFrameData(ReadFile(dir + "/sound.gif"), fifth));
    std::string script = "wait 200\n";
    for (int k = 2; k <= 10; k++)
        script += "key CTRL+N\nwait 100\nsnap f" + std::to_string(k) + "\n";
    RunResult r = Run({"bad.gif"}, script, options);
    for (int k = 2; k <= 10; k++)
        EXPECT_GE(TraceFind(r, "message Frame " + std::to_string(k) + "/10"), 0) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "message Frame 4/4"), -1);
    for (int k = 6; k <= 10; k++)
        EXPECT_EQ(ViewDiffers(Snap("f" + std::to_string(k)), magick.frames[size_t(k - 1)], 24, 16), 0)
            << "frame " << k;
    // Frame 5: its top row as written, and not the whole of it.
    Picture five = Snap("f5");
    EXPECT_GT(ViewDiffers(five, magick.frames[4], 24, 16), 0);
    int top = 0;
    for (int x = 0; x < 24; x++)
        top += SnapColour(five, VIEW_LEFT + x, VIEW_TOP) != Shown(&magick.frames[4][size_t(x) * 3]);
    EXPECT_EQ(top, 0);
}

struct ComingBackCase {
    const char *what;
    bool animate;
    std::string before;                     // on the animation, before going away
    int frame;                              // the frame it comes back on
    bool plays;                             // it plays on by itself
};

// Away to another image and back: an animation paused or stepped to a frame comes back
// paused on that frame, one playing plays (with the setting and without).
TEST_F(AnimationRun, ComingBackRestoresWhatTheUserLeft)
{
    Write("a.gif", Showcase());
    TestGif still;
    ASSERT_TRUE(WriteTestGif(dir + "/b.gif", still));
    // Showcase: frame 1 at 111 ms, frame 2 at 211, frame 3 at 411.
    const ComingBackCase cases[] = {
        {"paused", true, "wait 330\nkey CTRL+SPACE\nwait 200\n", 2, false},
        {"stepped", false, "wait 300\nkey CTRL+N\nwait 100\nkey CTRL+N\nwait 100\n", 3, false},
        {"played by the key", false, "wait 300\nkey CTRL+SPACE\nwait 300\n", 1, true},
        {"playing", true, "wait 300\n", 1, true},
    };
    for (const ComingBackCase &c : cases) {
        RunOptions o = options;
        o.configLines = {c.animate ? "animate = yes" : "animate = no"};
        RunResult r = Run({"-ns", "a.gif", "b.gif"},
                          c.before + "key n\nwait 500\nkey b\nwait 1500\nsnap back\nkey CTRL+N\nwait 300\n", o);
        int away = TraceFind(r, "message image 2"), back = TraceFind(r, "message image 1", away);
        ASSERT_TRUE(away > 0 && back > away) << c.what << TraceText(r);
        EXPECT_EQ(Frames(r, away).size(), Frames(r, back).size()) << c.what << ": nothing while away";
        std::vector<std::pair<int, long>> frames = Frames(r, back);
        ASSERT_FALSE(frames.empty()) << c.what << TraceText(r);
        EXPECT_EQ(frames[0].first, c.frame) << c.what << TraceText(r);
        // Up to the snap, 1500 ms later: one frame drawn, or the play.
        int snap = TraceFind(r, "snap back", back), key = TraceFindPrefix(r, "message Frame ", snap);
        ASSERT_TRUE(snap > back && key > snap) << c.what << TraceText(r);
        size_t played = frames.size() - Frames(r, snap).size();
        if (c.plays) {
            EXPECT_GE(played, 5u) << c.what << TraceText(r);
        } else {
            EXPECT_EQ(played, 1u) << c.what << TraceText(r);
            EXPECT_EQ(r.trace[size_t(key)], "message Frame " + std::to_string(c.frame + 1) + "/6")
                << c.what;
        }
    }
}

} // namespace
