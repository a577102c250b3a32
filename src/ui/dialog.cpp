// The dialog box over the view, with the line editor of its edit mode.
#include "ui/dialog.h"

#include <algorithm>
#include <cstring>

#include "base/screen.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "ui/drawing.h"
#include "ui/input.h"
#include "ui/menu.h"

struct DialogRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool shown = false;                 // a box is on the screen since the last clear
};

static DialogRect dialog;

void SetDialogRect(int left, int top, int right, int bottom)
{
    dialog = {left, top, right, bottom, true};
}

void ResetDialog()
{
    dialog = DialogRect();
}

// A dialog often shows several boxes one after the other (the entry, then "Writing
// file ..."), each of its own width: the remembered rectangle covers them all, so the
// clear at the end leaves nothing of a wider box behind.
static void CoverBox(int left, int top, int right, int bottom)
{
    if (!dialog.shown)
        return SetDialogRect(left, top, right, bottom);
    dialog.left = std::min(dialog.left, left);
    dialog.top = std::min(dialog.top, top);
    dialog.right = std::max(dialog.right, right);
    dialog.bottom = std::max(dialog.bottom, bottom);
}

bool ClearDialog()
{
    setviewport(dialog.left, dialog.top, dialog.right, dialog.bottom, 1);
    clearviewport();
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
    bool panel = dialog.shown && dialog.right >= panelLeft;
    dialog.shown = false;
    return panel;
}

static void WriteCharacter(int x, int y, char c, int colour)
{
    char text[2] = {c, 0};
    setcolor(colour);
    outtextxy(x, y, text);
}

// The line editor of PROMPT_EDIT: printable characters up to the maximum, Backspace,
// Escape (empties the buffer) and Enter.
static int EditLine(int x, int y, int maxLength, int step, char *buffer, int length)
{
    for (;;) {
        DrawTextCursor(x, y, IC_BLUE);
        KeyCode key = ReadKey();
        if (key >= 32 && key <= 126 && length < maxLength) {
            DrawTextCursor(x, y, IC_GREY);
            buffer[length++] = char(key);
            buffer[length] = 0;
            WriteCharacter(x, y, char(key), IC_BLACK);
            x += step;
        } else if (key == KEY_BACKSPACE && length > 0) {
            DrawTextCursor(x, y, IC_GREY);
            x -= step;
            WriteCharacter(x, y, buffer[length - 1], IC_GREY);
            buffer[--length] = 0;
        } else if (key == KEY_ESCAPE) {
            buffer[0] = 0;
            return 0;
        } else if (key == KEY_ENTER) {
            return length;
        }
    }
}

// The entry of PROMPT_LONG: cells of step pixels from x, room of them; the end of a
// text too long for them is shown, the cursor in the last cell.
struct LongEntry {
    int x, y, room, step, top, bottom;
};

static void DrawLongEntry(const LongEntry &e, const char *buffer, int length)
{
    setfillstyle(SOLID_FILL, IC_GREY);
    bar(e.x, e.top, e.x + e.room * e.step, e.bottom);
    int first = length >= e.room ? length - e.room + 1 : 0;
    int x = e.x;
    for (int i = first; i < length; i++, x += e.step)
        WriteCharacter(x, e.y, buffer[i], IC_BLACK);
    DrawTextCursor(x, e.y, IC_BLUE);
}

// The line editor of PROMPT_LONG: as EditLine, up to maxLength characters.
static int EditLongLine(const LongEntry &e, int maxLength, char *buffer, int length)
{
    for (;;) {
        DrawLongEntry(e, buffer, length);
        KeyCode key = ReadKey();
        if (key >= 32 && key <= 126 && length < maxLength) {
            buffer[length++] = char(key);
            buffer[length] = 0;
        } else if (key == KEY_BACKSPACE && length > 0) {
            buffer[--length] = 0;
        } else if (key == KEY_ESCAPE) {
            buffer[0] = 0;
            return 0;
        } else if (key == KEY_ENTER) {
            return length;
        }
    }
}

int PromptText(int width, const char *prompt, char *buffer, PromptMode mode, int size)
{
    int x = width < viewWidth ? viewLeft + (viewWidth - width) / 2 : 6;
    int y = screenHeight * 42 / 100, b = screenHeight * 5 / 100;
    CoverBox(x - 2, y - 2, x + width + 2, y + b + 2);
    setfillstyle(SOLID_FILL, IC_GREY);
    bar(x - 2, y - 2, x + width + 2, y + b + 2);
    setcolor(IC_BLACK);
    setlinestyle(SOLID_LINE, 0, screenHeight > 200 ? THICK_WIDTH : NORM_WIDTH);
    rectangle(x, y, x + width, y + b);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(IC_BLUE);
    if (screenHeight > 200)
        rectangle(x + 3, y + 3, x + width - 3, y + b - 3);
    else
        rectangle(x + 1, y + 1, x + width - 1, y + b - 1);

    int tx = x + 10, ty = y + b / 4;
    setcolor(IC_BLACK);
    if (mode == PROMPT_SHOW) {
        // Centred in the box: a box made the text's width plus 20 keeps it clear of
        // both frames.
        OutTextCentred(x, width, ty, prompt);
        PlatformTrace("prompt %s", prompt);
        return 0;
    }
    // The buffer holds size bytes; text beyond that is not the caller's.
    int length = int(strnlen(buffer, size_t(size - 1)));
    buffer[length] = 0;
    outtextxy(tx, ty, prompt);
    if (mode == PROMPT_EDIT)
        outtextxy(tx + textwidth(prompt), ty, buffer);
    PlatformTrace("prompt %s%s", prompt, buffer);
    int step = textwidth("x");
    if (step < 1)
        step = 1;
    if (mode == PROMPT_LONG) {
        int x0 = tx + textwidth(prompt), inner = screenHeight > 200 ? 4 : 2;
        LongEntry e{x0, ty, std::max(1, (x + width - inner - 2 - x0) / step - 1), step,
                    y + inner, y + b - inner};
        return EditLongLine(e, size - 1, buffer, length);
    }
    int maxLength = (width - textwidth(prompt)) / step;
    if (maxLength > size - 1)
        maxLength = size - 1;
    int cursor = tx + textwidth(prompt) + textwidth(buffer);
    return EditLine(cursor, ty, maxLength, step, buffer, length);
}
