// The overview in the real viewer: Enter shows the set's thumbnails in their colours,
// arrows, a double click and Enter open the chosen picture, Escape goes back; broken,
// truncated, huge, interlaced and animated files and a file removed meanwhile each get
// their thumbnail or their mark.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/animated_gifs.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "view/colour.h"

namespace {

using Colour = std::vector<uint8_t>;

// 640 x 480: thumbnails of at most 96 x 72, the first box's corner at (12, 4), a cell
// 104 pixels wide.
constexpr int BOX_LEFT = 12, BOX_TOP = 4, CELL_WIDTH = 104, BOX_WIDTH = 96, BOX_HEIGHT = 72;

// Left edge of box i in the top row, counted from 0: box 2 starts at 12 + 2 * 104 = 220, and half
// of BOX_WIDTH more gives its centre, 268.
int BoxX(int i) { return BOX_LEFT + i * CELL_WIDTH; }

// Looks the pixel's index up in the snapshot's own palette, three bytes an entry, so colours
// compare equal whatever index they were given. Nothing is checked: the snapshot must have been
// read and (x, y) must lie inside it.
Colour SnapColour(const Picture &snap, int x, int y)
{
    const uint8_t *rgb = &snap.palette[snap.pixels[size_t(y) * snap.width + x] * 3];
    return {rgb[0], rgb[1], rgb[2]};
}

Colour Shown(int r, int g, int b)
{
    // A file's 8-bit channel goes down to 6 bits and back up, so it can come out different from
    // the file's own value; the expected colour has to take the same trip.
    return {uint8_t(To6Bit(uint8_t(r)) * 255 / 63), uint8_t(To6Bit(uint8_t(g)) * 255 / 63),
            uint8_t(To6Bit(uint8_t(b)) * 255 / 63)};
}

// The interface's 6-bit colours as the snapshot widens them.
Colour Interface(int r, int g, int b)
{
    // The division drops the fraction: 45 gives 182, 50 gives 202 and 63 gives 255.
    return {uint8_t(r * 255 / 63), uint8_t(g * 255 / 63), uint8_t(b * 255 / 63)};
}

const Colour RED_MARK = Interface(63, 0, 0), GREY_MARK = Interface(45, 45, 45),
             YELLOW_FRAME = Interface(50, 50, 0);

// One bit a pixel needs a table of two colours; every pixel takes entry 0, so the black entry 1
// does not show. The colour passed in must hold three channels.
TestGif Solid(const Colour &c, int width = 24, int height = 20)
{
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.bitsPerPixel = 1;
    gif.colours = {c[0], c[1], c[2], 0, 0, 0};
    gif.pixel = [](int, int) { return 0; };
    return gif;
}

const Colour SIX[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                       {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// The width is checked because the box constants hold only for a screen 640 pixels wide.
bool Snap(const std::string &dir, const std::string &name, Picture &snap)
{
    return ReadGifPicture(dir + "/snaps/" + name + ".gif", snap) && snap.width == 640;
}

struct Overview : ViewerRun {
    // Returns bare names, a.gif to f.gif, in an order that matters: a file's place in the list is
    // also its box in the overview and its colour's place in SIX.
    std::vector<std::string> SixFiles()
    {
        std::vector<std::string> files;
        for (int i = 0; i < 6; i++) {
            files.push_back(std::string(1, char('a' + i)) + ".gif");
            Gif(files.back(), Solid(SIX[i]));
        }
        return files;
    }
};

TEST_F(Overview, SixPicturesShowSixThumbnailsOfTheirColours)
{
    RunOptions options;
    options.driverLines = {"mouse = no"};
    RunResult r = Run(SixFiles(), "wait 100\nkey ENTER\nwait 500\nsnap grid\n", options);
    Picture snap;
    ASSERT_TRUE(Snap(dir, "grid", snap)) << TraceText(r);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        // 24 x 20 enlarged three times: 72 x 60 in the middle of its box.
        int cx = BoxX(i) + BOX_WIDTH / 2, cy = BOX_TOP + BOX_HEIGHT / 2;
        EXPECT_EQ(SnapColour(snap, cx, cy), Shown(SIX[i][0], SIX[i][1], SIX[i][2]));
        // The margins are (96 - 72) / 2 = 12 across and (72 - 60) / 2 = 6 down, so (12, 6) is the
        // thumbnail's first pixel and (11, 5), just outside it, is still black.
        EXPECT_EQ(SnapColour(snap, BoxX(i) + 12, BOX_TOP + 6), Shown(SIX[i][0], SIX[i][1], SIX[i][2]));
        EXPECT_EQ(SnapColour(snap, BoxX(i) + 11, BOX_TOP + 5), Colour({0, 0, 0}));
    }
    // The seventh cell is empty, and the first is framed.
    EXPECT_EQ(SnapColour(snap, BoxX(6 % 6) - 4, BOX_TOP - 4), YELLOW_FRAME);
}

TEST_F(Overview, KeysAndADoubleClickOpenTheChosenPictureAndEscapeGoesBack)
{
    std::vector<std::string> files = SixFiles();
    // The clicks at (268, 40) hit the centre of the third box, 12 + 2 * 104 + 48 across and 4 + 36
    // down. Two clicks 150 apart open c.gif; a lone click only chooses it, so that case needs
    // Enter as well.
    struct Case {
        const char *name, *script;
        int mouse;
        const char *title;                  // the picture shown at the end
    } cases[] = {
        {"right then enter", "key ENTER\nwait 300\nkey RIGHT\nkey ENTER\nwait 500\n", 0, "b.gif"},
        {"end then enter", "key ENTER\nwait 300\nkey END\nkey ENTER\nwait 500\n", 0, "f.gif"},
        {"escape", "key ENTER\nwait 300\nkey RIGHT\nkey ESC\nwait 500\n", 0, "a.gif"},
        {"enter on the current one", "key ENTER\nwait 300\nkey ENTER\nwait 500\n", 0, "a.gif"},
        {"double click", "key ENTER\nwait 1000\nclick 268 40\nwait 150\nclick 268 40\nwait 500\n", 1,
         "c.gif"},
        {"one click chooses", "key ENTER\nwait 1000\nclick 268 40\nwait 800\nkey ENTER\nwait 500\n", 1,
         "c.gif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        if (!c.mouse)
            options.driverLines = {"mouse = no"};
        RunResult r = Run(files, std::string("wait 100\n") + c.script, options);
        // Pictures shown earlier can leave title lines too, so only the last one tells what is up
        // at the end. rfind from position 0 matches just the start of a line.
        int last = -1;
        for (size_t i = 0; i < r.trace.size(); i++)
            if (r.trace[i].rfind("title ", 0) == 0)
                last = int(i);
        ASSERT_GE(last, 0) << TraceText(r);
        EXPECT_EQ(r.trace[size_t(last)], std::string("title ") + c.title + " - Lumorama") << TraceText(r);
    }
}

std::string Truncated(const std::string &bytes) { return bytes.substr(0, bytes.size() / 2); }

TEST_F(Overview, BadFilesGetTheirMarksAndTheInterlacedMessageOnlyWhenOpened)
{
    const Colour green = {0, 255, 0}, blue = {0, 0, 255};
    Gif("good.gif", Solid(green));
    WriteFile(dir + "/broken.gif", "GIF89a this is no picture");
    // Large enough that half of the file still holds the header and the cut falls in the pixel
    // data. It is only the source of truncated.gif and is not given to the viewer.
    Gif("whole.gif", Solid(green, 200, 200));
    WriteFile(dir + "/truncated.gif", Truncated(ReadFile(dir + "/whole.gif")));
    Gif("big.gif", Solid(blue, 3000, 3000));
    TestGif interlaced = Solid(green);
    interlaced.interlaced = true;
    Gif("interlaced.gif", interlaced);
    AnimatedGif anim;
    anim.screenWidth = 24;
    anim.screenHeight = 20;
    // Entry 0 is red and entry 1 green. The first frame is all red and the second all green, so
    // the thumbnail's colour tells which frame it was made from.
    anim.global = {255, 0, 0, 0, 255, 0};
    AnimatedFrame first, second;
    first.width = 24, first.height = 20;
    first.pixel = [](int, int) { return 0; };
    second = first;
    second.pixel = [](int, int) { return 1; };
    anim.frames = {first, second};
    ASSERT_TRUE(WriteAnimatedGif(dir + "/anim.gif", anim));

    RunOptions options;
    options.driverLines = {"mouse = no"};
    // The overview, then the interlaced one opened.
    RunResult r = Run({"-ns", "good.gif", "broken.gif", "truncated.gif", "big.gif", "interlaced.gif", "anim.gif"},
                      "wait 100\nkey ENTER\nwait 2000\nsnap grid\nkey END\nkey LEFT\nkey ENTER\nwait 5000\n",
                      options);
    Picture snap;
    ASSERT_TRUE(Snap(dir, "grid", snap)) << TraceText(r);
    auto centre = [&](int i) { return SnapColour(snap, BoxX(i) + BOX_WIDTH / 2, BOX_TOP + BOX_HEIGHT / 2); };
    auto corner = [&](int i) { return SnapColour(snap, BoxX(i), BOX_TOP); };
    EXPECT_EQ(centre(0), Shown(0, 255, 0));
    for (int i : {1, 2}) {                  // a red cross in a red frame
        EXPECT_EQ(centre(i), RED_MARK) << i;
        EXPECT_EQ(corner(i), RED_MARK) << i;
    }
    EXPECT_EQ(centre(3), Shown(0, 0, 255));  // 3000 x 3000 reduced to 72 x 72
    // The height is the limit, which leaves (96 - 72) / 2 = 12 black columns on either side and no
    // rows above: the picture starts at (12, 0) of its box.
    EXPECT_EQ(SnapColour(snap, BoxX(3) + 12, BOX_TOP), Shown(0, 0, 255));
    EXPECT_EQ(SnapColour(snap, BoxX(3) + 11, BOX_TOP), Colour({0, 0, 0}));
    EXPECT_EQ(centre(4), RED_MARK);         // a red bar in a grey frame: refused
    EXPECT_EQ(corner(4), GREY_MARK);
    EXPECT_EQ(centre(5), Shown(255, 0, 0));  // the first frame
    int snapAt = TraceFind(r, "snap grid");
    // The first message anywhere must also be the first after the snapshot, so drawing the
    // overview gave none. The two searches would agree as well if the message never came, which
    // the next check rules out.
    EXPECT_EQ(TraceFind(r, "message Interlaced!"), TraceFind(r, "message Interlaced!", snapAt)) << TraceText(r);
    EXPECT_GT(TraceFind(r, "message Interlaced!", snapAt), snapAt) << TraceText(r);
}

TEST_F(Overview, AFileRemovedMeanwhileKeepsItsThumbnailOrShowsItCannotBeRead)
{
    std::vector<std::string> files = SixFiles();
    RunOptions options;
    // The test removes files while the viewer runs, so the script's waits have to pass in real
    // time: the 1500 after each of the first two snaps is the room for the removal.
    options.driverLines = {"mouse = no", "clock = real"};
    // c.gif goes before the overview (its thumbnail cannot be made), d.gif once it is
    // up (its thumbnail stays); opening d.gif then fails and a.gif stays.
    ViewerProcess viewer = StartViewer(
        dir, {"-q", "a.gif", "b.gif", "c.gif", "d.gif", "e.gif", "f.gif"},
        "wait 200\nsnap started\nwait 1500\nkey ENTER\nwait 1000\nsnap up\nwait 1500\nsnap after\n"
        "key RIGHT\nkey RIGHT\nkey RIGHT\nkey ENTER\nwait 3000\n",
        options);
    ASSERT_TRUE(WaitForTraceLine(viewer, "snap started", 20000));
    std::remove((dir + "/c.gif").c_str());
    ASSERT_TRUE(WaitForTraceLine(viewer, "snap up", 20000));
    std::remove((dir + "/d.gif").c_str());
    RunResult r = FinishViewer(viewer, 30000);
    EXPECT_EQ(r.status, 0);
    Picture up, after;
    ASSERT_TRUE(Snap(dir, "up", up)) << TraceText(r);
    ASSERT_TRUE(Snap(dir, "after", after)) << TraceText(r);
    int cy = BOX_TOP + BOX_HEIGHT / 2;
    EXPECT_EQ(SnapColour(up, BoxX(2) + BOX_WIDTH / 2, cy), RED_MARK);
    EXPECT_EQ(SnapColour(up, BoxX(2), BOX_TOP), RED_MARK);
    // d.gif is entry 3, yellow. The first snapshot is taken before its removal and the second
    // after it, and both must show the same thumbnail.
    for (const Picture *p : {&up, &after})
        EXPECT_EQ(SnapColour(*p, BoxX(3) + BOX_WIDTH / 2, cy), Shown(255, 255, 0));
    EXPECT_GE(TraceFind(r, "message Cannot open"), 0) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "title d.gif"), -1) << TraceText(r);
}

}  // namespace
