// The log: copied to the standard output at the end, deleted when empty.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shutdown.h"
#include "base/ending.h"
#include "base/log.h"
#include "base/program.h"
#include "platform/platform.h"
#include "support/e2e.h"

namespace {

// Checks how a run's log is opened, copied to the standard output and removed, and how signals end
// the run through it. The log has a fixed relative name, so each LogTest works inside its own
// temporary directory and resets the global log state before and after. Tests of the copy call
// CopyLog in this process; tests that end the run do so in a child, which shares the working
// directory, so the parent can read the log it leaves. The last test starts a separate probe
// program for faults inside the allocator.
class LogTest : public testing::Test {
protected:
    std::string dir, oldDir;
    void SetUp() override
    {
        ResetLog();
        char cwd[4096];
        oldDir = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ResetLog();
        // Leaves the directory before it is removed, so that the next test does not start in one
        // that no longer exists.
        if (chdir(oldDir.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << oldDir;
        RemoveTree(dir);
    }
    // ok is set by the call, so callers compare the returned text first and test ok in a later
    // statement. They preset it to the opposite of what they expect, which shows that CopyLog
    // delivered the value.
    static std::string Copy(bool &ok)
    {
        testing::internal::CaptureStdout();
        ok = CopyLog();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(LogTest, EmptyLogIsDeleted)
{
    OpenLog();
    EXPECT_TRUE(FileExists("lumorama.log"));
    EXPECT_NE(logStream, stderr);
    bool ok = false;
    EXPECT_EQ(Copy(ok), "");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(FileExists("lumorama.log"));
    // After the copy the stream is stderr again, so later reports do not go to a closed file.
    EXPECT_EQ(logStream, stderr);
}

TEST_F(LogTest, LogWithLinesIsCopiedAndKept)
{
    WriteFile("lumorama.log", "old run\n");
    OpenLog();                                  // emptied
    // Nothing flushes the line here; the copy has to contain it all the same.
    std::fprintf(logStream, "AllocBuf: cannot open temporary buffer file\n");
    bool ok = false;
    EXPECT_EQ(Copy(ok), "AllocBuf: cannot open temporary buffer file\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadFile("lumorama.log"), "AllocBuf: cannot open temporary buffer file\n");
}

TEST_F(LogTest, NoLogOfThisRunLeavesOldFilesAlone)
{
    // Empty like the log in EmptyLogIsDeleted, but OpenLog was not called, so the file is not this
    // run's to delete.
    WriteFile("lumorama.log", "");
    bool ok = false;
    EXPECT_EQ(Copy(ok), "");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(FileExists("lumorama.log"));
}

TEST_F(LogTest, UncreatableLogFallsBackToStderrAndCannotBeReopened)
{
    mkdir("lumorama.log", 0755);                // in the way of the file
    OpenLog();
    EXPECT_EQ(logStream, stderr);
    bool ok = true;
    EXPECT_EQ(Copy(ok), "");
    EXPECT_FALSE(ok);
    struct stat st;
    EXPECT_EQ(stat("lumorama.log", &st), 0);    // the directory is untouched
    // The run asks for EXIT_OK, yet the log that could not be opened turns the status into 255 and
    // its reason is the only text on stderr.
    EXPECT_EXIT({ OpenLog(); EndRun(EXIT_OK); }, testing::ExitedWithCode(255),
                "^lumorama.log: Is a directory\n$");
}

TEST_F(LogTest, InterruptWritesToTheLogAndEndsWithZero)
{
    // The interrupt is acted on in PlatformCheckInterrupt, not at the raise, so the child has to
    // call it to end.
    EXPECT_EXIT(
        {
            OpenLog();
            InstallSignalHandlers();
            raise(SIGINT);
            PlatformCheckInterrupt();
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile("lumorama.log"), "Interrupted!\n");
}

// Every signal whose default would end the process quietly takes the interrupt path,
// unless the program was started with it ignored (the alarm, the watchdog's own, is
// always taken).
TEST_F(LogTest, EveryEndingSignalWithoutACoreIsAnInterrupt)
{
    // The loop also takes both ends of the real-time range and one number inside it.
    for (int number : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT,
                       SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
        // If the interrupt were not taken, the child would reach exit status 3 and fail the test.
        EXPECT_EXIT(
            {
                OpenLog();
                InstallSignalHandlers();
                raise(number);
                PlatformCheckInterrupt();
                std::exit(3);
            },
            testing::ExitedWithCode(0), "")
            << strsignal(number);
        // Exactly one line, although the previous signal left the same text: OpenLog empties the
        // file each time.
        EXPECT_EQ(ReadFile("lumorama.log"), "Interrupted!\n") << strsignal(number);
        // Status 3 means an interrupt is pending, 4 that the signal stayed ignored. Only SIGALRM
        // must give 3 here.
        EXPECT_EXIT(
            {
                signal(number, SIG_IGN);
                InstallSignalHandlers();
                raise(number);
                std::exit(PlatformInterruptPending() ? 3 : 4);
            },
            testing::ExitedWithCode(number == SIGALRM ? 3 : 4), "")
            << strsignal(number);
    }
}

TEST_F(LogTest, InterruptBeforeTheLogReportsOnStderr)
{
    EXPECT_EXIT(
        {
            InstallSignalHandlers();
            raise(SIGTERM);
            PlatformCheckInterrupt();
        },
        testing::ExitedWithCode(0), "^Interrupted!\n$");
    EXPECT_FALSE(FileExists("lumorama.log"));
}

// Unlike an interrupt, these end the run from the raise itself, with no later check.
// ExitedWithCode also rejects a child that was killed by the signal.
TEST_F(LogTest, FatalSignalReportsItsNameAndEndsWithOne)
{
    struct Case {
        int number;
        const char *report;
    } cases[] = {{SIGSEGV, "^SEGV\n$"}, {SIGBUS, "^BUS\n$"},   {SIGFPE, "^FPE\n$"},
                 {SIGILL, "^ILL\n$"},   {SIGABRT, "^ABRT\n$"}, {SIGQUIT, "^QUIT\n$"},
                 {SIGTRAP, "^TRAP\n$"}, {SIGSYS, "^SYS\n$"},   {SIGXCPU, "^XCPU\n$"}};
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                OpenLog();
                InstallSignalHandlers();
                raise(c.number);
            },
            testing::ExitedWithCode(1), c.report);
        // The report went to stderr although the log was open, so the log stayed without a line.
        EXPECT_FALSE(FileExists("lumorama.log")) << c.report;   // empty: deleted
    }
}

}  // namespace

namespace {

// A fault raised while the allocator holds its lock (a fault inside malloc, an abort
// from a double free) still ends the run at once, with status 1, the signal named,
// and no buffer file or empty log left behind.
TEST(FatalPath, AFaultInsideTheAllocatorEndsTheRunAtOnce)
{
#ifndef FATAL_PROBE
    GTEST_SKIP() << "the probe replaces malloc, which the sanitizer build owns";
#else
    struct Case { const char *mode, *report; };
    for (Case c : {Case{"segv", "SEGV\n"}, Case{"double-free", "ABRT\n"}}) {
        std::string dir = MakeTempDir();
        // The probe gets the directory as its argument, and its stderr is kept there too. The time
        // limit turns a deadlock on the allocator's lock into a failed status instead of a hanging
        // test.
        std::string command = std::string("timeout -s KILL 10 ") + FATAL_PROBE + " " + c.mode +
                              " " + dir + " 2>" + dir + "/.err";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.mode;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.mode << " (137: it hung and was killed)";
        std::string err = ReadFile(dir + "/.err");
        // Only the end is compared, as the C library may print its own message about a double free
        // first. The size test comes first because the subtraction would wrap on shorter output.
        EXPECT_TRUE(err.size() >= std::strlen(c.report) &&
                    err.compare(err.size() - std::strlen(c.report), std::string::npos,
                                c.report) == 0)
            << c.mode << ": " << err;
        // The test's own file has to go before the listing, which must then be empty.
        unlink((dir + "/.err").c_str());
        EXPECT_EQ(ListDir(dir), std::vector<std::string>()) << c.mode;
        RemoveTree(dir);
    }
#endif
}

}  // namespace
