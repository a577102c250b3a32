// The user's key handler: Ctrl+X and a key run $XDG_CONFIG_HOME/lumorama/key-handler
// with the key's name and the marked (or the current) names on its input; the pictures
// it changed are read again, those it removed closed. A missing, failing, hanging or
// chatty handler is never the viewer's end.
#include "support/viewer_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

int Pattern(int x, int y) { return (x * 7 + y * 13 + x * y / 5) % 251; }

// A process that no longer runs: gone, or a zombie nobody has collected yet.
bool Ended(const std::string &pidText)
{
    int pid = std::atoi(pidText.c_str());
    if (pid <= 0)
        return false;
    return WaitUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        size_t paren = line.rfind(')');
        return paren != std::string::npos && line.compare(paren + 2, 1, "Z") == 0;
    });
}

// The colours of the view area of a snapshot, 64 x 64 pixels at (3, 19).
std::vector<uint8_t> ViewRgb(const std::string &path)
{
    Picture snap;
    std::vector<uint8_t> rgb;
    if (!ReadGifPicture(path, snap))
        return rgb;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const uint8_t *c = &snap.palette[snap.pixels[size_t(19 + y) * snap.width + 3 + x] * 3];
            rgb.insert(rgb.end(), c, c + 3);
        }
    return rgb;
}

}  // namespace

class KeyHandlerRun : public ViewerRun {
protected:
    RunOptions options;

    void SetUp() override
    {
        ViewerRun::SetUp();
        options.env = {{"XDG_CONFIG_HOME", dir + "/config"}, {"OUT", dir}};
        mkdir((dir + "/config").c_str(), 0755);
        mkdir((dir + "/config/lumorama").c_str(), 0755);
    }

    void Handler(const std::string &body, mode_t mode = 0755)
    {
        std::string path = dir + "/config/lumorama/key-handler";
        WriteFile(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), mode);
    }
};

// The key's name is the one argument; the current name, or the marked names, come on
// standard input (NUL-separated with -z); the handler leads a process group of its own.
TEST_F(KeyHandlerRun, HandlerGetsTheKeysNameAndTheMarkedOrTheCurrentNames)
{
    Gifs({"a.gif", "b.gif"});
    Handler("printf '%s\\n' \"$1\" >> \"$OUT/args\"\ncat >> \"$OUT/names\"\n"
            "echo $$ $(cut -d' ' -f5 /proc/$$/stat) >> \"$OUT/groups\"");
    const std::pair<const char *, const char *> keys[] = {
        {"a", "a"},          {"A", "A"},         {"CTRL+A", "C-a"},   {"ALT+A", "M-a"},
        {"CTRL+H", "C-h"},   {"BACKSPACE", "BackSpace"}, {"ENTER", "Return"}, {"LEFT", "Left"},
        {"PGDN", "Next"},    {"F1", "F1"},       {",", "comma"},      {"SPACE", "space"},
    };
    std::string script = "wait 500\n", args, names;
    for (const auto &[key, name] : keys) {
        script += std::string("key CTRL+X\nwait 300\nkey ") + key + "\nwait 300\n";
        args += std::string(name) + "\n";
        names += "a.gif\n";
    }
    script += "key CTRL+X\nwait 300\nkey ESC\nwait 300\n";            // Escape runs nothing
    script += "key x\nwait 300\nkey n\nwait 500\nkey x\nwait 300\nkey CTRL+X\nwait 300\nkey m\n"
              "wait 4000\nclose\n";
    RunResult r = Run({"a.gif", "b.gif"}, script, options);
    EXPECT_EQ(ReadFile(dir + "/args"), args + "m\n") << TraceText(r);
    EXPECT_EQ(ReadFile(dir + "/names"), names + "a.gif\nb.gif\n");
    std::ifstream groups(dir + "/groups");
    std::string pid, group;
    while (groups >> pid >> group)
        EXPECT_EQ(pid, group) << "the handler leads its own process group";
    EXPECT_EQ(TraceCount(r, "message Running key-handler ..."), int(std::size(keys)) + 1);

    unlink((dir + "/names").c_str());
    Run({"-z", "a.gif", "b.gif"}, "wait 500\nkey x\nwait 300\nkey n\nwait 500\nkey x\n"
                                  "wait 300\nkey CTRL+X\nwait 300\nkey m\nwait 4000\nclose\n", options);
    EXPECT_EQ(ReadFile(dir + "/names"), std::string("a.gif\0b.gif\0", 12));
}

// A handler that turns the current file with gifsicle: the turned picture is shown.
TEST_F(KeyHandlerRun, RotatingHandlerShowsTheTurnedPicture)
{
    if (!OnPath("gifsicle"))
        GTEST_SKIP() << "gifsicle is not installed";
    ASSERT_TRUE(WritePixelGif(dir + "/p.gif", 64, 40, Pattern));
    Handler("while read -r f; do gifsicle --rotate-90 -b \"$f\" || exit 1; done");
    RunResult r = Run({"p.gif"}, "wait 500\nsnap before\nkey CTRL+X\nwait 300\nkey r\nwait 4000\n"
                                 "snap after\nclose\n", options);
    EXPECT_GE(TraceFind(r, "message Running key-handler ..."), 0) << TraceText(r);
    Picture turned;
    ASSERT_TRUE(ReadGifPicture(dir + "/p.gif", turned));
    ASSERT_EQ(turned.width, 40);
    ASSERT_EQ(turned.height, 64);
    // The screen after is the one a run that opens the turned file shows.
    Run({"p.gif"}, "wait 500\nsnap direct\n", options);
    std::vector<uint8_t> before = ViewRgb(dir + "/snaps/before.gif"),
                         after = ViewRgb(dir + "/snaps/after.gif"),
                         direct = ViewRgb(dir + "/snaps/direct.gif");
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(after == direct);
    EXPECT_FALSE(after == before);
}

// A handler that is missing, cannot run or fails is a message, and the viewer goes on.
TEST_F(KeyHandlerRun, MissingOrFailingHandlerIsAMessage)
{
    Gifs({"a.gif"});
    struct Case {
        const char *body;                   // nullptr: no handler
        mode_t mode;
        const char *message;
    };
    const Case cases[] = {
        {nullptr, 0, "message No key-handler"},
        {"exit 0", 0644, "message key-handler: Permission denied"},
        {"exit 3", 0755, "message key-handler failed (status 3)"},
        {"kill -9 $$", 0755, "message key-handler failed (status 137)"},
    };
    for (const Case &c : cases) {
        unlink((dir + "/config/lumorama/key-handler").c_str());
        if (c.body)
            Handler(c.body, c.mode);
        RunResult r = Run({"a.gif"}, "wait 500\nkey CTRL+X\nwait 300\nkey a\nwait 1000\nkey x\nwait 300\n",
                          options);
        EXPECT_TRUE(InOrder(r, {c.message, "message Marked"})) << c.message << "\n" << TraceText(r);
        EXPECT_TRUE(FileExists(dir + "/a.gif"));
    }
}

// A handler that hangs is ended, with the processes it started, by the end of the
// script (the keyboard-interrupt path), by Ctrl+C from outside and by closing the
// window; the viewer ends as each asks.
TEST_F(KeyHandlerRun, HangingHandlerIsEndedWithItsProcessGroup)
{
    Gifs({"a.gif"});
    Handler("echo $$ > \"$OUT/pid\"\nsleep 1000 &\necho $! > \"$OUT/child\"\nwait");
    const std::string start = "wait 500\nkey CTRL+X\nwait 300\nkey h\n";
    struct Case {
        const char *name;
        std::string script;
        bool signal;
        bool interrupted;
    };
    const Case cases[] = {
        {"script end", start + "wait 300\n", false, true},
        {"close", start + "wait 300\nclose\nwait 1000\n", false, false},
        {"Ctrl+C", start + "wait 100000\n", true, true},
    };
    for (const Case &c : cases) {
        unlink((dir + "/pid").c_str());
        unlink((dir + "/child").c_str());
        ViewerProcess viewer = StartViewer(dir, {"-q", "a.gif"}, c.script, options);
        if (c.signal) {
            ASSERT_TRUE(WaitForTraceLine(viewer, "message Running key-handler", 20000));
            // The handler's child has started (its end is checked below).
            WaitUntil([&] { return !ReadFile(dir + "/child").empty(); });
            kill(viewer.pid, SIGINT);
        }
        RunResult r = FinishViewer(viewer);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << TraceText(r);
        EXPECT_EQ(r.out.find("Interrupted!") != std::string::npos, c.interrupted) << c.name;
        EXPECT_TRUE(Ended(ReadFile(dir + "/pid"))) << c.name;
        EXPECT_TRUE(Ended(ReadFile(dir + "/child"))) << c.name;
    }
}

// A handler that prints a great deal, or reads none of a long input, does not hold the
// viewer: one that ends is waited for, one whose output nobody reads is a hanging one.
TEST_F(KeyHandlerRun, ChattyOrDeafHandlerDoesNotHoldTheViewer)
{
    // Long names, all marked through the picker: more input than a pipe holds.
    std::string folder = "d/" + std::string(200, 'n') + "/" + std::string(200, 'm');
    mkdir((dir + "/d").c_str(), 0755);
    mkdir((dir + "/d/" + std::string(200, 'n')).c_str(), 0755);
    mkdir((dir + "/" + folder).c_str(), 0755);
    std::vector<std::string> names;
    for (int i = 0; i < 120; i++) {
        names.push_back(folder + "/" + std::string(200, 'p') + std::to_string(100 + i) + ".gif");
        Gif(names.back(), TestGif());
    }
    options.configLines = {"greeting = no"};
    const std::string pick = "wait 500\nkey a\nwait 300\nkey l\nwait 3000\n";
    struct Case {
        const char *body;
        bool unreadError;                   // the viewer's standard error a pipe nobody reads
        const char *script;
    };
    const Case cases[] = {
        {"head -c 5000000 /dev/zero | tr '\\0' x", false, "key CTRL+X\nwait 300\nkey a\nwait 4000\nkey x\nwait 300\n"},
        {"exit 0", false, "key CTRL+X\nwait 300\nkey a\nwait 4000\nkey x\nwait 300\n"},
        {"head -c 5000000 /dev/zero | tr '\\0' x", true, "key CTRL+X\nwait 300\nkey a\nwait 500\nclose\nwait 1000\n"},
    };
    for (const Case &c : cases) {
        Handler(c.body);
        RunOptions run = options;
        int unread[2] = {-1, -1};
        if (c.unreadError) {
            ASSERT_EQ(pipe(unread), 0);
            run.errFd = unread[1];
        }
        RunResult r = RunViewer(dir, {folder}, pick + c.script, run);
        if (c.unreadError) {
            close(unread[0]);
            close(unread[1]);
            EXPECT_EQ(r.status, 0) << TraceText(r);
            EXPECT_GE(TraceFind(r, "message Running key-handler ..."), 0) << TraceText(r);
        } else {
            r.err.resize(std::min<size_t>(r.err.size(), 200));
            EXPECT_TRUE(InOrder(r, {"message Running key-handler ...", "message Unmarked"}))
                << c.body << "\n" << TraceText(r);
        }
    }
}

// The handler removes the current picture, or puts a file that is no GIF in its place:
// that picture is closed as Close closes it, and nothing else is lost. Marked pictures
// that went are closed too; when none is left the viewer ends.
TEST_F(KeyHandlerRun, PicturesTheHandlerRemovedOrSpoiltAreClosed)
{
    struct Case {
        const char *name;
        const char *body;
        const char *marks;                  // keys before Ctrl+X, from the second picture
        std::vector<std::string> events;
        std::vector<std::string> left;      // files that must still be there
        std::string out;
        const char *after = "";             // keys once the handler has run
    };
    const Case cases[] = {
        {"deleted", "read -r f; rm -- \"$f\"", "",
         {"message 2 image(s)", "title c.gif - Lumorama"}, {"a.gif", "c.gif"}, ""},
        {"not a GIF", "read -r f; echo text > \"$f\"", "key x\nwait 300\nkey n\nwait 500\nkey x\nwait 300\nkey b\nwait 500\n",
         {"message 2 image(s)", "title c.gif [marked] - Lumorama"}, {"a.gif", "b.gif", "c.gif"}, "c.gif\n"},
        {"marked ones deleted", "while read -r f; do rm -- \"$f\"; done",
         "key b\nwait 500\nkey x\nwait 300\nkey n\nwait 500\nkey x\nwait 300\n",
         {"message 1 image(s)", "title c.gif - Lumorama"}, {"c.gif"}, ""},
        {"all deleted", "rm -- \"$OUT\"/*.gif", "key x\nwait 300\nkey n\nwait 500\nkey x\nwait 300\nkey n\nwait 500\nkey x\nwait 300\n",
         {"message 1 image(s)", "exit 0"}, {}, ""},
        // An earlier one goes: the current one stays current, and Next from it wraps.
        {"an earlier one deleted", "read -r f; rm -- \"$f\"",
         "key b\nwait 500\nkey x\nwait 300\nkey n\nwait 500\nkey n\nwait 500\n",
         {"message 2 image(s)", "message image 1", "title b.gif - Lumorama"}, {"b.gif", "c.gif"}, "",
         "key n\nwait 500\n"},
    };
    for (const Case &c : cases) {
        for (const char *name : {"a.gif", "b.gif", "c.gif"})
            unlink((dir + "/" + name).c_str());
        Gifs({"a.gif", "b.gif", "c.gif"});
        Handler(c.body);
        RunResult r = Run({"-o", "a.gif", "b.gif", "c.gif"},
                          std::string("wait 500\nkey n\nwait 500\n") + c.marks +
                              "key CTRL+X\nwait 300\nkey d\nwait 4000\n" + c.after + "close\n",
                          options);
        int at = 0;
        for (const std::string &event : c.events) {
            at = TraceFind(r, event, at);
            EXPECT_GE(at, 0) << c.name << ": " << event << "\n" << TraceText(r);
        }
        for (const std::string &name : c.left)
            EXPECT_TRUE(FileExists(dir + "/" + name)) << c.name << ": " << name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}
