// Stepping through the image table, the slide show and the background autoloader.
#pragma once

// What became of an attempt to show an entry of the image table.
enum EntryShown {
    ENTRY_PASSED = -1,                      // passed over: nothing there to show
    ENTRY_FAILED = 0,                       // it could not be decoded or drawn
    ENTRY_SHOWN = 1,                        // it is on the screen
};

int LoadOnDemand(int index);                // 1 when entry index was decoded
void ShowEntry(int index);                  // the chosen entry in the viewer
void Next();
void Previous();
void Select();
void ShowEm();
void Delay();
int AutoloadStep();                         // 1 when a background load finished
int FinishAutoload();
void ToggleAutoload();
const char *ShownName(int index);           // the name after its last '/'
void ShowCurrentTitle();                    // the window's title names the current entry
