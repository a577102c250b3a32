// The headless driver: the script, the virtual clock that runs it, the mouse it drives
// and the snapshots it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "platform/display/driver.h"
#include "platform/platform.h"
#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

// Configuration, clock, input queues and pointer conversion belong to the process, so the fixture
// resets them both before and after a test. Each test also gets a temporary directory of its own
// for the script, driver file, trace and snapshots.
struct HeadlessTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        DriverResetConfig();
        ResetPlatform();
        PlatformSetPointerCounts(nullptr);
        dir = MakeTempDir();
    }
    void TearDown() override
    {
        DriverResetConfig();
        ResetPlatform();
        // TheMouseFollowsTheScript installs a conversion that doubles x and triples y; left in
        // place, it would change the counts that later tests expect.
        PlatformSetPointerCounts(nullptr);
        RemoveTree(dir);
    }
    // Loads a headless driver running script; extra lines go into the driver file.
    void Load(const std::string &script, const std::string &extra = "")
    {
        WriteFile(dir + "/script.txt", script);
        // The trace goes to a file because the exit tests run their program in a child process,
        // and the file is what the parent can still read afterwards.
        WriteFile(dir + "/h.bgi", "backend = headless\nscript = " + dir + "/script.txt\ntrace = " +
                                      dir + "/trace.txt\nsnapshots = " + dir + "\n" + extra);
        // A failed ASSERT here returns from Load only, so the calling test goes on without a
        // loaded driver and reports further failures.
        ASSERT_TRUE(DriverLoad(dir + "/h.bgi"));
    }
};

// Writes commands as "time kind arguments; " so that a whole script compares as one string. The
// separator also follows the last command, hence the trailing "; " in the expected texts.
std::string Describe(const std::vector<ScriptCommand> &commands)
{
    // Indexed by the command's kind, so the names must stand in the order of the SCRIPT_
    // constants; a new kind needs its name at the same place.
    static const char *kinds[] = {"key", "move", "mouse", "down", "up", "snap", "close",
                                  "wheel", "drop"};
    std::string text;
    for (const ScriptCommand &c : commands) {
        text += std::to_string(c.time) + " " + kinds[c.kind];
        if (c.kind == SCRIPT_KEY || c.kind == SCRIPT_MOVE || c.kind == SCRIPT_MOUSE)
            text.append(" ").append(std::to_string(c.a)).append(",").append(std::to_string(c.b));
        if (c.kind == SCRIPT_WHEEL)
            text += " " + std::to_string(c.a) + "," + std::to_string(c.b) + "," +
                    std::to_string(c.modifier);
        if (c.kind == SCRIPT_SNAP || c.kind == SCRIPT_DROP)
            text += " " + c.name;
        text += "; ";
    }
    return text;
}

TEST(ScriptParseTest, CommandsGetTheirTimes)
{
    struct Case { const char *script; const char *commands; long end; };
    // Keys are shown as character, then scan code; ALT+X and F2 have character 0. A wait moves the
    // time of what follows, and so does click: pressed at 0, released at 100, so the snap after it
    // gets 100. The text of type is taken literally: "a# b" keeps its hash, and of two spaces
    // after the word the second is typed.
    const Case cases[] = {
        {"key a\nwait 50\nkey ESC\n", "0 key 97,30; 50 key 27,1; ", 50},
        {"# comment\n\n  key #  # a hash key\nwait 10 # ten\n", "0 key 35,4; ", 10},
        {"type a# b\n", "0 key 97,30; 0 key 35,4; 0 key 32,57; 0 key 98,48; ", 0},
        {"type  x\r\n", "0 key 32,57; 0 key 120,45; ", 0},
        {"click 10 20\nsnap one\n", "0 move 10,20; 0 down; 100 up; 100 snap one; ", 100},
        {"move -5 7\nmouse 3 -4\ndown\nwait 0\nup\nclose\n",
         "0 move -5,7; 0 mouse 3,-4; 0 down; 0 up; 0 close; ", 0},
        {"key CTRL+S\nkey ALT+X\nkey F2\nwait 1000\nwait 500\n",
         "0 key 19,31; 0 key 0,45; 0 key 0,60; ", 1500},
        {"wheel 0 3\nwait 10\nwheel -1 -2 SHIFT\nwheel 0 1 ctrl # zoom\n",
         "0 wheel 0,3,0; 10 wheel -1,-2,1; 10 wheel 0,1,2; ", 10},
        {"drop a.gif  dir/b.txt\nwait 5\ndrop c.gif # one more\n",
         "0 drop a.gif; 0 drop dir/b.txt; 5 drop c.gif; ", 5},
    };
    for (const Case &c : cases) {
        std::vector<ScriptCommand> commands;
        // Several cases expect an end of 0, so starting from -1 shows whether the parser really
        // set it.
        long end = -1;
        std::string error;
        ASSERT_TRUE(ParseScript(c.script, commands, &end, error)) << c.script << error;
        EXPECT_EQ(Describe(commands), c.commands) << c.script;
        EXPECT_EQ(end, c.end) << c.script;
    }
}

TEST(ScriptParseTest, BadLinesAreRefusedWithTheirNumber)
{
    for (const char *bad : {"press a", "key", "key F11", "key a b", "wait", "wait -1",
                            "wait 1x", "move 1", "move a b", "click 1 2 3", "down now",
                            "snap", "snap a b", "mouse 1 2 3", "wheel", "wheel 1",
                            "wheel 1 x", "wheel 1 2 ALT", "wheel 1 2 SHIFT CTRL", "drop",
                            "drop # nothing", "close now"}) {
        std::vector<ScriptCommand> commands;
        long end;
        std::string error;
        EXPECT_FALSE(ParseScript(std::string("key a\n") + bad + "\n", commands, &end, error)) << bad;
        // rfind with position 0 can match only at the start, so this checks the prefix and leaves
        // the rest of the message free.
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

TEST_F(HeadlessTest, KeysComeWhenTheClockReachesThemAndWaitTypedAhead)
{
    Load("type ab\nwait 50\nkey ESC\nwait 20\nkey F1\n");
    // The scan code is in the high byte and the character in the low one: 30 << 8 | 97 is 7777.
    EXPECT_EQ(PlatformReadKey(), 30 << 8 | 'a');
    EXPECT_EQ(PlatformMillis(), 0);
    EXPECT_TRUE(PlatformKeyAvailable());
    EXPECT_EQ(PlatformReadKey(), 48 << 8 | 'b');
    // Every poll that finds nothing moves the clock on 1 ms.
    EXPECT_FALSE(PlatformKeyAvailable());
    EXPECT_EQ(PlatformMillis(), 1);
    // ESC is due at 50, so the read runs the clock on from 1 until the key arrives.
    EXPECT_EQ(PlatformReadKey(), 1 << 8 | 27);
    EXPECT_EQ(PlatformMillis(), 50);
    // A pause passes over the F1 at 70, which waits in the type-ahead buffer.
    PlatformDelay(500);
    EXPECT_EQ(PlatformMillis(), 550);
    // Whole seconds, rounded down: 550 ms gives 0, and 1050 ms after the next pause gives 1.
    EXPECT_EQ(PlatformSeconds(), 0);
    EXPECT_TRUE(PlatformKeyAvailable());
    EXPECT_EQ(PlatformReadKey(), 59 << 8);
    PlatformDelay(500);
    EXPECT_EQ(PlatformSeconds(), 1);
}

TEST_F(HeadlessTest, TheMouseFollowsTheScript)
{
    Load("mouse 5 -3\nwait 10\nclick 40 30\nwait 10\nmove 50 25\n");
    int dx, dy;
    PlatformMouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -3);
    // Reading the motion uses it up, so a second read straight after finds none.
    PlatformMouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    // The loop ends because a poll without news moves the clock on, which brings the script to the
    // press at 10.
    while (PlatformMouseButtons() == 0) {
    }
    EXPECT_EQ(PlatformMillis(), 10);
    // Without the input layer's conversion a count is a pixel.
    PlatformMouseMotion(&dx, &dy);
    // The move is the way from the pointer's last place, (5,-3): 40 - 5 is 35 and 30 + 3 is 33.
    EXPECT_EQ(dx, 35);
    EXPECT_EQ(dy, 33);
    while (PlatformMouseButtons() != 0) {
    }
    EXPECT_EQ(PlatformMillis(), 110);
    PlatformSetPointerCounts([](int x, int y, int *cx, int *cy) {
        *cx = x * 2;
        *cy = y * 3;
    });
    PlatformDelay(10);
    PlatformMouseMotion(&dx, &dy);
    // With a conversion just installed the motion is the whole converted position, 50 * 2 and 25 *
    // 3, not the step of 10,-5 from the click.
    EXPECT_EQ(dx, 100);
    EXPECT_EQ(dy, 75);
    EXPECT_TRUE(PlatformMouseReset());
}

TEST_F(HeadlessTest, PiledUpMotionSaturates)
{
    std::string script;
    // 2200 moves of 1000000 make 2200000000, more than INT_MAX (2147483647), so the sum has to
    // stop at the limits.
    for (int i = 0; i < 2200; i++)
        script += "mouse 1000000 -1000000\n";
    Load(script + "wait 10\nmove 5 5\n");
    int dx, dy;
    PlatformMouseMotion(&dx, &dy);
    EXPECT_EQ(dx, INT_MAX);
    EXPECT_EQ(dy, INT_MIN);
    PlatformDelay(10);
    PlatformMouseMotion(&dx, &dy);
    // The pointer's place stopped at the limits too: from INT_MAX back to 5 still fits an int, but
    // from INT_MIN up to 5 does not and stops at INT_MAX.
    EXPECT_EQ(dx, 5 - INT_MAX);
    EXPECT_EQ(dy, INT_MAX);
}

TEST_F(HeadlessTest, EveryButtonIsInTheMaskAndAQuickPressIsSeenOnce)
{
    struct Case { int sdlButton, mask; };
    // SDL counts the middle button as 2 and the right as 3, while the mask has right as 2 and
    // middle as 4; a further button gives no bit.
    for (Case c : {Case{1, 1}, Case{3, 2}, Case{2, 4}, Case{4, 0}})
        EXPECT_EQ(DosButtonMask(c.sdlButton), c.mask) << c.sdlButton;
    PlatformUseHeadless(nullptr);
    // The window's press and release of the right button in one batch of events.
    MouseSetButton(true, 2);
    // The latch keeps the press for one read although the button is up again by then; without it
    // the first read would already give 0.
    MouseLatchPress(2);
    MouseSetButton(false, 2);
    EXPECT_EQ(PlatformMouseButtons(), 2);
    EXPECT_EQ(PlatformMouseButtons(), 0);
    MouseSetButton(true, 1);
    MouseSetButton(true, 4);
    EXPECT_EQ(PlatformMouseButtons(), 5);
    MouseSetButton(false, 4);
    EXPECT_EQ(PlatformMouseButtons(), 1);
}

TEST_F(HeadlessTest, MouseNoMeansNoMouse)
{
    Load("", "mouse = no\n");
    EXPECT_FALSE(PlatformMouseReset());
}

TEST_F(HeadlessTest, QueuedInputForTests)
{
    PlatformUseHeadless(nullptr);
    PlatformQueueKey('n', 49);
    PlatformQueueMouse(4, 5, 1);
    EXPECT_EQ(PlatformReadKey(), 49 << 8 | 'n');
    int dx, dy;
    PlatformMouseMotion(&dx, &dy);
    EXPECT_EQ(dx * 10 + dy, 45);
    EXPECT_EQ(PlatformMouseButtons(), 1);
    // The reads so far each found something, so none of them moved the clock.
    EXPECT_EQ(PlatformMillis(), 0);
    EXPECT_EQ(PlatformMouseButtons(), 1);   // held: nothing new, the clock moves on
    EXPECT_EQ(PlatformMillis(), 1);
}

TEST_F(HeadlessTest, ASecondLoadOfTheSameFileKeepsTheScriptRunning)
{
    Load("key a\nwait 30\nkey b\n");
    EXPECT_EQ(PlatformReadKey() & 0xFF, 'a');
    PlatformDelay(10);
    ASSERT_TRUE(DriverLoad(dir + "/h.bgi"));
    // A restarted script would put the clock back to 0 and deliver the a again; here it stays at
    // 10 and the b of 30 comes next.
    EXPECT_EQ(PlatformMillis(), 10);
    EXPECT_EQ(PlatformReadKey() & 0xFF, 'b');
}

// The interrupt handler of the exit tests: it leaves a line in the trace before exiting, so the
// trace shows when the run ended and that it went this way.
static void TraceInterrupt()
{
    PlatformTrace("interrupt");
    PlatformExit(0);
}

TEST_F(HeadlessTest, TheEndOfTheScriptClosesOnceTypedAheadKeysAreRead)
{
    std::string trace = dir + "/trace.txt";
    EXPECT_EXIT(
        {
            Load("wait 20\nkey q\nwait 30\n");
            PlatformInstallSignals(TraceInterrupt);
            PlatformDelay(100);             // q waits in the buffer past the script's end
            PlatformTrace("read %c", PlatformReadKey() & 0xFF);
            for (;;)
                PlatformKeyAvailable();
        },
        ::testing::ExitedWithCode(0), "");
    // The script ends at 50, but the unread q holds the run open through the pause to 100. Once it
    // is read, the next empty poll moves the clock to 101 and the interrupt comes.
    EXPECT_EQ(ReadFile(trace), "100 read q\n101 interrupt\n101 exit 0\n");
}

TEST_F(HeadlessTest, UnreadKeysDoNotKeepTheRunOpen)
{
    std::string trace = dir + "/trace.txt";
    EXPECT_EXIT(
        {
            Load("key q\n");
            PlatformInstallSignals(TraceInterrupt);
            int motion[2];
            for (;;)
                PlatformMouseMotion(&motion[0], &motion[1]);
        },
        ::testing::ExitedWithCode(0), "");
    // The script is over at 0 and q is never read, so the run goes on for 10000 ms of virtual time
    // before the interrupt.
    EXPECT_EQ(ReadFile(trace), "10000 interrupt\n10000 exit 0\n");
}

// A close is kept for the program when the clock reaches it: the key wait ends with 0
// and pauses end at once. A second close while the first waits takes the interrupt path.
TEST_F(HeadlessTest, ACloseWaitsForTheProgramAndASecondOneInterrupts)
{
    std::string trace = dir + "/trace.txt";
    EXPECT_EXIT(
        {
            Load("wait 100\nclose\nwait 50\nclose\nkey x\n");
            PlatformInstallSignals(TraceInterrupt);
            int key = PlatformReadKey();
            PlatformTrace("read %d, close %d", key, PlatformCloseRequested());
            PlatformDelay(30);
            PlatformFrameStep();
            PlatformTrace("paused");
            for (;;)
                PlatformKeyAvailable();
        },
        ::testing::ExitedWithCode(0), "");
    // Asking for the close does not clear it: the delay and the frame step after it still end at
    // 100. The second close at 150 interrupts before the x of the same time is read.
    EXPECT_EQ(ReadFile(trace), "100 read 0, close 1\n100 paused\n150 interrupt\n150 exit 0\n");
}

// A close the program never takes (it polls only the mouse here) keeps the run open
// as long as unread keys would, then the end of the script takes the interrupt path.
TEST_F(HeadlessTest, ACloseNotTakenEndsTheRunAsAUsedUpScriptDoes)
{
    std::string trace = dir + "/trace.txt";
    EXPECT_EXIT(
        {
            Load("wait 20\nclose\n");
            PlatformInstallSignals(TraceInterrupt);
            int motion[2];
            for (;;)
                PlatformMouseMotion(&motion[0], &motion[1]);
        },
        ::testing::ExitedWithCode(0), "");
    // The 10000 ms count from the script's end at 20.
    EXPECT_EQ(ReadFile(trace), "10020 interrupt\n10020 exit 0\n");
}

TEST_F(HeadlessTest, WithoutAScriptAnEndlessWaitFailsTheRun)
{
    // The driver reports the failure; the program's interrupt path ends the run.
    EXPECT_EXIT(
        {
            PlatformUseHeadless(nullptr);
            PlatformInstallSignals([] { std::exit(PlatformDisplayFailure()); });
            PlatformReadKey();
        },
        ::testing::ExitedWithCode(124), "no input");
    // Pauses are no waiting for input: a long slide show does not reach the limit.
    PlatformUseHeadless(nullptr);
    // Forty pauses make 1160000 ms of virtual time, with one empty poll after each.
    for (int i = 0; i < 40; i++) {
        PlatformDelay(29000);
        EXPECT_FALSE(PlatformKeyAvailable());
    }
    PlatformQueueKey(27, 1);
    EXPECT_EQ(PlatformReadKey(), 1 << 8 | 27);
}

TEST_F(HeadlessTest, SnapshotGifHoldsThePixelsAndThePaletteIn8Bits)
{
    const int width = 37, height = 11;
    std::vector<uint8_t> pixels(width * height), palette(768);
    // The row number is added so that the pattern shifts from row to row; the sum wraps at 256 to
    // fit a pixel.
    for (int i = 0; i < width * height; i++)
        pixels[i] = uint8_t(i * 7 + i / width);
    for (int i = 0; i < 768; i++)
        palette[i] = uint8_t(i % 64);
    std::string path = dir + "/shot.gif";
    ASSERT_TRUE(WriteScreenGif(path, pixels.data(), palette.data(), width, height));
    EXPECT_EQ(ReadFile(path).substr(0, 6), "GIF87a");
    Picture picture;
    ASSERT_TRUE(ReadGifPicture(path, picture));
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    EXPECT_EQ(picture.pixels, pixels);
    // Palette levels run from 0 to 63 and are spread over 0 to 255, rounded down: 63 gives 255 and
    // 32 gives 129.
    for (int i = 0; i < 768; i++)
        ASSERT_EQ(picture.palette[i], palette[i] * 255 / 63) << i;
    // The picture must be the directory's only file, so a helper file left behind by the writer
    // would fail here.
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"shot.gif"});
}

TEST_F(HeadlessTest, ASnapshotThatCannotBeWrittenLeavesNothing)
{
    std::vector<uint8_t> pixels(16), palette(768);
    EXPECT_FALSE(WriteScreenGif(dir + "/missing/shot.gif", pixels.data(), palette.data(), 4, 4));
    chmod(dir.c_str(), 0500);
    // Permission bits do not stop root, so the refused write is tested only where the directory
    // really is closed to writing.
    if (access((dir + "/.").c_str(), W_OK) != 0) {   // root writes anyway
        EXPECT_FALSE(WriteScreenGif(dir + "/shot.gif", pixels.data(), palette.data(), 4, 4));
        EXPECT_TRUE(ListDir(dir).empty());
    }
    // Write permission comes back before TearDown removes the directory.
    chmod(dir.c_str(), 0700);
    // Holds for root as well: the failed write into the missing directory must not have created
    // that directory.
    EXPECT_TRUE(ListDir(dir).empty());
}

}  // namespace
