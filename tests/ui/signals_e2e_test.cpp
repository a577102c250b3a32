// Signals that reach the viewer while it waits for input, with the real clock.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

class SignalRun : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        dir = MakeTempDir();
        ASSERT_TRUE(WriteTestGif(dir + "/a.gif", TestGif()));
    }
    void TearDown() override { RemoveTree(dir); }

    // Starts the viewer waiting for keys and, once it has its buffer file, sends signal.
    RunResult SignalWhileWaiting(int signal)
    {
        RunOptions options;
        options.driverLines = {"clock = real"};
        options.configLines = {"ems = no"};
        ViewerProcess viewer = StartViewer(dir, {"-q", "a.gif"}, "wait 100000\n", options);
        EXPECT_TRUE(WaitForTraceLine(viewer, "beep 2", 20000));
        bufferWhileRunning = WaitUntil([&] {
            for (const std::string &name : ListDir(dir))
                if (name.rfind("buffer", 0) == 0)
                    return true;
            return false;
        });
        kill(viewer.pid, signal);
        return FinishViewer(viewer, 10000);
    }

    bool bufferWhileRunning = false;
};

TEST_F(SignalRun, InterruptAndTerminateLeaveCleanly)
{
    for (int signal : {SIGINT, SIGTERM}) {
        RunResult r = SignalWhileWaiting(signal);
        EXPECT_EQ(r.status, 0) << signal << TraceText(r);
        EXPECT_EQ(r.out, "Interrupted!\n") << signal << TraceText(r);
        EXPECT_TRUE(bufferWhileRunning) << "the run had no buffer file to remove";
        for (const std::string &name : ListDir(dir))
            EXPECT_NE(name.rfind("buffer", 0), 0u) << name;
    }
}

// The report names the signal only: no system error text left over from earlier calls.
TEST_F(SignalRun, SegmentationFaultEndsWithStatusOneAndLeavesNoWorkingFiles)
{
    RunResult r = SignalWhileWaiting(SIGSEGV);
    EXPECT_EQ(r.status, 1) << TraceText(r);
    EXPECT_EQ(r.err, "SEGV\n");
    EXPECT_TRUE(bufferWhileRunning) << "the run had no buffer file to remove";
    for (const std::string &name : ListDir(dir)) {
        EXPECT_NE(name.rfind("buffer", 0), 0u) << name;
        EXPECT_NE(name, "lumorama.log");
    }
}

// Every other signal whose default would end the process: those that would dump core
// take the fatal path, named by it, the others the interrupt's. None leaves the buffer
// file behind, nor a log other than the interrupt's report.
TEST_F(SignalRun, EveryEndingSignalLeavesNothingBehind)
{
    const struct {
        int number;
        int status;
        const char *out, *err;
    } cases[] = {
        {SIGUSR1, 0, "Interrupted!\n", ""}, {SIGUSR2, 0, "Interrupted!\n", ""},
        {SIGVTALRM, 0, "Interrupted!\n", ""}, {SIGPROF, 0, "Interrupted!\n", ""},
        {SIGALRM, 0, "Interrupted!\n", ""}, {SIGIO, 0, "Interrupted!\n", ""},
        {SIGPWR, 0, "Interrupted!\n", ""}, {SIGRTMIN, 0, "Interrupted!\n", ""},
        {SIGRTMAX, 0, "Interrupted!\n", ""}, {SIGQUIT, 1, "", "QUIT\n"},
        {SIGTRAP, 1, "", "TRAP\n"}, {SIGSYS, 1, "", "SYS\n"}, {SIGXCPU, 1, "", "XCPU\n"},
    };
    for (const auto &c : cases) {
        RunResult r = SignalWhileWaiting(c.number);
        EXPECT_EQ(r.status, c.status) << strsignal(c.number) << TraceText(r);
        EXPECT_EQ(r.out, c.out) << strsignal(c.number);
        EXPECT_EQ(r.err, c.err) << strsignal(c.number);
        EXPECT_TRUE(bufferWhileRunning) << "the run had no buffer file to remove";
        for (const std::string &name : ListDir(dir))
            EXPECT_NE(name.rfind("buffer", 0), 0u) << strsignal(c.number) << ": " << name;
        if (c.status == 0)
            EXPECT_EQ(ReadFile(dir + "/lumorama.log"), c.out) << strsignal(c.number);
        else
            EXPECT_FALSE(FileExists(dir + "/lumorama.log")) << strsignal(c.number);
        unlink((dir + "/lumorama.log").c_str());
    }
}

}  // namespace
