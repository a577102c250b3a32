// The tile grid over the view shared by the puzzle and the random swaps, the tile
// count, and the random swaps themselves.
#pragma once
#include <cstdint>

constexpr int MAX_TILE = 200;               // pixels a side at most
constexpr int TILE_BLOCK = 4 + MAX_TILE * MAX_TILE;

extern uint8_t tilesPerSide;                // 6 at start, 5 .. 10 after Tiles

struct TileGrid {
    int n;                                  // tiles per side
    int width, height;                      // of one tile; 0 when the view is too small
};

TileGrid TileSize();
int TileLeft(const TileGrid &grid, int column);
int TileTop(const TileGrid &grid, int row);
void CopyTileOff(const TileGrid &grid, int column, int row, uint8_t *block);
void SetBlockHeader(uint8_t *block, int width, int height);

void Tiles();                               // the command: the next tile count
void SwapTiles(const TileGrid &grid, int columnA, int rowA, int columnB, int rowB);
void RunRandomSwaps();                      // until a button is held or Escape
void Random();                              // the command
void ResetTiles();
