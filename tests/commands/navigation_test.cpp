
/*
 * Fills the shared image table with generated GIFs, calls the viewer's commands as plain
 * functions, and checks the table, the settings, lastError and the traced messages they leave. Add
 * enters a file as decoded or still waiting and MakeCurrent picks the entry a command starts from,
 * so both come before the command. Keys are queued before a command that reads them, because the
 * test gets control back only when the command has returned. Calling AutoloadStep by hand lets a
 * test halt a background load after a known number of steps.
 */
#include "support/module_test.h"

// Next, Previous, Select, the slide show, Delay and the background autoloader, driven
// directly on a headless screen.

using CommandsTest = ModuleTest;

TEST(ShownName, IsTheTextAfterTheLastSlash)
{
    struct Case {
        const char *name, *shown;
    } cases[] = {
        {"pics/a.gif", "a.gif"}, {"/x/y/z.gif", "z.gif"}, {"plain.gif", "plain.gif"},
        {"./b.gif", "b.gif"}, {"dir/", ""},
    };
    // ShownName reads the global table, so one slot is refilled for each case and count is set to
    // 1 to make index 0 valid.
    ResetImageTable();
    for (const Case &c : cases) {
        imageTable.names[0] = const_cast<char *>(c.name);
        imageTable.count = 1;
        EXPECT_STREQ(ShownName(0), c.shown) << c.name;
    }
    // Index 1 equals count, just past the last entry: the answer is an empty string, not a null
    // pointer.
    EXPECT_STREQ(ShownName(1), "");
    ResetImageTable();
}

TEST_F(CommandsTest, DelayCyclesThroughZeroToNine)
{
    // The new delay is (old + 1) % 10, which also brings a value above 9 back into range: 15 gives
    // 16 % 10 = 6 and 29 gives 0.
    struct Case {
        int start, first;
    } cases[] = {{1, 2}, {9, 0}, {29, 0}, {15, 6}, {0, 1}};
    for (const Case &c : cases) {
        settings.slideDelaySeconds = uint8_t(c.start);
        Delay();
        EXPECT_EQ(settings.slideDelaySeconds, c.first) << c.start;
        EXPECT_TRUE(Traced("message Delay " + std::to_string(c.first) + " secs"));
    }
    settings.slideDelaySeconds = 3;
    for (int i = 0; i < 10; i++)
        Delay();
    EXPECT_EQ(settings.slideDelaySeconds, 3);
}

TEST_F(CommandsTest, NextAndPreviousWrapAround)
{
    for (const char *n : {"a.gif", "b.gif", "c.gif"})
        Add(Gif(n), true);
    MakeCurrent(2);
    Next();
    EXPECT_EQ(imageTable.current, 0);
    EXPECT_TRUE(Traced("message image 1"));
    MakeCurrent(0);
    Previous();
    EXPECT_EQ(imageTable.current, 2);
    EXPECT_TRUE(Traced("message image 3"));
}

// Stepping onto an Unloadable entry goes on to the next entry that can be shown: one in
// the row store, or one not decoded yet, which is decoded now.
TEST_F(CommandsTest, NextAndPreviousOverUnloadableGoOnToTheNextEntryNotUnloadable)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif"), false);
    Add(Gif("c.gif"), false);
    Add(Gif("d.gif"), true);
    imageTable.states[1] = Unloadable;
    MakeCurrent(0);
    // Set to a non-zero value so that the check after Next proves the command put it back to 0.
    redPercent = 10;
    Next();
    EXPECT_EQ(imageTable.current, 2);
    EXPECT_EQ(imageTable.states[2], Loaded);
    EXPECT_TRUE(Traced("message image 3"));
    EXPECT_EQ(redPercent, 0);

    MakeCurrent(2);
    Previous();
    EXPECT_EQ(imageTable.current, 0);
    EXPECT_TRUE(Traced("message image 1"));

    imageTable.states[2] = Unloadable;      // two in a row: on to the next loaded one
    MakeCurrent(0);
    Next();
    EXPECT_EQ(imageTable.current, 3);
    EXPECT_TRUE(Traced("message image 4"));
    imageTable.states[2] = Loaded;          // its record goes with the others
}

TEST_F(CommandsTest, NextDecodesAndMarksAFailedEntryUnloadable)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif", 16, 16, true), false);     // interlaced: refused without a code
    Add(Gif("c.gif"), false);
    MakeCurrent(0);
    // One call covers both entries: b.gif is refused and marked, then the same Next moves on and
    // decodes c.gif.
    Next();
    EXPECT_EQ(imageTable.states[1], Unloadable);
    EXPECT_EQ(imageTable.states[2], Loaded);
    EXPECT_EQ(imageTable.current, 2);
    EXPECT_TRUE(Traced("message Interlaced!"));
    EXPECT_TRUE(Traced("message image 3"));
}

// The retry after a failure meets an entry that is in the row store already: it is
// drawn, not decoded a second time.
TEST_F(CommandsTest, RetryDrawsALoadedEntryInsteadOfDecodingIt)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif", 16, 16, true), false);
    Add(Gif("c.gif"), true);
    // The record's address is kept because a second decode could leave the state at Loaded all the
    // same; the same pointer and no "Core avail" message show that the picture was only drawn.
    ImageRecord *kept = imageTable.records[2];
    MakeCurrent(0);
    Next();
    EXPECT_EQ(imageTable.current, 2);
    EXPECT_EQ(imageTable.records[2], kept);
    EXPECT_EQ(CountPrefix("message Core avail"), 0);
}

// Previous from entry 1 onto a failing entry 0 stops there instead of stepping to -1.
TEST_F(CommandsTest, PreviousFailingOnEntryZeroStops)
{
    Add(Gif("a.gif", 16, 16, true), false);
    Add(Gif("b.gif"), true);
    // Left undecoded as a witness: if the retry wrapped round from entry 0 to the end, this entry
    // would no longer be NotLoaded.
    Add(Gif("c.gif"), false);
    MakeCurrent(1);
    Previous();
    EXPECT_EQ(imageTable.states[0], Unloadable);
    EXPECT_EQ(imageTable.current, 1);
    EXPECT_EQ(imageTable.states[2], NotLoaded);
}

TEST_F(CommandsTest, OnlyOneImage)
{
    Add(Gif("a.gif"), true);
    MakeCurrent(0);
    // The four commands share one signature, so a single loop runs them; each must give the
    // message once, hence the count of 4 below.
    for (void (*command)() : {Next, Previous, Select, ShowEm}) {
        command();
        EXPECT_EQ(imageTable.current, 0);
    }
    EXPECT_EQ(Count("message Only one image"), 4);
}

TEST_F(CommandsTest, SelectEnterPicksTheNameShown)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif"), false);
    Add(Gif("c.gif"), false);
    MakeCurrent(0);
    QueueKey(KEY_ENTER);                    // read after the first name is shown
    Select();
    EXPECT_EQ(imageTable.current, 1);
    EXPECT_EQ(imageTable.states[1], Loaded);
    EXPECT_TRUE(Traced("message Press ENTER ..."));
    EXPECT_TRUE(Traced("message b.gif"));
    EXPECT_TRUE(Traced("message image 2"));
}

TEST_F(CommandsTest, SelectEscapeChangesNothing)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif"), false);
    MakeCurrent(0);
    redPercent = 15;
    QueueKey(KEY_ESCAPE);
    Select();
    EXPECT_EQ(imageTable.current, 0);
    // The name of b.gif was offered but not picked, so nothing may have been decoded.
    EXPECT_EQ(imageTable.states[1], NotLoaded);
    EXPECT_EQ(redPercent, 0);
}

// An entry that the background load completes when it is picked is drawn, not decoded.
TEST_F(CommandsTest, SelectFinishesAPendingLoadAndDrawsIt)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif", 1024, 768), false);
    MakeCurrent(0);
    // The first step on the large file leaves its load pending at entry 1, the entry that Enter
    // then picks.
    ASSERT_EQ(AutoloadStep(), 0);
    ASSERT_EQ(imageTable.backgroundIndex, 1);
    QueueKey(KEY_ENTER);
    Select();
    EXPECT_EQ(imageTable.current, 1);
    EXPECT_EQ(imageTable.states[1], Loaded);
    EXPECT_EQ(imageTable.backgroundIndex, -1);
    EXPECT_EQ(CountPrefix("message Core avail"), 0);
}

TEST_F(CommandsTest, SlideShowEscapeTypedAheadKeepsTheShownImage)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif"), false);
    MakeCurrent(0);
    QueueKey(KEY_ESCAPE);
    ShowEm();
    EXPECT_EQ(imageTable.current, 0);
    EXPECT_NE(CurrentRecord(), nullptr);
    EXPECT_EQ(imageTable.states[1], NotLoaded);
}

TEST_F(CommandsTest, SlideShowDecodesOnItsWayAndEndsOnAFailureAtEntryZero)
{
    Add(Gif("a.gif", 16, 16, true), false);
    Add(Gif("b.gif"), true);
    Add(Gif("c.gif"), false);
    MakeCurrent(1);
    // With no delay the show runs straight through its pictures; no key is queued, so the failure
    // at entry 0 is what ends it.
    settings.slideDelaySeconds = 0;
    ShowEm();                               // c decoded, then a fails at entry 0
    EXPECT_EQ(imageTable.states[2], Loaded);
    EXPECT_EQ(imageTable.states[0], Unloadable);
    EXPECT_EQ(imageTable.states[imageTable.current], Loaded);
    EXPECT_TRUE(Traced("message image 3"));
}

TEST_F(CommandsTest, AutoloadTakesAHeaderStepAndOneStepPerBlock)
{
    Add(Gif("a.gif"), true);
    Add(Gif("big.gif", 1024, 768), false);
    MakeCurrent(0);
    // The picture takes 25 blocks, so a full load is 1 header step + 25 block steps = 26 calls.
    // The first 25 calls return 0 and the 26th, which completes the last block, returns 1.
    for (int call = 1; call <= 25; call++) {
        ASSERT_EQ(AutoloadStep(), 0) << call;
        EXPECT_EQ(imageTable.backgroundIndex, 1);
    }
    EXPECT_EQ(AutoloadStep(), 1);
    EXPECT_EQ(imageTable.states[1], Loaded);
    ASSERT_NE(imageTable.records[1], nullptr);
    EXPECT_EQ(imageTable.records[1]->blockCount, 25);
    EXPECT_EQ(imageTable.backgroundIndex, -1);
    EXPECT_EQ(Count("message Autoloading ..."), 26);
    EXPECT_TRUE(Traced("message big.gif"));
    EXPECT_TRUE(settings.autoload);
    // The return value 0 also means "nothing to do", so the caller has to look at
    // settings.autoload to tell this from a load in progress.
    EXPECT_EQ(AutoloadStep(), 0);           // nothing left: the autoloader switches off
    EXPECT_FALSE(settings.autoload);
}

TEST_F(CommandsTest, AutoloadSwitchesOffWithoutWorkAfterEntryZero)
{
    struct Case {
        const char *what;
        // States are written by hand over entries added undecoded. Entry 0 is never a candidate
        // for the autoloader, so "only entry 0 waiting" counts as no work.
        ImageState first, second;
    } cases[] = {
        {"all loaded", Loaded, Loaded},
        {"only entry 0 waiting", NotLoaded, Loaded},
        {"the rest unloadable", Loaded, Unloadable},
    };
    std::string a = Gif("a.gif"), b = Gif("b.gif");
    for (const Case &c : cases) {
        ResetImageTable();
        Add(a, false);
        Add(b, false);
        imageTable.states[0] = c.first;
        imageTable.states[1] = c.second;
        settings.autoload = true;
        EXPECT_EQ(AutoloadStep(), 0) << c.what;
        EXPECT_FALSE(settings.autoload) << c.what;
        EXPECT_EQ(imageTable.backgroundIndex, -1) << c.what;
        EXPECT_TRUE(LoaderIdle()) << c.what;
    }
    // Entries marked Loaded by hand have no decoded image behind them, so they are cleared from
    // the table before the test ends.
    ResetImageTable();
}

// The loader refuses an interlaced file at every call without an error code; the
// autoloader gives it up once and goes on with the next file.
TEST_F(CommandsTest, InterlacedFileInTheBackgroundBecomesUnloadable)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif", 16, 16, true), false);
    Add(Gif("c.gif"), false);
    MakeCurrent(0);
    EXPECT_EQ(AutoloadStep(), 0);
    EXPECT_EQ(imageTable.states[1], Unloadable);
    EXPECT_EQ(imageTable.backgroundIndex, -1);
    EXPECT_TRUE(settings.autoload);
    // The refusal leaves no error code, so the autoloader stays on; a failure that sets one
    // switches it off, as with the missing file further down.
    EXPECT_EQ(lastError, 0);
    int steps = 0;
    // The limit of 10 steps turns a load that never completes into a failed check instead of an
    // endless loop.
    while (AutoloadStep() == 0 && steps < 10)
        steps++;
    EXPECT_EQ(imageTable.states[2], Loaded);
    EXPECT_EQ(Count("message Interlaced!"), 1);
}

// With no load under way there is nothing to finish, whatever backgroundIndex holds
// (a table filled without a reset holds 0); finishing starts no load of its own.
TEST_F(CommandsTest, FinishAutoloadStartsNoLoad)
{
    Add(Gif("a.gif"), true);
    Add(Gif("b.gif", 16, 16, true), false);
    Add(Gif("c.gif"), false);
    MakeCurrent(0);
    for (int pending : {0, 1, 2}) {
        imageTable.backgroundIndex = int16_t(pending);
        EXPECT_EQ(FinishAutoload(), 1);
        EXPECT_EQ(imageTable.backgroundIndex, -1);
        EXPECT_EQ(imageTable.states[1], NotLoaded);
        EXPECT_EQ(imageTable.states[2], NotLoaded);
        EXPECT_TRUE(LoaderIdle());
    }
    // A leftover index of 0 must not be taken for a load of entry 0: the step starts afresh at
    // entry 1, which is interlaced and is given up.
    imageTable.backgroundIndex = 0;
    EXPECT_EQ(AutoloadStep(), 0);
    EXPECT_EQ(imageTable.states[1], Unloadable);
    EXPECT_TRUE(settings.autoload);
}

TEST_F(CommandsTest, BackgroundFailureSwitchesOffAndLeavesTheEntryNotLoaded)
{
    Add(Gif("a.gif"), true);
    Add(dir + "/missing.gif", false);
    MakeCurrent(0);
    EXPECT_EQ(AutoloadStep(), 0);
    EXPECT_FALSE(settings.autoload);
    EXPECT_EQ(imageTable.backgroundIndex, -1);
    // Unlike an interlaced file, one that cannot be opened is not marked Unloadable, so the entry
    // can still be tried later.
    EXPECT_EQ(imageTable.states[1], NotLoaded);
    EXPECT_EQ(lastError, ERR_OPEN);
}

TEST_F(CommandsTest, ToggleFinishesAHalfDoneLoadThenSwitchesOff)
{
    Add(Gif("a.gif"), true);
    Add(Gif("big.gif", 1024, 768), false);
    Add(Gif("c.gif"), false);
    MakeCurrent(0);
    // Ten steps are the header and 9 of the 25 blocks, which leaves the load well short of its
    // end.
    for (int i = 0; i < 10; i++)
        AutoloadStep();
    ToggleAutoload();
    EXPECT_FALSE(settings.autoload);
    EXPECT_EQ(imageTable.states[1], Loaded);
    // Only the load under way is finished; the next waiting file is not begun.
    EXPECT_EQ(imageTable.states[2], NotLoaded);
    EXPECT_EQ(imageTable.backgroundIndex, -1);
    EXPECT_TRUE(LoaderIdle());
    std::vector<std::string> trace = Trace();
    // Gives the position of the first matching event, or the trace's size when there is none. The
    // last comparison proves "Autoload OFF" is present, and the two before it then prove the same
    // of the earlier messages.
    auto at = [&](const std::string &e) {
        return std::find(trace.begin(), trace.end(), e) - trace.begin();
    };
    EXPECT_LT(at("message Finishing off ..."), at("message big.gif"));
    EXPECT_LT(at("message big.gif"), at("message Autoload OFF"));
    EXPECT_LT(at("message Autoload OFF"), long(trace.size()));
    ToggleAutoload();
    EXPECT_TRUE(settings.autoload);
    EXPECT_TRUE(Traced("message Autoload ON"));
}

TEST_F(CommandsTest, NextOntoThePendingEntryDrawsTheFinishedLoad)
{
    Add(Gif("a.gif"), true);
    Add(Gif("big.gif", 1024, 768), false);
    MakeCurrent(0);
    AutoloadStep();
    AutoloadStep();
    Next();
    EXPECT_EQ(imageTable.current, 1);
    EXPECT_EQ(imageTable.states[1], Loaded);
    EXPECT_EQ(imageTable.backgroundIndex, -1);
    // The background load does not trace this message, so a count of 0 means Next finished the
    // pending load and did not decode the file anew.
    EXPECT_EQ(CountPrefix("message Core avail"), 0);
    EXPECT_TRUE(Traced("message image 2"));
}

// The pauses of the commands, measured on the virtual clock from one message to the
// next event (each action ends with a mark of its own).
TEST_F(CommandsTest, PausesLastAsLongAsTheyShould)
{
    std::string a = Gif("a.gif"), b = Gif("b.gif"), c = Gif("c.gif");
    struct Case {
        const char *what, *from, *to;
        // Bounds in milliseconds, least included and most excluded: 500 and 510 accept 500 to 509.
        long least, most;
        void (*act)();
    } cases[] = {
        {"select, before the first name", "message Press ENTER ...", "message b.gif", 500, 510,
         [] { PlatformQueueKey('x', 0); PlatformQueueKey(27, 1); Select(); }},
        {"select, between names", "message b.gif", "message c.gif", 800, 810,
         [] { PlatformQueueKey('x', 0); PlatformQueueKey(27, 1); Select(); }},
        {"autoload, a finished image", "message b.gif", "message mark", 1000, 1010,
         [] { AutoloadStep(); AutoloadStep(); }},
        {"autoload off", "message Finishing off ...", "message Autoload OFF", 1000, 1010,
         [] { ToggleAutoload(); }},
    };
    for (const Case &k : cases) {
        // Each case starts from an idle loader and a fresh table. Loaded records are released
        // before the reset, while the table still holds the pointers to them.
        ResetLoader();
        for (int i = 0; i < imageTable.count; i++)
            if (imageTable.states[i] == Loaded)
                ReleaseImage(imageTable.records[i]);
        ResetImageTable();
        Add(a, true);
        Add(b, false);
        Add(c, false);
        MakeCurrent(0);
        settings.autoload = true;
        // The trace keeps growing over the cases and the same messages recur, so the searches
        // begin at this case's first event.
        size_t start = Trace().size();
        k.act();
        ShowMessage("mark");
        long from = TimeOf(k.from, start), to = TimeOf(k.to, start);
        ASSERT_GE(from, 0) << k.what;
        ASSERT_GE(to, 0) << k.what;
        EXPECT_GE(to - from, k.least) << k.what;
        EXPECT_LT(to - from, k.most) << k.what;
    }
}
