// Where the program hands the lower layers what they call above themselves.
#pragma once

// The closing EndRun runs, and the playback's hooks. Called at start-up and by the
// reset, so a test starts wired as the program does.
void ConnectLayers();
