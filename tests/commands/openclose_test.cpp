// Open, Close and Restore, driven directly on a headless screen. Open's dialog reads
// typed-ahead keys; typed names arrive in lower case, so the files are made in a
// lower-case directory below the test's own and named relative to it.
#include <unistd.h>

#include <sys/stat.h>

#include <cstring>

#include "support/module_test.h"

using CommandsTest = ModuleTest;

// These tests call Open, Close and Restore directly and judge them by the image table, the palette
// registers and the traced messages. A test fills the table with Add, picks the shown entry with
// MakeCurrent and then runs the command; for Open the typed line is queued before the call. The
// fixture moves the process into the test's directory so that relative names resolve there, and
// moves it back afterwards. Tests that loop over cases share one growing trace, so they compare
// counts or search from a remembered position.
class OpenCloseTest : public CommandsTest {
protected:
    std::string home;

    void SetUp() override
    {
        CommandsTest::SetUp();
        relativeNames = true;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Made after the chdir, so the relative path lands in the test's directory.
        mkdir("new", 0755);
    }

    void TearDown() override
    {
        // EXPECT, not ASSERT: a failed chdir must not skip the base TearDown that follows.
        EXPECT_EQ(chdir(home.c_str()), 0);
        CommandsTest::TearDown();
    }

    // Returns Open's own result. A 1 does not prove that an entry was added: a pattern whose
    // matches are all in the table already gives 1 too.
    int OpenTyped(const std::string &text)
    {
        TypeLine(text);
        return Open();
    }

    // The current image's registers hold its own colours.
    bool ShowsOwnColours()
    {
        const ImageRecord *r = CurrentRecord();
        const uint8_t *palette = GraphicsPalette();
        // Register i is compared with colour map entry i, without subtracting the base: with base
        // 16 and 4 colours, registers 16 to 19 are held against rgb[16] to rgb[19].
        for (int i = r->paletteBase; i < r->paletteBase + r->colours; i++)
            for (int c = 0; c < 3; c++)
                if (palette[i * 3 + c] != To6Bit(r->colourMap->rgb[i][c]))
                    return false;
        return true;
    }
};

TEST_F(OpenCloseTest, PatternDecodesTheFirstMatchAndAddsTheRestNotLoaded)
{
    Add(Gif("a.gif"), true);
    MakeCurrent(0);
    for (const char *n : {"new/p1.gif", "new/p2.gif", "new/p3.gif"})
        Gif(n);
    EXPECT_EQ(OpenTyped("new/*.gif"), 1);
    // One old entry plus three matches. They go in behind it at 1, 2 and 3, and the first of them
    // becomes current.
    ASSERT_EQ(imageTable.count, 4);
    EXPECT_EQ(imageTable.current, 1);
    EXPECT_EQ(imageTable.states[1], Loaded);
    EXPECT_EQ(imageTable.records[1]->name, imageTable.names[1]);
    EXPECT_EQ(imageTable.states[2], NotLoaded);
    EXPECT_EQ(imageTable.states[3], NotLoaded);
    // A decode by Open traces this line once; the entry that Add put in as loaded does not count
    // towards it.
    EXPECT_EQ(CountPrefix("message Core avail"), 1);
    EXPECT_TRUE(Traced("message 4 Image(s)"));
    EXPECT_EQ(CountPrefix("prompt file : "), 1);
}

TEST_F(OpenCloseTest, RefusedNamesChangeNothing)
{
    // A null message means that none is checked. "*.gif" matches only a.gif and b.gif, both
    // already in the table, so it returns 1 although nothing changes.
    struct Case {
        const char *typed, *message;
        int result;
    } cases[] = {
        {"a.gif", "message Duplicated", 0},
        {"*.gif", "message Already opened", 1},
        {"?.gif", "message Not found", 0},       // '?' without '*' is a plain name
        {"nothing*.gif", "message Cannot open", 0},
        {"", nullptr, 0},
        {"missing.gif", "message Not found", 0},
    };
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif"), true);
    MakeCurrent(1);
    for (const Case &c : cases) {
        // The trace is not emptied between rows, so only the increase counts: "Not found" goes
        // from 0 to 1 at "?.gif" and from 1 to 2 at "missing.gif".
        int before = c.message ? Count(c.message) : 0;
        // Cleared so that a value seen afterwards comes from this row's Open.
        lastError = 0;
        EXPECT_EQ(OpenTyped(c.typed), c.result) << c.typed;
        EXPECT_EQ(imageTable.count, 2) << c.typed;
        EXPECT_EQ(imageTable.current, 1) << c.typed;
        if (c.message) {
            EXPECT_EQ(Count(c.message), before + 1) << c.typed;
        }
        if (std::strcmp(c.typed, "missing.gif") == 0) {
            EXPECT_EQ(lastError, 0) << "\"Not found\" is not followed by \"Cannot open\"";
        }
    }
}

TEST_F(OpenCloseTest, TwoNamesOnTheLineTakeTheFirst)
{
    Add(Gif("a.gif"), true);
    Gif("c.gif");
    Gif("d.gif");
    MakeCurrent(0);
    // d.gif exists as well, so a count of 2 shows that the second word was ignored and not merely
    // missing on disk.
    EXPECT_EQ(OpenTyped("c.gif d.gif"), 1);
    ASSERT_EQ(imageTable.count, 2);
    EXPECT_STREQ(imageTable.names[1], "c.gif");
    EXPECT_TRUE(Traced("message 2 Image(s)"));
}

// The name is the first word of the line, wherever it starts.
TEST_F(OpenCloseTest, TheNameIsTheFirstWordOfTheLine)
{
    struct Case {
        const char *typed, *taken;
    } cases[] = {{"  c.gif", "c.gif"}, {" d.gif e.gif", "d.gif"}, {"   e.gif  ", "e.gif"}};
    Add(Gif("a.gif"), true);
    for (const char *n : {"c.gif", "d.gif", "e.gif"})
        Gif(n);
    MakeCurrent(0);
    for (const Case &c : cases) {
        // The table grows by one with each row, from 1 entry to 4, so the new name is looked up at
        // the end and not at a fixed index.
        int before = imageTable.count;
        EXPECT_EQ(OpenTyped(c.typed), 1) << c.typed;
        ASSERT_EQ(imageTable.count, before + 1) << c.typed;
        EXPECT_STREQ(imageTable.names[imageTable.count - 1], c.taken) << c.typed;
    }
}

TEST_F(OpenCloseTest, EscapeWhileAddingKeepsTheNamesAddedSoFar)
{
    Add(Gif("a.gif"), true);
    MakeCurrent(0);
    for (int i = 0; i < 20; i++)
        Gif("new/p" + std::to_string(i) + ".gif");
    // The line goes into the queue ahead of Escape. In the other order the dialog would meet the
    // Escape first and be cancelled.
    TypeLine("new/*.gif");
    QueueKey(KEY_ESCAPE);                   // waiting when the first name is in
    EXPECT_EQ(Open(), 1);
    // a.gif and the first match; the other 19 are not added. Open still returns 1, because the
    // entry that got in is shown.
    EXPECT_EQ(imageTable.count, 2);
    EXPECT_EQ(imageTable.current, 1);
    EXPECT_TRUE(Traced("message 2 Image(s)"));
}

TEST_F(OpenCloseTest, AddingStopsWhenTheTableIsFull)
{
    Add(Gif("a.gif"), true);
    // Adds MAX_IMAGES - 2 names behind a.gif, which leaves one free slot for three matches. These
    // entries are never decoded here, so no files are made for them.
    for (int i = 1; i < MAX_IMAGES - 1; i++)
        Add(std::string("x").append(std::to_string(i)).append(".gif"), false);
    MakeCurrent(0);
    for (const char *n : {"new/p1.gif", "new/p2.gif", "new/p3.gif"})
        Gif(n);
    EXPECT_EQ(OpenTyped("new/*.gif"), 1);
    EXPECT_EQ(imageTable.count, MAX_IMAGES);
    EXPECT_EQ(imageTable.states[MAX_IMAGES - 1], Loaded);
}

TEST_F(OpenCloseTest, FirstNameThatCannotBeDecodedAddsNothing)
{
    Add(Gif("a.gif"), true);
    MakeCurrent(0);
    std::string whole = ReadFile(dir + "/" + Gif("broken.gif", 64, 64));
    // Half a file still exists under its name, so the look-up succeeds and the failure comes from
    // decoding.
    WriteFile("broken.gif", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(OpenTyped("broken.gif"), 0);
    // The entry that failed is taken out again, and a.gif stays current with its colours back in
    // the registers.
    EXPECT_EQ(imageTable.count, 1);
    EXPECT_EQ(imageTable.current, 0);
    EXPECT_TRUE(Traced("message Close image(s)"));
    EXPECT_TRUE(ShowsOwnColours());
}

TEST_F(OpenCloseTest, DiskFullRefusesOpen)
{
    Add(Gif("a.gif"), true);
    MakeCurrent(0);
    // No keys are queued: Open has to give up before its dialog, which the count of zero prompts
    // confirms.
    diskFull = true;
    EXPECT_EQ(Open(), 0);
    diskFull = false;
    EXPECT_TRUE(Traced("message Disk is full"));
    EXPECT_TRUE(Traced("beep 1"));
    EXPECT_EQ(CountPrefix("prompt"), 0);
}

TEST_F(OpenCloseTest, CloseMovesTheLaterEntriesDown)
{
    // Closing the last of five moves current down to 3. Closing 1 or 0 keeps the index, because
    // the following entry has moved into that place.
    struct Case {
        int closing, current;
        const char *shown;
    } cases[] = {{4, 3, "e3.gif"}, {1, 1, "e2.gif"}, {0, 0, "e1.gif"}};
    for (const Case &c : cases) {
        ResetImageTable();
        for (int i = 0; i < 5; i++)
            Add(Gif(std::string("e").append(std::to_string(i)).append(".gif")), true);
        MakeCurrent(c.closing);
        // A value other than 0, so that the check after Close can tell a reset from a setting left
        // alone.
        redPercent = 10;
        EXPECT_FALSE(Close()) << c.closing;
        EXPECT_EQ(imageTable.count, 4);
        EXPECT_EQ(imageTable.current, c.current) << c.closing;
        EXPECT_EQ(redPercent, 0);
        EXPECT_EQ(redPercent, 0);
        // The four pictures left are released while the table still points to them, before it is
        // reset for the next case.
        for (int i = 0; i < imageTable.count; i++)
            ReleaseImage(imageTable.records[i]);
    }
    ResetImageTable();
    EXPECT_EQ(Count("message 4 image(s)"), 3);
}

TEST_F(OpenCloseTest, CloseHandsTheBlocksBackToTheStore)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif", 640, 480), true);
    MakeCurrent(1);
    // The handles are copied first, because Close gives up the record that lists them.
    std::vector<int> handles(imageTable.records[1]->blocks,
                             imageTable.records[1]->blocks + imageTable.records[1]->blockCount);
    // The 307200 pixels of 640 x 480 take ten blocks, so a Close that freed only the first would
    // be noticed.
    ASSERT_EQ(handles.size(), 10u);
    EXPECT_FALSE(Close());
    for (int h : handles)
        EXPECT_EQ(BufferPlaceOf(h), PLACE_FREE) << h;
}

TEST_F(OpenCloseTest, ClosingTheOnlyImageEndsTheLoop)
{
    Add(Gif("a.gif"), true);
    MakeCurrent(0);
    // True tells the caller to end. An emptied table ends silently, unlike one where only
    // unloadable entries remain.
    EXPECT_TRUE(Close());
    EXPECT_EQ(imageTable.count, 0);
    EXPECT_EQ(CountPrefix("message"), 0);
}

TEST_F(OpenCloseTest, CloseWithEveryOtherEntryUnloadableEnds)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif"), false);
    Add(Gif("c.gif"), false);
    // Set by hand, so Close finds nothing to try: after a.gif goes, both remaining entries are
    // already ruled out.
    imageTable.states[1] = imageTable.states[2] = Unloadable;
    MakeCurrent(0);
    EXPECT_TRUE(Close());
    EXPECT_TRUE(Traced("message No more image!"));
    EXPECT_TRUE(Traced("beep 1"));
}

// The entry that comes up cannot be decoded: it becomes Unloadable and the next one
// that can be shown is shown.
TEST_F(OpenCloseTest, CloseMovesOnPastAnEntryThatFailsToDecode)
{
    Add(Gif("a.gif"), true);
    // The last argument makes a file that the decoder refuses; the entry starts as not loaded, so
    // this is found out only when Close tries to show it.
    Add(Gif("b.gif", 16, 16, true), false);
    Add(Gif("c.gif"), false);
    MakeCurrent(0);
    EXPECT_FALSE(Close());
    // b.gif moves to 0, fails and keeps its place, then c.gif at 1 is shown. A failed first file
    // in Open, by contrast, leaves no entry.
    ASSERT_EQ(imageTable.count, 2);
    EXPECT_EQ(imageTable.states[0], Unloadable);
    EXPECT_EQ(imageTable.states[1], Loaded);
    EXPECT_EQ(imageTable.current, 1);
    EXPECT_TRUE(Traced("message 2 image(s)"));
}

// A background load pending for an entry above the closed one lands under that
// entry's new number.
TEST_F(OpenCloseTest, ClosePutsAPendingBackgroundLoadUnderItsOwnEntry)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif"), true);
    Add(Gif("big.gif", 1024, 768), false);
    MakeCurrent(1);
    // Two steps leave the load of this large picture under way, with backgroundIndex naming the
    // entry it belongs to.
    AutoloadStep();
    AutoloadStep();
    ASSERT_EQ(imageTable.backgroundIndex, 2);
    // Taking out entry 1 turns entry 2 into entry 1 in mid-load. The pending index has to follow,
    // or the finished record would be stored at 2, past the new end.
    EXPECT_FALSE(Close());
    ASSERT_EQ(imageTable.count, 2);
    EXPECT_EQ(imageTable.backgroundIndex, -1);
    EXPECT_EQ(imageTable.current, 1);
    EXPECT_EQ(imageTable.states[1], Loaded);
    ASSERT_NE(imageTable.records[1], nullptr);
    EXPECT_EQ(imageTable.records[1]->name, imageTable.names[1]);
    EXPECT_EQ(imageTable.records[1]->width, 1024);
    EXPECT_EQ(imageTable.records[2], nullptr) << "the load landed past the end";
    EXPECT_EQ(CountPrefix("message Core avail"), 0) << "decoded a second time";
    EXPECT_TRUE(LoaderIdle());
}

TEST_F(OpenCloseTest, ClosingAnOpenedImageReleasesItsName)
{
    Add(Gif("a.gif"), true);
    Gif("c.gif");
    MakeCurrent(0);
    ASSERT_EQ(OpenTyped("c.gif"), 1);
    ASSERT_EQ(imageTable.current, 1);
    EXPECT_FALSE(Close());                  // LeakSanitizer sees a name that is lost
    EXPECT_EQ(imageTable.count, 1);
    // Had the name stayed in the table, this would be refused as a duplicate and return 0.
    EXPECT_EQ(OpenTyped("c.gif"), 1);       // and it can be opened again
    EXPECT_EQ(imageTable.count, 2);
}

TEST_F(OpenCloseTest, RestoreShowsTheImagesOwnColours)
{
    Add(Gif("a.gif"), true);
    MakeCurrent(0);
    // Grey mode, grey registers and shifted percentages are all set first, so that each has
    // something for Restore to undo.
    greyMode = true;
    LoadGreyPalette(CurrentRecord());
    redPercent = greenPercent = bluePercent = 15;
    Restore();
    EXPECT_FALSE(greyMode);
    EXPECT_TRUE(ShowsOwnColours());
    EXPECT_EQ(redPercent, 0);
    EXPECT_EQ(redPercent + greenPercent + bluePercent, 0);
}

// The pauses of Open and Close, measured on the virtual clock up to the next event
// (each action ends with a mark of its own).
TEST_F(OpenCloseTest, PausesLastAsLongAsTheyShould)
{
    std::string whole = ReadFile(dir + "/" + Gif("broken.gif", 64, 64));
    WriteFile("broken.gif", whole.substr(0, whole.size() / 2));
    std::string a = Gif("a.gif"), b = Gif("b.gif");
    // The time between the from and to lines must be at least least and below most: 200 to 210
    // accepts 209 but not 210.
    struct Case {
        const char *what, *typed, *from, *to;
        long least, most;
    } cases[] = {
        {"pattern without a match", "none*.gif", "message Cannot open", "message mark", 200, 210},
        {"first file not decoded, before", "broken.gif", "beep 1", "message Close image(s)", 500,
         1000},
        {"first file not decoded, after", "broken.gif", "message Close image(s)", "message mark",
         500, 510},
        {"no image left after close", nullptr, "message No more image!", "message mark", 2000,
         2010},
    };
    for (const Case &k : cases) {
        for (int i = 0; i < imageTable.count; i++)
            if (imageTable.states[i] == Loaded)
                ReleaseImage(imageTable.records[i]);
        ResetImageTable();
        Add(a, true);
        Add(b, false);
        MakeCurrent(0);
        // The search starts here, because two rows type broken.gif and would otherwise find the
        // lines of the earlier one.
        size_t start = Trace().size();
        if (k.typed) {
            OpenTyped(k.typed);
        } else {
            // b.gif is the only other entry, so ruling it out leaves Close with nothing to show.
            imageTable.states[1] = Unloadable;
            EXPECT_TRUE(Close()) << k.what;
        }
        // Gives a pause at the very end of an action a later line to be measured against.
        ShowMessage("mark");
        long from = TimeOf(k.from, start), to = TimeOf(k.to, start);
        ASSERT_GE(from, 0) << k.what;
        ASSERT_GE(to, 0) << k.what;
        EXPECT_GE(to - from, k.least) << k.what;
        EXPECT_LT(to - from, k.most) << k.what;
    }
    ResetImageTable();
}
