// Inputs that are not regular files or never end: FIFOs and devices where the viewer
// expects a GIF, its driver file or its script; texts too large to read; names a
// script may not use; signals while the viewer waits in a write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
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

// A pipe that is full before the viewer starts, as its standard error: the viewer stops
// in its first message until the test reads. A name that is not found is reported while
// the file list is built, after the signals are installed and the names before it are
// listed, so the test can act at that point, whatever the machine's speed.
struct FullPipe {
    int readEnd = -1, writeEnd = -1;
    size_t filler = 0;                  // bytes put in to fill it, not yet read
    std::string text;                   // what the viewer wrote, read so far

    bool Fill()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        readEnd = fds[0];
        writeEnd = fds[1];
        fcntl(writeEnd, F_SETFL, O_NONBLOCK);
        char block[4096];
        std::memset(block, '#', sizeof block);
        for (size_t size = sizeof block; size > 0; size /= 2)
            for (ssize_t n; (n = write(writeEnd, block, size)) > 0;)
                filler += size_t(n);
        fcntl(writeEnd, F_SETFL, 0);    // the viewer's writes wait for room
        fcntl(readEnd, F_SETFL, O_NONBLOCK);
        return filler > 0;
    }

    // Reads what is there (the filler first), which lets a waiting writer go on.
    const std::string &Drain()
    {
        char buffer[4096];
        for (ssize_t n; (n = read(readEnd, buffer, sizeof buffer)) > 0;) {
            size_t skip = std::min(filler, size_t(n));
            filler -= skip;
            text.append(buffer + skip, size_t(n) - skip);
        }
        return text;
    }

    ~FullPipe()
    {
        if (readEnd >= 0)
            close(readEnd);
        if (writeEnd >= 0)
            close(writeEnd);
    }
};

// Whether process pid waits in a write to its standard error (within timeoutMs).
bool WaitsInWriteToStderr(pid_t pid, int timeoutMs)
{
    std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    return WaitUntil([&] {
        std::istringstream in(ReadFile(path));
        long number = -1;
        std::string fd;
        in >> number >> fd;
        return (number == SYS_write || number == SYS_writev) && fd == "0x2";
    }, timeoutMs);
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
// opened instead of waiting in the open. The viewer is held in its report of a missing
// third name while the file is replaced.
TEST_F(InputRun, AListedFileReplacedByAFifoCannotBeOpened)
{
    ASSERT_TRUE(WriteTestGif(dir + "/b.gif", TestGif()));
    FullPipe err;
    ASSERT_TRUE(err.Fill());
    RunOptions options;
    options.errFd = err.writeEnd;
    ViewerProcess viewer = StartViewer(dir, {"-q", "a.gif", "b.gif", "none.gif"},
                                       "wait 1500\nkey n\nwait 4000\n", options);
    bool held = WaitsInWriteToStderr(viewer.pid, 10000);
    unlink((dir + "/b.gif").c_str());
    EXPECT_EQ(mkfifo((dir + "/b.gif").c_str(), 0600), 0);
    err.Drain();                        // lets the viewer go on
    RunResult r = FinishViewer(viewer, 15000);
    ASSERT_TRUE(held) << "the viewer did not report the missing name";
    EXPECT_EQ(r.status, 0) << TraceText(r) << err.Drain();
    EXPECT_EQ(Count(err.Drain(), "file `none.gif' not found (or not GIF)\n"), 1u) << err.text;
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

// Standard error is a full pipe no one reads: the viewer waits in its first message,
// making no platform call, and INT, TERM and HUP still end it, as an interrupt.
TEST_F(InputRun, SignalsEndTheViewerWhileItWaitsInAWrite)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        FullPipe err;
        ASSERT_TRUE(err.Fill());
        RunOptions options;
        options.errFd = err.writeEnd;
        ViewerProcess viewer = StartViewer(dir, {"-q", "a.gif", "none.gif"}, "wait 100000\n",
                                           options);
        EXPECT_TRUE(WaitsInWriteToStderr(viewer.pid, 10000)) << signal;
        kill(viewer.pid, signal);
        RunResult r = FinishViewer(viewer, 5000);
        EXPECT_EQ(r.status, 0) << signal << TraceText(r) << err.Drain();
        EXPECT_EQ(r.out, "Interrupted!\n") << signal;
        ExpectNothingLeft("signal " + std::to_string(signal));
    }
}

}  // namespace
