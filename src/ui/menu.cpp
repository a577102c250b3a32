// The menu table and the panel of 46 buttons at the right of the screen.
#include "ui/menu.h"

#include <algorithm>

#include "base/screen.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "ui/drawing.h"
#include "ui/input.h"

// Hot keys of 256 and up keep their high byte in the flag.
#define HOT(key) uint8_t((key) & 0xFF), uint8_t((key) >> 8)
#define NONE 0, 0

// Row by row, left button first, as the panel shows them. The handlers are the command
// loop's to give (ConnectMenuHandlers).
MenuItem menuTable[MENU_ITEMS] = {
    {CMD_ABOUT, HOT('a'), "AboutMe", nullptr, 0, 0, 0, 0},
    {CMD_SHELL, HOT(KEY_F9), "SHELL", nullptr, 0, 0, 0, 0},
    {CMD_640X400, HOT('1'), "640x400", nullptr, 0, 0, 0, 0},
    {CMD_640X480, HOT('2'), "640x480", nullptr, 0, 0, 0, 0},
    {CMD_800X600, HOT('3'), "800x600", nullptr, 0, 0, 0, 0},
    {CMD_1024X768, HOT('4'), "1024x768", nullptr, 0, 0, 0, 0},
    {CMD_LIGHT_PLUS, NONE, "Light+", nullptr, 0, 0, 0, 0},
    {CMD_LIGHT_MINUS, NONE, "Light-", nullptr, 0, 0, 0, 0},
    {CMD_RED_PLUS, NONE, "Red+", nullptr, 0, 0, 0, 0},
    {CMD_RED_MINUS, NONE, "Red-", nullptr, 0, 0, 0, 0},
    {CMD_GREEN_PLUS, NONE, "Green+", nullptr, 0, 0, 0, 0},
    {CMD_GREEN_MINUS, NONE, "Green-", nullptr, 0, 0, 0, 0},
    {CMD_BLUE_PLUS, NONE, "Blue+", nullptr, 0, 0, 0, 0},
    {CMD_BLUE_MINUS, NONE, "Blue-", nullptr, 0, 0, 0, 0},
    {CMD_RANDOM, NONE, "Random", nullptr, 0, 0, 0, 0},
    {CMD_PUZZLE, HOT('p'), "Puzzle", nullptr, 0, 0, 0, 0},
    {CMD_GLASS, HOT('g'), "Glass", nullptr, 0, 0, 0, 0},
    {CMD_TILES, NONE, "Tiles", nullptr, 0, 0, 0, 0},
    {CMD_CONVEX, NONE, "Convex", nullptr, 0, 0, 0, 0},
    {CMD_CONCAVE, NONE, "Concave", nullptr, 0, 0, 0, 0},
    {CMD_PREVIOUS, HOT('b'), "Previous", nullptr, 0, 0, 0, 0},
    {CMD_NEXT, HOT('n'), "Next", nullptr, 0, 0, 0, 0},
    {CMD_MAG_PLUS, NONE, "Mag +", nullptr, 0, 0, 0, 0},
    {CMD_MAG_MINUS, NONE, "Mag -", nullptr, 0, 0, 0, 0},
    {CMD_HORZFLIP, HOT('h'), "HorzFlip", nullptr, 0, 0, 0, 0},
    {CMD_VERTFLIP, HOT('v'), "VertFlip", nullptr, 0, 0, 0, 0},
    {CMD_ROTATE90, HOT(KEY_CTRL_R), "Rotate90", nullptr, 0, 0, 0, 0},
    {CMD_BLKWHTE, NONE, "Blk&Whte", nullptr, 0, 0, 0, 0},
    {CMD_PICKEM, NONE, "Pick'em", nullptr, 0, 0, 0, 0},
    {CMD_KILLEM, NONE, "Kill'em", nullptr, 0, 0, 0, 0},
    {CMD_DELAY, HOT(KEY_F3), "Delay", nullptr, 0, 0, 0, 0},
    {CMD_SHOWEM, HOT(KEY_F2), "Show'em", nullptr, 0, 0, 0, 0},
    {CMD_SCROLL, NONE, "Scroll", nullptr, 0, 0, 0, 0},
    {CMD_SELECT, HOT('s'), "Select", nullptr, 0, 0, 0, 0},
    {CMD_RESIZE, HOT('w'), "Resize", nullptr, 0, 0, 0, 0},
    {CMD_SAVE, HOT(KEY_CTRL_S), "Save", nullptr, 0, 0, 0, 0},
    {CMD_SCROLL_LEFT, HOT(KEY_LEFT), "<<--", nullptr, 0, 0, 0, 0},
    {CMD_SCROLL_RIGHT, HOT(KEY_RIGHT), "-->>", nullptr, 0, 0, 0, 0},
    {CMD_SCROLL_UP, HOT(KEY_UP), "___^", nullptr, 0, 0, 0, 0},
    {CMD_SCROLL_DOWN, HOT(KEY_DOWN), "---v", nullptr, 0, 0, 0, 0},
    {CMD_MEMORY, HOT('m'), "Memory", nullptr, 0, 0, 0, 0},
    {CMD_FULLSCR, HOT('f'), "FullScr", nullptr, 0, 0, 0, 0},
    {CMD_OPEN, HOT('o'), "Open", nullptr, 0, 0, 0, 0},
    {CMD_CLOSE, HOT('c'), "Close", nullptr, 0, 0, 0, 0},
    {CMD_RESTORE, HOT('r'), "Restore", nullptr, 0, 0, 0, 0},
    {CMD_EXIT, HOT('e'), "Exit", nullptr, 0, 0, 0, 0},
};

#undef HOT
#undef NONE

int16_t panelLeft, panelTop, panelWidth, panelHeight;

int WidestLabel()
{
    int widest = 0;
    for (const MenuItem &item : menuTable)
        widest = std::max(widest, textwidth(item.label));
    return widest;
}

// At 200 rows the wide screens' rules leave buttons six rows high and 23 columns wide,
// too small for any legible text. The small screen's panel is made from the sizes the
// font reports instead: a button holds a row above the capitals, the capitals and the
// descenders' row, and the widest label with a blank column either side; rows stand one
// row apart, the title stands over them without a box of its own, and the message line
// takes the rows under the last button. The panel grows to the left as far as it needs.
static void LayoutSmallPanel()
{
    int th = textheight("H"), drop = textdropbelow();
    int height = 1 + th + drop;
    int width = WidestLabel() + 1;
    panelTop = 0;
    // A blank column inside the frame on either side and two between the columns.
    panelWidth = int16_t(std::max(screenWidth * 18 / 100, 2 * width + 5));
    panelLeft = int16_t(std::min(screenWidth * 82 / 100, screenWidth - 1 - panelWidth));
    int c = (panelWidth - 5) / 2;
    int x0 = panelLeft + 2;
    int y = panelTop + 2 + th + 1;
    for (int row = 0; row < MENU_ROWS; row++) {
        for (int column = 0; column < 2; column++) {
            MenuItem &item = menuTable[row * 2 + column];
            item.left = int16_t(column ? x0 + c + 2 : x0);
            item.right = int16_t(column ? x0 + 2 * c + 1 : x0 + c - 1);
            item.top = int16_t(y);
            item.bottom = int16_t(y + height - 1);
        }
        y += height + 1;
    }
    // The message strip from y on (the last button's bottom is two rows above): a row
    // above the capitals, the capitals and the descenders, then the frame.
    panelHeight = int16_t(y + 1 + th + drop - panelTop);
}

void LayoutPanel()
{
    bool small = screenHeight <= 200;
    if (small)
        return LayoutSmallPanel();
    panelTop = 2;
    panelLeft = int16_t(screenWidth * 82 / 100);
    panelWidth = int16_t(screenWidth * 18 / 100);
    int height = screenHeight * 90 / 100;
    int gap = height * 6 / 100;
    int r = height / 24 - 8;
    int c = panelWidth / 2 - 6;
    int x0 = panelLeft + 4;
    int y = panelTop + gap;
    for (int row = 0; row < MENU_ROWS; row++) {
        for (int column = 0; column < 2; column++) {
            MenuItem &item = menuTable[row * 2 + column];
            item.left = int16_t(column ? x0 + c + 5 : x0);
            item.right = int16_t(column ? x0 + 2 * c + 5 : x0 + c);
            item.top = int16_t(y);
            item.bottom = int16_t(y + r + 3);
        }
        y += r + 6;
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
    if (screenHeight > 200) {
        rectangle(panelLeft + 3, panelTop + 3, right - 4, panelTop + gap - 4);
        OutTextCentred(panelLeft, panelWidth, panelTop + gap / 4, "Lumorama");
    } else {
        OutTextCentred(panelLeft + 1, panelWidth, panelTop + 2, "Lumorama");
    }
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
    // The small panel's buttons are made to hold their label: the capitals one row down.
    int down = screenHeight > 200 ? height / 2 - 2 * th / 3 : 1;
    int across = (width + 2 - tw) / 2;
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

const MenuItem *MenuItemOf(int command)
{
    for (const MenuItem &item : menuTable)
        if (item.command == command)
            return &item;
    return nullptr;
}
