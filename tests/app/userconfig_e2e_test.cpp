// The user's own lumorama.cfg under $XDG_CONFIG_HOME (or ~/.config), read after the
// program's so that its keys win, with the same rules and messages; and the note at
// the end on files refused as interlaced.
#include "support/viewer_run.h"

#include <string>
#include <vector>

namespace {

struct UserConfigRun : ViewerRun {
    // Writes folder/lumorama/lumorama.cfg under the run's directory; its path.
    std::string UserFile(const std::string &folder, const std::string &text)
    {
        std::string path = dir + "/" + folder;
        for (size_t at = 0; (at = path.find('/', at + 1)) != std::string::npos;)
            mkdir(path.substr(0, at).c_str(), 0755);
        mkdir(path.c_str(), 0755);
        mkdir((path + "/lumorama").c_str(), 0755);
        WriteFile(path + "/lumorama/lumorama.cfg", text);
        return path + "/lumorama/lumorama.cfg";
    }
};

// Where the file is looked for, and the user's resol replacing the program's: the
// start mode says which file was read.
TEST_F(UserConfigRun, TheUsersFileIsReadAfterTheProgramsAndItsKeysWin)
{
    Gifs({"a.gif"});
    const struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> env;   // DIR: the run's directory
        const char *folder;                 // where the user's file is written
        const char *mode;
    } cases[] = {
        {"xdg", {{"XDG_CONFIG_HOME", "DIR/xdg"}}, "xdg", "mode 3 800x600"},
        {"home", {{"XDG_CONFIG_HOME", ""}, {"HOME", "DIR/home"}}, "home/.config", "mode 3 800x600"},
        // A relative XDG_CONFIG_HOME is not used: the one under HOME is.
        {"relative", {{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "DIR/home"}}, "xdg", "mode 1 640x400"},
        {"xdg over home", {{"XDG_CONFIG_HOME", "DIR/xdg"}, {"HOME", "DIR/home"}}, "home/.config",
         "mode 1 640x400"},
    };
    for (const auto &c : cases) {
        RunOptions options;
        options.configLines = {"resol = 1,3,1"};
        for (auto [key, value] : c.env) {
            if (value.rfind("DIR", 0) == 0)
                value = dir + value.substr(3);
            options.env.push_back({key, value});
        }
        std::string path = UserFile(c.folder, "# mine\nresol = 3\ngreeting = no\n");
        RunResult r = Run({"a.gif"}, "wait 500\n", options);
        EXPECT_EQ(TraceFindPrefix(r, "mode "), TraceFind(r, c.mode)) << c.name << "\n" << TraceText(r);
        // Only entry 3 is configured once the user's resol is read: 1 is refused.
        RunResult switched = Run({"a.gif"}, "wait 500\nkey 1\nwait 500\n", options);
        bool userRead = std::string(c.mode) == "mode 3 800x600";
        EXPECT_EQ(TraceFind(switched, "message Not Configured") >= 0, userRead) << c.name;
        RemoveTree(dir + "/xdg");
        RemoveTree(dir + "/home");
        unlink(path.c_str());
    }
}

// A bad line of the user's file ends the start as one of the program's does, and the
// message names the user's file; a driver named there replaces the program's.
TEST_F(UserConfigRun, ABadLineOfTheUsersFileNamesThatFile)
{
    Gifs({"a.gif"});
    std::string user = dir + "/.config/lumorama/lumorama.cfg";
    const struct {
        const char *line;
        std::string err;
    } cases[] = {
        {"colours = 256", "Undefined setting `colours' in config file `" + user + "'\n"},
        {"resol = 7", "resolution mumber 7 is not in 0..4\nerror in config file `" + user + "'\n"},
        {"files = 12", "files number `12' is not in 150..100000 in config file `" + user + "'\n"},
        {"svga = /nowhere/X.BGI",
         "cannot find BGI file '/nowhere/X.BGI'\nerror in " + user + " file\n"},
    };
    for (const auto &c : cases) {
        UserFile(".config", std::string(c.line) + "\n");
        RunResult r = RunViewer(dir, {"-q", "a.gif"}, "wait 500\n");
        EXPECT_EQ(r.status, 255) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
        EXPECT_EQ(TraceFindPrefix(r, "mode "), -1) << c.line;
    }
    // The program's file is read first: its error is the one told.
    RunOptions options;
    options.configLines = {"shade = 3"};
    RunResult r = RunViewer(dir, {"-q", "a.gif"}, "wait 500\n", options);
    EXPECT_EQ(r.err, "Undefined setting `shade' in config file `" + dir + "/lumorama.cfg'\n");
}

// The user's file need not name the driver: the program's driver is used. A driver the
// user names is the one used.
TEST_F(UserConfigRun, TheDriverComesFromTheUsersFileOnlyWhenTheUserNamesIt)
{
    Gifs({"a.gif"});
    UserFile(".config", "interlaced = yes\n");
    RunResult plain = Run({"a.gif"}, "wait 500\n");
    EXPECT_NE(TraceFindPrefix(plain, "mode 2 "), -1) << TraceText(plain);

    // The user's driver file traces into a file of its own.
    WriteFile(dir + "/MINE.BGI", "backend = headless\nscript = " + dir + "/script.txt\ntrace = " +
                                     dir + "/mine.txt\nmodes = 0,1,2\n");
    UserFile(".config", "svga = " + dir + "/MINE.BGI\n");
    RunResult mine = Run({"a.gif"}, "wait 500\n");
    EXPECT_NE(ReadFile(dir + "/mine.txt").find("mode 2 640x480"), std::string::npos);
}

// Files refused as interlaced: the message on the screen as designed, and at the end
// one line on the standard error saying how to see them. None when nothing was refused
// or the setting is on.
TEST_F(UserConfigRun, InterlacedFilesRefusedAreToldOnceAtTheEnd)
{
    Gifs({"a.gif"});
    Gifs({"i1.gif", "i2.gif"}, true);
    std::string note = "Interlaced files were not shown: the line `interlaced = yes' in " + dir +
                       "/.config/lumorama/lumorama.cfg shows them\n";
    const struct {
        std::vector<std::string> files;
        const char *config;
        std::string err;
        int refusals;
    } cases[] = {
        {{"a.gif", "i1.gif", "i2.gif"}, "", note, 2},
        {{"i1.gif"}, "", note, 1},          // the only file: the start ends at once
        {{"a.gif", "i1.gif"}, "interlaced = yes", "", 0},
        {{"a.gif"}, "", "", 0},
    };
    for (const auto &c : cases) {
        RunOptions options;
        options.configLines = {c.config};
        RunResult r = Run(c.files, "wait 500\nkey n\nwait 4000\nkey n\nwait 4000\n", options);
        EXPECT_EQ(r.err, c.err) << c.files.size() << " " << c.config;
        EXPECT_EQ(TraceCount(r, "message Interlaced!"), c.refusals) << TraceText(r);
    }
}

}  // namespace
