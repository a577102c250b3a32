// Directory search with DOS wildcards, names found whatever their case, and the
// program's own directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"
#include "support/e2e.h"

namespace {

// Checks file search by wildcard, directory tests, lookup regardless of case and the location of
// the running program. The fixture fills a temporary directory with plain, hidden and mixed-case
// names, directories, and links to a file and to a directory, and the tests query it through the
// Platform calls. Search results are compared in the order the directory itself delivers, so its
// contents must not change between the search and the comparison. Two tests change the working
// directory of the process and have to change it back.
struct DirSearchTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        dir = MakeTempDir();
        for (const char *name : {"a.gif", "B.GIF", "noext", "ab.txt", "abc.gif", "x.y.gif",
                                 ".hidden.gif", ".profile"})
            WriteFile(dir + "/" + name, "data");
        // A directory named like a picture shows that a search goes by the kind of entry as well
        // as by its name.
        mkdir((dir + "/sub.gif").c_str(), 0755);
        mkdir((dir + "/subdir").c_str(), 0755);
        WriteFile(dir + "/subdir/inner.gif", "data");
        symlink((dir + "/a.gif").c_str(), (dir + "/link.gif").c_str());
        symlink((dir + "/subdir").c_str(), (dir + "/dirlink.gif").c_str());
    }
    void TearDown() override { RemoveTree(dir); }

    // The names the directory delivers, in its order, kept when wanted.
    std::vector<std::string> InDirectoryOrder(const std::vector<std::string> &wanted)
    {
        // readdir() promises no sorted order, so the expected names are collected by reading the
        // directory again rather than in the order the test lists them.
        std::vector<std::string> names;
        DIR *d = opendir(dir.c_str());
        while (dirent *e = readdir(d))
            if (std::find(wanted.begin(), wanted.end(), e->d_name) != wanted.end())
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }
};

TEST_F(DirSearchTest, WildcardsMatchLikeDos)
{
    struct Case { const char *pattern; std::vector<std::string> names; };
    // Leaves out the two dot files, the directories and the link to a directory. The link to a
    // file counts as a file.
    const std::vector<std::string> all = {"a.gif", "B.GIF", "noext", "ab.txt", "abc.gif",
                                          "x.y.gif", "link.gif"};
    const Case cases[] = {
        {"*.*", all},
        {"*", all},
        {"*.gif", {"a.gif", "B.GIF", "abc.gif", "x.y.gif", "link.gif"}},
        {"*.GiF", {"a.gif", "B.GIF", "abc.gif", "x.y.gif", "link.gif"}},
        {"?.gif", {"a.gif", "B.GIF"}},
        {"??.*", {"ab.txt"}},
        {"a*", {"a.gif", "ab.txt", "abc.gif"}},
        {"A?C.GIF", {"abc.gif"}},
        {"noext.*", {"noext"}},
        {"noext", {"noext"}},
        {"*ext", {"noext"}},
        {"a*c*", {"abc.gif"}},
        {"*.y.*", {"x.y.gif"}},
    };
    for (const Case &c : cases) {
        // Fresh for each pattern, because the search appends to the list.
        std::vector<std::string> names;
        std::string pattern = dir + "/" + c.pattern;
        EXPECT_EQ(PlatformFindFiles(pattern.c_str(), names), FIND_OK) << c.pattern;
        EXPECT_EQ(names, InDirectoryOrder(c.names)) << c.pattern;
    }
}

TEST_F(DirSearchTest, HiddenFilesAndDirectoriesAreNotMatched)
{
    // A star matches no leading dot, and even the exact name of a hidden file finds nothing. In
    // "a.gif?" the question mark needs a character that a.gif does not have.
    for (const char *pattern : {".hidden.gif", ".*", "sub.gif", "subdir", "dirlink.gif",
                                "zzz*", "?", "a.gif?"}) {
        std::vector<std::string> names;
        std::string path = dir + "/" + pattern;
        EXPECT_EQ(PlatformFindFiles(path.c_str(), names), FIND_NONE) << pattern;
        EXPECT_TRUE(names.empty()) << pattern;
    }
}

TEST_F(DirSearchTest, NamesAreAppendedAndTheDirectoryDefaultsToTheCurrentOne)
{
    std::vector<std::string> names = {"first"};
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir((dir + "/subdir").c_str()), 0);
    // Not an ASSERT, which would return on failure and leave the process in a directory that
    // TearDown() removes.
    EXPECT_EQ(PlatformFindFiles("*.gif", names), FIND_OK);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "inner.gif"}));
}

TEST_F(DirSearchTest, AMissingDirectoryIsNoPathWithErrno)
{
    std::vector<std::string> names;
    std::string pattern = dir + "/none/*.gif";
    // Cleared so that an earlier error cannot pass for the one expected.
    errno = 0;
    EXPECT_EQ(PlatformFindFiles(pattern.c_str(), names), FIND_NO_PATH);
    EXPECT_EQ(errno, ENOENT);
    // Here the path exists but is a file, which gives a different errno with the same result.
    pattern = dir + "/a.gif/*.*";
    EXPECT_EQ(PlatformFindFiles(pattern.c_str(), names), FIND_NO_PATH);
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_TRUE(names.empty());
}

TEST_F(DirSearchTest, DirectoriesAreTold)
{
    EXPECT_TRUE(PlatformIsDirectory(dir.c_str()));
    // The link is followed to its target.
    EXPECT_TRUE(PlatformIsDirectory((dir + "/dirlink.gif").c_str()));
    EXPECT_FALSE(PlatformIsDirectory((dir + "/a.gif").c_str()));
    EXPECT_FALSE(PlatformIsDirectory((dir + "/none").c_str()));
}

TEST_F(DirSearchTest, OwnFilesAreFoundWhateverTheirCase)
{
    EXPECT_EQ(PlatformFindNoCase(dir + "/a.gif"), dir + "/a.gif");
    EXPECT_EQ(PlatformFindNoCase(dir + "/A.GIF"), dir + "/a.gif");
    EXPECT_EQ(PlatformFindNoCase(dir + "/b.gif"), dir + "/B.GIF");
    // Only the last part of the path is matched without regard to case. SUBDIR is not turned into
    // subdir, so the path comes back as given, just like that of a missing file.
    EXPECT_EQ(PlatformFindNoCase(dir + "/SUBDIR/inner.gif"), dir + "/SUBDIR/inner.gif");
    EXPECT_EQ(PlatformFindNoCase(dir + "/none.gif"), dir + "/none.gif");
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // A name without a directory is looked up in the current one and returned without a prefix.
    EXPECT_EQ(PlatformFindNoCase("NOEXT"), "noext");
    ASSERT_EQ(chdir(previous), 0);
}

TEST(ExecutableDirectoryTest, IsTheDirectoryOfTheRunningProgram)
{
    std::string dir = PlatformExecutableDirectory();
    EXPECT_TRUE(PlatformIsDirectory(dir.c_str()));
    char path[4096];
    // readlink() adds no terminating zero, so the text is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    ASSERT_GT(n, 0);
    // Together these two checks demand the immediate parent. For /opt/app/tests, "/opt/app" passes
    // both, while "/opt" passes this one but leaves a slash for the next to find.
    EXPECT_EQ(dir + "/", std::string(path, size_t(n)).substr(0, dir.size() + 1));
    EXPECT_EQ(std::string(path, size_t(n)).find('/', dir.size() + 1), std::string::npos);
}

}  // namespace
