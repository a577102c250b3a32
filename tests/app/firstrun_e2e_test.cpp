// A first run: the sample images and run.sh, started from outside the checkout.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

// A copy of run.sh in a checkout of its own, whose build steps are stubs and whose
// build/ holds the real viewer and sample maker beside a headless driver.
struct FirstRun : testing::Test {
    std::string root, checkout, build;

    void SetUp() override
    {
        root = MakeTempDir();
        checkout = root + "/checkout";
        build = checkout + "/build";
        for (const std::string &d : {checkout, checkout + "/scripts", build, build + "/snaps",
                                     root + "/bin", root + "/elsewhere", root + "/elsewhere/pics"})
            mkdir(d.c_str(), 0755);
        WriteFile(checkout + "/run.sh", ReadFile(std::string(SOURCE_DIR) + "/run.sh"));
        WriteFile(checkout + "/scripts/deps.sh", "#!/bin/sh\n");
        WriteFile(root + "/bin/cmake", "#!/bin/sh\n");
        for (const std::string &f : {checkout + "/run.sh", checkout + "/scripts/deps.sh", root + "/bin/cmake"})
            chmod(f.c_str(), 0755);
        EXPECT_EQ(symlink(LUMORAMA_BIN, (build + "/lumorama").c_str()), 0);
        EXPECT_EQ(symlink(MAKE_SAMPLES_BIN, (build + "/make_samples").c_str()), 0);
        WriteFile(build + "/HEADLESS.BGI", "backend = headless\nmouse = no\nscript = " + build +
                                               "/script.txt\ntrace = " + build +
                                               "/trace.txt\nsnapshots = " + build + "/snaps\n");
        WriteFile(build + "/lumorama.cfg", "svga = " + build + "/HEADLESS.BGI\n");
    }
    void TearDown() override { RemoveTree(root); }

    // Runs run.sh from root/elsewhere by a relative path; returns the exit status and
    // leaves the trace lines in trace.
    int RunFromElsewhere(const std::string &args, const std::string &script, std::string &err)
    {
        WriteFile(build + "/script.txt", script);
        std::string command = "cd '" + root + "/elsewhere' && PATH='" + root +
                              "/bin':\"$PATH\" ../checkout/run.sh " + args + " >../out.txt 2>../err.txt";
        int status = std::system(command.c_str());
        err = ReadFile(root + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Trace()
    {
        std::vector<std::string> lines;
        std::string text = ReadFile(build + "/trace.txt");
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = text.substr(start, end - start);
            lines.push_back(line.substr(line.find(' ') + 1));
        }
        return lines;
    }
};

bool Has(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(FirstRun, RelativeFileNamesAreTakenFromWhereTheUserStands)
{
    TestGif gif;
    ASSERT_TRUE(WriteTestGif(root + "/elsewhere/pics/one.gif", gif));
    ASSERT_TRUE(WriteTestGif(root + "/elsewhere/pics/two.gif", gif));
    std::string err;
    int status = RunFromElsewhere("-q pics/one.gif 'pics/t*.gif'", "wait 100\nkey n\nwait 100\n", err);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err.find("not found"), std::string::npos) << err;
    std::vector<std::string> trace = Trace();
    EXPECT_TRUE(Has(trace, "message image 2")) << ReadFile(build + "/trace.txt");
}

// Spread of brightness (sum of the channels) over a rectangle of a snapshot: text on
// its strip shows as a wide spread, one flat colour as none.
int Spread(const Picture &snap, int left, int top, int right, int bottom)
{
    int low = 3 * 255, high = 0;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) {
            const uint8_t *rgb = &snap.palette[snap.pixels[size_t(y) * snap.width + x] * 3];
            low = std::min(low, rgb[0] + rgb[1] + rgb[2]);
            high = std::max(high, rgb[0] + rgb[1] + rgb[2]);
        }
    return high - low;
}

// Options alone (-q here) are no file arguments: the samples are shown.
TEST_F(FirstRun, WithoutFilesTheSamplesShowWithAReadablePanel)
{
    std::string script;
    for (int i = 1; i <= 4; i++)
        script += "wait 200\nsnap s" + std::to_string(i) + "\nkey n\n";
    std::string err;
    ASSERT_EQ(RunFromElsewhere("-q", script + "wait 200\n", err), 0) << err;

    // The run stands in the samples' directory: its log (the script's end is an
    // interrupt) is there too.
    std::vector<std::string> samples;
    for (const std::string &name : ListDir(build + "/samples"))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".gif")
            samples.push_back(name);
    ASSERT_EQ(samples.size(), 4u);
    bool small = false, large = false;
    for (const std::string &name : samples) {
        Picture file;
        ASSERT_TRUE(ReadGifPicture(build + "/samples/" + name, file)) << name;
        std::set<std::vector<uint8_t>> distinct;
        for (size_t i = 0; i < file.palette.size() / 3; i++)
            distinct.insert({file.palette.begin() + 3 * i, file.palette.begin() + 3 * i + 3});
        EXPECT_LE(distinct.size(), 250u) << name;
        small = small || (file.width <= 320 && file.height <= 200);
        large = large || (file.width > 1024 && file.height > 768);
    }
    EXPECT_TRUE(small);
    EXPECT_TRUE(large);

    // At 640 x 480: the first button and the message strip under the last row.
    for (int i = 1; i <= 4; i++) {
        Picture snap;
        ASSERT_TRUE(ReadGifPicture(build + "/snaps/s" + std::to_string(i) + ".gif", snap)) << i;
        EXPECT_GT(Spread(snap, 529, 28, 578, 39), 300) << "button of sample " << i;
        EXPECT_GT(Spread(snap, 529, 396, 634, 408), 300) << "message of sample " << i;
    }
}

// The samples come in the order the README gives them, each titled by its own name:
// the window's title names it, and the frame's title is the one a run in the samples'
// directory draws, without the build directory in front.
TEST_F(FirstRun, TheSamplesComeInTheirOrderTitledByTheirOwnNames)
{
    std::string script;
    for (int i = 1; i <= 4; i++)
        script += "wait 200\nsnap s" + std::to_string(i) + "\nkey n\n";
    std::string err;
    // Escape ends it as a user would (without a mouse it does not ask).
    ASSERT_EQ(RunFromElsewhere("-q", script + "wait 200\nkey ESC\nwait 200\n", err), 0) << err;
    const char *const order[] = {"sunset.gif", "lineart.gif", "toy.gif", "map.gif"};
    std::vector<std::string> titles;
    for (const std::string &line : Trace())
        if (line.rfind("title ", 0) == 0)
            titles.push_back(line);
    ASSERT_GE(titles.size(), 4u) << ReadFile(build + "/trace.txt");
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(titles[i], std::string("title ") + order[i] + " - Lumorama");
    EXPECT_FALSE(FileExists(build + "/samples/lumorama.log")) << "an empty log is removed";
    EXPECT_FALSE(FileExists(root + "/elsewhere/lumorama.log"));

    std::string dir = MakeTempDir();
    for (const char *name : order)
        WriteFile(dir + "/" + name, ReadFile(build + "/samples/" + name));
    RunOptions options;
    options.driverLines = {"mouse = no"};
    RunResult reference = RunViewer(dir, {"-q", "-ns", order[0], order[1], order[2], order[3]},
                                    script + "wait 200\n", options);
    ASSERT_EQ(reference.status, 0) << TraceText(reference);
    for (int i = 1; i <= 4; i++) {
        Picture shown, bare;
        std::string snap = "/snaps/s" + std::to_string(i) + ".gif";
        ASSERT_TRUE(ReadGifPicture(build + snap, shown)) << i;
        ASSERT_TRUE(ReadGifPicture(dir + snap, bare)) << i;
        ASSERT_EQ(shown.width, bare.width);
        int differ = 0;
        for (int y = 0; y < 19; y++)        // the title bar at 640 x 480
            for (int x = 0; x < 520; x++)
                differ += shown.pixels[size_t(y) * shown.width + x] != bare.pixels[size_t(y) * bare.width + x];
        EXPECT_EQ(differ, 0) << order[i - 1];
    }
    RemoveTree(dir);
}

}  // namespace
