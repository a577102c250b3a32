// The one table of working files: removal only of the file the run made, whatever has
// happened to its name since.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "support/e2e.h"

namespace {

struct WorkingFiles : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override
    {
        PlatformRemoveWorkingFiles();
        RemoveTree(dir);
    }
};

TEST_F(WorkingFiles, OnlyTheFileTheRunMadeIsRemoved)
{
    const std::string made = dir + "/buffer1.tmp", other = dir + "/saved.gif";
    struct Case { const char *name; bool replaced; };
    for (Case c : {Case{"still ours", false}, Case{"replaced by a save", true}}) {
        WriteFile(made, "row store");
        int slot = PlatformAddWorkingFile(made.c_str());
        ASSERT_GE(slot, 0);
        EXPECT_TRUE(PlatformIsWorkingFile(made.c_str())) << c.name;
        if (c.replaced) {
            WriteFile(other, "a picture");
            ASSERT_EQ(std::rename(other.c_str(), made.c_str()), 0);
            EXPECT_FALSE(PlatformIsWorkingFile(made.c_str())) << c.name;
        }
        PlatformRemoveWorkingFile(slot);
        EXPECT_EQ(FileExists(made), c.replaced) << c.name;
        EXPECT_EQ(PlatformLiveWorkingFiles(), 0) << c.name;
        unlink(made.c_str());
    }
}

// The exit, the watchdog and the fatal path all empty the same table.
TEST_F(WorkingFiles, RemoveAllTakesEveryLiveFileAndLeavesDroppedOnes)
{
    std::string names[3] = {dir + "/vert.tmp", dir + "/data1.tmp", dir + "/kept.gif"};
    int slots[3];
    for (int i = 0; i < 3; i++) {
        WriteFile(names[i], "x");
        slots[i] = PlatformAddWorkingFile(names[i].c_str());
    }
    PlatformDropWorkingFile(slots[2]);          // committed: the user's file now
    PlatformRemoveWorkingFiles();
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"kept.gif"});
    EXPECT_EQ(PlatformLiveWorkingFiles(), 0);
}

TEST_F(WorkingFiles, ANameTooLongForTheTableIsRefused)
{
    EXPECT_EQ(PlatformAddWorkingFile(std::string(5000, 'a').c_str()), -1);
}

}  // namespace
