// The main command loop and the on-demand decoding that navigation relies on.
#pragma once

void RunCommandLoop();
int LoadOnDemand(int index);                // 1 when entry index was decoded
