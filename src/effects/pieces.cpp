#include "effects/pieces.h"

bool pictureChanged;

// No pieces float until the effect exists; the wait still calls the step.
void AnimatePieces()
{
}

void ResetPieces()
{
    pictureChanged = false;
}
