// The about box: the program's name and version with a bouncing ball, shown as the
// greeting and by the AboutMe command.
#pragma once

// Draws the box, runs the ball when animate is set, and takes the box away again; a key
// or a click ends the ball at once and is used up (true then).
bool ShowAboutBox(bool animate);
void AboutCommand();                        // the AboutMe command
