// The picker's parts on their own: short names, the stories file and its two story
// keys, and the pace of the figure's ticks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "screens/picker.h"
#include "support/module_test.h"

namespace {

TEST(ShortName, TakesTheLastPartInLowerCase)
{
    const struct { const char *name, *shortName; } cases[] = {
        {"PIC.GIF", "pic.gif"},
        {"dir/Sub/Hat.Gif", "hat.gif"},
        {"/x/y/Z", "z"},                        // no extension to skip over
        {"d/ab", "ab"},
        {"Dir.With.Dots/b", "b"},
        {"Ünï/ABC.gif", "abc.gif"},             // only ASCII letters are folded
    };
    for (const auto &c : cases) {
        char buffer[256];
        ShortName(c.name, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.shortName) << c.name;
    }
    char small[5];
    ShortName("a/LONGNAME.gif", small, sizeof small);
    EXPECT_STREQ(small, "long");
}

// Record i holds "r<i>", or the at sign where breaks says so.
std::string StoryRecords(int count, const std::vector<int> &breaks)
{
    std::string data;
    for (int i = 0; i < count; i++) {
        std::string record(STORY_RECORD, '\0');
        std::string text = std::string("r").append(std::to_string(i));
        for (int b : breaks)
            if (b == i)
                text = "@";
        record.replace(1, text.size(), text);
        data += record;
    }
    return data;
}

class Stories : public ModuleTest {
protected:
    StoryFile stories;

    void TearDown() override
    {
        CloseStories(&stories);
        ModuleTest::TearDown();
    }

    void Open(const std::string &data)
    {
        WriteFile(dir + "/stories.rc", data);
        ASSERT_TRUE(OpenStories(&stories, (dir + "/stories.rc").c_str()));
    }

    std::string Read()
    {
        char text[STORY_RECORD];
        return ReadStory(&stories, text) ? text : "<end>";
    }
};

TEST_F(Stories, RecordsAreReadInTurnToTheEnd)
{
    Open(StoryRecords(3, {0}) + "partial record");
    EXPECT_EQ(stories.count, 3);
    EXPECT_EQ(Read(), "@");
    EXPECT_EQ(Read(), "r1");
    EXPECT_EQ(Read(), "r2");
    EXPECT_EQ(Read(), "<end>");              // the piece of a record is not one
}

TEST_F(Stories, AFileOf3000RecordsIsReadToItsLastRecord)
{
    Open(StoryRecords(3000, {0, 2990}));
    EXPECT_EQ(stories.count, 3000);
    stories.next = 3;
    NextStory(&stories);
    EXPECT_EQ(stories.next, 2990);
    stories.next = 2999;
    EXPECT_EQ(Read(), "r2999");
    EXPECT_EQ(Read(), "<end>");
    PreviousStory(&stories);
    EXPECT_EQ(stories.next, 0);
}

TEST_F(Stories, ARecordWithoutItsZeroGivesSeventyCharacters)
{
    std::string record(STORY_RECORD, 'x');
    Open(record + record);
    EXPECT_EQ(Read(), std::string(70, 'x'));
    EXPECT_EQ(Read(), std::string(70, 'x'));
}

// Records 0, 5 and 9 start stories: 1 to 4 are the first one, 6 to 8 the second.
TEST_F(Stories, NextAndBackMoveByStories)
{
    const struct { int next; bool forward; int after; } cases[] = {
        {3, true, 5},       // n in the first story: its end is read next
        {1, true, 5},
        {5, true, 5},       // standing on a story's start: it stays there
        {7, true, 9},
        {10, true, 10},     // no story after the last: the end of the file
        {8, false, 0},      // b in the second story: back to the first
        {6, false, 0},
        {3, false, 0},      // b in the first story: the start of the file
        {0, false, 0},
        {10, false, 5},     // after the last at sign: back to the second story
    };
    Open(StoryRecords(10, {0, 5, 9}));
    for (const auto &c : cases) {
        stories.next = c.next;
        if (c.forward)
            NextStory(&stories);
        else
            PreviousStory(&stories);
        EXPECT_EQ(stories.next, c.after) << (c.forward ? "n from " : "b from ") << c.next;
    }
}

TEST_F(Stories, OnlyARegularFileIsOpened)
{
    std::string fifo = dir + "/fifo.rc", sub = dir + "/sub.rc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    for (const std::string &path : {fifo, sub, dir + "/missing.rc"}) {
        EXPECT_FALSE(OpenStories(&stories, path.c_str())) << path;
        EXPECT_FALSE(stories.open) << path;
    }
}

TEST_F(Stories, FigureTicksAtOnceTwiceThenEveryTwoSeconds)
{
    ResetPicker();
    Open(StoryRecords(20, {}));
    std::vector<long> ticks;
    for (long t = 0; t <= 9000; t += 500) {
        long before = stories.next;
        PickerTick(screenWidth / 2, screenHeight / 3, &stories);
        if (stories.next != before)
            ticks.push_back(t);
        PlatformDelay(500);
    }
    EXPECT_EQ(ticks, (std::vector<long>{0, 500, 2500, 4500, 6500, 8500}));
}

}  // namespace

namespace {

// The stories the build places beside the program: whole records, each story starting
// with the at sign, and every page and line inside the story window at every size.
TEST_F(Stories, TheProgramsOwnStoriesFitTheWindow)
{
    std::string program = LUMORAMA_BIN;
    std::string path = program.substr(0, program.rfind('/')) + "/stories.rc";
    ASSERT_EQ(ReadFile(path).size() % STORY_RECORD, 0u);
    ASSERT_TRUE(OpenStories(&stories, path.c_str()));
    ASSERT_GT(stories.count, 0);
    EXPECT_EQ(Read(), "@");
    std::vector<std::vector<std::string>> pages(1);
    for (std::string line = Read(); line != "<end>"; line = Read())
        if (line == "@")
            pages.emplace_back();
        else
            pages.back().push_back(line);
    EXPECT_GE(pages.size(), 4u);
    for (int mode = 0; mode < 5; mode++) {
        OpenScreen(mode);
        settextstyle(SMALL_FONT, HORIZ_DIR, textCharSize + 1);
        int W = screenWidth, H = screenHeight, th = textheight("L"), tw = textwidth("L");
        int left = W * 32 / 100 - 2 * tw, right = left + 50 * tw;
        int bottom = H - H * 5 / 100;
        for (const auto &page : pages) {
            // Line k stands at H * 60 / 100 + k * th; 2 rows for the strokes below it.
            EXPECT_LE(H * 60 / 100 + int(page.size()) * th + 2, bottom - 2)
                << "mode " << mode << ": " << page.size() << " lines";
            for (const std::string &line : page)
                EXPECT_LE(left + 10 + textwidth(line.c_str()), right - 2) << line;
        }
    }
}

}  // namespace
