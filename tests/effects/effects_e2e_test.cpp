// The effects run end to end with the headless driver: the commands from the panel and
// their hot keys, seen through the trace and snapshots of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "support/viewer_run.h"

namespace {

// A 400 x 300 picture at 640 x 480: the view is at (3, 19), 400 wide, last row 299.
constexpr int VIEW_LEFT = 3, VIEW_TOP = 19, VIEW_WIDTH = 400, VIEW_ROWS = 299;
constexpr int PICTURE_W = 400, PICTURE_H = 300;
// A place for the pointer away from the picture, so its cross stays out of the view.
const std::string AWAY = "move 600 470\n";

int Varied(int x, int y) { return (x * 7 + y * 13 + (x / 16) * (y / 16)) % 64; }
int Plain(int, int) { return 5; }

class EffectsRun : public ViewerRun {
protected:
    void Gif(const std::string &name, int (*pixel)(int, int))
    {
        TestGif gif;
        gif.width = PICTURE_W;
        gif.height = PICTURE_H;
        gif.bitsPerPixel = 6;
        gif.pixel = pixel;
        ViewerRun::Gif(name, gif);
    }

    RunResult Run(const std::string &script, const std::vector<std::string> &files = {"a.gif"})
    {
        return ViewerRun::Run(files, script);
    }

    // A selection dragged from (x1, y1) to (x2, y2).
    static std::string Select(int x1, int y1, int x2, int y2)
    {
        return "click " + std::to_string(x1) + " " + std::to_string(y1) + "\nwait 300\nmove " +
               std::to_string(x2) + " " + std::to_string(y2) + "\nwait 300\nclick " +
               std::to_string(x2) + " " + std::to_string(y2) + "\nwait 400\n";
    }

    Picture Snap(const std::string &name)
    {
        Picture p;
        EXPECT_TRUE(ReadGifPicture(dir + "/snaps/" + name + ".gif", p)) << name;
        if (p.pixels.empty())
            p.pixels.assign(640 * 480, 0);
        return p;
    }

    static uint8_t At(const Picture &p, int x, int y) { return p.pixels[size_t(y) * 640 + x]; }

    static std::vector<uint8_t> Area(const Picture &p, int x, int y, int w, int h)
    {
        std::vector<uint8_t> pixels;
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                pixels.push_back(At(p, x + c, y + r));
        return pixels;
    }

    static int ViewDifferences(const Picture &a, const Picture &b)
    {
        int n = 0;
        for (int y = VIEW_TOP; y <= VIEW_TOP + VIEW_ROWS; y++)
            for (int x = VIEW_LEFT; x < VIEW_LEFT + VIEW_WIDTH; x++)
                n += At(a, x, y) != At(b, x, y);
        return n;
    }

    // Snapshots NAME0 .. NAME(count - 1), each 16 ms after the one before: no frame of
    // an animation (16 or 17 ms) goes by without one.
    static std::string FrameSnaps(const std::string &name, int count)
    {
        std::string script;
        for (int i = 0; i < count; i++)
            script += "snap " + name + std::to_string(i) + "\nwait 16\n";
        return script;
    }

    // Every tile of a picture, by its pixels, with the cell it stands in.
    static std::map<std::vector<uint8_t>, int> Tiles(const Picture &p)
    {
        std::map<std::vector<uint8_t>, int> tiles;
        for (int c = 0; c < 36; c++)
            tiles[Tile(p, c)] = c;
        return tiles;
    }

    // Whether the tile piece (TW x TH) stands at (x, y) of p.
    static bool TileAt(const Picture &p, int x, int y, const std::vector<uint8_t> &piece)
    {
        for (int r = 0; r < TH; r++)
            for (int c = 0; c < TW; c++)
                if (At(p, x + c, y + r) != piece[size_t(r) * TW + c])
                    return false;
        return true;
    }

    // A tile of before that stands off the grid in p, moved from a cell along its row or
    // its column by whole steps of 4 pixels: its number and where it stands.
    static bool SlidingTile(const Picture &before, const Picture &p, int *tile, int *x, int *y)
    {
        for (int c = 0; c < 36 * 36; c++) {
            std::vector<uint8_t> piece = Tile(before, c % 36);
            int cell = c / 36;
            int cx = VIEW_LEFT + (cell % 6) * TW, cy = VIEW_TOP + (cell / 6) * TH;
            for (int d = -(TW / 4) * 4; d < TW; d += 4) {
                const int places[2][2] = {{cx + d, cy}, {cx, cy + d}};
                for (const auto &place : places) {
                    bool inside = place[0] >= VIEW_LEFT && place[0] + TW <= VIEW_LEFT + 6 * TW &&
                                  place[1] >= VIEW_TOP && place[1] + TH <= VIEW_TOP + 6 * TH;
                    if (d != 0 && inside && TileAt(p, place[0], place[1], piece)) {
                        *tile = c % 36;
                        *x = place[0];
                        *y = place[1];
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // The tile grid at 6 a side: 66 x 49 tiles.
    static constexpr int TW = VIEW_WIDTH / 6, TH = VIEW_ROWS / 6;
    static std::vector<uint8_t> Tile(const Picture &p, int c)
    {
        return Area(p, VIEW_LEFT + (c % 6) * TW, VIEW_TOP + (c / 6) * TH, TW, TH);
    }

    // The column where the piece cut at `origin` stands in the rows from top, or -1. The
    // picture at the origin looks like the piece once the piece has moved on.
    static int FindPiece(const Picture &p, const std::vector<uint8_t> &piece, int side, int top,
                         int origin)
    {
        int found = -1;
        for (int x = 0; x + side <= VIEW_LEFT + VIEW_WIDTH + 10; x++)
            if (Area(p, x, top, side, side) == piece && (found < 0 || x != origin))
                found = x;
        return found;
    }
};

TEST_F(EffectsRun, TilesFiveTimesRunsSevenToTenThenFive)
{
    Gif("a.gif", Varied);
    std::string script = "wait 500\n";
    for (int i = 0; i < 5; i++)
        script += ButtonClick(CMD_TILES) + "wait 400\n";
    RunResult r = Run(script);
    EXPECT_TRUE(InOrder(r, {"message 7 tiles", "message 8 tiles", "message 9 tiles",
                            "message 10 tiles", "message 5 tiles"}))
        << TraceText(r);
}

// While the puzzle runs, between two slides, the view holds 35 different tiles of the
// picture and one dark hole; Escape ends it, the picture comes back and the success
// signal sounds. The slides show every step, one a frame: snapshots one frame apart
// for longer than a slide lasts catch the end of one.
TEST_F(EffectsRun, PuzzleEndedByEscapeAfterSomeMoves)
{
    Gif("a.gif", Varied);
    RunResult r = Run("wait 500\n" + AWAY + "wait 500\nsnap before\nkey p\nwait 3000\n" +
                      FrameSnaps("playing", 24) + "key ESC\nwait 800\nsnap after\n");
    Picture before = Snap("before"), after = Snap("after");
    std::map<std::vector<uint8_t>, int> tiles = Tiles(before);
    ASSERT_EQ(tiles.size(), 36u);
    int between = 0;
    for (int i = 0; i < 24; i++) {
        Picture playing = Snap("playing" + std::to_string(i));
        int holes = 0, moved = 0, unknown = 0;
        std::vector<int> seen(36, 0);
        for (int c = 0; c < 36; c++) {
            auto found = tiles.find(Tile(playing, c));
            if (found == tiles.end()) {
                std::map<uint8_t, int> colours;
                for (uint8_t p : Tile(playing, c))
                    colours[p]++;
                // The hole is dark with a light ring; a cell of a slide is anything else.
                if (colours.size() == 2)
                    holes++;
                else
                    unknown++;
            } else {
                EXPECT_EQ(seen[found->second]++, 0) << "a tile shown twice in " << i;
                moved += found->second != c;
            }
        }
        if (holes == 1 && unknown == 0) {
            between++;
            EXPECT_GT(moved, 3) << i;
        }
    }
    EXPECT_GT(between, 0) << "no snapshot between two slides";
    EXPECT_EQ(ViewDifferences(before, after), 0);
    EXPECT_TRUE(InOrder(r, {"snap playing23", "beep 2", "snap after"})) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Exit, sure?"), 0) << "Escape reached the loop";
}

// A slide moves its tile 4 pixels a frame and every position is shown: snapshots one
// frame apart find the tile off the grid, along a row or a column, at most one step
// further on from one snapshot to the next.
TEST_F(EffectsRun, PuzzleSlidesShowEveryStep)
{
    Gif("a.gif", Varied);
    RunResult r = Run("wait 500\n" + AWAY + "wait 500\nsnap before\nkey p\nwait 400\n" +
                      FrameSnaps("slide", 40) + "key ESC\nwait 800\n");
    Picture before = Snap("before");
    int offGrid = 0, steps = 0;
    int lastTile = -1, lastX = 0, lastY = 0;
    for (int i = 0; i < 40; i++) {
        int tile = -1, x = 0, y = 0;
        if (!SlidingTile(before, Snap("slide" + std::to_string(i)), &tile, &x, &y)) {
            lastTile = -1;
            continue;
        }
        offGrid++;
        if (tile == lastTile) {
            int step = std::abs(x - lastX) + std::abs(y - lastY);
            EXPECT_LE(step, 4) << "a step not shown before snapshot " << i;
            steps += step == 4;
        }
        lastTile = tile;
        lastX = x;
        lastY = y;
    }
    EXPECT_GE(offGrid, 5) << "no slide seen on its way";
    EXPECT_GE(steps, 3) << "the slides did not move one step a frame";
    EXPECT_GE(TraceFind(r, "snap slide39"), 0) << TraceText(r);
}

TEST_F(EffectsRun, PuzzleWithAHeldButtonEndsBeforeTheFirstMove)
{
    Gif("a.gif", Varied);
    RunResult r = Run("wait 500\n" + AWAY + "wait 500\nsnap before\ndown\nkey p\nwait 400\n"
                      "snap held\nwait 400\nup\nwait 600\n");
    Picture before = Snap("before");
    EXPECT_EQ(ViewDifferences(before, Snap("held")), 0);
    int key = TraceFind(r, "snap before");
    EXPECT_GE(TraceFind(r, "beep 2", key), 0) << TraceText(r);
}

TEST_F(EffectsRun, RandomSwapsLeaveAPermutationOfTheTiles)
{
    Gif("a.gif", Varied);
    RunResult r = Run("wait 500\n" + AWAY + "wait 500\nsnap before\n" + ButtonClick(CMD_RANDOM) +
                      "wait 600\nsnap swapped\nkey ESC\nwait 800\n" + AWAY +
                      "wait 300\nsnap after\n");
    Picture before = Snap("before"), swapped = Snap("swapped");
    std::map<std::vector<uint8_t>, int> tiles;
    for (int c = 0; c < 36; c++)
        tiles[Tile(before, c)] = c;
    ASSERT_EQ(tiles.size(), 36u);
    std::vector<int> seen(36, 0);
    int moved = 0;
    for (int c = 0; c < 36; c++) {
        auto found = tiles.find(Tile(swapped, c));
        ASSERT_NE(found, tiles.end()) << "cell " << c << " holds no tile";
        EXPECT_EQ(seen[found->second]++, 0) << "a tile shown twice";
        moved += found->second != c;
    }
    EXPECT_GT(moved, 3);
    EXPECT_EQ(ViewDifferences(before, Snap("after")), 0);
    EXPECT_TRUE(InOrder(r, {"snap swapped", "beep 2", "snap after"})) << TraceText(r);
}

// Three pieces: a 30 x 200 selection going right, one dragged leftward, and one that
// meets the view's right side. Snapshots a second apart show where each stands.
TEST_F(EffectsRun, PiecesDriftTenPixelsEveryThreeSecondsAndBounce)
{
    Gif("a.gif", Varied);
    std::string script = "wait 500\n" + AWAY + "wait 500\nsnap before\n";
    script += ButtonClick(CMD_PICKEM) + "wait 400\n" + Select(100, 60, 130, 260);
    script += ButtonClick(CMD_PICKEM) + "wait 400\n" + Select(260, 250, 220, 290);
    script += ButtonClick(CMD_PICKEM) + "wait 400\n" + Select(340, 150, 380, 190);
    script += AWAY;
    for (int i = 0; i < 12; i++)
        script += "wait 1000\nsnap at" + std::to_string(i) + "\n";
    RunResult r = Run(script);
    Picture before = Snap("before");
    struct Piece { int left, top, side, dx; std::vector<int> path; };
    Piece pieces[3] = {{100, 60, 30, 10, {}}, {220, 250, 40, -10, {}}, {340, 150, 40, 10, {}}};
    for (Piece &p : pieces) {
        std::vector<uint8_t> square = Area(before, p.left, p.top, p.side, p.side);
        for (int i = 0; i < 12; i++)
            p.path.push_back(
                FindPiece(Snap("at" + std::to_string(i)), square, p.side, p.top, p.left));
    }
    // Every piece moves at the same moments, exactly three snapshots apart.
    std::vector<int> moments;
    for (int i = 1; i < 12; i++)
        if (pieces[0].path[i] != pieces[0].path[i - 1])
            moments.push_back(i);
    ASSERT_GE(moments.size(), 3u) << "the first piece hardly moved";
    for (size_t k = 1; k < moments.size(); k++)
        EXPECT_EQ(moments[k] - moments[k - 1], 3);
    for (int i = 0; i < 12; i++) {
        int steps = int(std::count_if(moments.begin(), moments.end(), [i](int m) { return m <= i; }));
        EXPECT_EQ(pieces[0].path[i], pieces[0].path[0] + 10 * steps) << i;
        EXPECT_EQ(pieces[1].path[i], pieces[1].path[0] - 10 * steps) << i;
    }
    EXPECT_LT(pieces[1].path[0], 220) << "the leftward piece went right first";
    // The right-hand one stops at view width - side and turns.
    std::vector<int> right = pieces[2].path;
    EXPECT_EQ(*std::max_element(right.begin(), right.end()), VIEW_WIDTH - 40);
    EXPECT_LT(right.back(), VIEW_WIDTH - 40) << "it did not turn";
    EXPECT_TRUE(InOrder(r, {"message Select an area", "message Select an area",
                            "message Select an area"}));
}

TEST_F(EffectsRun, TwentyFirstPieceIsTooMany)
{
    Gif("a.gif", Varied);
    std::string script = "wait 500\n";
    for (int i = 0; i < 21; i++)
        script += ButtonClick(CMD_PICKEM) + "wait 300\n" + Select(30 + 5 * i, 40, 60 + 5 * i, 70);
    RunResult r = Run(script);
    EXPECT_EQ(TraceCount(r, "message Select an area"), 21) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Too many!"), 1) << TraceText(r);
    int last = TraceFind(r, "message Too many!");
    EXPECT_EQ(TraceFind(r, "message Select an area", last), -1) << "not the 21st";
}

// Over the next picture the piece moves without putting back any of the old one.
TEST_F(EffectsRun, AfterNextPiecesMoveOverTheNewPicture)
{
    Gif("a.gif", Varied);
    Gif("b.gif", Plain);
    std::string script = "wait 500\n" + AWAY + "wait 500\nsnap before\n" + ButtonClick(CMD_PICKEM) +
                         "wait 400\n" + Select(150, 100, 210, 160) + AWAY +
                         "wait 3500\nkey n\nwait 7000\nsnap next\n";
    RunResult r = Run(script, {"a.gif", "b.gif"});
    ASSERT_GE(TraceFind(r, "message image 2"), 0) << TraceText(r);
    Picture before = Snap("before"), next = Snap("next");
    std::vector<uint8_t> square = Area(before, 150, 100, 60, 60);
    int left = FindPiece(next, square, 60, 100, 150);
    ASSERT_GT(left, 150) << "the piece is not on the new picture";
    uint8_t plain = At(next, VIEW_LEFT + 5, VIEW_TOP + VIEW_ROWS - 5);
    int old = 0;
    for (int y = VIEW_TOP; y <= VIEW_TOP + VIEW_ROWS; y++)
        for (int x = VIEW_LEFT; x < VIEW_LEFT + VIEW_WIDTH; x++) {
            bool onPiece = x >= left && x < left + 60 && y >= 100 && y < 160;
            old += !onPiece && At(next, x, y) != plain;
        }
    EXPECT_EQ(old, 0) << "pixels of the old picture beside the piece";
}

TEST_F(EffectsRun, KillEmFindsNoneThenRemovesTheClickedPiece)
{
    Gif("a.gif", Varied);
    std::string script = "wait 500\n" + AWAY + "wait 500\nsnap before\n" + ButtonClick(CMD_KILLEM) +
                         "wait 400\n" + ButtonClick(CMD_PICKEM) + "wait 400\n" +
                         Select(150, 100, 210, 160) + AWAY + "wait 4000\n" +
                         ButtonClick(CMD_KILLEM) + "wait 400\nclick 350 280\nwait 400\n" + AWAY +
                         "wait 300\nsnap missed\n" +
                         ButtonClick(CMD_KILLEM) + "wait 400\nclick 185 130\nwait 400\n" + AWAY +
                         "wait 500\nsnap killed\n";
    RunResult r = Run(script);
    // A click beside the pieces ends the command at once; the piece stays.
    EXPECT_TRUE(InOrder(r, {"message None found", "message Select an area",
                            "message Select object", "message ", "message Select object",
                            "message "}))
        << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Select object"), 2) << TraceText(r);
    Picture before = Snap("before");
    EXPECT_GT(ViewDifferences(before, Snap("missed")), 0) << "the piece is gone or never moved";
    EXPECT_EQ(ViewDifferences(before, Snap("killed")), 0) << "the picture is not back";
}

TEST_F(EffectsRun, MagnificationValuesShown)
{
    struct Case { int command, presses; std::vector<std::string> shown; };
    const Case cases[] = {
        {CMD_MAG_MINUS, 3, {"4 %", "-5 %", "-5 %"}},
        {CMD_MAG_PLUS, 10, {"25 %", "35 %", "45 %", "55 %", "65 %", "75 %", "85 %", "95 %",
                            "105 %", "105 %"}},
    };
    Gif("a.gif", Varied);
    for (const Case &c : cases) {
        std::string script = "wait 500\n";
        for (int i = 0; i < c.presses; i++)
            script += ButtonClick(c.command) + "wait 300\n";
        RunResult r = Run(script);
        std::vector<std::string> shown;
        for (const std::string &line : r.trace)
            if (line.size() > 10 && line.back() == '%')
                shown.push_back(line.substr(8));
        EXPECT_EQ(shown, c.shown) << TraceText(r);
    }
}

// A selection of 200 works as 150: 109 pixels up to the pointer magnified to 149.
TEST_F(EffectsRun, GlassFollowsThePointerAndLeavesNoTrace)
{
    Gif("a.gif", Varied);
    RunResult r = Run("wait 500\n" + AWAY + "wait 500\nsnap before\nkey g\nwait 400\n" +
                      Select(50, 50, 250, 250) + "move 200 200\nwait 300\nsnap glass\n"
                      "key ESC\nwait 400\n" + AWAY + "wait 300\nsnap after\n");
    EXPECT_TRUE(InOrder(r, {"message Select Area", "message "})) << TraceText(r);
    Picture before = Snap("before"), glass = Snap("glass");
    int errors = 0;
    for (int i = 0; i < 149 && errors < 5; i++)
        for (int j = 0; j < 149 && errors < 5; j++)
            if (At(glass, 91 + j, 91 + i) != At(before, 91 + 109 * j / 149, 91 + 109 * i / 149)) {
                ADD_FAILURE() << "glass pixel " << j << "," << i;
                errors++;
            }
    EXPECT_EQ(At(glass, 240, 150), At(before, 240, 150)) << "the glass is wider than 149";
    EXPECT_EQ(ViewDifferences(before, Snap("after")), 0);
    EXPECT_EQ(TraceCount(r, "message Exit, sure?"), 0) << "Escape reached the loop";
}

// A 30 x 200 selection makes a lens 30 square at its lower right with 15 rings; the
// next selection is cut short by Escape, which ends the command.
TEST_F(EffectsRun, LensOnANarrowSelection)
{
    for (int command : {CMD_CONVEX, CMD_CONCAVE}) {
        Gif("a.gif", Varied);
        RunResult r = Run("wait 500\n" + AWAY + "wait 500\nsnap before\n" + ButtonClick(command) +
                          "wait 400\n" + Select(100, 50, 130, 250) + AWAY +
                          "wait 300\nsnap lens\nkey ESC\nwait 500\n");
        std::vector<std::string> shown;
        for (const std::string &line : r.trace)
            if (line.size() > 10 && line.back() == '%')
                shown.push_back(line.substr(8));
        std::vector<std::string> wanted;
        for (int i = 0; i < 15; i++)
            wanted.push_back(std::to_string(i * 100 / 15) + " %");
        wanted.push_back("100 %");
        EXPECT_EQ(shown, wanted) << TraceText(r);
        Picture before = Snap("before"), lens = Snap("lens");
        int inside = 0, outside = 0;
        for (int y = VIEW_TOP; y <= VIEW_TOP + VIEW_ROWS; y++)
            for (int x = VIEW_LEFT; x < VIEW_LEFT + VIEW_WIDTH; x++) {
                bool in = x >= 100 && x <= 130 && y >= 220 && y <= 250;
                (in ? inside : outside) += At(before, x, y) != At(lens, x, y);
            }
        EXPECT_GT(inside, 0) << command;
        EXPECT_EQ(outside, 0) << command;
        EXPECT_EQ(TraceCount(r, "message Exit, sure?"), 0) << "Escape reached the loop";
        EXPECT_EQ(r.trace.back().rfind("exit", 0), 0u);
    }
}

} // namespace
