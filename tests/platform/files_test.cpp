// Opening only regular files, without waiting on FIFOs or devices, and bounded reads
// of the program's own text files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

#include "platform/platform.h"
#include "support/e2e.h"

namespace {

// Gives each test a new directory holding a plain file, a FIFO, a subdirectory and links to the
// file, the FIFO and /dev/zero, then checks how the platform's open and read calls treat them. One
// test compares the descriptor and stream openers by result and errno, the other tries the
// reader's size bound. The tests share dir, which TearDown removes after cancelling the alarm.
struct FilesTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        dir = MakeTempDir();
        WriteFile(dir + "/plain.txt", "abc");
        mkfifo((dir + "/fifo").c_str(), 0600);
        mkdir((dir + "/sub").c_str(), 0700);
        symlink((dir + "/plain.txt").c_str(), (dir + "/to-plain").c_str());
        symlink((dir + "/fifo").c_str(), (dir + "/to-fifo.gif").c_str());
        symlink("/dev/zero", (dir + "/z.bgi").c_str());
        // Opening a FIFO without a writer would wait for ever: the alarm ends the test.
        alarm(20);
    }
    void TearDown() override
    {
        alarm(0);
        RemoveTree(dir);
    }
};

TEST_F(FilesTest, OnlyRegularFilesOpenAndNothingWaits)
{
    struct Case { std::string name; int error; };  // error 0: opens
    const Case cases[] = {
        {"plain.txt", 0}, {"to-plain", 0},  {"fifo", ENXIO},     {"to-fifo.gif", ENXIO},
        {"z.bgi", ENXIO}, {"sub", EISDIR}, {"missing", ENOENT}, {"/dev/null", ENXIO},
    };
    for (const Case &c : cases) {
        // A name with a leading slash is used as it stands, so /dev/null can share the table with
        // names inside dir.
        std::string path = c.name[0] == '/' ? c.name : dir + "/" + c.name;
        // Cleared so that an error left by the previous case cannot pass for this one's.
        errno = 0;
        int fd = PlatformOpenRegular(path.c_str(), O_RDONLY);
        if (c.error == 0) {
            ASSERT_GE(fd, 0) << c.name;
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name << ": left non-blocking";
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.name;
            close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.name;
            EXPECT_EQ(errno, c.error) << c.name;
        }
        FILE *file = PlatformOpenRegularStream(path.c_str());
        EXPECT_EQ(file != nullptr, c.error == 0) << c.name;
        if (file)
            std::fclose(file);
    }
}

TEST_F(FilesTest, TextIsReadUpToItsBound)
{
    std::string text;
    int error = 0;
    // The bound is inclusive: three bytes fit a bound of 3, while a bound of 2 fails with EFBIG
    // instead of giving a shortened text.
    ASSERT_TRUE(PlatformReadText((dir + "/plain.txt").c_str(), 3, text, &error));
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(PlatformReadText((dir + "/plain.txt").c_str(), 2, text, &error));
    EXPECT_EQ(error, EFBIG);
    // The first read left "abc" here, so an empty string shows that a failed read clears its
    // output.
    EXPECT_EQ(text, "");
    WriteFile(dir + "/big.txt", std::string(TEXT_FILE_LIMIT + 1, 'k'));
    EXPECT_FALSE(PlatformReadText((dir + "/big.txt").c_str(), TEXT_FILE_LIMIT, text, &error));
    EXPECT_EQ(error, EFBIG);
    for (const char *name : {"z.bgi", "fifo", "sub"}) {
        EXPECT_FALSE(PlatformReadText((dir + "/" + name).c_str(), TEXT_FILE_LIMIT, text, &error))
            << name;
        EXPECT_NE(error, 0) << name;
    }
    EXPECT_STREQ(PlatformFileErrorText(ENXIO), "not a regular file");
    EXPECT_STREQ(PlatformFileErrorText(EFBIG), "file too large");
}

}  // namespace
