// The longnames setting: Save, Resize and Open take names as long as Linux allows, the
// entry scrolling in its box; without it the design's short names and their message.
#include "support/viewer_run.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

const std::string LONG_NAME = std::string(196, 'l') + ".gif";      // typed keys fold to lower case

// Typed in pieces that the type-ahead buffer (256 keys) holds.
std::string Type(const std::string &text)
{
    std::string script;
    for (size_t at = 0; at < text.size(); at += 100)
        script += "type " + text.substr(at, 100) + "\nwait 100\n";
    return script;
}

struct LongNamesRun : ViewerRun {
    RunOptions Options(bool longNames)
    {
        RunOptions options;
        if (longNames)
            options.configLines = {"longnames = yes"};
        return options;
    }
};

TEST_F(LongNamesRun, SaveResizeAndOpenTakeLongNamesOnlyWithTheSetting)
{
    Gifs({"a.gif"});
    for (bool longNames : {true, false}) {
        RunResult save = Run({"a.gif"}, "wait 500\nkey CTRL+S\nwait 500\ntype " + LONG_NAME +
                                            "\nkey ENTER\nwait 1500\n", Options(longNames));
        Picture saved;
        EXPECT_EQ(ReadGifPicture(dir + "/" + LONG_NAME, saved), longNames) << TraceText(save);
        EXPECT_EQ(TraceFindPrefix(save, "prompt File name l") >= 0, !longNames) << TraceText(save);
        if (!longNames) {
            int refused = TraceFindPrefix(save, "prompt File name l");
            ASSERT_GE(refused, 0);
            EXPECT_NE(save.trace[refused].find("is not valid DOS name"), std::string::npos);
        }
        unlink((dir + "/" + LONG_NAME).c_str());

        RunResult resize = Run({"a.gif"}, "wait 500\nkey w\nwait 500\ntype 20 12 " + LONG_NAME +
                                              "\nkey ENTER\nwait 4500\n", Options(longNames));
        Picture resized;
        EXPECT_EQ(ReadGifPicture(dir + "/" + LONG_NAME, resized), longNames) << TraceText(resize);
        EXPECT_EQ(resized.width, longNames ? 20 : 0);
        EXPECT_EQ(resized.height, longNames ? 12 : 0);
        EXPECT_EQ(TraceFindPrefix(resize, "prompt File name ") >= 0, !longNames) << TraceText(resize);

        // Open finds the file resized above, or one the test writes.
        Gifs({LONG_NAME});
        RunResult open = Run({"a.gif"}, "wait 500\nkey o\nwait 500\ntype " + LONG_NAME +
                                            "\nkey ENTER\nwait 1500\n", Options(longNames));
        EXPECT_EQ(TraceFind(open, "title " + LONG_NAME + " - Lumorama") >= 0, longNames)
            << TraceText(open);
        EXPECT_EQ(TraceFind(open, "message 2 Image(s)") >= 0, longNames) << TraceText(open);
        unlink((dir + "/" + LONG_NAME).c_str());
    }
}

// A part longer than NAME_MAX: refused with its message, nothing written. Backspace
// works on a text longer than the box.
TEST_F(LongNamesRun, ANamePartLongerThanLinuxAllowsIsRefused)
{
    Gifs({"a.gif"});
    std::string tooLong(NAME_MAX + 1, 'n');
    RunResult r = Run({"a.gif"}, "wait 500\nkey CTRL+S\nwait 500\n" + Type(tooLong) +
                                     "key ENTER\nwait 1500\nkey CTRL+S\nwait 500\n" +
                                     Type(tooLong) + "key BACKSPACE\nkey ENTER\nwait 1500\n",
                      Options(true));
    EXPECT_EQ(TraceCount(r, "prompt File name is not valid (a part at most 255 long)"), 1)
        << TraceText(r);
    EXPECT_FALSE(FileExists(dir + "/" + tooLong));
    // The second time, one character less: a name Linux takes, saved (a GIF by content).
    Picture saved;
    EXPECT_TRUE(ReadGifPicture(dir + "/" + tooLong.substr(0, NAME_MAX), saved)) << TraceText(r);
}

// 300 characters typed into Open: what changes on the screen stays inside the box.
TEST_F(LongNamesRun, TheEntryScrollsInsideItsBox)
{
    Gifs({"a.gif"}, false, 200, 150);
    RunOptions options = Options(true);
    options.driverLines = {"mouse = no"};
    RunResult r = Run({"a.gif"}, "wait 500\nkey o\nwait 500\nsnap empty\n" +
                                     Type(std::string(300, 'x')) + "snap typed\nkey ESC\n"
                                     "wait 500\n", options);
    Picture empty, typed;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/empty.gif", empty)) << TraceText(r);
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/typed.gif", typed));
    ASSERT_EQ(empty.pixels.size(), typed.pixels.size());
    int left = empty.width, right = -1, changed = 0;
    for (int y = 0; y < empty.height; y++)
        for (int x = 0; x < empty.width; x++)
            if (empty.pixels[size_t(y) * empty.width + x] != typed.pixels[size_t(y) * empty.width + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                changed++;
            }
    EXPECT_GT(changed, 100);
    int box = 640 / 100 * 70;               // the Open box at 640 x 480
    EXPECT_LT(right - left, box) << left << ".." << right;
    EXPECT_LT(right, 640 - 6) << left << ".." << right;
}

}  // namespace
