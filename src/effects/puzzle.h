// The sliding-tile puzzle: a hole wanders through the tile grid of the view.
#pragma once

// The move rule: the cell of the tile that a move of kind d (0 left, 1 right, 2 above,
// 3 below the hole) slides into the hole at (column, row) of an n x n grid. False when
// the move is not made in this turn.
bool PuzzleNeighbour(int d, int column, int row, int n, int *tileColumn, int *tileRow);
struct TileGrid;
// One turn of kind d: the tile beside the hole slides into it and the hole, marked,
// moves to where the tile was. False when no move is made.
bool PuzzleMove(const TileGrid &grid, int d, int *holeColumn, int *holeRow);
void DrawHoleMark(int x1, int y1, int x2, int y2);  // (x2, y2) one past the cell
void RunPuzzle();                           // until a button is held or Escape
void Puzzle();                              // the command
