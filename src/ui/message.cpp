// The message line under the menu panel, the dialog box with its line editor, the
// short-name test, the two beeps and a few drawing aids.
#include "ui/message.h"

#include <cstring>

#include "platform/graphics.h"
#include "platform/platform.h"
#include "startup/settings.h"
#include "startup/video.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "view/colour.h"
#include "view/view.h"

struct DialogRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

static DialogRect dialog;

void SetDialogRect(int left, int top, int right, int bottom)
{
    dialog = {left, top, right, bottom};
}

void ShowMessage(const char *text)
{
    if (settings.fullScreen)
        return;
    if (!text)
        text = "";
    setfillstyle(SOLID_FILL, darkestColour);
    int w = textwidth(text), h = textheight(text) + 2;
    int bottom = panelTop + panelHeight;
    int left = panelLeft + 4, right = panelLeft + panelWidth - 4;
    int x, y;
    if (screenWidth > 320) {
        FillBar(left, bottom - 3 * h / 2, right, bottom - 4);
        x = panelLeft + (panelWidth - w) / 2;
        y = bottom - 3 * h / 2;
    } else {
        FillBar(left, bottom - 3 * h / 2 + 2, right, bottom - 1);
        x = panelLeft + (panelWidth - w) / 2 + 4;
        y = bottom - 2 * h + 3;
    }
    // Free-memory figures of today's machines are wider than the strip: the text is cut
    // at the strip's sides so that it never draws over the panel's frame.
    setcolor(brightestColour);
    setviewport(left, 0, right, screenHeight - 1, 1);
    outtextxy(x - left, y, text);
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
    PlatformTrace("message %s", text);
}

void ClearDialog()
{
    setviewport(dialog.left, dialog.top, dialog.right, dialog.bottom, 1);
    clearviewport();
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
}

static void WriteCharacter(int x, int y, char c, int colour)
{
    char text[2] = {c, 0};
    setcolor(colour);
    outtextxy(x, y, text);
}

// The line editor of mode 2: printable characters up to the maximum, Backspace,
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

int PromptText(int width, const char *prompt, char *buffer, int mode)
{
    int x = width < viewWidth ? viewLeft + (viewWidth - width) / 2 : 6;
    int y = screenHeight * 42 / 100, b = screenHeight * 5 / 100;
    SetDialogRect(x - 2, y - 2, x + width + 2, y + b + 2);
    setfillstyle(SOLID_FILL, IC_GREY);
    bar(dialog.left, dialog.top, dialog.right, dialog.bottom);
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
    if (mode != 2) {
        OutTextCentred(tx, width, ty, prompt);
        PlatformTrace("prompt %s", prompt);
        return 0;
    }
    // The buffer holds PROMPT_BUFFER bytes; text beyond that is not the caller's.
    int length = int(strnlen(buffer, PROMPT_BUFFER - 1));
    buffer[length] = 0;
    outtextxy(tx, ty, prompt);
    outtextxy(tx + textwidth(prompt), ty, buffer);
    PlatformTrace("prompt %s%s", prompt, buffer);
    int step = textwidth("x");
    if (step < 1)
        step = 1;
    int maxLength = (width - textwidth(prompt)) / step;
    if (maxLength > PROMPT_BUFFER - 1)
        maxLength = PROMPT_BUFFER - 1;
    int cursor = tx + textwidth(prompt) + textwidth(buffer);
    return EditLine(cursor, ty, maxLength, step, buffer, length);
}

bool IsValidDosName(const char *name)
{
    const char *slash = std::strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    size_t length = std::strlen(base);
    if (length == 0 || length > 12)
        return false;
    if (const char *dot = std::strchr(base, '.')) {
        if (dot - base > 8 || std::strlen(dot + 1) > 3)
            return false;
    }
    for (const char *p = base; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c > 126 || std::strchr(" \"*+,/:;<=>?[\\]^|", c))
            return false;
    }
    return true;
}

char *ToLowerInPlace(char *text)
{
    for (char *p = text; *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = char(*p - 'A' + 'a');
    return text;
}

void Beep(int kind)
{
    if (kind == 1) {
        PlatformTrace("beep 1");
        PlatformTone(400, 200);
    } else if (kind == 2) {
        PlatformTrace("beep 2");
        for (int i = 1; i <= 9; i++)
            PlatformTone(4200 + 120 * (i - 1), 40 / i);
    }
}

void FillBar(int x1, int y1, int x2, int y2)
{
    if (x1 > x2) {
        int t = x1;
        x1 = x2;
        x2 = t;
    }
    if (y1 > y2) {
        int t = y1;
        y1 = y2;
        y2 = t;
    }
    bar(x1, y1, x2, y2);
}

void OutTextCentred(int x, int width, int y, const char *text)
{
    moveto(x + (width - textwidth(text)) / 2, y);
    outtext(text);
}

void DrawTextCursor(int x, int y, int colour)
{
    setcolor(colour);
    outtextxy(x, y, "_");
}
