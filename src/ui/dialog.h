// The dialog box over the view and its line editor.
#pragma once

constexpr int PROMPT_BUFFER = 60;           // dialog buffers, terminator included
constexpr int LONG_NAME_BUFFER = 4096;      // a path as long as Linux takes (PATH_MAX)

enum PromptMode {
    PROMPT_SHOW = 1,                        // shows the text and returns 0 at once
    PROMPT_EDIT = 2,                        // edits the buffer after the prompt
    PROMPT_LONG = 3,                        // as PROMPT_EDIT, the text scrolling in the box
};                                          // (it may be longer than the box is wide)

// PROMPT_EDIT: the length of the text on Enter, 0 on Escape (the buffer is emptied).
// The buffer holds size bytes, terminator included; the text never grows past them.
int PromptText(int width, const char *prompt, char *buffer, PromptMode mode,
               int size = PROMPT_BUFFER);
// Clears every box shown since the last clear to colour 0; true when they reached into
// the menu panel, which the caller then draws again.
bool ClearDialog();
void SetDialogRect(int left, int top, int right, int bottom);
void ResetDialog();
