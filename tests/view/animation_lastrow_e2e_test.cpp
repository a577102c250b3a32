// The real program redraws the whole view, its last row too: the frames of animations of
// one row and of a height that leaves one row in the last store block, and a still
// picture drawn again after a zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/animated_gifs.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "view/colour.h"

namespace {

constexpr int VIEW_LEFT = 3, VIEW_TOP = 19;    // the view of a small picture at 640 x 480
constexpr int VIEW_WIDTH = 512;                 // the widest view there

std::vector<uint8_t> Colours()
{
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16; i++)
        rgb.insert(rgb.end(), {uint8_t(i * 16 + 5), uint8_t(250 - i * 12), uint8_t((i * 73) % 256)});
    return rgb;
}

// Frame k's colour index at (x, y): every pixel changes from one frame to the next.
int FramePixel(int k, int x, int y)
{
    return (x / 3 + y + 5 * k) % 16;
}

AnimatedGif Frames(int width, int height, int count)
{
    AnimatedGif gif;
    gif.screenWidth = width;
    gif.screenHeight = height;
    gif.global = Colours();
    gif.loop = 0;
    for (int k = 0; k < count; k++) {
        AnimatedFrame f;
        f.width = width;
        f.height = height;
        f.pixel = [k](int x, int y) { return FramePixel(k, x, y); };
        gif.frames.push_back(f);
    }
    return gif;
}

// The screen rows of the view in the snapshot that are not frame k at zoom f from column
// left on, as the display shows its colours (6 bits, widened again by the snapshot).
std::string RowsThatDiffer(const Picture &snap, const std::vector<uint8_t> &colours, int k,
                           int width, int height, int f, int left)
{
    std::string rows;
    int columns = std::min(width * f - left * f, VIEW_WIDTH);
    for (int sy = 0; sy < height * f; sy++) {
        bool same = true;
        for (int sx = 0; sx < columns && same; sx++) {
            const uint8_t *shown =
                &snap.palette[snap.pixels[size_t(VIEW_TOP + sy) * snap.width + VIEW_LEFT + sx] * 3];
            const uint8_t *want = &colours[size_t(FramePixel(k, left + sx / f, sy / f)) * 3];
            for (int c = 0; c < 3; c++)
                same = same && shown[c] == To6Bit(want[c]) * 255 / 63;
        }
        if (!same)
            rows += " " + std::to_string(sy);
    }
    return rows;
}

struct LastRowCase {
    int width, height, frames;
    std::string keys;                       // script lines before the frames are stepped
    int zoom;                               // that the keys leave
    int left;                               // the first column in view
};

using LastRowRun = StillPointerRun;

// 600 wide: blocks of 54 rows, so 55 rows leave one row in the last block. Each frame
// that Ctrl+N brings, and the still picture after the keys, is the whole view. (Zoom 2
// of a picture 600 wide scrolls (1200 - 512) / 10 / 2 = 34 columns right, and zoom 1
// keeps that.)
TEST_F(LastRowRun, EveryFrameFillsTheViewDownToItsLastRow)
{
    const LastRowCase cases[] = {
        {600, 55, 1, "key u\nwait 100\nkey d\nwait 100\n", 1, 34},
        {200, 55, 1, "key u\nwait 100\n", 2, 0},
        {600, 55, 3, "", 1, 0},
        {600, 109, 3, "", 1, 0},
        {1, 1, 3, "", 1, 0},
        {5, 1, 3, "", 1, 0},
        {5, 1, 3, "key u\nwait 100\n", 2, 0},
        {1, 1, 3, "key u\nwait 100\nkey u\nwait 100\n", 3, 0},
    };
    const std::vector<uint8_t> colours = Colours();
    for (const LastRowCase &c : cases) {
        std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                           std::to_string(c.frames) + " frames, zoom " + std::to_string(c.zoom);
        ASSERT_TRUE(WriteAnimatedGif(dir + "/a.gif", Frames(c.width, c.height, c.frames))) << what;
        // The frames after frame 1, and frame 1 again; a still picture once after the keys.
        std::string script = "wait 200\n" + c.keys + "snap s1\n";
        for (int k = 2; c.frames > 1 && k <= c.frames + 1; k++)
            script += "key CTRL+N\nwait 100\nsnap s" + std::to_string(k) + "\n";
        RunResult r = RunViewer(dir, {"-q", "a.gif"}, script, options);
        ASSERT_EQ(r.status, 0) << what << r.err;
        for (int k = 1; k <= (c.frames > 1 ? c.frames + 1 : 1); k++) {
            int frame = (k - 1) % c.frames;
            if (k > 1) {
                EXPECT_GE(TraceFind(r, "message Frame " + std::to_string(frame + 1) + "/" +
                                           std::to_string(c.frames)),
                          0)
                    << what << TraceText(r);
            }
            Picture snap;
            ASSERT_TRUE(ReadGifPicture(dir + "/snaps/s" + std::to_string(k) + ".gif", snap)) << what;
            ASSERT_EQ(snap.width, 640) << what;
                        EXPECT_EQ(RowsThatDiffer(snap, colours, frame, c.width, c.height, c.zoom, c.left), "")
                << what << ", snapshot " << k << " (frame " << frame + 1 << ")";
        }
    }
}

} // namespace
