// The viewer stepping through several files: Next, Previous, Select, the slide show,
// Delay and the background autoloader, seen through the trace.

#include <algorithm>

#include "support/viewer_run.h"

TEST_F(ViewerRun, NextAndPreviousWrapAround)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunResult r = Run({"a.gif", "b.gif", "c.gif"},
                      "wait 1000\nkey n\nwait 1000\nkey n\nwait 1000\nkey n\nwait 1000\n"
                      "key b\nwait 1000\n");
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_TRUE(InOrder(r, {"message image 2", "message image 3", "message image 1",
                            "message image 3"}))
        << TraceText(r);
}

TEST_F(ViewerRun, OnlyOneImage)
{
    Gifs({"a.gif"});
    RunResult r = Run({"a.gif"}, "wait 1000\nkey n\nwait 1000\nkey b\nwait 1000\n");
    EXPECT_EQ(TraceCount(r, "message Only one image"), 2) << TraceText(r);
}

// The interlaced file fails once with its message, becomes Unloadable and the next file
// is tried; later passes go over it without decoding it again.
TEST_F(ViewerRun, InterlacedFileIsPassedOverAfterItsMessage)
{
    Gifs({"a.gif", "c.gif"});
    Gifs({"b.gif"}, true);
    RunResult r = Run({"a.gif", "b.gif", "c.gif"},
                      "wait 1000\nkey n\nwait 8000\nkey n\nwait 1000\nkey n\nwait 1000\n");
    EXPECT_TRUE(InOrder(r, {"message Interlaced!", "message image 3", "message image 1",
                            "message image 3"}))
        << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message Interlaced!"), 1) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message image 2"), 0) << TraceText(r);
}

// b2.gif is a GIF cut off after its header. Its failure takes the view back to image 1
// once; from then on Next and Previous pass over it to the files beyond, decoding them,
// and so does the slide show.
TEST_F(ViewerRun, NextAndPreviousOverABrokenFileReachTheFilesBeyondIt)
{
    Gifs({"b1.gif", "b2.gif", "b3.gif", "b4.gif"});
    WriteFile(dir + "/b2.gif", ReadFile(dir + "/b2.gif").substr(0, 20));
    const std::vector<std::string> files = {"b1.gif", "b2.gif", "b3.gif", "b4.gif"};
    RunResult r = Run(files, "wait 1000\nkey n\nwait 5000\nkey n\nwait 1000\nkey n\nwait 1000\n"
                             "key n\nwait 1000\nkey b\nwait 1000\nkey b\nwait 1000\nkey b\nwait 1000\n");
    int failed = TraceFindPrefix(r, "beep 1");
    ASSERT_GE(failed, 0) << "b2.gif was not refused\n" << TraceText(r);
    std::vector<std::string> numbers;
    for (size_t i = failed; i < r.trace.size(); i++)
        if (r.trace[i].rfind("message image ", 0) == 0)
            numbers.push_back(r.trace[i].substr(8));
    EXPECT_EQ(numbers, (std::vector<std::string>{"image 3", "image 4", "image 1", "image 4",
                                                 "image 3", "image 1"}))
        << TraceText(r);
    EXPECT_EQ(TraceCount(r, "message image 2"), 0) << TraceText(r);

    std::string script = "wait 500\n";
    for (int i = 0; i < 9; i++)
        script += "key F3\nwait 400\n";
    RunResult show = Run(files, script + "key F2\nwait 8000\nkey ESC\nwait 1000\n");
    EXPECT_TRUE(InOrder(show, {"message Delay 0 secs", "beep 1", "message image 3",
                               "message image 4"}))
        << TraceText(show);
}

TEST_F(ViewerRun, SelectRunsThroughTheNamesLeftReversesEnterPicks)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunResult r = Run({"a.gif", "b.gif", "c.gif"},
                      "wait 1000\nkey s\nwait 2800\nkey LEFT\nwait 2400\nkey ENTER\n"
                      "wait 3000\nkey n\nwait 1000\n");
    int start = TraceFind(r, "message Press ENTER ...");
    ASSERT_GE(start, 0) << TraceText(r);
    const std::vector<std::string> files = {"a.gif", "b.gif", "c.gif"};
    std::vector<int> shown;                 // entry numbers in the order shown
    std::vector<long> times;
    int end = TraceFindPrefix(r, "message image", start);
    for (int i = start; i < int(r.trace.size()) && (end < 0 || i < end); i++) {
        auto f = std::find(files.begin(), files.end(), r.trace[i].substr(8));
        if (r.trace[i].rfind("message ", 0) == 0 && f != files.end()) {
            shown.push_back(int(f - files.begin()));
            times.push_back(r.traceTimes[i]);
        }
    }
    ASSERT_GE(shown.size(), 5u) << TraceText(r);
    EXPECT_EQ(shown[0], 1);
    EXPECT_EQ(shown[1], 2);
    for (size_t k = 1; k < times.size(); k++)
        EXPECT_GE(times[k] - times[k - 1], 800) << k;
    size_t turn = 1;                        // forward until Left, backward after it
    while (turn < shown.size() && shown[turn] == (shown[turn - 1] + 1) % 3)
        turn++;
    ASSERT_LT(turn, shown.size()) << "the direction never reversed\n" << TraceText(r);
    for (size_t k = turn; k < shown.size(); k++)
        EXPECT_EQ(shown[k], (shown[k - 1] + 2) % 3) << k;
    // Enter picked the last name shown; Next goes on from it.
    int picked = shown.back();
    int last = -1;
    for (int i = 0; i < int(r.trace.size()); i++)
        if (r.trace[i].rfind("message image ", 0) == 0)
            last = i;
    ASSERT_GE(last, 0) << TraceText(r);
    EXPECT_EQ(r.trace[last], "message image " + std::to_string((picked + 1) % 3 + 1))
        << TraceText(r);
}

// At delay 0 the show cycles without pauses, with the success signal at each pass over
// the end, and Escape gives the loop back.
TEST_F(ViewerRun, SlideShowAtDelayZeroCyclesUntilEscape)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    std::string script = "wait 500\n";
    for (int i = 0; i < 9; i++)
        script += "key F3\nwait 400\n";
    script += "key F2\nwait 3000\nkey ESC\nwait 1000\nkey F3\nwait 1000\n";
    RunResult r = Run({"a.gif", "b.gif", "c.gif"}, script);
    int zero = TraceFind(r, "message Delay 0 secs");
    int show = TraceFind(r, "message image 2", zero);
    int after = TraceFind(r, "message Delay 1 secs", show);
    ASSERT_GE(zero, 0) << TraceText(r);
    ASSERT_GE(show, 0) << TraceText(r);
    ASSERT_GE(after, 0) << "the show did not end on Escape\n" << TraceText(r);
    std::vector<long> beeps;
    for (int i = show; i < after; i++)
        if (r.trace[i] == "beep 2")
            beeps.push_back(r.traceTimes[i]);
    ASSERT_GE(beeps.size(), 4u) << TraceText(r);
    for (size_t k = 1; k + 1 < beeps.size(); k++)
        EXPECT_LT(beeps[k] - beeps[k - 1], 1000) << "a pause between passes";
    EXPECT_EQ(TraceCount(r, "message Exit, sure?"), 0) << "Escape reached the loop";
}

TEST_F(ViewerRun, DelayTenTimesReturnsToItsStart)
{
    Gifs({"a.gif", "b.gif"});
    std::string script = "wait 500\n";
    for (int i = 0; i < 10; i++)
        script += "key F3\nwait 400\n";
    RunResult r = Run({"a.gif", "b.gif"}, script);
    EXPECT_TRUE(InOrder(r, {"message Delay 2 secs", "message Delay 3 secs", "message Delay 4 secs",
                            "message Delay 5 secs", "message Delay 6 secs", "message Delay 7 secs",
                            "message Delay 8 secs", "message Delay 9 secs", "message Delay 0 secs",
                            "message Delay 1 secs"}))
        << TraceText(r);
}

// With the pointer still for more than 5 seconds the remaining files come in; a later
// Next draws from the row store without decoding.
TEST_F(ViewerRun, IdleViewerLoadsTheRestInTheBackground)
{
    Gifs({"a.gif", "b.gif", "c.gif", "d.gif"});
    RunResult r = Run({"a.gif", "b.gif", "c.gif", "d.gif"}, "wait 15000\nkey n\nwait 1000\n");
    EXPECT_TRUE(InOrder(r, {"message Autoloading ...", "message b.gif", "message c.gif",
                            "message d.gif", "message image 2"}))
        << TraceText(r);
    int first = TraceFind(r, "message Autoloading ...");
    ASSERT_GE(first, 0);
    EXPECT_GT(r.traceTimes[first], 5000);
    int done = TraceFind(r, "message d.gif");
    ASSERT_GE(done, 0);
    EXPECT_EQ(CountFrom(r, "message Core avail", done), 0) << TraceText(r);
    EXPECT_EQ(CountFrom(r, "message Autoloading ...", done), 0) << TraceText(r);
}

// F10 while a large file is half done in the background: the first run finds when the
// background load runs, the second presses F10 in the middle of it.
TEST_F(ViewerRun, F10FinishesAHalfDoneBackgroundLoad)
{
    Gifs({"a.gif"});
    Gifs({"big.gif"}, false, 1024, 768);
    RunResult probe = Run({"a.gif", "big.gif"}, "wait 12000\n");
    int from = TraceFind(probe, "message Autoloading ...");
    int to = TraceFind(probe, "message big.gif");
    ASSERT_GE(from, 0) << TraceText(probe);
    ASSERT_GT(to, from) << TraceText(probe);
    long middle = (probe.traceTimes[from] + probe.traceTimes[to]) / 2;
    ASSERT_GT(TraceCount(probe, "message Autoloading ..."), 10);

    RunResult r = Run({"a.gif", "big.gif"},
                      "wait " + std::to_string(middle) + "\nkey F10\nwait 4000\nkey n\nwait 1000\n");
    int off = TraceFind(r, "message Finishing off ...");
    ASSERT_GE(off, 0) << TraceText(r);
    EXPECT_GT(CountFrom(r, "message Autoloading ...", 0) - CountFrom(r, "message Autoloading ...", off), 0)
        << "F10 came before the background load\n" << TraceText(r);
    EXPECT_GT(CountFrom(r, "message Autoloading ...", off), 0)
        << "F10 came after the background load\n" << TraceText(r);
    EXPECT_TRUE(InOrder(r, {"message Finishing off ...", "message big.gif", "message Autoload OFF",
                            "message image 2"}))
        << TraceText(r);
    int next = TraceFind(r, "message image 2");
    EXPECT_EQ(CountFrom(r, "message Core avail", off), 0) << "big.gif was decoded again";
    EXPECT_EQ(CountFrom(r, "message Autoloading ...", TraceFind(r, "message Autoload OFF")), 0);
    EXPECT_GE(next, 0);
}

// At a delay of 2 seconds each picture stays for 2 s: with two images the signal at
// the pass over the end comes every 4 s; Escape ends the show at the next picture.
TEST_F(ViewerRun, SlideShowPausesForTheDelayAtEachPicture)
{
    Gifs({"a.gif", "b.gif"});
    RunResult r = Run({"a.gif", "b.gif"},
                      "wait 500\nkey F3\nwait 500\nkey F2\nwait 9000\nkey ESC\nwait 3000\n");
    int show = TraceFind(r, "message image 2", TraceFind(r, "message Delay 2 secs"));
    ASSERT_GE(show, 0) << TraceText(r);
    std::vector<long> beeps;
    for (size_t i = show; i < r.trace.size(); i++)
        if (r.trace[i] == "beep 2")
            beeps.push_back(r.traceTimes[i]);
    ASSERT_EQ(beeps.size(), 3u) << "two passes over the end and the end\n" << TraceText(r);
    EXPECT_GE(beeps[1] - beeps[0], 4000) << TraceText(r);
    EXPECT_LT(beeps[1] - beeps[0], 4500) << TraceText(r);
    EXPECT_LT(beeps[2] - 10000, 2500) << "Escape at 10 s waited for more than one picture\n"
                                      << TraceText(r);
}
