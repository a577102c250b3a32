// Flips and the quarter turn of the stored image, and the file-to-file quarter turn.
#pragma once

struct ImageRecord;

constexpr int MAX_CHUNKS = 300;             // a 3000-row input in chunks of 10 rows

enum TurnDirection { COUNTER_CLOCKWISE = 0, CLOCKWISE = 1 };

// 1 on success, 0 on failure (lastError set where a code applies).
int HorzFlip(ImageRecord *record);
int VertFlip(ImageRecord *record);
int Rotate90(ImageRecord *record);          // counter-clockwise; width and height swap
// Turns H rows of W bytes read from input (at its position) into W rows of H bytes
// appended to output. Counter-clockwise: output row k is input column W - 1 - k, top
// to bottom; clockwise: output row k is input column k, bottom to top. Chunks of turned
// rows wait in the row store with the storage kind given. 0, or -1 with lastError set.
int RotateFile(int width, int height, int input, int output, int kind, int direction);

// The menu commands: the loop's redraw, beeps and panel around the three above.
void HorzFlipCommand();
void VertFlipCommand();
void Rotate90Command();
