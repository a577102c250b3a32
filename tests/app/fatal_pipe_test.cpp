// The fatal path when the standard error stream is a pipe that nobody reads: the
// working files and the empty log go first, and the run still ends with status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

TEST(FatalPath, AFaultWithStandardErrorOnAClosedPipeLeavesNothing)
{
#ifndef FATAL_PROBE
    GTEST_SKIP() << "the probe replaces malloc, which the sanitizer build owns";
#else
    std::string dir = MakeTempDir();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);                          // nobody reads: a write fails with EPIPE
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDERR_FILENO);
        alarm(10);
        execl(FATAL_PROBE, FATAL_PROBE, "segv", dir.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ListDir(dir), std::vector<std::string>());
    RemoveTree(dir);
#endif
}

}  // namespace
