// Runs of the real viewer over a few small GIF files, with a script and a trace.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/video.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "ui/menu.h"

// The script line of a click in the middle of a command's button at 640 x 480.
inline std::string ButtonClick(int command)
{
    screenWidth = 640;
    screenHeight = 480;
    LayoutPanel();
    for (const MenuItem &item : menuTable)
        if (item.command == command)
            return "click " + std::to_string((item.left + item.right) / 2) + " " +
                   std::to_string((item.top + item.bottom) / 2) + "\n";
    ADD_FAILURE() << "no button for " << command;
    return "";
}

// No working file (a name ending in .tmp) is left in dir.
inline void ExpectNoWorkingFiles(const std::string &dir)
{
    for (const std::string &name : ListDir(dir))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// Runs in a temporary directory whose pointer stays off the picture, for tests that
// compare the picture drawn; a test may change the options.
struct StillPointerRun : ::testing::Test {
    std::string dir;
    RunOptions options;

    void SetUp() override
    {
        dir = MakeTempDir();
        options.driverLines = {"mouse = no"};   // no pointer cross over the picture
    }
    void TearDown() override { RemoveTree(dir); }
};

class ViewerRun : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { RemoveTree(dir); }

    void Gif(const std::string &name, const TestGif &gif)
    {
        ASSERT_TRUE(WriteTestGif(dir + "/" + name, gif)) << name;
    }

    // Files differ in size so that their views differ.
    void Gifs(std::initializer_list<std::string> names, bool interlaced = false,
              int width = 0, int height = 0)
    {
        int k = 0;
        for (const std::string &name : names) {
            size_t slash = name.rfind('/');
            if (slash != std::string::npos)
                mkdir((dir + "/" + name.substr(0, slash)).c_str(), 0755);
            TestGif gif;
            gif.width = width ? width : 24 + 8 * k;
            gif.height = height ? height : 20 + 4 * k;
            gif.interlaced = interlaced;
            ASSERT_TRUE(WriteTestGif(dir + "/" + name, gif)) << name;
            k++;
        }
    }

    RunResult Run(const std::vector<std::string> &files, const std::string &script,
                  const RunOptions &options = {})
    {
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), files.begin(), files.end());
        RunResult r = RunViewer(dir, args, script, options);
        // Every run ends by the script running out, cleanly (also under the sanitizers).
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }

    // The events appear in this order (others may come between them).
    static bool InOrder(const RunResult &r, std::initializer_list<std::string> events)
    {
        int at = 0;
        for (const std::string &e : events) {
            at = TraceFind(r, e, at);
            if (at < 0)
                return false;
            at++;
        }
        return true;
    }

    static int CountFrom(const RunResult &r, const std::string &prefix, int from)
    {
        int n = 0;
        for (size_t i = from < 0 ? r.trace.size() : size_t(from); i < r.trace.size(); i++)
            n += r.trace[i].rfind(prefix, 0) == 0;
        return n;
    }

    static int LastFind(const RunResult &r, const std::string &event, int before)
    {
        for (int i = before - 1; i >= 0; i--)
            if (r.trace[i] == event)
                return i;
        return -1;
    }
};
