// The trace and the driver file as outside input: paths that are not regular files,
// files past the size bound, and names that would break a trace line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "clean_platform.h"
#include "platform/display/driver.h"
#include "platform/platform.h"
#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

struct TraceTest : CleanPlatformTest {};

TEST(TraceEscapeTest, ControlCharactersAndBackslashesAreWrittenAsEscapes)
{
    const struct { std::string text, line; } cases[] = {
        {"title hat.gif - Lumorama", "title hat.gif - Lumorama"},
        {"title a\n1 exit 0", "title a\\n1 exit 0"},
        {std::string("cr\r tab\t bell\a nul") + '\0' + "!", "cr\\r tab\\t bell\\x07 nul\\x00!"},
        {"back\\slash", "back\\\\slash"},
        {"del\x7f", "del\\x7F"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},            // bytes of UTF-8 stay as they are
    };
    for (const auto &c : cases)
        EXPECT_EQ(TraceEscape(c.text), c.line) << c.line;
}

// A FIFO named as the trace would hold the start for ever when opened for writing:
// it is refused with a message, and the run goes on without a trace.
TEST_F(TraceTest, ATraceThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    alarm(20);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    for (const std::string &path : {dir + "/fifo", dir, std::string("/dev/null")}) {
        WriteFile(dir + "/t.bgi", "backend = headless\ntrace = " + path + "\n");
        DriverResetConfig();
        ASSERT_TRUE(DriverLoad(dir + "/t.bgi")) << path;
        ::testing::internal::CaptureStderr();
        PlatformTrace("message one");
        PlatformTrace("message two");
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(path + ": "), std::string::npos) << err;
        EXPECT_EQ(err.find(path + ": ", err.find(path + ": ") + 1), std::string::npos)
            << "told once: " << err;
    }
    alarm(0);
}

TEST_F(TraceTest, ADriverFileTooLargeIsRefusedWithTheReason)
{
    WriteFile(dir + "/big.bgi", "backend = headless\n" + std::string(TEXT_FILE_LIMIT, '#'));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(DriverLoad(dir + "/big.bgi"));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("big.bgi: file too large"), std::string::npos) << err;
}

// A file name with a line feed cannot write lines of its own into the trace.
TEST(TraceRun, AFileNameWithALineFeedStaysOnOneTraceLine)
{
    std::string dir = MakeTempDir();
    std::string name = "a\n1 exit 0.gif";
    ASSERT_TRUE(WriteTestGif(dir + "/" + name, TestGif()));
    RunResult r = RunViewer(dir, {"-q", name}, "wait 200\nkey ESC\nkey y\n");
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_NE(TraceFind(r, "title a\\n1 exit 0.gif - Lumorama"), -1) << TraceText(r);
    EXPECT_EQ(TraceCount(r, "exit 0"), 1) << TraceText(r);
    EXPECT_EQ(r.trace.back(), "exit 0");
    RemoveTree(dir);
}

} // namespace
