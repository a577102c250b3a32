// The home directory and the driver setting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "app/shutdown.h"
#include "app/video.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "support/e2e.h"

namespace {

// Checks how the program finds its home directory, splits the driver setting, describes its five
// resolutions and opens, switches and closes the graphics. The first three tests call functions
// and tables directly; the rest run a real start on a headless card whose configuration sits in a
// temporary directory. The modules share global state such as settings, screenWidth and
// textCharSize, so each test resets what it relies on before acting.
TEST(HomeDirectory, DirectoryOfTheProgramPath)
{
    EXPECT_EQ(HomeDirectoryOf("/opt/lumorama/bin/lumorama"), "/opt/lumorama/bin");
    EXPECT_EQ(HomeDirectoryOf("./lumorama"), ".");
    EXPECT_EQ(HomeDirectoryOf("tools/lumorama"), "tools");
    EXPECT_EQ(HomeDirectoryOf("/lumorama"), "/");
    std::string own = PlatformExecutableDirectory();
    // A bare name holds no slash, so the answer comes from the platform's executable directory, or
    // is "." when that is empty.
    EXPECT_EQ(HomeDirectoryOf("lumorama"), own.empty() ? "." : own);
    EXPECT_FALSE(HomeDirectoryOf("").empty());
}

// The extension must end the last path component, in either letter case: "/x.bgi/card" fails
// because its .bgi belongs to a directory. A name without a slash gives ".", and one directly
// under the root gives "/".
TEST(DriverSetting, SplitsIntoDirectoryAndName)
{
    struct Case {
        const char *setting;
        bool ok;
        const char *directory, *name;
    } cases[] = {
        {"/x/HEADLESS.BGI", true, "/x", "HEADLESS"},
        {"/x/y/svga256.bgi", true, "/x/y", "svga256"},
        {"drivers/Card.Bgi", true, "drivers", "Card"},
        {"CARD.BGI", true, ".", "CARD"},
        {"/CARD.bgi", true, "/", "CARD"},
        {"/x.d/card.bgi", true, "/x.d", "card"},
        {"/x/card.bg", false, "", ""},
        {"/x.bgi/card", false, "", ""},
        {"/x/card", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        ResetSettings();
        ResetErrors();
        // Both fields start empty so that a refused setting can be seen to leave nothing behind in
        // them.
        settings.driverDirectory = "";
        settings.driverName = "";
        EXPECT_EQ(SplitDriverSetting(c.setting), c.ok) << c.setting;
        EXPECT_EQ(settings.driverDirectory, c.directory) << c.setting;
        EXPECT_EQ(settings.driverName, c.name) << c.setting;
    }
}

TEST(ResolutionTable, NamesSizesAndCharacterSizes)
{
    ResetVideo();
    const char *names[5] = {"320x200", "640x400", "640x480", "800x600", "1024x768"};
    // Width, height and character size; the row number is the one that resol and SwitchResolution
    // take.
    const int sizes[5][3] = {{320, 200, 1}, {640, 400, 4}, {640, 480, 4}, {800, 600, 5}, {1024, 768, 6}};
    for (int i = 0; i < 5; i++) {
        EXPECT_STREQ(resolutionTable[i].name, names[i]);
        EXPECT_EQ(resolutionTable[i].width, sizes[i][0]);
        EXPECT_EQ(resolutionTable[i].height, sizes[i][1]);
        EXPECT_EQ(resolutionTable[i].charSize, sizes[i][2]);
    }
}

// The graphics start-up in this process, on a headless card without 1024x768.
class GraphicsStart : public testing::Test {
protected:
    std::string dir, oldDir;
    void SetUp() override
    {
        ResetSettings();
        ResetErrors();
        ResetVideo();
        ResetLog();
        ResetPlatform();
        ResetGraphics();
        char cwd[4096];
        oldDir = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
        dir = MakeTempDir();
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        WriteFile(dir + "/script.txt", "wait 100000\nkey a\n");
        WriteFile(dir + "/Card.BGI", "backend = headless\nmodes = 0,1,2,3\nscript = " + dir +
                                         "/script.txt\n");
    }
    void TearDown() override
    {
        // The graphics are closed before the log is copied, the order the log test below also
        // follows.
        CloseGraphics();
        CopyLog();
        ResetGraphics();
        ResetPlatform();
        // The process must leave the temporary directory before it is removed, or later tests
        // would start in a deleted one.
        if (chdir(oldDir.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << oldDir;
        RemoveTree(dir);
        ResetVideo();
    }
};

TEST_F(GraphicsStart, FallsBackTo320x200AndSwitchesLater)
{
    // Entry 4 is not among the card's modes 0 to 3, so the start ends at entry 0. The setting
    // spells card.bgi while the file is Card.BGI, so the start must also accept a difference in
    // case.
    WriteFile(dir + "/lumorama.cfg", "svga = " + dir + "/card.bgi\nresol = 4\n");
    std::string program = dir + "/lumorama";
    OpenGraphics(program.c_str());
    ASSERT_TRUE(GraphicsOpen());
    EXPECT_EQ(settings.homeDirectory, dir);
    EXPECT_EQ(settings.driverDirectory, dir);
    EXPECT_EQ(settings.driverName, "card");
    EXPECT_EQ(settings.resolutionIndex, 0);
    EXPECT_EQ(screenWidth, 320);
    EXPECT_EQ(screenHeight, 200);
    EXPECT_EQ(textCharSize, 2);                 // by the width; a switch to 320x200 gives 1
    const uint8_t *palette = GraphicsPalette();
    ASSERT_NE(palette, nullptr);
    for (int i = 0; i < 6; i++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(palette[i * 3 + c], interfaceColours[i][c]) << "entry " << i;

    EXPECT_TRUE(SwitchResolution(3, resolutionTable[3].charSize));
    EXPECT_EQ(settings.resolutionIndex, 3);
    EXPECT_EQ(screenWidth, 800);
    EXPECT_EQ(screenHeight, 600);
    EXPECT_EQ(textCharSize, 5);

    // A mode the card lacks changes nothing: the old mode stays in force.
    EXPECT_FALSE(SwitchResolution(4, resolutionTable[4].charSize));
    EXPECT_EQ(settings.resolutionIndex, 3);
    EXPECT_EQ(screenWidth, 800);
    EXPECT_EQ(textCharSize, 5);
    // getmaxx is the last column, 800 - 1, which shows that the graphics layer kept the mode as
    // well.
    EXPECT_EQ(getmaxx(), 799);

    EXPECT_TRUE(SwitchResolution(0, resolutionTable[0].charSize));
    EXPECT_EQ(textCharSize, 1);
    EXPECT_EQ(screenWidth, 320);
}

TEST_F(GraphicsStart, LogIsCreatedWithTheGraphics)
{
    WriteFile(dir + "/lumorama.cfg", "svga = " + dir + "/Card.BGI\n");
    std::string program = dir + "/lumorama";
    OpenGraphics(program.c_str());
    // No resol line is given, so this is the default entry, 640x480.
    EXPECT_EQ(settings.resolutionIndex, 2);
    EXPECT_EQ(screenWidth, 640);
    EXPECT_EQ(textCharSize, 4);
    EXPECT_TRUE(FileExists(dir + "/lumorama.log"));
    CloseGraphics();
    EXPECT_FALSE(GraphicsOpen());
    EXPECT_TRUE(CopyLog());
    // After the copy the log no longer remains in the home directory.
    EXPECT_FALSE(FileExists(dir + "/lumorama.log"));
}

}  // namespace
