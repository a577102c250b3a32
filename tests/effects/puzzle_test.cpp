// The sliding-tile puzzle: the move rule, the slides and the hole mark.

#include <map>

#include "effects/harness.h"
#include "effects/puzzle.h"

// Kinds 0 to 3 look for a tile left, right, above and below the hole in a 6 x 6 grid. Only kind 0
// at column 0 has a substitute, the right neighbour; the other edges refuse the move.
TEST(PuzzleRule, NeighbourOfTheHoleByKind)
{
    struct Case { int d, column, row, tileColumn, tileRow; bool moves; };
    const Case cases[] = {
        {0, 3, 3, 2, 3, true}, {1, 3, 3, 4, 3, true}, {2, 3, 3, 3, 2, true},
        {3, 3, 3, 3, 4, true},
        {0, 0, 2, 1, 2, true},              // column 0: taken as the right neighbour
        {1, 5, 2, 0, 0, false}, {2, 4, 0, 0, 0, false}, {3, 4, 5, 0, 0, false},
        {0, 5, 5, 4, 5, true}, {3, 0, 0, 0, 1, true},
    };
    for (const Case &c : cases) {
        int column = -1, row = -1;
        bool moves = PuzzleNeighbour(c.d, c.column, c.row, 6, &column, &row);
        EXPECT_EQ(moves, c.moves) << c.d << " at " << c.column << "," << c.row;
        if (moves && c.moves) {
            EXPECT_EQ(column, c.tileColumn) << c.d << " at " << c.column << "," << c.row;
            EXPECT_EQ(row, c.tileRow) << c.d << " at " << c.column << "," << c.row;
        }
    }
}

// Recognises tiles by their pixels: the original content of a cell maps to its index, column + 6 *
// row, so column 2 of row 3 is 20. This needs 36 distinct cells, which SetUp asserts.
class PuzzleTest : public EffectsTest {
protected:
    TileGrid grid;
    std::map<std::vector<uint8_t>, int> tiles;      // content -> cell it came from

    void SetUp() override
    {
        // The base opens the screen and paints the pattern, so it must run before the cells are
        // recorded.
        EffectsTest::SetUp();
        grid = TileSize();
        for (int c = 0; c < 36; c++)
            tiles[Cell(c % 6, c / 6)] = c;
        ASSERT_EQ(tiles.size(), 36u) << "the pattern repeats";
    }

    std::vector<uint8_t> Cell(int column, int row)
    {
        return Area(TileLeft(grid, column), TileTop(grid, row), grid.width, grid.height);
    }

    // The original cell whose tile a cell shows, or -1.
    int TileIn(int column, int row)
    {
        // Only a match of every pixel counts, so a hole mark or a half-slid tile gives -1.
        auto found = tiles.find(Cell(column, row));
        return found == tiles.end() ? -1 : found->second;
    }

    // Dark with a light ring around a dark centre.
    void ExpectHoleMark(int column, int row)
    {
        int x = TileLeft(grid, column), y = TileTop(grid, row);
        int cx = x + grid.width / 2, cy = y + grid.height / 2;
        // The pattern starts at 2, so pixels of 0 and 1 cannot be left over from a tile.
        for (uint8_t p : Cell(column, row))
            ASSERT_LE(p, 1) << "the hole is not dark at " << column << "," << row;
        EXPECT_EQ(At(x, y), darkestColour);
        EXPECT_EQ(At(cx, cy), darkestColour);
        EXPECT_EQ(At(cx + grid.width * 25 / 100, cy), brightestColour);
        EXPECT_EQ(At(cx, cy + grid.height * 30 / 100 - 1), brightestColour);
    }

    // Skips values so that the next three give the wanted hole and move kind.
    void StartWith(int wantColumn, int wantRow, int wantKind)
    {
        // GeneratorValues restarts the generator after looking ahead, so dropping the first j
        // values makes v[j] the puzzle's next draw: row first, then column, then kind. With 14,
        // 12, 8 the hole is in row 14 % 6 = 2, column 0, and the kind is 8 % 4 = 0. A negative
        // wish accepts any row or column.
        std::vector<int> v = GeneratorValues(4000);
        for (size_t j = 0; j + 2 < v.size(); j++) {
            bool column = wantColumn < 0 || v[j + 1] % 6 == wantColumn;
            bool row = wantRow < 0 || v[j] % 6 == wantRow;
            if (column && row && v[j + 2] % 4 == wantKind) {
                for (size_t k = 0; k < j; k++)
                    PlatformRand();
                hole = {v[j + 1] % 6, v[j] % 6};
                return;
            }
        }
        FAIL() << "no such start in the generator's values";
    }
    std::pair<int, int> hole;
};

TEST_F(PuzzleTest, HoleInColumnZeroTakesTheTileOnItsRight)
{
    StartWith(0, -1, 0);
    int row = hole.second;
    QueueKeys(1);
    RunPuzzle();
    EXPECT_EQ(TileIn(0, row), 1 + 6 * row);
    ExpectHoleMark(1, row);
    // For row 2, tile 13 now stands in cell 12 and cell 13 is the hole; the other 34 cells must be
    // untouched.
    for (int c = 0; c < 36; c++) {
        if (c != 6 * row && c != 1 + 6 * row) {
            EXPECT_EQ(TileIn(c % 6, c / 6), c) << c;
        }
    }
}

TEST_F(PuzzleTest, HoleInRowZeroMakesNoMoveUpward)
{
    StartWith(-1, 0, 2);
    std::vector<uint8_t> before = Screen();
    QueueKeys(1);
    RunPuzzle();
    EXPECT_EQ(Difference(before, Screen()).count, 0) << "no mark for the first hole either";
}

// Fifty turns: every cell but the hole shows one of the tiles, each at most once, the
// hole carries its mark, and nothing outside the grid changed.
TEST_F(PuzzleTest, TurnsLeaveTilesInPlaceOfEachOtherAndOneMarkedHole)
{
    std::vector<uint8_t> before = Screen();
    QueueKeys(50);
    RunPuzzle();
    std::vector<int> seen(36, 0);
    int holes = 0;
    for (int c = 0; c < 36; c++) {
        int tile = TileIn(c % 6, c / 6);
        if (tile < 0) {
            ExpectHoleMark(c % 6, c / 6);
            holes++;
        } else {
            // The count is read before it is raised, so a second sighting finds 1. With one hole
            // and 35 distinct tiles, one original tile is gone, since the first slide covers the
            // tile at the starting hole.
            EXPECT_EQ(seen[tile]++, 0) << "tile " << tile << " twice";
        }
    }
    EXPECT_EQ(holes, 1);
    Change change = Difference(before, Screen());
    EXPECT_GE(change.left, viewLeft);
    EXPECT_GE(change.top, viewTop);
    EXPECT_LT(change.right, viewLeft + 6 * grid.width);
    EXPECT_LT(change.bottom, viewTop + 6 * grid.height);
    EXPECT_FALSE(KeyAvailable()) << "Escape ended the puzzle";
}

TEST_F(PuzzleTest, HeldButtonEndsThePuzzleBeforeTheFirstMove)
{
    std::vector<uint8_t> before = Screen();
    PlatformQueueMouse(0, 0, 1);
    QueueKeys(3);
    RunPuzzle();
    EXPECT_EQ(Difference(before, Screen()).count, 0);
    EXPECT_TRUE(KeyAvailable()) << "no key was read";
}

TEST_F(PuzzleTest, ViewNarrowerThanTheGridDrawsNothing)
{
    // Four columns cannot hold six tiles of even one pixel. The grid member still has the sizes of
    // the old view, so the whole screen is compared instead of cells.
    SetView(3, 20, 4, 3);
    std::vector<uint8_t> before = Screen();
    QueueKeys(20);
    RunPuzzle();
    EXPECT_EQ(Difference(before, Screen()).count, 0);
}
