// The files a run makes in the working directory and beside its snapshots: never
// through a name planted there, readable by their owner alone while they hold pictures
// being worked on, and a working directory the run cannot write said on the standard
// error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/viewer_run.h"

namespace {

unsigned Mode(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

bool IsRegular(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A symbolic or a hard link under the name of the log, of a snapshot or of a
// snapshot's former temporary name: the run writes its own new file there, and the
// file the link leads to keeps what it held. The used-up script ends the run as an
// interrupt, whose report goes into the log.
TEST_F(ViewerRun, ALinkPlantedUnderAFileNameOfTheRunLeavesItsTargetAlone)
{
    Gifs({"a.gif"});
    const struct {
        const char *name;
        bool hard;
    } cases[] = {
        {"lumorama.log", false},
        {"lumorama.log", true},
        {"snaps/shot.gif.part", false},
        {"snaps/shot.gif", false},
        {"snaps/shot.gif", true},
    };
    std::string victim = dir + "/victim.txt";
    for (const auto &c : cases) {
        WriteFile(victim, "keep me\n");
        mkdir((dir + "/snaps").c_str(), 0755);
        std::string link = dir + "/" + c.name;
        ASSERT_EQ(c.hard ? ::link(victim.c_str(), link.c_str()) : symlink(victim.c_str(), link.c_str()),
                  0)
            << c.name;
        RunResult r = Run({"a.gif"}, "wait 300\nsnap shot\nwait 300\n");
        EXPECT_EQ(ReadFile(victim), "keep me\n") << c.name << (c.hard ? " (hard)" : "");
        EXPECT_EQ(r.out, "Interrupted!\n") << c.name << TraceText(r);
        EXPECT_NE(TraceFind(r, "snap shot"), -1) << c.name << TraceText(r);
        EXPECT_TRUE(IsRegular(dir + "/lumorama.log")) << c.name;
        EXPECT_EQ(ReadFile(dir + "/lumorama.log"), "Interrupted!\n") << c.name;
        Picture picture;
        EXPECT_TRUE(IsRegular(dir + "/snaps/shot.gif")) << c.name;
        EXPECT_TRUE(ReadGifPicture(dir + "/snaps/shot.gif", picture)) << c.name;
        for (const std::string &name : ListDir(dir + "/snaps"))
            EXPECT_TRUE(name == "shot.gif" || dir + "/snaps/" + name == link) << name;
        unlink((dir + "/lumorama.log").c_str());
        RemoveTree(dir + "/snaps");
    }
}

// A working directory in which no file can be made (a read-only mount, say; /proc for
// root, whom permissions do not stop): the run goes on with expanded memory, and its
// end says why it ends with 255.
TEST_F(ViewerRun, AWorkingDirectoryThatCannotBeWrittenIsSaidAtTheEnd)
{
    Gifs({"a.gif"});
    std::string work = "/proc";
    std::string reason = std::strerror(ENOENT);
    if (geteuid() != 0) {
        work = dir + "/readonly";
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        ASSERT_EQ(chmod(work.c_str(), 0555), 0);
        reason = std::strerror(EACCES);
    }
    RunOptions options;
    options.workDir = work;
    options.env = {{"LUMORAMA_EMS_PAGES", "4096"}};
    RunResult r = RunViewer(dir, {"-q", dir + "/a.gif"}, "wait 300\nkey ESC\nwait 500\nkey y\nwait 500\n", options);
    EXPECT_EQ(r.status, 255) << TraceText(r);
    EXPECT_NE(TraceFind(r, "title a.gif - Lumorama"), -1) << TraceText(r);
    EXPECT_EQ(r.err, "lumorama.log: " + reason + "\n") << TraceText(r);
    if (work != "/proc") {
        EXPECT_EQ(ListDir(work), std::vector<std::string>());
        chmod(work.c_str(), 0755);
    }
}

// The buffer file holds decoded pictures: its owner alone reads it. A picture saved or
// snapped under a new name takes the mode of any file the user makes.
TEST_F(ViewerRun, TheBufferFileIsTheOwnersAloneAndFilesWrittenTakeTheUsualMode)
{
    Gifs({"a.gif"});
    mode_t old = umask(022);
    RunOptions options;
    options.configLines = {"ems = no"};
    options.driverLines = {"clock = real"};
    ViewerProcess viewer = StartViewer(dir, {"-q", "a.gif"},
                                       "wait 300\nsnap shot\nkey CTRL+S\nwait 500\n"
                                       "type saved.gif\nkey ENTER\nwait 1500\n",
                                       options);
    ASSERT_TRUE(WaitForTraceLine(viewer, "snap shot", 20000));
    EXPECT_EQ(Mode(dir + "/buffer1.tmp"), 0600u);
    RunResult r = FinishViewer(viewer, 20000);
    umask(old);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(Mode(dir + "/saved.gif"), 0644u) << TraceText(r);
    EXPECT_EQ(Mode(dir + "/snaps/shot.gif"), 0644u);
    ExpectNoWorkingFiles(dir);
}

}  // namespace
