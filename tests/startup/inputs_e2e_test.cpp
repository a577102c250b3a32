// Inputs that are not regular files or never end: FIFOs and devices where the viewer
// expects a GIF, its driver file or its script; texts too large to read; names a
// script may not use; signals while the viewer waits on a file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/viewer_run.h"

namespace {

class InputRun : public ViewerRun {
protected:
    void SetUp() override
    {
        ViewerRun::SetUp();
        Gif("a.gif", TestGif());
    }

    void ExpectNothingLeft(const std::string &what)
    {
        for (const std::string &name : ListDir(dir)) {
            EXPECT_NE(name, "lumorama.log") << what;
            EXPECT_NE(name.rfind("buffer", 0), 0u) << what << ": " << name;
        }
    }
};

size_t Count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

TEST_F(InputRun, AFifoNamedAsTheGifIsNoGifFile)
{
    ASSERT_EQ(mkfifo((dir + "/x.gif").c_str(), 0600), 0);
    RunOptions options;
    options.timeoutSeconds = 10;
    RunResult r = RunViewer(dir, {"-q", "x.gif"}, "", options);
    EXPECT_EQ(r.status, 255) << TraceText(r);
    EXPECT_EQ(Count(r.err, "file `x.gif' not found (or not GIF)"), 1u) << r.err;
    ExpectNothingLeft("fifo");
}

// The second file becomes a FIFO after the list was built; Next finds it cannot be
// opened instead of waiting in the open.
TEST_F(InputRun, AListedFileReplacedByAFifoCannotBeOpened)
{
    ASSERT_TRUE(WriteTestGif(dir + "/b.gif", TestGif()));
    RunOptions options;
    options.driverLines = {"clock = real"};
    ViewerProcess viewer = StartViewer(dir, {"-q", "a.gif", "b.gif"}, "wait 1500\nkey n\nwait 4000\n",
                                       options);
    ASSERT_TRUE(WaitForTraceLine(viewer, "beep 2", 10000));
    unlink((dir + "/b.gif").c_str());
    ASSERT_EQ(mkfifo((dir + "/b.gif").c_str(), 0600), 0);
    RunResult r = FinishViewer(viewer, 15000);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "message Cannot open"), 0) << TraceText(r);
    EXPECT_EQ(r.out, "Interrupted!\n");
}

// A driver file or script that is a device, a FIFO or many megabytes is refused with
// one line that says why, and the start-up ends on its no-graphics path; so is a
// configuration file of many megabytes.
TEST_F(InputRun, DriverFilesAndScriptsThatCannotBeReadAreRefusedOnce)
{
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/z.bgi").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/fifo").c_str(), (dir + "/f.bgi").c_str()), 0);
    WriteFile(dir + "/big.txt", std::string(3 << 20, '#'));
    struct Case {
        const char *name;
        std::string configLine, driverLine, report;
        int status;
    };
    const Case cases[] = {
        {"driver file /dev/zero", "svga = " + dir + "/z.bgi", "",
         "cannot find BGI file '" + dir + "/z.bgi'", 255},
        {"driver file FIFO", "svga = " + dir + "/f.bgi", "", "cannot find BGI file '" + dir + "/f.bgi'",
         255},
        {"script /dev/urandom", "", "script = /dev/urandom", "/dev/urandom: not a regular file", 255},
        {"script FIFO", "", "script = " + dir + "/fifo", dir + "/fifo: not a regular file", 255},
        {"script of 3 MB", "", "script = " + dir + "/big.txt", dir + "/big.txt: file too large", 255},
        {"bad driver setting", "", "colour = blue", "bad setting \"colour = blue\"", 255},
        {"configuration of 2 MB", "#" + std::string(2 << 20, 'c'), "",
         "Config file `" + dir + "/lumorama.cfg' is too large", 255},
    };
    for (const Case &c : cases) {
        RunOptions options;
        options.timeoutSeconds = 10;
        if (!c.configLine.empty())
            options.configLines = {c.configLine};
        if (!c.driverLine.empty())
            options.driverLines = {c.driverLine};
        RunResult r = RunViewer(dir, {"-q", "a.gif"}, "", options);
        EXPECT_EQ(r.status, c.status) << c.name << TraceText(r);
        EXPECT_EQ(Count(r.err, c.report), 1u) << c.name << ": " << r.err;
        ExpectNothingLeft(c.name);
    }
}

// A snapshot name cannot leave the snapshot directory: the script is refused.
TEST_F(InputRun, ScriptErrorsArePrintedOnceAndSnapshotNamesStayInTheirDirectory)
{
    const char *scripts[] = {"snap ../outside\n", "snap sub/inner\n", "snap ..\n", "jump 3\n"};
    for (const char *script : scripts) {
        RunOptions options;
        options.timeoutSeconds = 10;
        RunResult r = RunViewer(dir, {"-q", "a.gif"}, script, options);
        std::string line(script, std::strlen(script) - 1);
        EXPECT_EQ(r.status, 255) << script << TraceText(r);
        EXPECT_EQ(Count(r.err, "line 1: bad command \"" + line + "\""), 1u) << script << r.err;
        EXPECT_FALSE(FileExists(dir + "/outside.gif"));
        EXPECT_EQ(ListDir(dir + "/snaps"), std::vector<std::string>()) << script;
    }
}

// The trace is a FIFO no one reads: the viewer waits in its open, and INT, TERM and HUP
// still end it at once, as an interrupt.
TEST_F(InputRun, SignalsEndTheViewerWhileItWaitsOnAFile)
{
    ASSERT_EQ(mkfifo((dir + "/trace.fifo").c_str(), 0600), 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        RunOptions options;
        options.driverLines = {"trace = " + dir + "/trace.fifo"};
        ViewerProcess viewer = StartViewer(dir, {"-q", "a.gif"}, "wait 100000\n", options);
        usleep(500 * 1000);
        kill(viewer.pid, signal);
        RunResult r = FinishViewer(viewer, 5000);
        EXPECT_EQ(r.status, 0) << signal << TraceText(r);
        EXPECT_EQ(r.out, "Interrupted!\n") << signal;
        ExpectNothingLeft("signal " + std::to_string(signal));
    }
}

}  // namespace
