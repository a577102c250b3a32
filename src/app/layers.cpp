/*
 * Fills the slots through which lower layers call upwards: closing and end notes for EndRun, menu
 * handlers, and the playback's two functions.
 */
#include "app/layers.h"

#include "app/endnotes.h"
#include "app/loop.h"
#include "app/shutdown.h"
#include "base/ending.h"
#include "commands/navigation.h"
#include "effects/pieces.h"
#include "view/playback.h"

static bool PiecesAfloat()
{
    return pieceCount > 0;
}

void ConnectLayers()
{
    SetProgramClosing(CloseProgram);
    SetEndNotes(PrintEndNotes);
    ConnectMenuHandlers();
    playbackHooks = {FinishAutoload, PiecesAfloat};
}
