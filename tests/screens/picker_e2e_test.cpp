// The start-up file picker run end to end: the list with its cursor and marks, loading,
// leaving, scrolling, the stories window and the figure. Snapshots are read back where
// the trace cannot tell: the picker draws its list in the six interface colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/font.h"
#include "platform/kernel/graphics.h"
#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

enum { BLACK = 0, GREY = 1, RED = 2, GREEN = 3, BLUE = 4 };

// The picker's layout at 640 x 480: the interface text one size up (5).
struct Layout {
    int textHeight = FontTextHeight(SMALL_FONT, 5);
    int lineHeight = textHeight + 2;
    int left = 64, top = 24, bottom = 456;
    int right = left + FontTextWidth(SMALL_FONT, 5, "0000000000000");
    int rows = (bottom - top - 6) / lineHeight;
    int listY = top + 7;
    int storyLeft = 640 * 32 / 100 - 2 * FontTextWidth(SMALL_FONT, 5, "L");
    int storyRight = storyLeft + 50 * FontTextWidth(SMALL_FONT, 5, "L");
    int storyY = 288;                       // line k of a page at storyY + k * textHeight
};
const Layout L;

class PickerRun : public testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { RemoveTree(dir); }

    void Gifs(const std::vector<std::string> &names)
    {
        for (const std::string &name : names)
            ASSERT_TRUE(WriteTestGif(dir + "/" + name, TestGif())) << name;
    }

    // Without the greeting the picker starts at once.
    RunResult Run(const std::vector<std::string> &args, const std::string &script)
    {
        RunOptions options;
        options.configLines = {"greeting = no"};
        return RunViewer(dir, args, script, options);
    }

    Picture Snap(const std::string &name)
    {
        Picture picture;
        EXPECT_TRUE(ReadGifPicture(dir + "/snaps/" + name + ".gif", picture)) << name;
        return picture;
    }

    static int At(const Picture &p, int x, int y) { return p.pixels[size_t(y) * p.width + x]; }

    // The colours drawn on visible row i of the list, the box's blue left out. Rows
    // are a letter height plus 2 apart, so the tails of the row above reach 2 pixels
    // into a row's letters: those 2 are not looked at.
    static std::set<int> RowColours(const Picture &p, int i)
    {
        std::set<int> colours;
        int y0 = L.listY + i * L.lineHeight;
        for (int y = y0 + 2; y < y0 + L.textHeight; y++)
            for (int x = L.left + 5; x <= L.right - 5; x++)
                if (At(p, x, y) != BLUE)
                    colours.insert(At(p, x, y));
        return colours;
    }

    // Where the text of row i lies, whatever its colour.
    static std::vector<bool> RowShape(const Picture &p, int i)
    {
        std::vector<bool> shape;
        int y0 = L.listY + i * L.lineHeight;
        for (int y = y0 + 2; y < y0 + L.textHeight; y++)
            for (int x = L.left + 5; x <= L.right - 5; x++)
                shape.push_back(At(p, x, y) != BLUE);
        return shape;
    }

    // The names Select shows after `s`, one after the other from the current image on.
    static std::vector<std::string> SelectedNames(const RunResult &r)
    {
        std::vector<std::string> names;
        int i = TraceFind(r, "message Press ENTER ...");
        for (i = i < 0 ? -1 : i + 1; i >= 0 && i < int(r.trace.size()); i++)
            if (r.trace[i].rfind("message ", 0) == 0 && r.trace[i] != "message ")
                names.push_back(r.trace[i].substr(8));
        return names;
    }

    // The records shown in the story window, a line each: record k is k letters M,
    // capitals only, so that each line's strokes keep to its own rows.
    static std::vector<int> StoryLines(const Picture &p)
    {
        std::vector<int> records;
        for (int line = 0; line < 12; line++) {
            int y0 = L.storyY + line * L.textHeight, first = -1, last = -1;
            for (int y = y0; y < y0 + L.textHeight && y < L.bottom - 2; y++)
                for (int x = L.storyLeft + 2; x <= L.storyRight - 2; x++)
                    if (At(p, x, y) != BLACK) {
                        first = first < 0 || x < first ? x : first;
                        last = x > last ? x : last;
                    }
            if (first < 0)
                continue;
            int best = 0;
            for (int k = 1; k < 10; k++) {
                int w = FontTextWidth(SMALL_FONT, 5, std::string(k, 'M').c_str());
                int bw = FontTextWidth(SMALL_FONT, 5, std::string(best, 'M').c_str());
                if (std::abs(w - (last - first)) < std::abs(bw - (last - first)))
                    best = k;
            }
            records.push_back(best);
        }
        return records;
    }
};

const std::string END_KEYS = "wait 1500\nkey s\nwait 3500\nkey ESC\nwait 500\n";

TEST_F(PickerRun, EnterMarksAndMovesAndLoadTakesTheMarkedNameOnly)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunResult r = Run({"c.gif", "b.gif", "a.gif"},
                      "wait 500\nsnap start\nkey l\nwait 500\nkey ENTER\nwait 500\nsnap marked\n"
                      "key l\n" + END_KEYS);
    Picture start = Snap("start"), marked = Snap("marked");
    EXPECT_EQ(RowColours(start, 0), std::set<int>({GREEN}));
    EXPECT_EQ(RowColours(start, 1), std::set<int>({GREY}));
    EXPECT_EQ(RowColours(start, 2), std::set<int>({GREY}));
    EXPECT_TRUE(RowColours(start, 3).empty());
    EXPECT_EQ(RowColours(marked, 0), std::set<int>({RED}));
    EXPECT_EQ(RowColours(marked, 1), std::set<int>({GREEN}));

    // l with nothing marked only beeps; then the one marked file is all there is.
    int refused = TraceFind(r, "beep 1");
    int loaded = TraceFindPrefix(r, "message Core avail");
    EXPECT_GE(refused, 0) << TraceText(r);
    EXPECT_GT(loaded, refused) << TraceText(r);
    EXPECT_GE(TraceFind(r, "message Only one image", loaded), 0) << TraceText(r);
}

TEST_F(PickerRun, AllThenLoadKeepsTheWholeListInItsOrder)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    // -ns keeps the order of the command line; sorted it would be a, b, c.
    RunResult r = Run({"-ns", "c.gif", "a.gif", "b.gif"}, "wait 500\nkey a\nwait 500\nkey l\n" + END_KEYS);
    std::vector<std::string> names = SelectedNames(r);
    ASSERT_GE(names.size(), 3u) << TraceText(r);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"a.gif", "b.gif", "c.gif"})) << TraceText(r);
}

TEST_F(PickerRun, EnterOnTheLastNameMarksItWithoutMoving)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    Run({"a.gif", "b.gif", "c.gif"},
        "wait 500\nkey DOWN\nwait 300\nkey DOWN\nwait 300\nkey DOWN\nwait 300\nkey ENTER\n"
        "wait 300\nsnap last\nkey UP\nwait 300\nsnap left\nwait 300\n");
    Picture last = Snap("last"), left = Snap("left");
    EXPECT_EQ(RowColours(last, 1), std::set<int>({GREY}));
    EXPECT_EQ(RowColours(last, 2), std::set<int>({GREEN}));
    EXPECT_EQ(RowColours(left, 1), std::set<int>({GREEN}));
    EXPECT_EQ(RowColours(left, 2), std::set<int>({RED}));
}

TEST_F(PickerRun, EscapeEndsTheProgramWithoutDecoding)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunResult r = Run({"a.gif", "b.gif", "c.gif"}, "wait 500\nkey ESC\nwait 2000\n");
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(r.out, "") << TraceText(r);              // no interrupt: it ended by itself
    EXPECT_EQ(TraceFindPrefix(r, "message"), -1) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "beep"), -1) << TraceText(r);
    EXPECT_GE(TraceFind(r, "exit 0"), 0) << TraceText(r);
}

// A list longer than the box: Down on the last row moves the list one name, PgDn by a
// third of the rows; the cursor row stays, and Enter marks the name standing there.
TEST_F(PickerRun, ALongListScrollsByOneAndByAThird)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++)
        names.push_back(std::string(i < 10 ? "n0" : "n").append(std::to_string(i)).append(".gif"));
    Gifs(names);
    ASSERT_EQ(L.rows, 35);
    std::string downs;
    for (int i = 0; i < 34; i++)
        downs += "key DOWN\nwait 50\n";
    // Enter on the first name moves the cursor to row 1; the keys go on from there.
    const struct { std::string keys; int shift; const char *chosen; } cases[] = {
        {downs, 1, "n35.gif"},
        {"key PGDN\nwait 300\n", 35 / 3, "n12.gif"},
        {"key PGDN\nwait 300\nkey PGDN\nwait 300\nkey PGUP\nwait 300\n", 35 / 3, "n12.gif"},
    };
    for (const auto &c : cases) {
        RunResult r = Run(names, "wait 500\nsnap before\nkey ENTER\nwait 300\n" + c.keys +
                                     "wait 300\nsnap after\nkey ENTER\nwait 300\nkey l\n" + END_KEYS);
        Picture before = Snap("before"), after = Snap("after");
        EXPECT_EQ(RowShape(after, 0), RowShape(before, c.shift)) << c.keys;
        std::vector<std::string> selected = SelectedNames(r);
        ASSERT_FALSE(selected.empty()) << c.keys << TraceText(r);
        EXPECT_EQ(selected[0], c.chosen) << c.keys << TraceText(r);
    }
}

// Records 0, 5 and 9 start stories. A line comes every two seconds from the start.
TEST_F(PickerRun, StoriesArePagedAndNAndBMoveByStories)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    std::string data;
    for (int i = 0; i < 10; i++) {
        std::string record(71, '\0'), text = i == 0 || i == 5 || i == 9 ? "@" : std::string(i, 'M');
        data += record.replace(1, text.size(), text);
    }
    WriteFile(dir + "/STORIES.RC", data);            // found whatever its case
    const struct { const char *script; std::vector<std::vector<int>> pages; } cases[] = {
        {"wait 7000\nsnap p0\nwait 8000\nsnap p1\nwait 8000\nsnap p2\n", {{1, 2, 3, 4}, {6, 7, 8}, {1}}},
        {"wait 3000\nkey n\nwait 4000\nsnap p0\n", {{6}}},
        {"wait 11000\nkey b\nwait 4000\nsnap p0\n", {{1}}},
    };
    for (const auto &c : cases) {
        RunResult r = Run({"a.gif", "b.gif", "c.gif"}, std::string(c.script) + "wait 100\n");
        for (size_t page = 0; page < c.pages.size(); page++)
            EXPECT_EQ(StoryLines(Snap(std::string("p").append(std::to_string(page)))), c.pages[page])
                << c.script << " page " << page;
        EXPECT_EQ(TraceFindPrefix(r, "beep"), -1) << TraceText(r);
    }
}

// A long file: record 2990 starts its last story, so n during the first one leads to
// the records at the end, the last of them included.
TEST_F(PickerRun, TheEndOfAStoriesFileOf3000RecordsIsShown)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    std::string data;
    for (int i = 0; i < 3000; i++) {
        std::string record(71, '\0');
        std::string text = i == 0 || i == 2990 ? "@" : i > 2990 ? std::string(i - 2990, 'M') : "MM";
        data += record.replace(1, text.size(), text);
    }
    WriteFile(dir + "/stories.rc", data);
    RunResult r = Run({"a.gif", "b.gif", "c.gif"}, "wait 3000\nkey n\nwait 21000\nsnap end\nwait 100\n");
    EXPECT_EQ(StoryLines(Snap("end")), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << TraceText(r);
}

// At 320 x 200 the picker writes in the pixel font drawn for that height: the key line,
// the welcome and the story lines each in rows of their own. The welcome stands inside
// the window under its top edge, and the lines of a page follow it seven rows apart
// (capitals, descenders, a blank row) until the window's bottom edge cuts them. Lines
// 0, 2, 4, 6, 8, 10 and 11 hold capitals, the others nothing: the rows with ink are
// exactly theirs.
TEST_F(PickerRun, StoryLinesAt320x200StandWhereTheyBelong)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    const int size = 320 * 4 / 640, th = FontTextHeight(SMALL_FONT, size);
    ASSERT_TRUE(FontIsPixel(SMALL_FONT, size));
    const int tw = FontTextWidth(SMALL_FONT, size, "L"), line = th + FontDropBelow(SMALL_FONT, size);
    const int right = 32 + 16 + FontTextWidth(SMALL_FONT, size, "000000000000");
    const int storyLeft = std::max(320 * 32 / 100 - 2 * tw, right + 6);
    const int storyRight = storyLeft + 50 * tw, storyBottom = 200 - 10;
    // Under the large key text (size 5) and the line that says how to load.
    const int big = FontTextHeight(SMALL_FONT, 5), bigY = 200 * 45 / 100 - big / 2;
    const int storyTop = bigY + big + th + line + 3, storyY = storyTop + 3 + line + 2;
    const std::set<int> written = {0, 2, 4, 6, 8, 10, 11};
    std::string data;
    for (int i = 0; i < 14; i++) {
        std::string record(71, '\0');
        std::string text = i == 0 || i == 13 ? "@" : written.count(i - 1) ? "HHHH" : "";
        data += record.replace(1, text.size(), text);
    }
    WriteFile(dir + "/stories.rc", data);
    // The twelfth line comes at about 22.5 s; the next tick, 2 s later, clears the page.
    RunResult r = Run({"-0", "a.gif", "b.gif", "c.gif"}, "wait 23500\nsnap page\nwait 100\n");
    Picture page = Snap("page");
    ASSERT_EQ(page.width, 320) << TraceText(r);
    std::set<int> expected, inked, welcome;
    for (int k : written)
        for (int y = storyY + k * (line + 1); y < storyY + k * (line + 1) + th && y <= storyBottom - 2; y++)
            expected.insert(y);
    for (int y = storyTop + 2; y <= storyBottom - 2; y++)
        for (int x = storyLeft + 2; x <= storyRight - 2; x++)
            if (At(page, x, y) != BLACK)
                (y < storyY ? welcome : inked).insert(y);
    EXPECT_EQ(inked, expected);
    EXPECT_TRUE(inked.count(storyY + 8 * (line + 1))) << "nine lines reach the window";
    // The welcome: its capitals' rows, clear of the window's edge and of line 0.
    EXPECT_EQ(welcome.size(), size_t(th + 1)) << "with the descenders of \"my\" and \"lumo\"";
    EXPECT_GT(*welcome.begin(), storyTop + 1);
    EXPECT_LT(*welcome.rbegin(), storyY - 1);
}

TEST_F(PickerRun, AKeyOfNoMeaningBeepsAndTheFigureGoesOn)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunResult r = Run({"a.gif", "b.gif", "c.gif"},
                      "wait 3000\nkey x\nwait 500\nsnap one\nwait 2000\nsnap two\nwait 100\n");
    EXPECT_EQ(TraceCount(r, "beep 1"), 1) << TraceText(r);
    Picture one = Snap("one"), two = Snap("two");
    int changed = 0;
    for (int y = 160 - 24; y <= 160 + 24; y++)
        for (int x = 320 - 51; x <= 320 + 51; x++)
            changed += At(one, x, y) != At(two, x, y);
    EXPECT_GT(changed, 0);
}

TEST_F(PickerRun, ALongNameStaysInsideTheBox)
{
    std::string longName = std::string(56, 'w') + ".gif";
    Gifs({longName, "b.gif", "c.gif", "a.gif"});
    const std::string script = "wait 500\nsnap list\nwait 100\n";
    Run({longName, "b.gif", "c.gif"}, script);
    Picture withLong = Snap("list");
    Run({"a.gif", "b.gif", "c.gif"}, script);
    Picture withShort = Snap("list");
    ASSERT_EQ(withLong.pixels.size(), withShort.pixels.size());
    int differences = 0, inside = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (At(withLong, x, y) != At(withShort, x, y))
                (x < L.right - 5 ? inside : differences)++;
    EXPECT_EQ(differences, 0);
    EXPECT_GT(inside, 0);
}

}  // namespace
