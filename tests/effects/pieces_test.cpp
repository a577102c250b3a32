// Floating pieces: picking, the drift with its bounce, stale backgrounds, removal.

#include <algorithm>

#include "effects/harness.h"

static uint8_t Stripes(int x, int y)
{
    return uint8_t(2 + (x / 3 + y / 5) % 200);
}

class PiecesTest : public EffectsTest {
protected:
    // Whole seconds of the virtual clock go by.
    static void Idle(int seconds) { PlatformDelay(seconds * 1000); }

    void ExpectPieceShown(const FloatingPiece &piece, const std::vector<uint8_t> &picture)
    {
        EXPECT_EQ(Area(piece.left, piece.top, piece.side, piece.side), picture)
            << "piece at " << piece.left << "," << piece.top;
    }

    static std::vector<uint8_t> PixelsOf(const uint8_t *block, int side)
    {
        return std::vector<uint8_t>(block + 4, block + 4 + side * side);
    }
};

TEST_F(PiecesTest, PickedSquareTakesItsPlaceSideAndDirectionFromTheSelection)
{
    struct Case { int x1, y1, x2, y2, left, top, side, dx; };
    const Case cases[] = {
        {100, 100, 130, 300, 100, 100, 30, 10},     // 30 x 200: 30 square at the upper left
        {300, 100, 200, 160, 200, 100, 60, -10},    // dragged leftward
        {50, 300, 300, 50, 50, 50, 149, 10},        // 150 and more becomes 149
        {100, 380, 160, 420, 100, 360, 40, 10},     // kept above the view's last row
        {620, 50, 580, 100, 560, 50, 40, -10},      // kept left of the view's width
    };
    for (const Case &c : cases) {
        ResetPieces();
        std::vector<uint8_t> before = Screen();
        ASSERT_EQ(PickPiece(c.x1, c.y1, c.x2, c.y2), 1);
        ASSERT_EQ(pieceCount, 1);
        const FloatingPiece &p = pieces[0];
        EXPECT_EQ(p.left, c.left) << c.x1 << "," << c.y1;
        EXPECT_EQ(p.top, c.top) << c.x1 << "," << c.y1;
        EXPECT_EQ(p.side, c.side) << c.x1 << "," << c.y1;
        EXPECT_EQ(p.dx, c.dx) << c.x1 << "," << c.y1;
        std::vector<uint8_t> square = Area(c.left, c.top, c.side, c.side);
        EXPECT_EQ(PixelsOf(p.picture, p.side), square);
        EXPECT_EQ(PixelsOf(p.background, p.side), square);
        EXPECT_EQ(Difference(before, Screen()).count, 0) << "a new piece stays put";
    }
}

TEST_F(PiecesTest, TwentyFirstPieceIsTooMany)
{
    for (int i = 0; i < MAX_PIECES; i++)
        ASSERT_EQ(PickPiece(10 + i, 30, 40 + i, 60), 1);
    EXPECT_EQ(PickPiece(10, 30, 40, 60), 0);
    EXPECT_EQ(pieceCount, MAX_PIECES);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Too many!"});
}

// The step comes every 3 whole seconds; the piece turns at view width - side and at 0.
TEST_F(PiecesTest, PiecesMoveTenPixelsEveryThreeSecondsAndBounce)
{
    SetView(3, 20, 600, 400);
    ASSERT_EQ(PickPiece(530, 100, 570, 140), 1);    // 40 square going right
    ASSERT_EQ(PickPiece(45, 200, 15, 230), 1);      // 30 square going left
    std::vector<uint8_t> right = PixelsOf(pieces[0].picture, 40);
    std::vector<uint8_t> left = PixelsOf(pieces[1].picture, 30);
    struct Step { int seconds, rightLeft, rightDx, leftLeft, leftDx; };
    const Step steps[] = {
        {0, 530, 10, 15, -10},                      // no step at the start time
        {3, 540, 10, 5, -10},
        {2, 540, 10, 5, -10},                       // 5 s: too soon
        {1, 550, 10, 0, 10},
        {3, 560, 10, 10, 10},
        {3, 560, -10, 20, 10},                      // would pass the width: turns there
        {3, 550, -10, 30, 10},
    };
    for (const Step &s : steps) {
        Idle(s.seconds);
        AnimatePieces();
        EXPECT_EQ(pieces[0].left, s.rightLeft) << PlatformSeconds() << " s";
        EXPECT_EQ(pieces[0].dx, s.rightDx) << PlatformSeconds() << " s";
        EXPECT_EQ(pieces[1].left, s.leftLeft) << PlatformSeconds() << " s";
        EXPECT_EQ(pieces[1].dx, s.leftDx) << PlatformSeconds() << " s";
    }
    ExpectPieceShown(pieces[0], right);
    ExpectPieceShown(pieces[1], left);
    // What the pieces left behind is the picture again.
    for (int x = 520; x < 550; x++)
        EXPECT_EQ(At(x, 120), Pattern(x, 120)) << x;
    for (int x = 0; x < 30; x++)
        EXPECT_EQ(At(x, 210), Pattern(x, 210)) << x;
}

// After a redraw, or over another image, the old backgrounds are not put back.
TEST_F(PiecesTest, RedrawnScreenIsNotPaintedOverWithOldBackgrounds)
{
    struct Case { const char *name; bool flag; int entry; };
    const Case cases[] = {{"redraw", true, 0}, {"another image", false, 1}};
    for (const Case &c : cases) {
        ResetPieces();
        imageTable.current = 0;
        PaintPattern();
        ASSERT_EQ(PickPiece(200, 100, 250, 150), 1);
        std::vector<uint8_t> picture = PixelsOf(pieces[0].picture, 50);
        Idle(3);
        AnimatePieces();                    // now at 210, over the first picture
        PaintPattern(Stripes);
        std::vector<uint8_t> redrawn = Screen();
        pictureChanged = c.flag;
        imageTable.current = uint16_t(c.entry);
        Idle(3);
        AnimatePieces();
        EXPECT_EQ(pieces[0].left, 220) << c.name;
        ExpectPieceShown(pieces[0], picture);
        Change change = Difference(redrawn, Screen());
        EXPECT_EQ(change.left, 220) << c.name << ": old background painted back";
        EXPECT_EQ(change.right, 269) << c.name;
        EXPECT_FALSE(pictureChanged);
        // The next step takes the new picture's pixels back with it.
        Idle(3);
        AnimatePieces();
        for (int x = 220; x < 230; x++)
            EXPECT_EQ(At(x, 120), Stripes(x, 120)) << c.name << " " << x;
    }
}

TEST_F(PiecesTest, KillRemovesTheFirstPieceStrictlyAroundThePoint)
{
    std::vector<uint8_t> before = Screen();
    ASSERT_EQ(PickPiece(100, 100, 140, 140), 1);
    ASSERT_EQ(PickPiece(300, 100, 340, 140), 1);
    ASSERT_EQ(PickPiece(120, 120, 160, 160), 1);    // overlaps the first
    Idle(3);
    AnimatePieces();
    EXPECT_EQ(KillPieceAt(110, 100), 0) << "the top edge is outside";
    EXPECT_EQ(KillPieceAt(50, 50), 0);
    EXPECT_EQ(pieceCount, 3);
    EXPECT_EQ(KillPieceAt(135, 125), 1);           // the first of the two there
    ASSERT_EQ(pieceCount, 2);
    EXPECT_EQ(pieces[0].left, 310);
    EXPECT_EQ(pieces[1].left, 130);
    EXPECT_EQ(KillPieceAt(131, 121), 1);
    EXPECT_EQ(KillPieceAt(311, 101), 0) << "the last one";
    EXPECT_EQ(pieceCount, 0);
    // The third piece took the first one's pixels as part of its background, so they
    // come back in the overlap; everywhere else the picture is the original again.
    Change change = Difference(before, Screen());
    EXPECT_GE(change.left, 130);
    EXPECT_LT(change.right, 150);
    EXPECT_GE(change.top, 120);
    EXPECT_LT(change.bottom, 140);
    for (int x = 300; x < 360; x++)
        EXPECT_EQ(At(x, 120), Pattern(x, 120)) << x;
}

// After a switch to a smaller screen the pieces keep their coordinates; what lies off
// the screen is neither drawn nor read.
TEST_F(PiecesTest, PiecesOffTheScreenAfterASwitchDrawNothing)
{
    OpenScreen(4);
    SetView(3, 20, 800, 740);
    PaintPattern();
    ASSERT_EQ(PickPiece(700, 600, 760, 660), 1);
    OpenScreen(0);
    SetView(3, 10, 256, 180);
    PaintPattern();
    std::vector<uint8_t> before = Screen();
    for (int i = 0; i < 3; i++) {
        Idle(3);
        AnimatePieces();
    }
    EXPECT_EQ(pieces[0].left, 196 - 10 * 2);
    EXPECT_EQ(Difference(before, Screen()).count, 0);
}
