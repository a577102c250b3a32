// Folders on the command line: -r walks their subfolders in sorted order, over links
// that loop and folders that cannot be read, up to the files limit.
#include "support/viewer_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The files shown, in the order shown: the title of every picture Next brings.
Strings Titles(const RunResult &r)
{
    Strings titles;
    for (const std::string &line : r.trace)
        if (line.rfind("title ", 0) == 0 && line != "title Lumorama")
            titles.push_back(line.substr(6, line.size() - 6 - std::string(" - Lumorama").size()));
    return titles;
}

std::string NextKeys(int n)
{
    std::string script = "wait 500\n";
    for (int i = 0; i < n; i++)
        script += "key n\nwait 500\n";
    return script;
}

// The number of names the run holds: Previous from the first goes to the last.
int LastImage(const RunResult &r)
{
    int n = -1;
    for (const std::string &line : r.trace)
        std::sscanf(line.c_str(), "message image %d", &n);
    return n;
}

struct FolderRun : ViewerRun {
    void Link(const std::string &target, const std::string &name)
    {
        ASSERT_EQ(symlink(target.c_str(), (dir + "/" + name).c_str()), 0) << name;
    }
    void Folder(const std::string &name) { mkdir((dir + "/" + name).c_str(), 0755); }
};

// Unsorted names in the folders (created in an order that is not sorted), a hidden
// folder, a file that is no GIF and a folder reached a second time through a link.
TEST_F(FolderRun, RecursiveWalkTakesEverySubfolderOnceInSortedOrder)
{
    Folder("top");
    Gifs({"top/x.gif", "top/C/y.gif", "top/b.gif", "top/a/z.gif", "top/a/d/w.gif",
          "top/.hidden/h.gif"});
    WriteFile(dir + "/top/a/notes.gif.txt", "no picture");
    Link("a", "top/m");                     // the folder a again: walked once
    Link("../b.gif", "top/C/link.gif");     // a link to a file is a file
    const struct {
        Strings args;
        Strings shown;
    } cases[] = {
        {{"-ns", "-r", "top"}, {"w.gif", "z.gif", "b.gif", "link.gif", "y.gif", "x.gif"}},
        {{"-ns", "-R", "top/"}, {"w.gif", "z.gif", "b.gif", "link.gif", "y.gif", "x.gif"}},
        // Without -r the folder alone, as the design lists it (sorted afterwards).
        {{"top"}, {"b.gif", "x.gif"}},
    };
    for (const auto &c : cases) {
        RunResult r = Run(c.args, NextKeys(int(c.shown.size()) - 1));
        EXPECT_EQ(Titles(r), c.shown) << c.args.size() << " arguments\n" << TraceText(r);
        EXPECT_EQ(r.err, "");
    }
}

// With no names, -r walks the current folder; sorting (no -ns) then orders the names.
TEST_F(FolderRun, RecursiveWalkWithoutNamesWalksTheCurrentFolder)
{
    Gifs({"sub/b.gif", "c.gif", "sub/a.gif"});
    RunResult r = Run({"-r"}, NextKeys(2));
    EXPECT_EQ(Titles(r), (Strings{"c.gif", "a.gif", "b.gif"})) << TraceText(r);
}

// Links that make loops (to the folder itself, to a folder above), a link to nothing,
// and folders that cannot be read: one too deep for a path (as for root, whom
// permissions do not stop) and, for other users, one without permissions. The walk
// ends, says what it skipped and shows the rest.
TEST_F(FolderRun, RecursiveWalkEndsOverLoopsAndSkipsWhatItCannotRead)
{
    Folder("top");
    Gifs({"top/a.gif", "top/sub/b.gif"});
    Link(".", "top/self");
    Link("..", "top/sub/up");
    Link("../top", "top/sub/again");
    Link("nowhere", "top/dangling");
    // Folders of 255-character names, 17 deep: the last one's path is past PATH_MAX.
    std::string part(255, 'd'), deep = "top/deep";
    Folder(deep);
    int fd = open((dir + "/" + deep).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 17; i++) {
        ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
        int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(fd = next, 0);
    }
    close(fd);
    bool locked = geteuid() != 0;
    if (locked) {
        Gifs({"top/locked/c.gif"});
        chmod((dir + "/top/locked").c_str(), 0);
    }

    RunResult r = Run({"-ns", "-r", "top"}, NextKeys(2));
    if (locked)
        chmod((dir + "/top/locked").c_str(), 0755);
    EXPECT_EQ(Titles(r), (Strings{"a.gif", "b.gif", "a.gif"})) << TraceText(r);
    EXPECT_NE(r.err.find(": File name too long\n"), std::string::npos) << r.err;
    if (locked) {
        EXPECT_NE(r.err.find("top/locked: Permission denied\n"), std::string::npos) << r.err;
    }
    int lines = 0;
    for (char c : r.err)
        lines += c == '\n';
    EXPECT_EQ(lines, locked ? 2 : 1) << r.err;
}

// 100,000 entries in ten folders, each with a link back to the top: the walk stops at
// the limit with the design's message, and with files = 100000 it takes the whole
// tree and stops there too.
TEST_F(FolderRun, RecursiveWalkOverAHundredThousandEntriesStopsAtTheFilesLimit)
{
    Folder("top");
    Gifs({"one.gif"});
    std::string target = dir + "/one.gif";
    for (int f = 0; f < 10; f++) {
        std::string folder = "top/f" + std::to_string(f);
        Folder(folder);
        Link("..", folder + "/loop");
        for (int i = 0; i < 10000; i++)
            Link(target, folder + "/p" + std::to_string(i) + ".gif");
    }
    const struct {
        std::vector<std::string> config;
        int limit;
    } cases[] = {{{}, 150}, {{"files = 100000"}, 100000}};
    for (const auto &c : cases) {
        RunOptions options;
        options.configLines = c.config;
        RunResult r = Run({"-r", "top"}, "wait 500\nkey b\nwait 500\n", options);
        EXPECT_EQ(r.err, "Too many files (> " + std::to_string(c.limit) + ")\n");
        EXPECT_EQ(LastImage(r), c.limit - 1) << TraceText(r);
    }
}

}  // namespace

namespace {

// Folders of many small files named m000.gif, m001.gif, ...
struct ManyFiles : ViewerRun {
    void Many(const std::string &folder, int n)
    {
        mkdir((dir + "/" + folder).c_str(), 0755);
        TestGif gif;
        gif.width = gif.height = 4;
        ASSERT_TRUE(WriteTestGif(dir + "/" + folder + "/m000.gif", gif));
        for (int i = 1; i < n; i++) {
            char name[32];
            std::snprintf(name, sizeof name, "/m%03d.gif", i);
            ASSERT_EQ(link((dir + "/" + folder + "/m000.gif").c_str(),
                           (dir + "/" + folder + name).c_str()),
                      0);
        }
    }
    void UserConfig(const std::string &text)
    {
        mkdir((dir + "/.config").c_str(), 0755);
        mkdir((dir + "/.config/lumorama").c_str(), 0755);
        WriteFile(dir + "/.config/lumorama/lumorama.cfg", text);
    }
};

// The names a run holds: Previous from the first entry shows the last one's number.
TEST_F(ManyFiles, TheFilesSettingRaisesTheLimitOfTheNames)
{
    Many("many", 200);
    const struct {
        const char *config, *user;
        std::string err;
        int names;
    } cases[] = {
        {"", "", "Too many files (> 150)\n", 149},
        {"files = 300", "", "", 200},
        {"FILES=160 # a few more", "", "Too many files (> 160)\n", 159},
        {"", "files = 300\n", "", 200},              // the user's own file
        {"files = 300", "files = 170\n", "Too many files (> 170)\n", 169},
    };
    for (const auto &c : cases) {
        RunOptions options;
        options.configLines = {c.config};
        UserConfig(c.user);
        RunResult r = Run({"many/*.gif"}, "wait 500\nkey b\nwait 500\n", options);
        EXPECT_EQ(r.err, c.err) << c.config << " / " << c.user;
        EXPECT_EQ(LastImage(r), c.names) << c.config << " / " << c.user << "\n" << TraceText(r);
    }
}

TEST_F(ManyFiles, AFilesValueOutOfRangeEndsTheStart)
{
    Many("many", 3);
    for (const char *value : {"100", "149", "100001", "abc", "", "9999999999", "-200"}) {
        RunOptions options;
        options.configLines = {std::string("files = ") + value};
        RunResult r = RunViewer(dir, {"-q", "many/*.gif"}, "wait 500\n", options);
        EXPECT_EQ(r.status, 255) << value;
        EXPECT_EQ(r.err, std::string("files number `") + value + "' is not in 150..100000 in config file `" +
                             dir + "/lumorama.cfg'\n");
        EXPECT_EQ(TraceFindPrefix(r, "mode "), -1) << value;
    }
}

// The picker over 400 names scrolls to the last of them; the two marked are loaded,
// and keep the picker's marks in the viewer.
TEST_F(ManyFiles, ThePickerScrollsThroughALargerTable)
{
    Many("many", 400);
    RunOptions options;
    options.configLines = {"files = 1000", "greeting = no"};
    RunResult r = RunViewer(dir, {"many/*.gif"},
                            "wait 1500\nkey END\nwait 1100\nkey ENTER\nwait 1100\nkey HOME\n"
                            "wait 1100\nkey ENTER\nwait 1100\nkey l\nwait 1000\nkey n\nwait 1000\n"
                            "key n\nwait 1000\n",
                            options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Titles(r), (Strings{"m000.gif [marked]", "m399.gif [marked]", "m000.gif [marked]"}))
        << TraceText(r);
}

// The slide show goes on from the last of 300 names to the first; the autoloader
// decodes every one of them while the viewer is idle.
TEST_F(ManyFiles, TheSlideShowAndTheAutoloaderGoThroughALargerTable)
{
    Many("many", 300);
    RunOptions options;
    options.configLines = {"files = 1000"};
    RunResult show = Run({"many/*.gif"}, "wait 500\nkey b\nwait 1000\nkey F2\nwait 2500\nkey ESC\n"
                                         "wait 500\n", options);
    EXPECT_TRUE(InOrder(show, {"message image 300", "title m000.gif - Lumorama", "message image 2",
                               "message image 299"}))
        << TraceText(show);

    RunResult idle = Run({"many/*.gif"}, "wait 400000\nkey b\nwait 1000\n", options);
    EXPECT_TRUE(InOrder(idle, {"message Autoloading ...", "message m001.gif", "message m299.gif",
                               "message image 300"}))
        << TraceText(idle);
}

// Open with a pattern of 200 names: the design's table stops at 150 entries, a larger
// one takes them all.
TEST_F(ManyFiles, OpenTakesAPatternIntoALargerTable)
{
    Many("many", 200);
    Many("first", 1);
    const struct {
        const char *config;
        const char *count;
    } cases[] = {{"", "message 150 Image(s)"}, {"files = 500", "message 201 Image(s)"}};
    for (const auto &c : cases) {
        RunOptions options;
        options.configLines = {c.config};
        RunResult r = Run({"first/m000.gif"},
                          "wait 500\nkey o\nwait 500\ntype many/*.gif\nkey ENTER\nwait 2000\n", options);
        EXPECT_NE(TraceFind(r, c.count), -1) << c.config << "\n" << TraceText(r);
    }
}

}  // namespace
