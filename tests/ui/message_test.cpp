// The message line, the dialog box and its line editor, the name test and the beeps.
#include <algorithm>
#include <cstring>

#include "support/module_test.h"

using UiTest = ModuleTest;

TEST(IsValidDosName, ShortNamesOnly)
{
    const struct { const char *name; bool valid; } cases[] = {
        {"picture.gif", true},      {"toolongname.gif", false}, {"a.gifx", false},
        {"abcdefghijkl", true},     {"abcdefghijklm", false},   {"abcdefgh.gif", true},
        {"abcdefghi.gi", false},    {"my pic.gif", false},      {"dir+x/pic.gif", true},
        {"/a/b/c.gif", true},       {"", false},                {"dir/", false},
        {"pic.gi+", false},         {"a:b.gif", false},         {"a\"b.gif", false},
        {"a\\b.gif", false},        {"tab\t.gif", false},       {"caf\xe9.gif", false},
        {"a.b", true},              {"[x].gif", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidDosName(c.name), c.valid) << c.name;
}

TEST(ToLowerInPlace, FoldsOnlyAsciiCapitals)
{
    char text[] = "Pic-01.GIF \xc9";
    EXPECT_EQ(ToLowerInPlace(text), text);
    EXPECT_STREQ(text, "pic-01.gif \xc9");
}

TEST_F(UiTest, ShowMessageTracesWhatItDraws)
{
    brightestColour = 7;
    darkestColour = 8;
    ShowMessage("Hello");
    // An empty text paints an empty dark strip over the old one.
    ShowMessage("");
    EXPECT_EQ(getpixel(panelLeft + 5, panelTop + panelHeight - 5), 8);
    EXPECT_EQ(getpixel(panelLeft + panelWidth / 2, panelTop + panelHeight - 8), 8);
    settings.fullScreen = true;
    std::vector<uint8_t> before = Screen();
    ShowMessage("Hidden");
    EXPECT_TRUE(Screen() == before);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"message Hello", "message "}));
}

// Pixels that differ between two screens within rows top .. bottom.
static int Differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int top,
                       int bottom)
{
    int n = 0;
    for (int y = top; y <= bottom; y++)
        for (int x = 0; x < screenWidth; x++)
            n += a[size_t(y) * screenWidth + x] != b[size_t(y) * screenWidth + x];
    return n;
}

// Brackets, descenders, underscores and a text wider than the panel all reach beyond
// the text height; none of them may leave a mark for the next message, and the strip
// must not eat into the buttons or the frame.
TEST_F(UiTest, EachMessageClearsAllThatTheOneBeforeDrew)
{
    const char *const sequence[] = {"Core avail 123456789012K", "(3,19)", "17 (255,128,4)",
                                    "gjpqy_[]{}|", "image 2"};
    for (int mode = 0; mode < 5; mode++) {
        OpenScreen(mode);
        brightestColour = 7;
        darkestColour = 8;
        cleardevice();
        DrawPanel();
        std::vector<uint8_t> panel = Screen();
        for (const char *text : sequence)
            ShowMessage(text);
        std::vector<uint8_t> after = Screen();

        cleardevice();
        DrawPanel();
        ShowMessage("image 2");
        std::vector<uint8_t> fresh = Screen();
        EXPECT_EQ(Differences(after, fresh, 0, screenHeight - 1), 0) << "mode " << mode;
        int lastButton = menuTable[MENU_ITEMS - 1].bottom;
        EXPECT_EQ(Differences(panel, fresh, 0, lastButton + 1), 0) << "mode " << mode;
        int bottom = panelTop + panelHeight;
        EXPECT_EQ(Differences(panel, fresh, bottom, screenHeight - 1), 0) << "mode " << mode;
    }
}

// A text wider than the line is written in a smaller size, or cut after whole
// characters with "..": its ink never meets the strip's edges, where the clip would cut
// a letter in two, nor the frame. The interface size is in force again afterwards.
TEST_F(UiTest, AWideMessageStaysWholeInsideTheLine)
{
    const struct { const char *text; bool cut[5]; } cases[] = {
        {"Core avail 23717160K", {true, false, false, false, false}},
        {"Core avail 123456789012345678K", {true, true, true, false, false}},
        {"image 2", {false, false, false, false, false}},
    };
    for (int mode = 0; mode < 5; mode++)
        for (const auto &c : cases) {
            OpenScreen(mode);
            brightestColour = 7;
            darkestColour = 8;
            cleardevice();
            int width = textwidth("Open");
            ShowMessage(c.text);
            EXPECT_EQ(textwidth("Open"), width) << "the interface size again";
            int left = panelLeft + panelWidth, right = -1, top = screenHeight, bottom = -1;
            int lastButton = menuTable[MENU_ITEMS - 1].bottom;
            for (int y = lastButton + 1; y < screenHeight; y++)
                for (int x = 0; x < screenWidth; x++)
                    if (getpixel(x, y) == 7) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + ": " + c.text);
            ASSERT_GE(right, 0);
            EXPECT_GT(left, panelLeft + (mode == 0 ? 2 : 4));
            EXPECT_LT(right, panelLeft + panelWidth - (mode == 0 ? 2 : 4));
            EXPECT_LT(bottom, panelTop + panelHeight);
            // A cut text ends in two dots: its last two runs of inked columns are narrow
            // and low, in the lower half of the text.
            std::vector<int> runs;                  // the highest ink row of each run
            bool inRun = false;
            for (int x = left; x <= right; x++) {
                int high = -1;
                for (int y = top; y <= bottom && high < 0; y++)
                    if (getpixel(x, y) == 7)
                        high = y;
                if (high >= 0 && !inRun)
                    runs.push_back(high);
                else if (high >= 0)
                    runs.back() = std::min(runs.back(), high);
                inRun = high >= 0;
            }
            ASSERT_GE(runs.size(), 2u);
            bool dots = true;
            for (size_t k = runs.size() - 2; k < runs.size(); k++)
                dots = dots && runs[k] > top + (bottom - top) / 2;
            EXPECT_EQ(dots, c.cut[mode]);
        }
}

TEST_F(UiTest, BeepsTraceAndTakeTheirTime)
{
    long start = PlatformMillis();
    Beep(BEEP_ERROR);
    long error = PlatformMillis() - start;
    Beep(BEEP_SUCCESS);
    long success = PlatformMillis() - start - error;
    Beep(BeepKind(3));
    EXPECT_EQ(error, 200);
    EXPECT_EQ(success, 40 + 20 + 13 + 10 + 8 + 6 + 5 + 5 + 4);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"beep 1", "beep 2"}));
}

struct PromptCase {
    int width;
    const char *start;                      // the buffer before editing
    std::vector<KeyCode> keys;
    int result;
    std::string text;
    const char *what;
};

TEST_F(UiTest, PromptTextEditsTheBuffer)
{
    int fit = (200 - textwidth("Name: ")) / textwidth("x");
    std::string full(fit, 'a');
    std::vector<KeyCode> many(fit + 5, 'a');
    many.push_back(KEY_ENTER);
    std::vector<KeyCode> makeRoom = many;
    makeRoom.insert(makeRoom.end() - 1, {KEY_BACKSPACE, 'b', 'c'});
    std::vector<KeyCode> overLimit(70, 'z');
    overLimit.push_back(KEY_ENTER);
    const PromptCase cases[] = {
        {200, "", {'a', 'b', 'c', KEY_ENTER}, 3, "abc", "typed"},
        {200, "", {'A', 'B', KEY_ENTER}, 2, "ab", "capitals arrive folded"},
        {200, "", {'a', 'b', 'c', KEY_BACKSPACE, 'd', KEY_ENTER}, 3, "abd", "backspace"},
        {200, "", {KEY_BACKSPACE, 'x', KEY_ENTER}, 1, "x", "backspace on an empty line"},
        {200, "", {'a', 'b', KEY_ESCAPE}, 0, "", "escape empties the buffer"},
        {200, "old", {KEY_ESCAPE}, 0, "", "escape empties a given buffer"},
        {200, "", {KEY_ENTER}, 0, "", "enter on an empty line"},
        {200, "pic", {'s', KEY_ENTER}, 4, "pics", "the given text is kept"},
        {200, "", {KEY_F2, 9, 'q', KEY_ENTER}, 1, "q", "other keys are ignored"},
        {200, "", many, fit, full, "stops at the width"},
        {200, "", makeRoom, fit, full.substr(0, fit - 1) + "b", "backspace makes room"},
        {630, "", overLimit, PROMPT_BUFFER - 1, std::string(59, 'z'), "the buffer's size"},
    };
    for (const PromptCase &c : cases) {
        char buffer[PROMPT_BUFFER];
        std::strcpy(buffer, c.start);
        for (KeyCode key : c.keys)
            QueueKey(key);
        EXPECT_EQ(PromptText(c.width, "Name: ", buffer, PROMPT_EDIT), c.result) << c.what;
        EXPECT_EQ(std::string(buffer), c.text) << c.what;
        EXPECT_FALSE(KeyAvailable()) << c.what;
    }
}

// A smaller buffer than the dialog's usual one: the text stops one short of its size,
// however wide the box.
TEST_F(UiTest, PromptTextKeepsToTheBufferItIsGiven)
{
    char buffer[10] = "";
    for (int i = 0; i < 20; i++)
        QueueKey('z');
    QueueKey(KEY_ENTER);
    EXPECT_EQ(PromptText(630, "Name: ", buffer, PROMPT_EDIT, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "zzzzzzzzz");
    EXPECT_FALSE(KeyAvailable());
}

TEST_F(UiTest, PromptTracesTheDialogText)
{
    char buffer[PROMPT_BUFFER] = "pic";
    EXPECT_EQ(PromptText(200, "Saving ...", buffer, PROMPT_SHOW), 0);
    QueueKey(KEY_ENTER);
    EXPECT_EQ(PromptText(200, "Name: ", buffer, PROMPT_EDIT), 3);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"prompt Saving ...", "prompt Name: pic"}));
}

TEST_F(UiTest, ClearDialogRemovesTheBoxAndFreesTheScreen)
{
    viewLeft = 3;
    viewWidth = 400;
    char buffer[PROMPT_BUFFER] = "";
    PromptText(200, "Hello", buffer, PROMPT_SHOW);
    int x = 3 + 100, y = 480 * 42 / 100;    // the box is centred over the view
    EXPECT_EQ(getpixel(x - 2, y - 2), IC_GREY);
    EXPECT_EQ(getpixel(x + 6, y + 12), IC_GREY);
    ClearDialog();
    EXPECT_EQ(getpixel(x - 2, y - 2), 0);
    EXPECT_EQ(getpixel(x + 6, y + 12), 0);
    putpixel(0, 0, 5);                      // drawing is back on the whole screen
    EXPECT_EQ(getpixel(0, 0), 5);
    EXPECT_EQ(getpixel(x - 3, y - 3), 0);
}

TEST_F(UiTest, FillBarTakesCornersInAnyOrder)
{
    setfillstyle(SOLID_FILL, 6);
    FillBar(20, 30, 10, 15);
    EXPECT_EQ(getpixel(10, 15), 6);
    EXPECT_EQ(getpixel(20, 30), 6);
    EXPECT_EQ(getpixel(21, 30), 0);
    EXPECT_EQ(getpixel(10, 14), 0);
}
