/*
 * Divides the view into a grid with as many rows as columns and swaps its tiles at random on the
 * screen. TileSize derives the grid from tilesPerSide, TileLeft and TileTop turn cells into screen
 * positions, and SwapTiles moves the pixels through two static blocks. The swaps touch only the
 * screen, so Random draws the view again when they end.
 */
#include "effects/tiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "ui/beep.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/view.h"

uint8_t tilesPerSide = 6;

static uint8_t firstTile[TILE_BLOCK], secondTile[TILE_BLOCK];

void ResetTiles()
{
    tilesPerSide = 6;
}

void Tiles()
{
    tilesPerSide++;
    // The count runs from 6 up to 10 and then starts again at 5.
    if (tilesPerSide > 10)
        tilesPerSide = 5;
    char text[20];
    std::snprintf(text, sizeof text, "%d tiles", int(tilesPerSide));
    ShowMessage(text);
}

TileGrid TileSize()
{
    int n = tilesPerSide;
    // Division drops the remainder: a width of 320 in 6 columns gives tiles of 53, if the cap
    // allows it, and leaves 2 pixels outside the grid.
    return {n, std::min(viewWidth / n, MAX_TILE), std::min(viewLastRow / n, MAX_TILE)};
}

int TileLeft(const TileGrid &grid, int column)
{
    return viewLeft + column * grid.width;
}

int TileTop(const TileGrid &grid, int row)
{
    return viewTop + row * grid.height;
}

void SetBlockHeader(uint8_t *block, int width, int height)
{
    // The header holds each side less one, so a width of 40 is stored as 39.
    uint16_t w = uint16_t(width - 1), h = uint16_t(height - 1);
    std::memcpy(block, &w, 2);
    std::memcpy(block + 2, &h, 2);
}

void CopyTileOff(const TileGrid &grid, int column, int row, uint8_t *block)
{
    int x = TileLeft(grid, column), y = TileTop(grid, row);
    getimage(x, y, x + grid.width - 1, y + grid.height - 1, block);
}

void SwapTiles(const TileGrid &grid, int columnA, int rowA, int columnB, int rowB)
{
    // Both tiles are copied before either is drawn, since drawing the first covers the pixels of
    // the second.
    CopyTileOff(grid, columnA, rowA, firstTile);
    CopyTileOff(grid, columnB, rowB, secondTile);
    putimage(TileLeft(grid, columnB), TileTop(grid, rowB), firstTile, COPY_PUT);
    putimage(TileLeft(grid, columnA), TileTop(grid, rowA), secondTile, COPY_PUT);
}

void RunRandomSwaps()
{
    TileGrid grid = TileSize();
    int x, y;
    while (PointerButtons(&x, &y, 1) == 0) {
        if (KeyAvailable() && ReadKey() == KEY_ESCAPE)
            break;
        int columnA = PlatformRand() % grid.n, rowA = PlatformRand() % grid.n;
        int columnB = PlatformRand() % grid.n, rowB = PlatformRand() % grid.n;
        // A view narrower than the grid has tiles of no pixels: nothing to swap.
        if (grid.width > 0 && grid.height > 0) {
            SwapTiles(grid, columnA, rowA, columnB, rowB);
            PlatformFrameStep();            // one swap a frame, each of them seen
        }
    }
}

void Random()
{
    RunRandomSwaps();
    DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy);
    Beep(BEEP_SUCCESS);
}
