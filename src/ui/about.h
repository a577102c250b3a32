// The about box: the program's name and version with a bouncing ball, shown as the
// greeting and by the AboutMe command.
#pragma once

// Draws the box (with the ball when animate is set) and removes it again.
void ShowAboutBox(bool animate);
void AboutCommand();                        // the AboutMe command
