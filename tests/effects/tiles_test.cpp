// The tile grid, the tile count and the random swaps.

#include <algorithm>
#include <map>

#include "effects/harness.h"

// Checks the tile effect through shared state: the view and tilesPerSide determine the grid
// TileSize returns, and TileLeft and TileTop turn its cells into screen positions. Swaps are
// judged by comparing pixels read before and after. The random swaps are predicted by replaying
// the same generator values on a plain array of cell numbers.
TEST_F(EffectsTest, TileSizeFollowsTheViewUpToTwoHundred)
{
    struct Case { int width, lastRow, tiles, tileWidth, tileHeight; };
    // Division truncates: 400 / 6 gives 66. In the second case 2100 / 5 = 420 and 1500 / 5 = 300
    // both come down to 200.
    const Case cases[] = {
        {600, 400, 6, 100, 66},
        {2100, 1500, 5, 200, 200},          // capped: the grid stops short of the edges
        {640, 480, 10, 64, 48},
        {4, 30, 6, 0, 5},                   // narrower than the grid
    };
    for (const Case &c : cases) {
        SetView(3, 20, c.width, c.lastRow);
        tilesPerSide = uint8_t(c.tiles);
        TileGrid grid = TileSize();
        EXPECT_EQ(grid.n, c.tiles);
        EXPECT_EQ(grid.width, c.tileWidth) << c.width;
        EXPECT_EQ(grid.height, c.tileHeight) << c.lastRow;
    }
    SetView(3, 20, 600, 400);
    tilesPerSide = 6;
    TileGrid grid = TileSize();
    EXPECT_EQ(TileLeft(grid, 2), 3 + 2 * 100);
    EXPECT_EQ(TileTop(grid, 3), 20 + 3 * 66);
}

TEST_F(EffectsTest, TilesCountsFromFiveToTen)
{
    // The count steps before it is reported, so a start at 6 gives 7 first; seven calls take it
    // past the wrap from 10 to 5.
    for (int i = 0; i < 7; i++)
        Tiles();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"7 tiles", "8 tiles", "9 tiles",
                                                     "10 tiles", "5 tiles", "6 tiles",
                                                     "7 tiles"}));
}

TEST_F(EffectsTest, SwapTilesExchangesTwoCellsAndNothingElse)
{
    SetView(3, 20, 600, 400);
    TileGrid grid = TileSize();
    std::vector<uint8_t> a = Area(TileLeft(grid, 1), TileTop(grid, 2), 100, 66);
    std::vector<uint8_t> b = Area(TileLeft(grid, 5), TileTop(grid, 0), 100, 66);
    std::vector<uint8_t> before = Screen();
    SwapTiles(grid, 1, 2, 5, 0);
    EXPECT_EQ(Area(TileLeft(grid, 1), TileTop(grid, 2), 100, 66), b);
    EXPECT_EQ(Area(TileLeft(grid, 5), TileTop(grid, 0), 100, 66), a);
    // The bounds are inclusive and span both cells: x from 103 to 602, y from 20 to 217.
    Change change = Difference(before, Screen());
    EXPECT_EQ(change.left, TileLeft(grid, 1));
    EXPECT_EQ(change.right, TileLeft(grid, 5) + 99);
    EXPECT_EQ(change.top, TileTop(grid, 0));
    EXPECT_EQ(change.bottom, TileTop(grid, 2) + 65);
    SwapTiles(grid, 3, 3, 3, 3);            // the same tile: nothing changes
    // Repeating a swap undoes it, so the screen must equal the first copy.
    SwapTiles(grid, 1, 2, 5, 0);
    EXPECT_EQ(Difference(before, Screen()).count, 0);
}

// Each swap takes four values: column A, row A, column B, row B.
TEST_F(EffectsTest, RandomSwapsLeaveAPermutationOfTheTiles)
{
    // Reading ahead must leave the generator where it was, or the swaps would draw other values
    // than these 28.
    std::vector<int> values = GeneratorValues(4 * 7);
    TileGrid grid = TileSize();
    std::map<std::vector<uint8_t>, int> tiles;      // content -> cell
    std::vector<int> cells(36);
    for (int c = 0; c < 36; c++) {
        tiles[Area(TileLeft(grid, c % 6), TileTop(grid, c / 6), 100, 66)] = c;
        cells[c] = c;
    }
    // Tiles are recognised by content alone, so two equal ones would share a map entry and lose a
    // cell.
    ASSERT_EQ(tiles.size(), 36u) << "the pattern repeats";
    QueueKeys(7);
    RunRandomSwaps();
    for (int k = 0; k < 7; k++) {
        const int *v = &values[4 * k];
        // Values 7, 14, 5, 12 give column 1, row 2 and column 5, row 0: cells 13 and 5.
        std::swap(cells[v[0] % 6 + 6 * (v[1] % 6)], cells[v[2] % 6 + 6 * (v[3] % 6)]);
    }
    for (int c = 0; c < 36; c++) {
        auto found = tiles.find(Area(TileLeft(grid, c % 6), TileTop(grid, c / 6), 100, 66));
        ASSERT_NE(found, tiles.end()) << "cell " << c << " holds no tile";
        EXPECT_EQ(found->second, cells[c]) << "cell " << c;
    }
    EXPECT_FALSE(KeyAvailable()) << "Escape ended the swaps";
}

TEST_F(EffectsTest, HeldButtonEndsTheSwapsBeforeTheFirst)
{
    int first = GeneratorValues(1)[0];
    std::vector<uint8_t> before = Screen();
    PlatformQueueMouse(0, 0, 1);
    RunRandomSwaps();
    EXPECT_EQ(Difference(before, Screen()).count, 0);
    // This call draws the next value itself; it matches the one read ahead only if the swaps took
    // none.
    EXPECT_EQ(PlatformRand(), first) << "values were drawn";
}
