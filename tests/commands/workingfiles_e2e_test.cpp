
#include "support/viewer_run.h"

// The buffer file of the row store as the target of a save or a resize: refused while
// it is in use, and a file saved under its name by another viewer survives this one.

namespace {

TEST_F(ViewerRun, ASaveOrResizeOntoTheLiveBufferFileIsRefused)
{
    Gifs({"a.gif"});
    RunOptions options;
    options.configLines = {"ems = no"};
    const struct { const char *name; std::string script; } cases[] = {
        {"save", "key CTRL+S\nwait 500\ntype buffer1.tmp\nkey ENTER\nwait 1500\n"},
        {"resize", "key w\nwait 500\ntype 20 20 buffer1.tmp\nkey ENTER\nwait 4500\n"},
    };
    for (const auto &c : cases) {
        RunResult r = Run({"a.gif"}, "wait 300\n" + c.script, options);
        EXPECT_NE(TraceFind(r, "message Cannot open"), -1) << c.name << TraceText(r);
        EXPECT_FALSE(FileExists(dir + "/buffer1.tmp")) << c.name;
        ExpectNoWorkingFiles(dir);
    }
}

// Two viewers in one directory: the second saves a picture under the first one's
// buffer file name (typed names are folded to lower case: the path is relative); the
// first one's end leaves that picture alone.
TEST_F(ViewerRun, AFileSavedOverAnotherViewersBufferFileStays)
{
    Gifs({"a.gif", "b.gif"});
    RunOptions options;
    options.configLines = {"ems = no"};
    RunOptions realClock = options;
    realClock.driverLines = {"clock = real"};
    ViewerProcess first = StartViewer(dir, {"-q", "a.gif"}, "wait 3000\n", realClock);
    ASSERT_TRUE(WaitForTraceLine(first, "title a.gif", 20000));
    ASSERT_TRUE(FileExists(dir + "/buffer1.tmp"));
    std::string second = dir + "/second";
    ASSERT_EQ(mkdir(second.c_str(), 0755), 0);
    WriteFile(second + "/b.gif", ReadFile(dir + "/b.gif"));
    RunOptions inSecond = options;
    inSecond.configLines.push_back("bufpath = " + second);
    RunResult saved = RunViewer(second, {"-q", "b.gif"},
                                "wait 300\nkey CTRL+S\nwait 500\ntype ../buffer1.tmp\n"
                                "key ENTER\nwait 1500\n",
                                inSecond);
    EXPECT_EQ(saved.status, 0) << TraceText(saved);
    EXPECT_NE(TraceFind(saved, "message 100%"), -1) << TraceText(saved);
    RunResult r = FinishViewer(first, 20000);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    Picture picture;
    EXPECT_TRUE(ReadGifPicture(dir + "/buffer1.tmp", picture)) << "the saved picture is gone";
}

}  // namespace
