
/*
 * Feeds made-up key pairs, mouse motion and clicks into the platform layer's queues and checks
 * what the input code makes of them. Keys come out of ReadKey already translated; mouse counts add
 * up to a position that SetupPointer's screen size scales to pixels. WaitForInput brings both
 * together, ending on a key or a click and leaving the key in lastKey. Position, lastKey and idle
 * hooks outlast a call, so a test that waits for a click or key calls SetupPointer first, and
 * loops over cases reset what the last case left. Pauses are measured on the platform's own clock.
 */
#include "support/module_test.h"

// Key translation, the pointer's scaling and clamping, and the input waits.

using UiTest = ModuleTest;

struct KeyCase {
    uint8_t character, scanCode;
    KeyCode expected;
    const char *what;
};

// Letters fold to lower case whatever their scan code, so Shift+A and a both give 97. With
// character 0 the scan code decides, and a pair that stands for no key, such as Alt+A, gives 0. A
// character above 127 comes out negative: 200 - 256 = -56.
TEST(TranslateKey, PairsBecomeKeyCodes)
{
    const KeyCase cases[] = {
        {'A', 30, 97, "Shift+A"},         {'a', 30, 97, "a"},
        {'E', 18, 'e', "Shift+E"},        {'Z', 44, 'z', "Shift+Z"},
        {'0', 11, '0', "digit"},          {'?', 53, '?', "symbol"},
        {19, 31, 19, "Ctrl+S"},           {4, 32, 4, "Ctrl+D"},
        {18, 19, 18, "Ctrl+R"},           {9, 15, 9, "Tab"},
        {8, 14, KEY_BACKSPACE, "Backspace"}, {13, 28, KEY_ENTER, "Enter"},
        {10, 0, KEY_ENTER, "line feed"},  {27, 1, KEY_ESCAPE, "Escape"},
        {0, 59, KEY_F1, "F1"},            {0, 60, 231, "F2"},
        {0, 67, KEY_F9, "F9"},            {0, 68, KEY_F10, "F10"},
        {0, 71, KEY_HOME, "Home"},        {0, 72, KEY_UP, "Up"},
        {0, 73, KEY_PAGE_UP, "PgUp"},     {0, 75, KEY_LEFT, "Left"},
        {0, 77, KEY_RIGHT, "Right"},      {0, 79, KEY_END, "End"},
        {0, 80, KEY_DOWN, "Down"},        {0, 81, KEY_PAGE_DOWN, "PgDn"},
        {0, 82, KEY_INSERT, "Ins"},       {0, 83, KEY_DELETE, "Del"},
        {0, 57, KEY_CTRL_SPACE, "Ctrl+Space"}, {14, 49, KEY_CTRL_N, "Ctrl+N"},
        {16, 25, KEY_CTRL_P, "Ctrl+P"},
        {0, 30, 0, "Alt+A"},              {0, 69, 0, "F11-like scan code"},
        {200, 0, -56, "character above 127"},
    };
    for (const KeyCase &c : cases)
        EXPECT_EQ(TranslateKey(c.character, c.scanCode), c.expected) << c.what;
}

TEST_F(UiTest, ReadKeyTakesWholePairsFromTheTypeAhead)
{
    // Pairs with character 0 stand on both sides of an ordinary one, so a reader that took half a
    // pair would get the later keys wrong.
    PlatformQueueKey(0, 60);
    PlatformQueueKey('Q', 16);
    PlatformQueueKey(0, 75);
    ASSERT_TRUE(KeyAvailable());
    EXPECT_EQ(ReadKey(), KEY_F2);
    EXPECT_EQ(ReadKey(), 'q');
    EXPECT_EQ(ReadKey(), KEY_LEFT);
    EXPECT_FALSE(KeyAvailable());
}

struct PointerCase {
    int width, height;
    std::vector<std::pair<int, int>> motion;    // one read per entry
    // The position expected after the last read, in pixels.
    int x, y;
    const char *what;
};

TEST_F(UiTest, PointerScalesCountsAndStopsAtTheEdges)
{
    // Pixels are counts * size / range, rounded down: 200 * 640 / 750 = 170 and 200 * 480 / 1000 =
    // 96. The sum is held within 0 and the range, both included, so the far edge gives 640, one
    // past the last column. Ten counts back from there is 740 * 640 / 750 = 631.
    const PointerCase cases[] = {
        {640, 480, {}, 170, 96, "start at 200 counts: 0.853 and 0.48 pixels a count"},
        {640, 480, {{100, 100}}, 256, 144, "300 counts"},
        {640, 480, {{1500, 2000}}, 170, 96, "a whole range is taken modulo"},
        {640, 480, {{-4999, -4999}}, 0, 0, "pushed past the top left"},
        {640, 480, {{749, 999}}, 640, 480, "pushed past the bottom right"},
        {640, 480, {{749, 999}, {749, 999}, {-10, -10}}, 631, 475,
         "back from the edge at once"},
        {320, 200, {}, 85, 33, "320 x 200: ranges 750 and 1200"},
        {1024, 768, {{100, 100}}, 409, 230, "1024 x 768: ranges 750 and 1000"},
    };
    for (const PointerCase &c : cases) {
        // SetupPointer alone keeps the counts, so without this reset a case would start where the
        // one before it stopped instead of at 200. The reset also drops the pointer, so
        // SetupPointer has to come after it.
        ResetInput();
        ResetPlatform();
        SetupPointer(c.width, c.height, 2);
        int x = -1, y = -1;
        // Gives the start position for the cases without motion.
        ReadPointer(&x, &y);
        for (auto [dx, dy] : c.motion) {
            PlatformQueueMouse(dx, dy, 0);
            ReadPointer(&x, &y);
        }
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

// The position lives in counts: a new mode shows the same counts at its own scale.
TEST_F(UiTest, PointerKeepsItsCountsAcrossModes)
{
    SetupPointer(640, 480, 2);
    PlatformQueueMouse(100, 100, 0);
    int x, y;
    ReadPointer(&x, &y);
    // No reset in between: the counts stay at 300 on both axes while the vertical range goes from
    // 1000 to 1200.
    SetupPointer(320, 200, 2);
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 128);                      // 300 counts of 750 over 320 pixels
    EXPECT_EQ(y, 50);                       // 300 counts of 1200 over 200 pixels
}

// A key is waiting, yet the result is -1, because SetupPointer was not called.
TEST_F(UiTest, WaitForInputNeedsThePointer)
{
    int x = 0, y = 0;
    Type("a");
    EXPECT_EQ(WaitForInput(&x, &y, 1), -1);
}

TEST_F(UiTest, WaitForInputKeepsOnlyTheLastKeyAndLeavesNoCross)
{
    SetupPointer(640, 480, 2);
    penColour = 9;
    // Taken after the setup and before the wait, so any pixel the wait leaves changed shows in the
    // comparison.
    std::vector<uint8_t> before = Screen();
    Type("abc");
    int x = -1, y = -1;
    EXPECT_EQ(WaitForInput(&x, &y, 1), 1);
    EXPECT_EQ(lastKey, 'c');
    EXPECT_FALSE(KeyAvailable());
    EXPECT_EQ(x, 170);
    EXPECT_EQ(y, 96);
    EXPECT_TRUE(Screen() == before) << "the cross was not erased";
}

// The pauses before and after are the only debouncing: 83 ms, then 250 ms.
TEST_F(UiTest, WaitForInputPausesBeforeAndAfter)
{
    SetupPointer(640, 480, 2);
    Type("a");
    int x, y;
    long start = PlatformMillis();
    EXPECT_EQ(WaitForInput(&x, &y, 1), 1);
    long taken = PlatformMillis() - start;
    EXPECT_GE(taken, 83 + 250);
    EXPECT_LE(taken, 83 + 250 + 5) << "one pass of polls at most";
    // Takes the pointer away again, so the next wait gives up after its first pause and never
    // reaches the 250 ms one.
    ResetInput();
    start = PlatformMillis();
    EXPECT_EQ(WaitForInput(&x, &y, 1), -1);
    EXPECT_EQ(PlatformMillis() - start, 83) << "the first pause comes before the test";
}

// The idle work handed in runs on every pass without a key; the still work only once the
// pointer has not moved for more than five seconds. A hook ends the wait with a click.
static int passes, stillPasses, passesBeforeClick;
static long stillSince;

static void CountPass()
{
    // Equality, not >=, queues the click once, though the hook runs again on the pass that reads
    // it.
    if (++passes == passesBeforeClick)
        PlatformQueueMouse(0, 0, 1);
    // Moves the clock on by a second a pass, which is what brings the still time about.
    PlatformDelay(1000);
}

static void CountStill()
{
    if (stillPasses++ == 0)
        stillSince = PlatformSeconds();
}

TEST_F(UiTest, WaitForInputRunsTheIdleWorkItIsGiven)
{
    SetupPointer(640, 480, 2);
    // A pass takes a second here; the still work comes after more than five of them.
    const struct { int passesBeforeClick, fewestStill, mostStill; } cases[] = {
        {1, 0, 0}, {3, 0, 0}, {12, 6, 8}};
    for (const auto &c : cases) {
        passes = stillPasses = 0;
        passesBeforeClick = c.passesBeforeClick;
        SetIdleWork(CountPass, CountStill);
        long start = PlatformSeconds();
        int x, y;
        EXPECT_EQ(WaitForInput(&x, &y, 1), 1);
        // Reports the button as up, so that the next case does not start with it held down.
        PlatformQueueMouse(0, 0, 0);
        EXPECT_EQ(passes, c.passesBeforeClick + 1) << "the click is read on the next pass";
        EXPECT_GE(stillPasses, c.fewestStill) << c.passesBeforeClick;
        EXPECT_LE(stillPasses, c.mostStill) << c.passesBeforeClick;
        if (stillPasses > 0) {
            EXPECT_GT(stillSince - start, IDLE_STILL_SECONDS);
        }
    }
    SetIdleWork(nullptr, nullptr);
    Type("a");
    int x, y;
    EXPECT_EQ(WaitForInput(&x, &y, 1), 1) << "no idle work is fine too";
}

TEST_F(UiTest, AClickEndsTheWaitWithKeyZero)
{
    SetupPointer(640, 480, 2);
    PlatformQueueMouse(100, 0, 1);
    int x = -1, y = -1;
    // A value that must be overwritten: a click has to set lastKey to 0, not leave the old key
    // there.
    lastKey = 'z';
    EXPECT_EQ(WaitForInput(&x, &y, 1), 1);
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(x, 256);
    EXPECT_EQ(y, 96);
}

TEST_F(UiTest, AKeyInsteadOfTheFirstCornerLeavesTheSecondOne)
{
    SetupPointer(640, 480, 2);
    Type("x");
    // The second corner gets values no position can have, so any write to it would show.
    int x1 = -1, y1 = -1, x2 = -7, y2 = -8;
    SelectArea(&x1, &y1, &x2, &y2);
    EXPECT_EQ(lastKey, 'x');
    EXPECT_EQ(x1, 170);
    EXPECT_EQ(y1, 96);
    EXPECT_EQ(x2, -7);
    EXPECT_EQ(y2, -8);
}

TEST_F(UiTest, InsideViewIncludesTheEdges)
{
    // Both far edges count as inside: columns 3 to 3 + 100 = 103 and rows 19 to 19 + 49 = 68.
    viewLeft = 3;
    viewTop = 19;
    viewWidth = 100;
    viewLastRow = 49;
    const struct { int x, y; bool inside; } cases[] = {
        {3, 19, true}, {103, 68, true}, {50, 40, true}, {2, 19, false},
        {104, 19, false}, {3, 18, false}, {3, 69, false}, {-1, -1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InsideView(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(UiTest, CoordinateBoxOnlyWhenWantedAndNotInFullScreen)
{
    const struct { bool fullScreen, showCoordinates, drawn; } cases[] = {
        {false, true, true}, {true, true, false}, {false, false, false},
    };
    // Differs from the drawing colour 3 set below, so a pixel of 7 can only come from the box.
    brightestColour = 7;
    for (const auto &c : cases) {
        cleardevice();
        settings.fullScreen = c.fullScreen;
        settings.showCoordinates = c.showCoordinates;
        // The box must put the caller's drawing colour back, whether it is drawn or not.
        setcolor(3);
        ShowPointerCoordinates(12, 34);
        EXPECT_EQ(getcolor(), 3);
        // The box ends at the bottom right of the screen.
        EXPECT_EQ(getpixel(638, 472) == 7, c.drawn) << c.fullScreen << c.showCoordinates;
    }
}
