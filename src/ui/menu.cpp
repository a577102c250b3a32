// The menu table and the panel of 46 buttons at the right of the screen.
#include "ui/menu.h"

#include "platform/graphics.h"
#include "startup/settings.h"
#include "startup/video.h"
#include "ui/input.h"
#include "ui/message.h"
#include "view/colour.h"

// Hot keys of 256 and up keep their high byte in the flag.
#define HOT(key) uint8_t((key) & 0xFF), uint8_t((key) >> 8)
#define NONE 0, 0

MenuItem menuTable[MENU_ITEMS] = {
    {CMD_ABOUT, HOT('a'), "AboutMe", 0, 0, 0, 0},
    {CMD_SHELL, HOT(KEY_F9), "SHELL", 0, 0, 0, 0},
    {CMD_640X400, HOT('1'), "640x400", 0, 0, 0, 0},
    {CMD_640X480, HOT('2'), "640x480", 0, 0, 0, 0},
    {CMD_800X600, HOT('3'), "800x600", 0, 0, 0, 0},
    {CMD_1024X768, HOT('4'), "1024x768", 0, 0, 0, 0},
    {CMD_LIGHT_PLUS, NONE, "Light+", 0, 0, 0, 0},
    {CMD_LIGHT_MINUS, NONE, "Light-", 0, 0, 0, 0},
    {CMD_RED_PLUS, NONE, "Red+", 0, 0, 0, 0},
    {CMD_RED_MINUS, NONE, "Red-", 0, 0, 0, 0},
    {CMD_GREEN_PLUS, NONE, "Green+", 0, 0, 0, 0},
    {CMD_GREEN_MINUS, NONE, "Green-", 0, 0, 0, 0},
    {CMD_BLUE_PLUS, NONE, "Blue+", 0, 0, 0, 0},
    {CMD_BLUE_MINUS, NONE, "Blue-", 0, 0, 0, 0},
    {CMD_RANDOM, NONE, "Random", 0, 0, 0, 0},
    {CMD_PUZZLE, HOT('p'), "Puzzle", 0, 0, 0, 0},
    {CMD_GLASS, HOT('g'), "Glass", 0, 0, 0, 0},
    {CMD_TILES, NONE, "Tiles", 0, 0, 0, 0},
    {CMD_CONVEX, NONE, "Convex", 0, 0, 0, 0},
    {CMD_CONCAVE, NONE, "Concave", 0, 0, 0, 0},
    {CMD_PREVIOUS, HOT('b'), "Previous", 0, 0, 0, 0},
    {CMD_NEXT, HOT('n'), "Next", 0, 0, 0, 0},
    {CMD_MAG_PLUS, NONE, "Mag +", 0, 0, 0, 0},
    {CMD_MAG_MINUS, NONE, "Mag -", 0, 0, 0, 0},
    {CMD_HORZFLIP, HOT('h'), "HorzFlip", 0, 0, 0, 0},
    {CMD_VERTFLIP, HOT('v'), "VertFlip", 0, 0, 0, 0},
    {CMD_ROTATE90, HOT(18), "Rotate90", 0, 0, 0, 0},
    {CMD_BLKWHTE, NONE, "Blk&Whte", 0, 0, 0, 0},
    {CMD_PICKEM, NONE, "Pick'em", 0, 0, 0, 0},
    {CMD_KILLEM, NONE, "Kill'em", 0, 0, 0, 0},
    {CMD_DELAY, HOT(KEY_F3), "Delay", 0, 0, 0, 0},
    {CMD_SHOWEM, HOT(KEY_F2), "Show'em", 0, 0, 0, 0},
    {CMD_SCROLL, NONE, "Scroll", 0, 0, 0, 0},
    {CMD_SELECT, HOT('s'), "Select", 0, 0, 0, 0},
    {CMD_RESIZE, HOT('w'), "Resize", 0, 0, 0, 0},
    {CMD_SAVE, HOT(19), "Save", 0, 0, 0, 0},
    {CMD_SCROLL_LEFT, HOT(KEY_LEFT), "<<--", 0, 0, 0, 0},
    {CMD_SCROLL_RIGHT, HOT(KEY_RIGHT), "-->>", 0, 0, 0, 0},
    {CMD_SCROLL_UP, HOT(KEY_UP), "___^", 0, 0, 0, 0},
    {CMD_SCROLL_DOWN, HOT(KEY_DOWN), "---v", 0, 0, 0, 0},
    {CMD_MEMORY, HOT('m'), "Memory", 0, 0, 0, 0},
    {CMD_FULLSCR, HOT('f'), "FullScr", 0, 0, 0, 0},
    {CMD_OPEN, HOT('o'), "Open", 0, 0, 0, 0},
    {CMD_CLOSE, HOT('c'), "Close", 0, 0, 0, 0},
    {CMD_RESTORE, HOT('r'), "Restore", 0, 0, 0, 0},
    {CMD_EXIT, HOT('e'), "Exit", 0, 0, 0, 0},
};

#undef HOT
#undef NONE

int16_t panelLeft, panelTop, panelWidth, panelHeight;

void LayoutPanel()
{
    bool small = screenHeight <= 200;
    panelTop = 2;
    panelLeft = int16_t(screenWidth * 82 / 100);
    panelWidth = int16_t(screenWidth * 18 / 100);
    int height = screenHeight * (small ? 96 : 90) / 100;
    int gap = height * 6 / 100;
    int r = height / 24 - (small ? 4 : 8);
    int c = panelWidth / 2 - 6;
    int x0 = panelLeft + 4;
    int y = panelTop + gap;
    for (int row = 0; row < MENU_ROWS; row++) {
        for (int column = 0; column < 2; column++) {
            MenuItem &item = menuTable[row * 2 + column];
            item.left = int16_t(column ? x0 + c + 5 : x0);
            item.right = int16_t(column ? x0 + 2 * c + 5 : x0 + c);
            item.top = int16_t(y);
            item.bottom = int16_t(y + r + (small ? 1 : 3));
        }
        y += r + (small ? 4 : 6);
    }
    panelHeight = int16_t(y + 7 * r / 4 - panelTop);
}

static uint8_t FrameColour()
{
    return lightBackground ? darkestColour : brightestColour;
}

void DrawPanel()
{
    if (settings.fullScreen)
        return;
    int gap = panelHeight * 6 / 100;
    int right = panelLeft + panelWidth;
    setcolor(FrameColour());
    if (screenHeight > 200)
        rectangle(panelLeft + 3, panelTop + 3, right - 4, panelTop + gap - 4);
    else
        rectangle(panelLeft + 3, panelTop + 2, right - 4, panelTop + gap - 2);
    OutTextCentred(panelLeft, panelWidth, panelTop + gap / 4, "Lumorama");
    for (int row = 0; row < MENU_ROWS; row++)
        for (int column = 0; column < 2; column++)
            DrawButton(row, column, false);
    setcolor(FrameColour());
    rectangle(panelLeft, panelTop, right, panelTop + panelHeight);
}

void DrawButton(int row, int column, bool highlighted)
{
    if (settings.fullScreen || row < 0 || row >= MENU_ROWS || column < 0 || column > 1)
        return;
    const MenuItem &item = menuTable[row * 2 + column];
    uint8_t fill = highlighted ? darkestColour : brightestColour;
    uint8_t text = highlighted ? brightestColour : darkestColour;
    if (lightBackground) {
        uint8_t swap = fill;
        fill = text;
        text = swap;
    }
    setfillstyle(SOLID_FILL, fill);
    FillBar(item.left, item.top, item.right, item.bottom);
    int height = item.bottom - item.top, width = item.right - item.left;
    int th = textheight(item.label), tw = textwidth(item.label);
    int down = screenHeight > 200 ? height / 2 - 2 * th / 3 : height / 2 - th / 2 - 1;
    int across = (width + (screenWidth <= 320 ? 3 : 2) - tw) / 2;
    setcolor(text);
    outtextxy(item.left + across, item.top + down, item.label);
}

int ButtonAt(int x, int y, int *row, int *column)
{
    for (int i = 0; i < MENU_ITEMS; i++) {
        const MenuItem &item = menuTable[i];
        if (x > item.left && x < item.right && y > item.top && y < item.bottom) {
            *row = i / 2;
            *column = i % 2;
            return item.command;
        }
    }
    return -1;
}

// Items without a hot key (0 with flag 0) match no key, not even code 0.
int CommandForKey(int key, int *row, int *column)
{
    for (int i = 0; i < MENU_ITEMS; i++) {
        const MenuItem &item = menuTable[i];
        int hotKey = item.hotKey + 256 * item.hotKeyFlag;
        if (hotKey != 0 && hotKey == key) {
            *row = i / 2;
            *column = i % 2;
            return item.command;
        }
    }
    return -1;
}
