// The viewer opening more files, closing images and restoring colours, seen through
// the trace and snapshots. Typed names arrive in lower case, so the files have
// lower-case names relative to the run's directory.

#include <cstdio>

#include "support/viewer_run.h"

static std::string OpenScript(const std::string &typed)
{
    return "key o\nwait 500\ntype " + typed + "\nkey ENTER\nwait 1500\n";
}

TEST_F(ViewerRun, OpenPatternDecodesTheFirstOfThreeNewFiles)
{
    Gifs({"x.gif"});
    Gifs({"new/p1.gif", "new/p2.gif", "new/p3.gif"});
    RunResult r = Run({"x.gif"}, "wait 1000\n" + OpenScript("new/*.gif") +
                                     "key n\nwait 1500\nkey n\nwait 1500\n");
    EXPECT_GE(TraceFindPrefix(r, "prompt file : "), 0) << TraceText(r);
    EXPECT_TRUE(InOrder(r, {"message 4 Image(s)", "message image 3", "message image 4"}))
        << TraceText(r);
    int prompt = TraceFindPrefix(r, "prompt file : ");
    int opened = TraceFind(r, "message 4 Image(s)");
    ASSERT_GE(opened, 0);
    EXPECT_EQ(CountFrom(r, "message Core avail", prompt) - CountFrom(r, "message Core avail", opened), 1)
        << "only the first match is decoded\n" << TraceText(r);
    EXPECT_EQ(r.status, 0);
}

TEST_F(ViewerRun, OpenRefusesNamesAndTakesTheFirstOfTwo)
{
    Gifs({"a.gif", "b.gif", "more/c.gif", "more/d.gif"});
    RunResult r = Run({"a.gif", "b.gif"},
                      "wait 1000\n" + OpenScript("a.gif") + OpenScript("*.gif") +
                          OpenScript("?.gif") + OpenScript("more/c.gif more/d.gif") +
                          OpenScript("more/c.gif"));
    EXPECT_TRUE(InOrder(r, {"message Duplicated", "message Already opened", "message Not found",
                            "message 3 Image(s)", "message Duplicated"}))
        << TraceText(r);
    int notFound = TraceFind(r, "message Not found");
    ASSERT_GE(notFound, 0);
    EXPECT_NE(r.trace[notFound + 1], "message Cannot open") << TraceText(r);
}

// Typed names arrive in lower case: a file whose name differs only by case, in the
// name or its directories, is found and taken under its own name, so that typing it
// again is a duplicate. A name that exists in no case is still not found.
TEST_F(ViewerRun, OpenFindsATypedNameWhateverTheCaseOfTheFile)
{
    Gifs({"a.gif", "Libxslt-Logo-90x34.gif", "Sub/Pic.gif"});
    RunResult r = Run({"a.gif"}, "wait 1000\n" + OpenScript("libxslt-logo-90x34.gif") +
                                     OpenScript("sub/pic.gif") + OpenScript("libxslt-logo-90x34.gif") +
                                     OpenScript("sub/none.gif"));
    EXPECT_TRUE(InOrder(r, {"message 2 Image(s)", "message 3 Image(s)", "message Duplicated",
                            "message Not found"}))
        << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Not found"), 1) << TraceText(r);
}

TEST_F(ViewerRun, EscapeWhileAddingALongPatternKeepsWhatWasAdded)
{
    Gifs({"a.gif"});
    mkdir((dir + "/many").c_str(), 0755);
    for (int i = 0; i < 140; i++) {
        TestGif gif;
        ASSERT_TRUE(WriteTestGif(dir + "/many/m" + std::to_string(i) + ".gif", gif));
    }
    // Escape comes 20 ms after Enter, while the names are being added.
    RunResult r = Run({"a.gif"}, "wait 1000\nkey o\nwait 500\ntype many/*.gif\nkey ENTER\n"
                                 "wait 20\nkey ESC\nwait 1500\nkey b\nwait 1000\nkey b\nwait 1000\n");
    int count = -1;
    for (const std::string &line : r.trace)
        std::sscanf(line.c_str(), "message %d Image(s)", &count);
    ASSERT_GT(count, 2) << TraceText(r);
    EXPECT_LT(count, 141) << "Escape did not stop the adding\n" << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Exit, sure?"), 0) << TraceText(r);
    // What was added stays: two steps back from the first new entry reach the last one.
    EXPECT_TRUE(InOrder(r, {"message image 1", "message image " + std::to_string(count)}))
        << TraceText(r);
}

// Close of the last entry makes the one before it current: Next from there wraps to 1.
TEST_F(ViewerRun, CloseOfTheLastEntryMakesThePreviousCurrent)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunResult r = Run({"a.gif", "b.gif", "c.gif"},
                      "wait 1000\nkey b\nwait 1500\nkey c\nwait 1500\nkey n\nwait 1000\n");
    EXPECT_TRUE(InOrder(r, {"message image 3", "message 2 image(s)", "message image 1"}))
        << TraceText(r);
}

TEST_F(ViewerRun, CloseOfTheOnlyImageEndsWithoutAsking)
{
    Gifs({"a.gif"});
    RunResult r = Run({"a.gif"}, "wait 1000\nkey c\nwait 3000\nkey n\nwait 1000\n");
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Exit, sure?"), 0);
    EXPECT_LT(r.traceTimes.empty() ? 0 : r.traceTimes.back(), 3000) << TraceText(r);
}

TEST_F(ViewerRun, CloseWhenAllOthersAreUnloadableEnds)
{
    Gifs({"a.gif"});
    Gifs({"b.gif", "c.gif"}, true);
    RunResult r = Run({"a.gif", "b.gif", "c.gif"},
                      "wait 1000\nkey n\nwait 14000\nkey c\nwait 5000\nkey n\nwait 1000\n");
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Interlaced!"), 2) << TraceText(r);
    int end = TraceFind(r, "message No more image!");
    ASSERT_GE(end, 0) << TraceText(r);
    EXPECT_EQ(r.trace[end - 1], "beep 1") << TraceText(r);
    EXPECT_GE(r.traceTimes.back() - r.traceTimes[end], 2000);
    EXPECT_EQ(TraceCount(r, "message Exit, sure?"), 0);
}

// Restore after the Open dialog was cancelled (which loads the interface colours): the
// view comes back with the image's own colours.
TEST_F(ViewerRun, RestoreShowsTheImageAsItWas)
{
    Gifs({"a.gif", "b.gif"});
    RunResult r = Run({"a.gif", "b.gif"},
                      "wait 1000\nsnap before\nkey o\nwait 500\nkey ESC\nwait 1000\n"
                      "key r\nwait 1000\nsnap after\n");
    Picture before, after;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/before.gif", before)) << TraceText(r);
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", after)) << TraceText(r);
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.pixels.size(), after.pixels.size());
    int differing = 0;                      // the view: left of the menu panel
    for (int y = 0; y < before.height; y++)
        for (int x = 0; x < before.width * 3 / 4; x++)
            differing += before.pixels[y * before.width + x] != after.pixels[y * before.width + x];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(before.palette, after.palette);
    EXPECT_EQ(r.status, 0);
}

// The first file could not be decoded at start-up, so no picture is current: a
// cancelled Open has no palette to reload and the viewer goes on.
TEST_F(ViewerRun, CancelledOpenWithNoPictureShown)
{
    Gifs({"a.gif"}, true);                  // interlaced: refused at start-up
    Gifs({"b.gif", "c.gif"});
    RunResult r = Run({"a.gif", "b.gif", "c.gif"},
                      "wait 7000\nkey o\nwait 500\nkey ESC\nwait 1000\nkey n\nwait 1500\n");
    EXPECT_TRUE(InOrder(r, {"message Interlaced!", "prompt file : ", "message image 2"}))
        << TraceText(r);
}

// The window's title names the current file through Next, Previous, Open and Close.
TEST_F(ViewerRun, TitleFollowsTheCurrentFile)
{
    Gifs({"a.gif", "b.gif", "new/c.gif"});
    RunResult r = Run({"a.gif", "b.gif"}, "wait 1000\nkey n\nwait 1500\nkey b\nwait 1500\n" +
                                              OpenScript("new/c.gif") +
                                              "key c\nwait 1500\nkey c\nwait 1500\n");
    std::vector<std::string> titles;
    for (const std::string &line : r.trace)
        if (line.rfind("title ", 0) == 0)
            titles.push_back(line.substr(6));
    std::vector<std::string> expected = {"a.gif - Lumorama", "b.gif - Lumorama",
                                         "a.gif - Lumorama", "c.gif - Lumorama",
                                         "b.gif - Lumorama", "a.gif - Lumorama"};
    EXPECT_EQ(titles, expected) << TraceText(r);
}
