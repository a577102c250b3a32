#include "effects/puzzle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "effects/tiles.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "ui/beep.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/colour.h"
#include "view/view.h"

constexpr int SLIDE_STEP = 4;

static uint8_t tile[TILE_BLOCK];
static uint8_t blank[TILE_BLOCK];           // darkest colour; the header set per band

// A hole in column 0 takes a move to the left as one to the right.
bool PuzzleNeighbour(int d, int column, int row, int n, int *tileColumn, int *tileRow)
{
    *tileColumn = column;
    *tileRow = row;
    if (d == 0 && column == 0)
        d = 1;
    switch (d) {
    case 0: *tileColumn = column - 1; return true;
    case 1: *tileColumn = column + 1; return column < n - 1;
    case 2: *tileRow = row - 1; return row > 0;
    case 3: *tileRow = row + 1; return row < n - 1;
    }
    return false;
}

void DrawHoleMark(int x1, int y1, int x2, int y2)
{
    int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    int w = std::abs(x2 - x1), h = std::abs(y2 - y1);
    setcolor(brightestColour);
    setfillstyle(SOLID_FILL, brightestColour);
    fillellipse(cx, cy, w * 40 / 100, h * 30 / 100);
    setcolor(darkestColour);
    setfillstyle(SOLID_FILL, darkestColour);
    fillellipse(cx, cy, w * 15 / 100, h * 30 / 100 - 2);
}

static void PaintBand(int x, int y, int width, int height)
{
    SetBlockHeader(blank, width, height);
    putimage(x, y, blank, COPY_PUT);
}

// Moves the tile at (x, y) onto the cell at (hx, hy) beside it, 4 pixels a step,
// painting what it uncovers dark; every step but the last is shown for a frame.
static void Slide(const TileGrid &grid, int x, int y, int hx, int hy)
{
    int w = grid.width, h = grid.height;
    while (x != hx || y != hy) {
        int nx = x, ny = y;
        if (x != hx)
            nx = x < hx ? std::min(x + SLIDE_STEP, hx) : std::max(x - SLIDE_STEP, hx);
        else
            ny = y < hy ? std::min(y + SLIDE_STEP, hy) : std::max(y - SLIDE_STEP, hy);
        putimage(nx, ny, tile, COPY_PUT);
        if (nx > x)
            PaintBand(x, y, nx - x, h);
        else if (nx < x)
            PaintBand(nx + w, y, x - nx, h);
        else if (ny > y)
            PaintBand(x, y, w, ny - y);
        else
            PaintBand(x, ny + h, w, y - ny);
        x = nx;
        y = ny;
        if (x != hx || y != hy)
            PlatformFrameStep();
    }
}

bool PuzzleMove(const TileGrid &grid, int d, int *holeColumn, int *holeRow)
{
    int column, row;
    if (!PuzzleNeighbour(d, *holeColumn, *holeRow, grid.n, &column, &row))
        return false;
    // A view narrower than the grid has tiles of no pixels: the hole moves unseen.
    if (grid.width > 0 && grid.height > 0) {
        int left = TileLeft(grid, column), top = TileTop(grid, row);
        CopyTileOff(grid, column, row, tile);
        Slide(grid, left, top, TileLeft(grid, *holeColumn), TileTop(grid, *holeRow));
        DrawHoleMark(left, top, left + grid.width, top + grid.height);
        PlatformFrameStep();
    }
    *holeColumn = column;
    *holeRow = row;
    return true;
}

void RunPuzzle()
{
    std::memset(blank + 4, darkestColour, sizeof blank - 4);
    TileGrid grid = TileSize();
    int holeRow = PlatformRand() % grid.n;
    int holeColumn = PlatformRand() % grid.n;
    int x, y;
    while (PointerButtons(&x, &y, 1) == 0) {
        if (KeyAvailable() && ReadKey() == KEY_ESCAPE)
            break;
        PuzzleMove(grid, PlatformRand() % 4, &holeColumn, &holeRow);
    }
}

void Puzzle()
{
    RunPuzzle();
    DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy);
    Beep(BEEP_SUCCESS);
}
