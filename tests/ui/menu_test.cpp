// The panel layout, the two lookups and the drawing of the panel and its buttons.
#include <algorithm>
#include <cctype>
#include <vector>

#include "app/loop.h"
#include "support/module_test.h"

using UiTest = ModuleTest;

TEST_F(UiTest, LayoutAt640x480)
{
    EXPECT_EQ(panelLeft, 524);
    EXPECT_EQ(panelTop, 2);
    EXPECT_EQ(panelWidth, 115);
    EXPECT_EQ(panelHeight, 410);
    const MenuItem &first = menuTable[0], &second = menuTable[1];
    EXPECT_EQ(first.left, 528);
    EXPECT_EQ(first.right, 579);
    EXPECT_EQ(second.left, 584);
    EXPECT_EQ(second.right, 635);
    EXPECT_EQ(first.top, 27);
    EXPECT_EQ(first.bottom, 40);            // row height 10, plus 3
    EXPECT_EQ(menuTable[2].top, 43);        // rows 16 apart
    EXPECT_EQ(menuTable[45].top, 27 + 22 * 16);
    EXPECT_EQ(menuTable[45].right, 635);
}

// At 200 rows the pixel font's sizes make the panel: buttons of a row above the
// capitals, five rows of capitals and the descenders' row, one row apart; the widest
// label (32 columns) with a blank column either side; the panel as wide as two of them
// with its margins, ending at the screen's last column.
TEST_F(UiTest, LayoutAt320x200IsMadeFromTheTextSizes)
{
    OpenScreen(0);
    EXPECT_EQ(textheight("H"), 5);
    EXPECT_EQ(WidestLabel(), 32);
    EXPECT_EQ(panelLeft, 248);
    EXPECT_EQ(panelWidth, 71);
    EXPECT_EQ(panelTop, 0);
    EXPECT_EQ(menuTable[0].top, 8);         // under the title's rows 2 .. 6
    EXPECT_EQ(menuTable[0].bottom, 14);
    EXPECT_EQ(menuTable[2].top, 16);        // rows 8 apart
    EXPECT_EQ(menuTable[0].left, 250);
    EXPECT_EQ(menuTable[0].right, 282);
    EXPECT_EQ(menuTable[1].left, 285);
    EXPECT_EQ(menuTable[1].right, 317);
    EXPECT_EQ(menuTable[45].bottom, 8 + 22 * 8 + 6);
    EXPECT_EQ(panelTop + panelHeight, 199); // the message line's seven rows, then the frame
    EXPECT_EQ(LargestViewWidth(), 242);     // the view's frame ends before the panel
}

// Drawn at 320 x 200: every label is at least five rows tall and lies inside its own
// button, with a blank row and column around its ink; the title and a message lie
// inside the panel, and no two of these texts overlap.
TEST_F(UiTest, At320x200EveryTextOfThePanelIsLegibleAndApart)
{
    OpenScreen(0);
    brightestColour = 7;
    darkestColour = 8;
    struct Box {
        int left, top, right, bottom;
    };
    // The ink of colour c inside the rectangle, or an empty box.
    auto ink = [](Box r, int c) {
        Box b = {9999, 9999, -1, -1};
        for (int y = r.top; y <= r.bottom; y++)
            for (int x = r.left; x <= r.right; x++)
                if (int(getpixel(x, y)) == c)
                    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x),
                         std::max(b.bottom, y)};
        return b;
    };
    cleardevice();
    DrawPanel();
    ShowMessage("Zoom at 0.5");
    std::vector<Box> texts;
    for (const MenuItem &item : menuTable) {
        Box inside = {item.left, item.top, item.right, item.bottom};
        Box b = ink(inside, darkestColour);
        SCOPED_TRACE(item.label);
        ASSERT_GE(b.right, 0);
        EXPECT_GE(b.left, item.left + 1);
        EXPECT_LE(b.right, item.right - 1);
        EXPECT_GE(b.top, item.top + 1);
        EXPECT_LE(b.bottom, item.bottom);
        // The capitals' rows: a label of capitals or digits, or with an ascender, spans
        // five rows at least.
        bool tall = false;
        for (const char *c = item.label; *c; c++)
            tall = tall || std::isupper(static_cast<unsigned char>(*c)) ||
                   std::isdigit(static_cast<unsigned char>(*c));
        if (tall) {
            EXPECT_GE(b.bottom - b.top + 1, 5);
        }
        texts.push_back(b);
    }
    int lastButton = menuTable[MENU_ITEMS - 1].bottom;
    Box title = ink({panelLeft + 1, panelTop + 1, panelLeft + panelWidth - 1, menuTable[0].top - 1},
                    brightestColour);
    Box message = ink({panelLeft + 1, lastButton + 1, panelLeft + panelWidth - 1,
                       panelTop + panelHeight - 1}, brightestColour);
    EXPECT_EQ(title.bottom - title.top + 1, 5) << "Lumorama";
    EXPECT_GE(message.bottom - message.top + 1, 5) << "the message";
    EXPECT_GT(message.top, lastButton) << "the message stands under the buttons";
    texts.push_back(title);
    texts.push_back(message);
    for (size_t i = 0; i < texts.size(); i++)
        for (size_t j = i + 1; j < texts.size(); j++) {
            const Box &a = texts[i], &b = texts[j];
            bool apart = a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
}

TEST_F(UiTest, ButtonAtWantsAPointStrictlyInside)
{
    const struct { int x, y, command, row, column; } cases[] = {
        {528, 30, -1, 0, 0},  {529, 30, 37, 0, 0}, {579, 30, -1, 0, 0}, {578, 30, 37, 0, 0},
        {540, 27, -1, 0, 0},  {540, 28, 37, 0, 0}, {540, 40, -1, 0, 0}, {540, 39, 37, 0, 0},
        {581, 30, -1, 0, 0},  {600, 30, 26, 0, 1}, {550, 41, -1, 0, 0}, {550, 44, 13, 1, 0},
        {620, 385, 38, 22, 1}, {100, 100, -1, 0, 0},
    };
    for (const auto &c : cases) {
        int row = -1, column = -1;
        EXPECT_EQ(ButtonAt(c.x, c.y, &row, &column), c.command) << c.x << "," << c.y;
        if (c.command > 0) {
            EXPECT_EQ(row, c.row) << c.x << "," << c.y;
            EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        }
    }
}

TEST(CommandForKey, HotKeysFindTheirCommand)
{
    const struct { int key, command, row, column; } cases[] = {
        {'e', CMD_EXIT, 22, 1},          {TranslateKey('E', 18), CMD_EXIT, 22, 1},
        {'a', CMD_ABOUT, 0, 0},          {KEY_F9, CMD_SHELL, 0, 1},
        {'1', CMD_640X400, 1, 0},        {'4', CMD_1024X768, 2, 1},
        {KEY_LEFT, CMD_SCROLL_LEFT, 18, 0}, {KEY_RIGHT, CMD_SCROLL_RIGHT, 18, 1},
        {KEY_UP, CMD_SCROLL_UP, 19, 0},  {KEY_DOWN, CMD_SCROLL_DOWN, 19, 1},
        {KEY_F2, CMD_SHOWEM, 15, 1},     {KEY_F3, CMD_DELAY, 15, 0},
        {18, CMD_ROTATE90, 13, 0},       {19, CMD_SAVE, 17, 1},
        {'n', CMD_NEXT, 10, 1},          {'b', CMD_PREVIOUS, 10, 0},
        {'f', CMD_FULLSCR, 20, 1},       {'r', CMD_RESTORE, 22, 0},
        {'x', -1, 0, 0},                 {0, -1, 0, 0},
        {2, -1, 0, 0},                   {'E', -1, 0, 0},
    };
    for (const auto &c : cases) {
        int row = -1, column = -1;
        EXPECT_EQ(CommandForKey(c.key, &row, &column), c.command) << c.key;
        if (c.command > 0) {
            EXPECT_EQ(row, c.row) << c.key;
            EXPECT_EQ(column, c.column) << c.key;
        }
    }
}

TEST(MenuTable, EveryCommandOnceWithItsLabelAndHandler)
{
    ConnectMenuHandlers();                      // the command loop gives the handlers
    bool seen[MENU_ITEMS + 1] = {};
    for (const MenuItem &item : menuTable) {
        ASSERT_GE(item.command, 1);
        ASSERT_LE(item.command, MENU_ITEMS);
        EXPECT_FALSE(seen[item.command]) << int(item.command);
        EXPECT_NE(item.handler, nullptr) << item.label;
        seen[item.command] = true;
    }
    for (int command : {0, -1, MENU_ITEMS + 1})
        EXPECT_EQ(MenuItemOf(command), nullptr) << command;
    for (int command = 1; command <= MENU_ITEMS; command++) {
        ASSERT_NE(MenuItemOf(command), nullptr) << command;
        EXPECT_EQ(MenuItemOf(command)->command, command);
    }
    EXPECT_STREQ(menuTable[0].label, "AboutMe");
    EXPECT_STREQ(menuTable[27].label, "Blk&Whte");
    EXPECT_STREQ(menuTable[39].label, "---v");
    EXPECT_STREQ(menuTable[45].label, "Exit");
}

// The whole panel, row by row, left button first: id, label and hot key (0: none).
TEST(MenuTable, RowsInTheirOrder)
{
    const struct { int command; const char *label; int key; } rows[MENU_ITEMS] = {
        {37, "AboutMe", 'a'},      {26, "SHELL", KEY_F9},     {13, "640x400", '1'},
        {14, "640x480", '2'},      {15, "800x600", '3'},      {16, "1024x768", '4'},
        {1, "Light+", 0},          {2, "Light-", 0},          {3, "Red+", 0},
        {4, "Red-", 0},            {5, "Green+", 0},          {6, "Green-", 0},
        {7, "Blue+", 0},           {8, "Blue-", 0},           {39, "Random", 0},
        {10, "Puzzle", 'p'},       {9, "Glass", 'g'},         {40, "Tiles", 0},
        {11, "Convex", 0},         {12, "Concave", 0},        {18, "Previous", 'b'},
        {17, "Next", 'n'},         {20, "Mag +", 0},          {21, "Mag -", 0},
        {41, "HorzFlip", 'h'},     {42, "VertFlip", 'v'},     {43, "Rotate90", 18},
        {45, "Blk&Whte", 0},       {44, "Pick'em", 0},        {46, "Kill'em", 0},
        {23, "Delay", 232},        {19, "Show'em", 231},      {22, "Scroll", 0},
        {25, "Select", 's'},       {29, "Resize", 'w'},       {27, "Save", 19},
        {33, "<<--", KEY_LEFT},    {34, "-->>", KEY_RIGHT},   {35, "___^", KEY_UP},
        {36, "---v", KEY_DOWN},    {24, "Memory", 'm'},       {28, "FullScr", 'f'},
        {32, "Open", 'o'},         {31, "Close", 'c'},        {30, "Restore", 'r'},
        {38, "Exit", 'e'},
    };
    for (int i = 0; i < MENU_ITEMS; i++) {
        const MenuItem &item = menuTable[i];
        EXPECT_EQ(item.command, rows[i].command) << i;
        EXPECT_STREQ(item.label, rows[i].label) << i;
        EXPECT_EQ(item.hotKey + 256 * item.hotKeyFlag, rows[i].key) << i;
    }
}

// Fill of a button: bright normally, dark highlighted; the light background swaps them.
TEST_F(UiTest, ButtonColoursFollowHighlightAndBackground)
{
    brightestColour = 7;
    darkestColour = 8;
    const struct { bool light, highlighted; uint8_t fill, frame; } cases[] = {
        {false, false, 7, 7}, {false, true, 8, 7}, {true, false, 8, 8}, {true, true, 7, 8},
    };
    for (const auto &c : cases) {
        cleardevice();
        lightBackground = c.light;
        DrawPanel();
        DrawButton(0, 0, c.highlighted);
        EXPECT_EQ(getpixel(529, 28), c.fill) << c.light << c.highlighted;
        EXPECT_EQ(getpixel(524, 200), c.frame) << "outer frame";
        EXPECT_EQ(getpixel(581, 30), 0) << "between buttons";
    }
}

TEST_F(UiTest, FullScreenDrawsNoPanelButKeepsTheButtons)
{
    brightestColour = 7;
    settings.fullScreen = true;
    std::vector<uint8_t> before = Screen();
    DrawPanel();
    DrawButton(3, 1, true);
    EXPECT_TRUE(Screen() == before);
    int row, column;
    EXPECT_EQ(ButtonAt(620, 385, &row, &column), CMD_EXIT);
}

// Every label fits inside its button at every size.
TEST_F(UiTest, LabelsStayInsideTheirButtons)
{
    for (int mode = 0; mode < 5; mode++) {
        OpenScreen(mode);
        for (const MenuItem &item : menuTable) {
            EXPECT_LE(textwidth(item.label), item.right - item.left) << mode << " " << item.label;
        }
    }
}
