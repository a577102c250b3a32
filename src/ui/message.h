// The message line under the menu panel.
#pragma once

void ShowMessage(const char *text);         // "" clears the line
