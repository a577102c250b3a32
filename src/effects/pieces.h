// Floating pieces: squares lifted off the picture that drift sideways over the view
// while the viewer waits for input, bouncing at its sides.
#pragma once
#include <cstdint>

#include "view/view.h"        // pictureChanged: the screen under the pieces was redrawn

constexpr int MAX_PIECES = 20;
constexpr int MAX_PIECE_SIDE = 149;
constexpr int PIECE_STEP_SECONDS = 3;

struct FloatingPiece {
    int16_t top;                            // never changes
    int16_t left;
    int16_t side;                           // 21 .. 149
    uint8_t *picture;                       // image block of side x side: what it shows
    uint8_t *background;                    // image block: the screen under it
    int8_t dx;                              // +10 or -10 a step
};

extern FloatingPiece pieces[MAX_PIECES];    // in the order of picking
extern int pieceCount;

int PickPiece(int x1, int y1, int x2, int y2);  // 1 when a piece was added
int KillPieceAt(int x, int y);              // 1 when one was removed and others remain
void AnimatePieces();                       // one step, from the input wait
void PickEm();                              // the commands
void KillEm();
void ResetPieces();                         // releases every piece
