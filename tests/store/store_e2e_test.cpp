// A run of the program keeps its image in the row store and leaves no buffer file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/e2e.h"

namespace {

bool IsBufferFile(const std::string &name)
{
    return name.rfind("buffer", 0) == 0 && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".tmp") == 0;
}

TEST(StoreRun, NoBufferFileIsLeftBehind)
{
    struct Case {
        const char *what;
        std::vector<std::string> configLines;
        std::string emsPages;
        const char *out;                    // the whole standard output: the log
    } cases[] = {
        {"buffer file", {"ems = no"}, "4096", ""},
        {"buffer path", {"ems = no", "bufpath = bufs"}, "4096", ""},
        {"too little expanded memory", {}, "10", "No error"},
        {"expanded memory", {}, "4096", ""},
    };
    for (const Case &c : cases) {
        std::string dir = MakeTempDir();
        mkdir((dir + "/bufs").c_str(), 0755);
        RunOptions options;
        options.configLines = c.configLines;
        options.env = {{"LUMORAMA_EMS_PAGES", c.emsPages}};
        // Leaving through the loop: an interrupt would add its own line to the log. No
        // greeting, so that the keys find the loop.
        RunResult r = RunViewer(dir, {"-q", SampleGif("hat.gif")},
                                "wait 100\nkey e\nwait 100\nkey y\n", options);
        ASSERT_FALSE(r.trace.empty()) << c.what << ": the program did not run\n" << TraceText(r);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << TraceText(r);
        EXPECT_GE(TraceFindPrefix(r, "message Core avail"), 0) << c.what << "\n" << TraceText(r);
        EXPECT_EQ(r.out, c.out) << c.what;
        for (const std::string &where : {dir, dir + "/bufs"})
            for (const std::string &name : ListDir(where))
                EXPECT_FALSE(IsBufferFile(name)) << c.what << ": " << where << "/" << name;
        RemoveTree(dir);
    }
}

}  // namespace
