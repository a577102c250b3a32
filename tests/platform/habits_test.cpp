// The platform's part of a desktop program's habits: the mouse wheel, files dropped on
// the window and the frames of the animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clean_platform.h"
#include "platform/display/driver.h"
#include "platform/platform.h"
#include "support/e2e.h"

namespace {

struct HabitsTest : CleanPlatformTest {
    void Load(const std::string &script)
    {
        WriteFile(dir + "/script.txt", script);
        WriteFile(dir + "/h.bgi", "backend = headless\nscript = " + dir + "/script.txt\n");
        ASSERT_TRUE(DriverLoad(dir + "/h.bgi"));
    }
    // Every run of notches waiting, as "dx,dy,modifier; ".
    static std::string Wheel()
    {
        std::string text;
        int dx, dy, modifier;
        while (PlatformMouseWheel(&dx, &dy, &modifier))
            text += std::to_string(dx) + "," + std::to_string(dy) + "," +
                    std::to_string(modifier) + "; ";
        return text;
    }
};

// Notches of one modifier add up until another modifier comes; a full queue of runs
// forgets notches of a new modifier but still adds to its newest run.
TEST_F(HabitsTest, WheelNotchesComeInRunsOfOneModifier)
{
    struct Turn { int dx, dy, modifier; };
    const struct { std::vector<Turn> turns; const char *runs; } cases[] = {
        {{}, ""},
        {{{0, 1, WHEEL_PLAIN}, {0, 2, WHEEL_PLAIN}, {1, -1, WHEEL_PLAIN}}, "1,2,0; "},
        {{{0, -1, WHEEL_PLAIN}, {0, -1, WHEEL_SHIFT}, {0, 3, WHEEL_CTRL}, {0, 1, WHEEL_CTRL}},
         "0,-1,0; 0,-1,1; 0,4,2; "},
        {{{0, 0, WHEEL_CTRL}, {0, 1, 7}}, "0,1,0; "},      // nothing turned; a bad modifier
        {{{0, 1, 0}, {0, 1, 1}, {0, 1, 0}, {0, 1, 1}, {0, 1, 0}, {0, 1, 1}, {0, 1, 0},
          {0, 1, 1}, {0, 5, 2}, {0, 2, 1}},
         "0,1,0; 0,1,1; 0,1,0; 0,1,1; 0,1,0; 0,1,1; 0,1,0; 0,3,1; "},
    };
    for (const auto &c : cases) {
        ResetPlatform();
        for (const Turn &t : c.turns)
            MouseAddWheel(t.dx, t.dy, t.modifier);
        EXPECT_EQ(Wheel(), c.runs);
    }
}

// The script's notches and drops arrive when the clock reaches them, in order.
TEST_F(HabitsTest, TheScriptTurnsTheWheelAndDropsFiles)
{
    Load("wheel 0 2\nwheel 0 -1 SHIFT\ndrop a.gif b.txt\nwait 40\nwheel 1 0 CTRL\ndrop c.gif\n");
    EXPECT_FALSE(PlatformKeyAvailable());
    EXPECT_EQ(Wheel(), "0,2,0; 0,-1,1; ");
    EXPECT_TRUE(PlatformDroppedFilesWaiting());
    std::string path;
    std::vector<std::string> paths;
    while (PlatformTakeDroppedFile(path))
        paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"a.gif", "b.txt"}));
    EXPECT_FALSE(PlatformDroppedFilesWaiting());
    PlatformDelay(50);
    EXPECT_FALSE(PlatformKeyAvailable());
    EXPECT_EQ(Wheel(), "1,0,2; ");
    ASSERT_TRUE(PlatformTakeDroppedFile(path));
    EXPECT_EQ(path, "c.gif");
}

TEST_F(HabitsTest, TheDropQueueKeepsItsOrderAndForgetsBeyondItsSize)
{
    for (int i = 0; i < DROP_QUEUE + 5; i++)
        QueueDroppedFile("f" + std::to_string(i) + ".gif");
    QueueDroppedFile("");                   // no path: nothing dropped
    std::string path;
    int n = 0;
    while (PlatformTakeDroppedFile(path)) {
        EXPECT_EQ(path, "f" + std::to_string(n) + ".gif");
        n++;
    }
    EXPECT_EQ(n, DROP_QUEUE);
    QueueDroppedFile("again.gif");          // the queue goes round
    ASSERT_TRUE(PlatformTakeDroppedFile(path));
    EXPECT_EQ(path, "again.gif");
    QueueDroppedFile("left.gif");
    ResetPlatform();
    EXPECT_FALSE(PlatformDroppedFilesWaiting());
}

// One frame a step, 1000/60 ms counted exactly, and the polls of a step within its
// frame; a step that comes after its frame starts the count again from there.
TEST_F(HabitsTest, FrameStepsOnTheVirtualClockAddUpToSixtyASecond)
{
    PlatformUseHeadless(nullptr);
    ResetPlatform();
    std::vector<long> ends;
    for (int i = 0; i < 6; i++) {
        EXPECT_FALSE(PlatformKeyAvailable());       // a poll: 1 ms of the frame
        PlatformFrameStep();
        ends.push_back(PlatformMillis());
    }
    EXPECT_EQ(ends, (std::vector<long>{17, 34, 50, 67, 84, 100}));
    for (int i = 0; i < 60; i++)
        PlatformFrameStep();
    EXPECT_EQ(PlatformMillis(), 1100);
    PlatformDelay(500);                             // the animation paused: a new count
    PlatformFrameStep();
    EXPECT_EQ(PlatformMillis(), 1617);
    PlatformDelay(10);                              // within the next frame: kept
    PlatformFrameStep();
    EXPECT_EQ(PlatformMillis(), 1634);
}

// A close waiting for the program ends frame steps as it ends pauses, so that the
// program reaches its next poll for keys at once.
TEST_F(HabitsTest, AFrameStepEndsAtACloseOfTheWindow)
{
    Load("wait 25\nclose\nwait 1000\n");
    PlatformFrameStep();
    EXPECT_EQ(PlatformMillis(), 17);
    PlatformFrameStep();
    EXPECT_EQ(PlatformMillis(), 25);
    EXPECT_TRUE(PlatformCloseRequested());
    PlatformFrameStep();
    PlatformDelay(100);
    EXPECT_EQ(PlatformMillis(), 25);
}

}  // namespace
