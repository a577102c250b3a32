// The panel layout, the two lookups and the drawing of the panel and its buttons.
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

TEST_F(UiTest, LayoutAt320x200UsesTheNarrowSpacing)
{
    OpenScreen(0);
    EXPECT_EQ(panelLeft, 262);
    EXPECT_EQ(panelWidth, 57);
    // 96 percent of 200 is 192: gap 11, row height 192 / 24 - 4 = 4.
    EXPECT_EQ(menuTable[0].top, 13);
    EXPECT_EQ(menuTable[0].bottom, 18);     // height plus 1
    EXPECT_EQ(menuTable[2].top, 21);        // rows 8 apart
    EXPECT_EQ(menuTable[0].left, 266);
    EXPECT_EQ(menuTable[0].right, 288);
    EXPECT_EQ(menuTable[1].left, 293);
    EXPECT_EQ(menuTable[1].right, 315);
    EXPECT_EQ(panelHeight, 13 + 23 * 8 + 7 - 2);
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
