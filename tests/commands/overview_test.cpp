// The overview driven directly: the marks through its hooks, the folder of thumbnails
// (written whole under a name of the file's name, size and time, read back instead of
// the file), and the palettes the thumbnails are shown in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <set>
#include <string>

#include "commands/overview.h"
#include "commands/workfile.h"
#include "commands/thumbnails.h"
#include "support/module_test.h"

namespace {

using OverviewTest = ModuleTest;

TestGif Solid(int r, int g, int b)
{
    TestGif gif;
    gif.width = 24;
    gif.height = 20;
    gif.bitsPerPixel = 1;
    gif.colours = {uint8_t(r), uint8_t(g), uint8_t(b), 0, 0, 0};
    gif.pixel = [](int, int) { return 0; };
    return gif;
}

std::vector<uint8_t> ShownRgb(int x, int y)
{
    int c = GraphicsPixels()[size_t(y) * screenWidth + x];
    const uint8_t *p = GraphicsPalette() + c * 3;
    return {p[0], p[1], p[2]};
}



TEST_F(OverviewTest, XTurnsTheViewersMarkAndTheMarkShows)
{
    for (int i = 0; i < 3; i++) {
        std::string path = dir + "/" + std::to_string(i) + ".gif";
        ASSERT_TRUE(WriteTestGif(path, Solid(0, 0, 255)));
        Add(path, i == 0);
    }
    OverviewGrid g = OverviewLayout();
    int x, y;
    OverviewCellCorner(g, 1, 0, &x, &y);
    int markX = x + g.thumbWidth - 2, markY = y + 1;
    std::vector<uint8_t> green = {5, 40, 5};     // the interface's green, 6-bit

    // Nothing marked: no mark shows.
    QueueKey(KEY_RIGHT);
    QueueKey(KEY_ESCAPE);
    EXPECT_EQ(RunOverview(), -1);
    EXPECT_NE(ShownRgb(markX, markY), green);

    // x on the second marks it, as x in the viewer does, and the mark shows; x again
    // takes it off.
    QueueKey(KEY_RIGHT);
    QueueKey('x');
    QueueKey(KEY_ESCAPE);
    EXPECT_EQ(RunOverview(), -1);
    EXPECT_TRUE(imageTable.marked[1]);
    EXPECT_FALSE(imageTable.marked[0] || imageTable.marked[2]);
    EXPECT_EQ(ShownRgb(markX, markY), green);
    QueueKey(KEY_RIGHT);
    QueueKey('x');
    QueueKey(KEY_ESCAPE);
    EXPECT_EQ(RunOverview(), -1);
    EXPECT_FALSE(imageTable.marked[1]);
    EXPECT_NE(ShownRgb(markX, markY), green);

    // Enter on another entry chooses it; Enter on the current one is the way back too.
    PlatformQueueKey(0, 79);                // End
    QueueKey(KEY_ENTER);
    EXPECT_EQ(RunOverview(), 2);
    QueueKey(KEY_ENTER);
    EXPECT_EQ(RunOverview(), imageTable.current);
}

std::string CachedFile(const std::string &folder)
{
    for (const std::string &name : ListDir(folder))
        if (name.size() > 6 && name.substr(name.size() - 6) == ".thumb")
            return folder + "/" + name;
    return "";
}

TEST_F(OverviewTest, TheThumbnailFolderIsWrittenWholeAndReadInsteadOfTheFile)
{
    std::string gif = dir + "/a.gif", folder = dir + "/thumbs";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(WriteTestGif(gif, Solid(255, 0, 0)));

    // Without the setting nothing is written.
    EXPECT_EQ(MakeThumb(gif.c_str()).state, THUMB_READY);
    EXPECT_TRUE(ListDir(folder).empty());

    settings.thumbCache = folder;
    ResetThumbs();
    Thumb t = MakeThumb(gif.c_str());
    ASSERT_EQ(t.state, THUMB_READY);
    EXPECT_EQ(t.rgb[0], 255);
    std::vector<std::string> names = ListDir(folder);
    ASSERT_EQ(names.size(), 1u);             // the thumbnail, no working file beside it
    std::string cached = CachedFile(folder);
    ASSERT_FALSE(cached.empty());
    struct stat st;
    ASSERT_EQ(stat(cached.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, PlatformCreationMode());

    // The folder's thumbnail is taken rather than the file: one made to differ shows.
    std::string bytes = ReadFile(cached);
    bytes[9] = char(7);
    WriteFile(cached, bytes);
    ResetThumbs();
    EXPECT_EQ(MakeThumb(gif.c_str()).rgb[0], 7);

    // A file changed since has a thumbnail of its own.
    ASSERT_TRUE(WriteTestGif(gif, Solid(0, 255, 0)));
    struct timeval later[2] = {{st.st_mtim.tv_sec + 10, 0}, {st.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(utimes(gif.c_str(), later), 0);
    ResetThumbs();
    t = MakeThumb(gif.c_str());
    EXPECT_EQ(t.rgb[0], 0);
    EXPECT_EQ(t.rgb[1], 255);
    EXPECT_EQ(ListDir(folder).size(), 2u);

    // A folder that cannot be written to loses nothing and leaves nothing.
    settings.thumbCache = dir + "/missing";
    ResetThumbs();
    EXPECT_EQ(MakeThumb(gif.c_str()).state, THUMB_READY);
    EXPECT_EQ(LiveWorkFiles(), 0);
}

TEST_F(OverviewTest, TheCacheIsBoundedAndTheCubeIsFixed)
{
    std::string gif = dir + "/a.gif";
    ASSERT_TRUE(WriteTestGif(gif, Solid(10, 20, 30)));
    for (int i = 0; i < THUMB_CACHE_SLOTS + 20; i++) {
        std::string link = dir + "/l" + std::to_string(i) + ".gif";
        ASSERT_EQ(symlink(gif.c_str(), link.c_str()), 0);
        MakeThumb(link.c_str());
    }
    EXPECT_EQ(ThumbsCached(), THUMB_CACHE_SLOTS);
    // The one made last is kept, the first has gone.
    EXPECT_EQ(FindThumb((dir + "/l0.gif").c_str()).state, THUMB_NONE);
    EXPECT_EQ(FindThumb((dir + "/l" + std::to_string(THUMB_CACHE_SLOTS + 19) + ".gif").c_str()).state,
              THUMB_READY);

    uint8_t cube[256][3];
    EXPECT_EQ(CubePalette(cube), OVERVIEW_REGISTERS);
    std::set<std::vector<uint8_t>> distinct;
    for (int i = 0; i < OVERVIEW_REGISTERS; i++)
        distinct.insert({cube[i][0], cube[i][1], cube[i][2]});
    EXPECT_EQ(int(distinct.size()), OVERVIEW_REGISTERS);
}

// A thumbnail holds for the file as it was and the setting it was made under: a file
// the key handler changed is made again, and an interlaced file refused without the
// interlaced setting is shown once the setting is on.
TEST_F(OverviewTest, AThumbnailIsMadeAgainForAChangedFileOrSetting)
{
    std::string path = dir + "/i.gif";
    TestGif gif = Solid(200, 0, 0);
    gif.interlaced = true;
    ASSERT_TRUE(WriteTestGif(path, gif));
    settings.interlaced = false;
    EXPECT_EQ(MakeThumb(path.c_str()).state, THUMB_REFUSED);
    EXPECT_EQ(FindThumb(path.c_str()).state, THUMB_REFUSED);
    settings.interlaced = true;
    EXPECT_EQ(FindThumb(path.c_str()).state, THUMB_NONE);
    EXPECT_EQ(MakeThumb(path.c_str()).state, THUMB_READY);
    ForgetThumb(path.c_str());
    EXPECT_EQ(FindThumb(path.c_str()).state, THUMB_NONE);
}

}  // namespace
