// The message line, the dialog box, name tests, beeps and small drawing aids.
#pragma once

constexpr int PROMPT_BUFFER = 60;           // dialog buffers, terminator included

void ShowMessage(const char *text);         // "" clears the line
int PromptText(int width, const char *prompt, char *buffer, int mode);
void ClearDialog();
void SetDialogRect(int left, int top, int right, int bottom);
bool IsValidDosName(const char *name);
char *ToLowerInPlace(char *text);
void Beep(int kind);                        // 1 error, 2 success
void FillBar(int x1, int y1, int x2, int y2);
void OutTextCentred(int x, int width, int y, const char *text);
void DrawTextCursor(int x, int y, int colour);
