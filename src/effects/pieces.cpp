/*
 * Lifts squares off the screen into a small array and lets them drift over the view. PickEm adds
 * one through PickPiece, KillEm takes them away through KillPieceAt, and AnimatePieces moves them
 * all once enough seconds have passed since the last step. The first pieceCount slots are in use,
 * and each owns two malloc blocks: what it shows and the screen under it. A move puts the second
 * block back first, unless pictureChanged says that the screen was drawn anew and the block is
 * stale.
 */
#include "effects/pieces.h"

#include <algorithm>
#include <cstdlib>

#include "base/errors.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "ui/input.h"
#include "ui/message.h"
#include "view/view.h"

FloatingPiece pieces[MAX_PIECES];
int pieceCount;

// The animation remembers when it last stepped and over which image.
static long lastStep;
static int lastEntry;

static void ReleasePiece(FloatingPiece &piece)
{
    std::free(piece.picture);
    std::free(piece.background);
    piece = FloatingPiece();
}

void ResetPieces()
{
    for (int i = 0; i < pieceCount; i++)
        ReleasePiece(pieces[i]);
    pieceCount = 0;
    lastStep = 0;
    lastEntry = 0;
    pictureChanged = false;
}

static uint8_t *NewBlock(int side)
{
    return static_cast<uint8_t *>(std::malloc(4 + size_t(side) * size_t(side)));
}

int PickPiece(int x1, int y1, int x2, int y2)
{
    if (pieceCount == MAX_PIECES) {
        ShowMessage("Too many!");
        return 0;
    }
    FloatingPiece piece;
    piece.top = int16_t(std::min(y1, y2));
    // A selection drawn leftward drifts left first: from (300, 50) to (100, 120) gives left 100,
    // dx -10 and side 70, the shorter extent.
    piece.left = int16_t(x1 > x2 ? x2 : x1);
    piece.dx = x1 > x2 ? -10 : 10;
    piece.side = int16_t(std::min({std::abs(x1 - x2), std::abs(y1 - y2), MAX_PIECE_SIDE}));
    if (piece.top + piece.side > viewLastRow)
        piece.top = int16_t(viewLastRow - piece.side);
    if (piece.left + piece.side > viewWidth)
        piece.left = int16_t(viewWidth - piece.side);
    piece.picture = NewBlock(piece.side);
    piece.background = NewBlock(piece.side);
    if (!piece.picture || !piece.background) {
        ReleasePiece(piece);
        lastError = ERR_OUT_OF_MEMORY;
        return 0;
    }
    int right = piece.left + piece.side - 1, bottom = piece.top + piece.side - 1;
    getimage(piece.left, piece.top, right, bottom, piece.picture);
    getimage(piece.left, piece.top, right, bottom, piece.background);
    pieces[pieceCount++] = piece;
    return 1;
}

// Coordinates are compared as signed numbers, so a piece that hangs off the top or
// left of the screen can still be found.
int KillPieceAt(int x, int y)
{
    for (int i = 0; i < pieceCount; i++) {
        FloatingPiece &piece = pieces[i];
        if (piece.left < x && x < piece.left + piece.side && piece.top < y &&
            y < piece.top + piece.side) {
            putimage(piece.left, piece.top, piece.background, COPY_PUT);
            ReleasePiece(piece);
            std::copy(pieces + i + 1, pieces + pieceCount, pieces + i);
            // After a shift the last slot repeats pointers that the slot before it now owns, so it
            // is blanked without freeing them.
            pieces[--pieceCount] = FloatingPiece();
            return pieceCount > 0;
        }
    }
    return 0;
}

// One move: the piece leaves its place (unless the screen there was drawn anew) and
// goes dx further, turning at column 0 and at the view's width.
static void MovePiece(FloatingPiece &piece)
{
    if (!pictureChanged)
        putimage(piece.left, piece.top, piece.background, COPY_PUT);
    int x = piece.left + piece.dx;
    // In a view 640 wide, a piece of side 70 at 565 would reach 645, so it stops at 570 and turns.
    if (x + piece.side > viewWidth) {
        x = viewWidth - piece.side;
        if (piece.dx > 0)
            piece.dx = int8_t(-piece.dx);
    } else if (x <= 0) {
        x = 0;
        piece.dx = int8_t(-piece.dx);
    }
    piece.left = int16_t(x);
    // Read after the old place is restored and before the piece is drawn, or the piece could be
    // saved as part of its own background.
    getimage(x, piece.top, x + piece.side - 1, piece.top + piece.side - 1, piece.background);
    putimage(x, piece.top, piece.picture, COPY_PUT);
}

void AnimatePieces()
{
    // The flag outlives the early return below, so a change of image between steps is still known
    // when the pieces next move.
    if (imageTable.current != lastEntry)
        pictureChanged = true;
    long now = PlatformSeconds();
    if (now - lastStep < PIECE_STEP_SECONDS)
        return;
    lastStep = now;
    if (pieceCount > 0) {
        HidePointerCross();
        for (int i = 0; i < pieceCount; i++)
            MovePiece(pieces[i]);
        ShowPointerCross();
    }
    pictureChanged = false;
    lastEntry = imageTable.current;
}

// A selection cut short by a key picks nothing.
void PickEm()
{
    ShowMessage("Select an area");
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    SelectArea(&x1, &y1, &x2, &y2);
    if (lastKey != 0)
        return;
    if (std::abs(x1 - x2) > 20 && std::abs(y1 - y2) > 20)
        PickPiece(x1, y1, x2, y2);
}

void KillEm()
{
    if (pieceCount == 0) {
        ShowMessage("None found");
        return;
    }
    while (pieceCount > 0) {
        ShowMessage("Select object");
        int x = 0, y = 0;
        WaitForInput(&x, &y, 1);
        // Escape is tested first, so it removes nothing; a miss or the removal of the last piece
        // also ends the loop.
        if (lastKey == KEY_ESCAPE || KillPieceAt(x, y) != 1)
            break;
    }
    ShowMessage("");
}
