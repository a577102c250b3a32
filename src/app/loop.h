// The main command loop and the commands that live in it.
#pragma once

void RunCommandLoop();
void ConnectMenuHandlers();                 // each button of the menu table its command
