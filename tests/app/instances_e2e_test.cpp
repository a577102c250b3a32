// Several viewers started in one current directory: each ends with the status of its
// own run and copies only its own log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

class Instances : public ::testing::Test {
protected:
    std::string dir, outDir;
    void SetUp() override
    {
        dir = MakeTempDir();
        outDir = MakeTempDir();
        ASSERT_TRUE(WriteTestGif(dir + "/a.gif", TestGif()));
    }
    void TearDown() override
    {
        RemoveTree(dir);
        RemoveTree(outDir);
    }

    // Starts `lumorama -q a.gif` in dir with the script; its output goes to outDir/N.
    pid_t Start(int n, const std::string &script)
    {
        std::string scriptPath = dir + "/script" + std::to_string(n) + ".txt";
        std::string driverPath = dir + "/DRIVER" + std::to_string(n) + ".BGI";
        std::string configDir = outDir + "/home" + std::to_string(n);
        WriteFile(scriptPath, script);
        WriteFile(driverPath, "backend = headless\nclock = real\nscript = " + scriptPath + "\n");
        mkdir(configDir.c_str(), 0755);
        // Every viewer keeps its pictures in a buffer file of its own in dir.
        WriteFile(configDir + "/lumorama.cfg", "svga = " + driverPath + "\nems = no\nbufpath = " + dir + "\n");
        symlink(LUMORAMA_BIN, (configDir + "/lumorama").c_str());
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            std::string out = outDir + "/" + std::to_string(n);
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(err, 2);
            std::string program = configDir + "/lumorama";
            execl(program.c_str(), program.c_str(), "-q", "a.gif", (char *)nullptr);
            _exit(127);
        }
        return pid;
    }

    static int Finish(pid_t pid)
    {
        int status = 0;
        if (WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000))
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
};

TEST_F(Instances, TwentyViewersInOneDirectoryEachEndWithTheirOwnStatus)
{
    // One viewer runs on while the twenty come and go, and ends last by an interrupt,
    // which its log holds.
    pid_t keeper = Start(0, "wait 100000\n");
    EXPECT_TRUE(WaitUntil([&] { return FileExists(dir + "/buffer1.tmp"); }))
        << "the viewer keeps no buffer file";
    const std::string script = "wait 400\nkey e\nwait 300\nkey y\nwait 3000\n";
    std::vector<pid_t> pids;
    for (int n = 1; n <= 20; n++)
        pids.push_back(Start(n, script));
    for (int n = 1; n <= 20; n++) {
        EXPECT_EQ(Finish(pids[n - 1]), 0) << "viewer " << n << ": " << ReadFile(outDir + "/" + std::to_string(n) + ".err");
        EXPECT_EQ(ReadFile(outDir + "/" + std::to_string(n)), "") << "viewer " << n;
    }
    kill(keeper, SIGTERM);
    EXPECT_EQ(Finish(keeper), 0);
    EXPECT_EQ(ReadFile(outDir + "/0"), "Interrupted!\n");
    for (const std::string &name : ListDir(dir))
        EXPECT_NE(name.rfind("buffer", 0), 0u) << name;
    EXPECT_EQ(ReadFile(dir + "/lumorama.log"), "Interrupted!\n");
}

// Viewers that all end normally leave no log behind, whatever the order they end in.
TEST_F(Instances, ViewersThatEndNormallyLeaveNoLog)
{
    std::vector<pid_t> pids;
    for (int n = 1; n <= 20; n++)
        pids.push_back(Start(n, "wait " + std::to_string(200 + 37 * (n % 7)) +
                                    "\nkey e\nwait 300\nkey y\nwait 3000\n"));
    for (int n = 1; n <= 20; n++)
        EXPECT_EQ(Finish(pids[n - 1]), 0) << "viewer " << n << ": " << ReadFile(outDir + "/" + std::to_string(n) + ".err");
    EXPECT_FALSE(FileExists(dir + "/lumorama.log"));
}

}  // namespace
