// The menu table of 46 commands and the panel at the right of the screen. The table
// itself is with the command loop (ui/loop.cpp), beside the handlers it names.
#pragma once
#include <cstdint>

constexpr int MENU_ROWS = 23;
constexpr int MENU_ITEMS = 46;

typedef void (*CommandHandler)();

// One command: what the panel shows, the key that reaches it and what it does.
struct MenuItem {
    uint8_t command;                        // CommandId 1 .. 46
    uint8_t hotKey;                         // low byte of the KeyCode
    uint8_t hotKeyFlag;                     // high byte: 1 for the arrow keys
    const char *label;
    CommandHandler handler;
    int16_t left, top, right, bottom;       // set by LayoutPanel
};

enum CommandId : uint8_t {
    CMD_LIGHT_PLUS = 1, CMD_LIGHT_MINUS, CMD_RED_PLUS, CMD_RED_MINUS, CMD_GREEN_PLUS,
    CMD_GREEN_MINUS, CMD_BLUE_PLUS, CMD_BLUE_MINUS, CMD_GLASS, CMD_PUZZLE, CMD_CONVEX,
    CMD_CONCAVE, CMD_640X400, CMD_640X480, CMD_800X600, CMD_1024X768, CMD_NEXT,
    CMD_PREVIOUS, CMD_SHOWEM, CMD_MAG_PLUS, CMD_MAG_MINUS, CMD_SCROLL, CMD_DELAY,
    CMD_MEMORY, CMD_SELECT, CMD_SHELL, CMD_SAVE, CMD_FULLSCR, CMD_RESIZE, CMD_RESTORE,
    CMD_CLOSE, CMD_OPEN, CMD_SCROLL_LEFT, CMD_SCROLL_RIGHT, CMD_SCROLL_UP, CMD_SCROLL_DOWN,
    CMD_ABOUT, CMD_EXIT, CMD_RANDOM, CMD_TILES, CMD_HORZFLIP, CMD_VERTFLIP, CMD_ROTATE90,
    CMD_PICKEM, CMD_BLKWHTE, CMD_KILLEM,
};

extern MenuItem menuTable[MENU_ITEMS];      // row by row, left button first
extern int16_t panelLeft, panelTop, panelWidth, panelHeight;

void LayoutPanel();
int WidestLabel();                          // textwidth of the widest label, style in force
void DrawPanel();
void DrawButton(int row, int column, bool highlighted);
int ButtonAt(int x, int y, int *row, int *column);
int CommandForKey(int key, int *row, int *column);
const MenuItem *MenuItemOf(int command);    // the row of a CommandId; none outside 1 .. 46
