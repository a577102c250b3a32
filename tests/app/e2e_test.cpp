// The real program with the headless driver: start resolutions, start-up failures,
// the log, the shell and the resolution commands.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/usage_text.h"
#include "support/e2e.h"

namespace {

// Keys a second apart, so that each one finds the program waiting, then the exit. They
// begin after the greeting, which takes 9 s at 1024 x 768.
std::string Keys(const std::vector<std::string> &keys = {})
{
    // Builds the script as text, one command a line. Keys({"3"}) waits 10 s and another second,
    // presses 3, waits a second more and then goes through the exit.
    std::string script = "wait 10000\n";
    for (const std::string &key : keys)
        script += "wait 1000\nkey " + key + "\n";
    // Leaving takes two keys, ESC and then y half a second later. The last wait keeps the script
    // from being used up while the program closes, since a script that runs out takes the
    // interrupt path.
    return script + "wait 1000\nkey ESC\nwait 500\nkey y\nwait 1000\n";
}

// The plain exit script, for calls that pass options: these come after the script in Run, so its
// default cannot be left out there.
const std::string EXIT_KEYS = Keys();

// Gives each test a directory of its own in which the program runs. Configuration, log and
// pictures written by one test are therefore never seen by another.
class Viewer : public testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { RemoveTree(dir); }

    RunResult Run(const std::vector<std::string> &args, const std::string &script = Keys(),
                  const RunOptions &options = {})
    {
        return RunViewer(dir, args, script, options);
    }
    // The first mode the program entered, "" when none.
    static std::string FirstMode(const RunResult &r)
    {
        // The index is negative when no line has the prefix. The empty string then lets a test
        // compare with "" to say that graphics never started.
        int i = TraceFindPrefix(r, "mode ");
        return i < 0 ? "" : r.trace[i];
    }
};

TEST_F(Viewer, DefaultStartIn640x480LeavesNoLog)
{
    RunResult r = Run({SampleGif("hat.gif")});
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(FirstMode(r), "mode 2 640x480") << TraceText(r);
    // This message comes once the viewer has a picture to work with, so it tells a full start from
    // one that ended early.
    EXPECT_GE(TraceFindPrefix(r, "message Core avail "), 0) << TraceText(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(FileExists(dir + "/lumorama.log"));
}

TEST_F(Viewer, OptionsChooseTheStartMode)
{
    // The rows cover the digit and the size form of the option, both with `-` and one with `/`,
    // and show that neither the M nor the X of a size depends on case.
    struct Case {
        const char *option, *mode;
    } cases[] = {
        {"-0", "mode 0 320x200"},       {"-1", "mode 1 640x400"},
        {"-2", "mode 2 640x480"},       {"/3", "mode 3 800x600"},
        {"-4", "mode 4 1024x768"},      {"-m800x600", "mode 3 800x600"},
        {"-M320x200", "mode 0 320x200"}, {"-m640X480", "mode 2 640x480"},
    };
    for (const Case &c : cases) {
        RunResult r = Run({c.option, SampleGif("hat.gif")});
        EXPECT_EQ(r.status, 0) << c.option << "\n" << TraceText(r);
        EXPECT_EQ(FirstMode(r), c.mode) << c.option << "\n" << TraceText(r);
    }
}

TEST_F(Viewer, UnavailableModeFallsBackTo320x200)
{
    RunOptions options;
    // Mode 4 is asked for but the driver offers 0 to 3. The fallback is mode 0, not the nearest
    // smaller one, and mode 4 must never show up in the trace.
    options.driverLines = {"modes = 0,1,2,3"};
    RunResult r = Run({"-4", SampleGif("hat.gif")}, EXIT_KEYS, options);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(FirstMode(r), "mode 0 320x200") << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "mode 4"), -1) << TraceText(r);
}

TEST_F(Viewer, ResolLinesChooseTheStartMode)
{
    RunOptions options;
    // The lines add up and the last number decides, so the start is in mode 4 although 0 and 2
    // were named first.
    options.configLines = {"resol = 0,2", "resol = 4"};
    RunResult r = Run({SampleGif("hat.gif")}, EXIT_KEYS, options);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(FirstMode(r), "mode 4 1024x768") << TraceText(r);
}

TEST_F(Viewer, OptionWinsOverResolAndResolLimitsTheSwitches)
{
    RunOptions options;
    // Only mode 2 is configured, yet the start is in mode 4: the option is not held to the list,
    // while the number keys pressed later are.
    options.configLines = {"RESOL = 2"};
    // 3: 800x600 is not configured; 2: 640x480 is; 0: 320x200 always; 0 again: already there.
    RunResult r = Run({"-m1024x768", SampleGif("hat.gif")},
                      Keys({"3", "2", "0", "0"}), options);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(FirstMode(r), "mode 4 1024x768") << TraceText(r);
    int notConfigured = TraceFind(r, "message Not Configured");
    int to640 = TraceFind(r, "mode 2 640x480");
    int to320 = TraceFind(r, "mode 0 320x200");
    int itsMe = TraceFind(r, "message It's me");
    // Each position must lie after the one before, which ties every message to its key. The first
    // check also rules out -1, without which the comparisons below could pass on a missing line.
    EXPECT_GE(notConfigured, 0) << TraceText(r);
    EXPECT_GT(to640, notConfigured) << TraceText(r);
    EXPECT_GT(to320, to640) << TraceText(r);
    EXPECT_GT(itsMe, to320) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "mode 3"), -1) << TraceText(r);
    // The second 0 is answered with a message alone; setting the mode again would make this count
    // 2.
    EXPECT_EQ(TraceCount(r, "mode 0 320x200"), 1) << TraceText(r);
}

// SDL and the libraries it brings are loaded only when a window starts: a headless run
// starts without them.
TEST_F(Viewer, AHeadlessRunLoadsNoWindowLibraries)
{
    RunOptions options;
    // Makes the dynamic loader of glibc report the files it loads on stderr, which is where the
    // libraries are looked for.
    options.env = {{"LD_DEBUG", "files"}};
    RunResult r = Run({"-ns", SampleGif("hat.gif")}, EXIT_KEYS, options);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_NE(r.err.find("libgif"), std::string::npos);   // the loader's report is there
    EXPECT_EQ(r.err.find("libSDL2"), std::string::npos);
    EXPECT_EQ(r.err.find("libX11"), std::string::npos);
}

TEST_F(Viewer, UnsupportedSwitchKeepsTheMode)
{
    RunOptions options;
    // Here the driver lacks the mode, where the test with the resol line has the configuration
    // refuse it. The two refusals have different messages, and both leave the mode as it was.
    options.driverLines = {"modes = 0,2"};
    RunResult r = Run({SampleGif("hat.gif")}, Keys({"4"}), options);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "message Not supported"), 0) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "mode 4"), -1) << TraceText(r);
}

// One start-up that must fail, with the exit status and the exact stderr text it leaves. DIR is
// also replaced in the configuration lines and in the values of the environment, since the run's
// directory is not known when the table is built. The last two fields have defaults, so most rows
// leave them out.
struct FailureCase {
    const char *name;
    bool config;
    std::vector<std::string> configLines, driverLines, args;
    int status;
    std::string err;                    // "DIR" stands for the run's directory
    std::vector<std::pair<std::string, std::string>> env = {};
    // The window starts beside the program: the mode is on before the display is
    // found wanting.
    bool modeFirst = false;
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

// Viewer already derives from testing::Test, so the parameter is added through the interface
// class; TestWithParam would bring in a second Test base.
class StartupFailure : public Viewer, public testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ReportsAndExits)
{
    const FailureCase &c = GetParam();
    // This file has to exist for the row whose driver lacks the .bgi extension: it is then refused
    // for its name and not because it is missing.
    WriteFile(dir + "/HEADLESS.drv", "backend = headless\n");
    RunOptions options;
    options.config = c.config;
    options.configLines = c.configLines;
    options.driverLines = c.driverLines;
    options.env = c.env;
    for (std::string &line : options.configLines)
        for (size_t at; (at = line.find("DIR")) != std::string::npos;)
            line.replace(at, 3, dir);
    for (auto &[name, value] : options.env)
        for (size_t at; (at = value.find("DIR")) != std::string::npos;)
            value.replace(at, 3, dir);
    // Where SDL is looked for first, a file that is no library.
    mkdir((dir + "/lib").c_str(), 0700);
    // An empty file makes the loader fail with `file too short`, the text expected in the last
    // row. Only that row puts this directory on the library path.
    WriteFile(dir + "/lib/libSDL2-2.0.so.0", "");
    std::vector<std::string> args = c.args;
    // Every row gets a picture that can be shown, so a run fails for the row's own reason and not
    // for want of a file. It goes last, behind the row's options.
    args.push_back(SampleGif("hat.gif"));
    std::string err = c.err;
    for (size_t at; (at = err.find("DIR")) != std::string::npos;)
        err.replace(at, 3, dir);

    RunResult r = Run(args, EXIT_KEYS, options);
    EXPECT_EQ(r.status, c.status) << TraceText(r);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
    // Rows with modeFirst may have a mode line in the trace, but it is not demanded of them.
    if (!c.modeFirst) {
        EXPECT_EQ(TraceFindPrefix(r, "mode "), -1) << TraceText(r);
    }
    EXPECT_FALSE(FileExists(dir + "/lumorama.log"));
}

// Only the missing default driver ends with status 1; the other rows give 255. NoGraphicsMode asks
// for mode 2 from a driver that has just 1 and 3, so the fallback to mode 0 fails as well, and the
// program ends without a word.
INSTANTIATE_TEST_SUITE_P(Rows, StartupFailure, testing::Values(
    FailureCase{"MissingDriver", false, {}, {}, {}, 1, "Missing BGI driver DIR/SVGA256.bgi\n"},
    FailureCase{"ConfiguredDriverMissing", true, {"svga = DIR/NOTHERE.BGI"}, {}, {}, 255,
                "cannot find BGI file 'DIR/NOTHERE.BGI'\nerror in DIR/lumorama.cfg file\n"},
    FailureCase{"ConfiguredDriverWithoutBgi", true, {"svga = DIR/HEADLESS.drv"}, {}, {}, 255,
                "invalid filename DIR/HEADLESS.drv\nSuperVga driver does not have .bgi extension!\n"},
    FailureCase{"UndefinedSetting", true, {"colours = 256"}, {}, {}, 255,
                "Undefined setting `colours' in config file `DIR/lumorama.cfg'\n"},
    FailureCase{"ResolutionNumber", true, {"resol = 5"}, {}, {}, 255,
                "resolution mumber 5 is not in 0..4\n"},
    FailureCase{"ResolutionText", true, {"resol = two"}, {}, {}, 255,
                "resolution mumber `two' is not in 0..4\n"},
    FailureCase{"NoGraphicsMode", true, {}, {"modes = 1,3"}, {"-2"}, 255, ""},
    // The window driver with no display to open: told once, no window waited on.
    FailureCase{"WindowWithoutDisplay", true, {}, {"backend = window"}, {}, 255,
                "lumorama: cannot open the window: no display (neither DISPLAY nor "
                "WAYLAND_DISPLAY is set)\n",
                {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}},
    // A display named that nobody serves: SDL would fall back on a window in memory.
    FailureCase{"WindowDisplayUnreachable", true, {}, {"backend = window"}, {}, 255,
                "lumorama: cannot open the window: the display cannot be reached\n",
                {{"DISPLAY", ":4093"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""},
                 {"XDG_RUNTIME_DIR", "/tmp"}},
                true},
    // SDL cannot be loaded: the window cannot start, and nothing is left behind.
    FailureCase{"WindowWithoutSdl", true, {}, {"backend = window"}, {}, 255,
                "lumorama: cannot open the window: cannot load SDL: "
                "DIR/lib/libSDL2-2.0.so.0: file too short\n",
                {{"DISPLAY", ":4093"}, {"LD_LIBRARY_PATH", "DIR/lib"}}, true}),
    [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

TEST_F(Viewer, UndecodableFirstFileIsLeftOut)
{
    WriteFile(dir + "/bad.gif", "GIF89a but nothing after the signature");
    RunResult r = Run({"-ns", "bad.gif", SampleGif("hat.gif")});
    EXPECT_EQ(r.status, 0) << TraceText(r);
    int error = TraceFind(r, "beep 1");
    ASSERT_GE(error, 0) << TraceText(r);
    // The next two lines read the entry after the beep, so it has to exist.
    ASSERT_LT(error + 1, int(r.trace.size())) << TraceText(r);
    // The error must stay up for at least 2.5 s before the program does anything else that is
    // traced.
    EXPECT_GE(r.traceTimes[error + 1] - r.traceTimes[error], 2500) << TraceText(r);
    // Searching from the beep onwards shows that the good picture came after the error.
    EXPECT_GE(TraceFindPrefix(r, "message Core avail ", error), 0) << TraceText(r);

    // With nothing else to show the start-up goes straight to the shutdown.
    r = Run({"bad.gif"});
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "beep 1"), 0) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "message Core avail "), -1) << TraceText(r);
    // These are the tones of a picture being shown, so their absence means that none was.
    EXPECT_EQ(TraceFind(r, "beep 2"), -1) << TraceText(r);
}

TEST_F(Viewer, OwnFilesAreFoundWhateverTheirCase)
{
    WriteFile(dir + "/LUMORAMA.CFG", "svga = " + dir + "/headless.bgi\nresol = 3\n");
    RunOptions options;
    // The helper's own configuration is switched off, leaving the file in capitals written above
    // as the one to be found. Its driver is named in small letters too, and mode 3 proves that the
    // resol line was read.
    options.config = false;
    RunResult r = Run({SampleGif("hat.gif")}, EXIT_KEYS, options);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(FirstMode(r), "mode 3 800x600") << TraceText(r);
}

TEST_F(Viewer, OverlongConfiguredPathIsRefusedNotCut)
{
    std::string deep = dir + "/" + std::string(80, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    // The driver can really be reached through this long path, so the refusal comes from its
    // length alone: the directory name by itself has 80 characters, over the limit of 59.
    ASSERT_EQ(symlink((dir + "/HEADLESS.BGI").c_str(), (deep + "/HEADLESS.BGI").c_str()), 0);
    RunOptions options;
    options.config = false;
    WriteFile(dir + "/lumorama.cfg", "svga = " + deep + "/HEADLESS.BGI\n");
    RunResult r = Run({SampleGif("hat.gif")}, EXIT_KEYS, options);
    EXPECT_EQ(r.status, 255) << r.err << TraceText(r);
    EXPECT_EQ(r.err, "Setting too long (over 59 characters) in config file `" + dir +
                         "/lumorama.cfg'\n");
    EXPECT_EQ(FirstMode(r), "") << TraceText(r);
}

TEST_F(Viewer, UsageTextThroughTheProgram)
{
    // The help option wins over the other one: the text goes to stderr with status 1, and no
    // graphics mode is entered.
    RunResult r = Run({"-q", "-h"});
    EXPECT_EQ(r.status, 1);
    std::string expected = "\n\n" + UsageBody(dir + "/lumorama");
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(TraceFindPrefix(r, "mode "), -1);
}

TEST_F(Viewer, NoGifFilesHere)
{
    // With no names given the program looks in its own directory, which holds no GIF file here.
    // That ends with status 1, while names that match nothing give 255.
    RunResult r = Run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nNo GIF files found! - Use option /? for help\n");
}

TEST_F(Viewer, OnlyMissingFilesNamed)
{
    RunResult r = Run({"missing.gif", "gone/*.gif"});
    EXPECT_EQ(r.status, 255);
    // Each name gets two lines, in the order given. A pattern that matches nothing is reported as
    // it was written, like a plain name.
    EXPECT_EQ(r.err, "missing.gif: No such file or directory\nfile `missing.gif' not found (or not GIF)\n"
                     "gone/*.gif: No such file or directory\nfile `gone/*.gif' not found (or not GIF)\n");
    EXPECT_EQ(TraceFindPrefix(r, "mode "), -1);
    EXPECT_FALSE(FileExists(dir + "/lumorama.log"));
}

TEST_F(Viewer, StorageReportIsCopiedFromTheKeptLog)
{
    // Too little expanded memory: the row store reports the manager's status in the log.
    RunOptions options;
    options.env = {{"LUMORAMA_EMS_PAGES", "10"}};
    RunResult r = Run({SampleGif("hat.gif")}, EXIT_KEYS, options);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(r.out, "No error") << TraceText(r);
    // The report must be the same in both places: printed at the end, and still in the log, which
    // is not removed when it has something in it.
    EXPECT_EQ(ReadFile(dir + "/lumorama.log"), r.out);
}

// The window's title names the first picture as it shows, before its tones.
TEST_F(Viewer, TheTitleComesWithTheFirstPictureBeforeItsTones)
{
    RunResult r = Run({"-q", SampleGif("hat.gif")}, "wait 100\n");
    int title = TraceFind(r, "title hat.gif - Lumorama"), beep = TraceFind(r, "beep 2");
    ASSERT_GE(title, 0) << TraceText(r);
    EXPECT_LT(title, beep) << TraceText(r);
    // Equal times show that nothing waits between the title and the tones.
    EXPECT_EQ(r.traceTimes[title], r.traceTimes[beep]) << TraceText(r);
}

// A script that is used up takes the interrupt path, whose report stays in the log.
TEST_F(Viewer, InterruptCopiesTheLog)
{
    // This script has no exit keys, so it runs out after 100 ms. The status is still 0, and only
    // the report tells this end from a normal one.
    RunResult r = Run({SampleGif("hat.gif")}, "wait 100\n");
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(r.out, "Interrupted!\n");
    EXPECT_EQ(ReadFile(dir + "/lumorama.log"), "Interrupted!\n");
}

}  // namespace
