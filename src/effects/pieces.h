// Floating pieces over the picture.
#pragma once

extern bool pictureChanged;                 // the screen under the pieces was redrawn
void AnimatePieces();                       // one step, from the input wait
void ResetPieces();
