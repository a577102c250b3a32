// The file list: arguments, patterns and directories, the limit, the GIF test and the sort.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/settings.h"
#include "store/filelist.h"
#include "store/images.h"
#include "support/e2e.h"

namespace {

// Each fixture test runs in a new temporary directory made current, so relative names resolve
// there and show up in the list as typed. A test lays out small files, fills the global fileList
// through Build, ExpandPattern or by hand, and compares it as strings through Names. Settings,
// errors and the list are shared by the whole process, so SetUp resets them, and a second build
// within one test needs its own ResetFileList first. The image table test at the end stands
// outside the fixture and resets its own table.
class FileListTest : public testing::Test {
protected:
    std::string dir, oldDir;

    void SetUp() override
    {
        ResetSettings();
        ResetErrors();
        ResetFileList();
        char cwd[4096];
        oldDir = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ResetFileList();
        // The process leaves the temporary directory before it is removed, or the next test's
        // getcwd would fail. A failed chdir is reported without stopping, so the tree is still
        // removed.
        if (chdir(oldDir.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << oldDir;
        RemoveTree(dir);
    }

    // Nothing after the signature could be decoded, so a file counts as a GIF here by its first
    // bytes alone.
    static void Gif(const std::string &path) { WriteFile(path, "GIF89a-not-decoded"); }
    static void Dir(const std::string &path) { mkdir(path.c_str(), 0755); }

    // BuildFileList over argv-style arguments; returns its status, stderr in err.
    int Build(std::vector<std::string> args, std::string &err)
    {
        // The pointers lead into args, which is Build's own copy, so they hold only until Build
        // returns.
        std::vector<char *> argv{const_cast<char *>("lumorama")};
        int fileArguments = 0;
        for (std::string &a : args) {
            argv.push_back(a.data());
            // Options are left out of the count: {"-q"} passes 0 with argc 2, and "-ns" with three
            // names passes 3 with argc 5.
            fileArguments += !IsOptionArgument(a.c_str());
        }
        testing::internal::CaptureStderr();
        int status = BuildFileList(int(argv.size()), argv.data(), fileArguments);
        err = testing::internal::GetCapturedStderr();
        return status;
    }

    // A directory is read in no fixed order, so tests that list one ask for a sorted copy. The
    // sort compares bytes, which puts "B.GIF" before "a.gif".
    static std::vector<std::string> Names(bool sorted = false)
    {
        std::vector<std::string> names(fileList.names, fileList.names + fileList.count);
        if (sorted)
            std::sort(names.begin(), names.end());
        return names;
    }
};

using Strings = std::vector<std::string>;

TEST_F(FileListTest, DirectoryArgumentListsItsGifFilesOnly)
{
    Dir("pics");
    Gif("pics/a.gif");
    Gif("pics/B.GIF");
    // This hidden name, the text file and the directory named like a GIF are the entries that must
    // stay out.
    Gif("pics/.hidden.gif");
    WriteFile("pics/notes.txt", "plain text");
    Dir("pics/sub.gif");
    std::string err;
    EXPECT_EQ(Build({"pics"}, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(Names(true), (Strings{"pics/B.GIF", "pics/a.gif"}));

    ResetFileList();
    EXPECT_EQ(Build({"pics/"}, err), 0);
    EXPECT_EQ(Names(true), (Strings{"pics/B.GIF", "pics/a.gif"}));
}

TEST_F(FileListTest, NoArgumentsListTheCurrentDirectory)
{
    Gif("x.gif");
    Gif("y.GIF");
    std::string err;
    EXPECT_EQ(Build({}, err), 0);
    EXPECT_EQ(Names(true), (Strings{"./x.gif", "./y.GIF"}));
}

TEST_F(FileListTest, NoArgumentsAndNoGifFiles)
{
    WriteFile("readme.txt", "text");
    std::string err;
    // With no file named, the current directory is searched. Status 1 means that search found
    // nothing, while 255 below means names were given and none could be used.
    EXPECT_EQ(Build({"-q"}, err), 1);
    EXPECT_EQ(err, "\nNo GIF files found! - Use option /? for help\n");
}

TEST_F(FileListTest, NonGifNamedFirstIsReportedLaterSilent)
{
    Gif("a.gif");
    WriteFile("notes.txt", "text");
    std::string err;
    EXPECT_EQ(Build({"notes.txt", "a.gif"}, err), 0);
    EXPECT_EQ(err, "file `notes.txt' not found (or not GIF)\n");
    EXPECT_EQ(Names(), (Strings{"a.gif"}));

    ResetFileList();
    // The same two names in the other order: once the list holds a.gif, a file that is no GIF is
    // passed over without a message.
    EXPECT_EQ(Build({"a.gif", "notes.txt"}, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(Names(), (Strings{"a.gif"}));
}

TEST_F(FileListTest, MissingNamesReportTheSystemErrorAndKeepEarlierNames)
{
    Gif("a.gif");
    std::string err;
    // Unlike a file that is no GIF, a missing one is reported even when the list already has
    // names, with the system's line first.
    EXPECT_EQ(Build({"a.gif", "missing.gif", "nodir/x*.gif"}, err), 0);
    EXPECT_EQ(err, "missing.gif: No such file or directory\nfile `missing.gif' not found (or not GIF)\n"
                   "nodir/x*.gif: No such file or directory\nfile `nodir/x*.gif' not found (or not GIF)\n");
    EXPECT_EQ(Names(), (Strings{"a.gif"}));

    ResetFileList();
    EXPECT_EQ(Build({""}, err), 255);
    EXPECT_EQ(err, "file `' not found (or not GIF)\n");

    ResetFileList();
    EXPECT_EQ(Build({"missing.gif"}, err), 255);
    EXPECT_EQ(err, "missing.gif: No such file or directory\nfile `missing.gif' not found (or not GIF)\n");
}

TEST_F(FileListTest, ThreeHundredMatchesAreCutTo149WithOneMessage)
{
    Dir("many");
    for (int i = 0; i < 300; i++)
        Gif("many/p" + std::to_string(i) + ".gif");
    // A good GIF, so only the full list can keep it out in the second build.
    Gif("last.gif");
    std::string err;
    EXPECT_EQ(Build({"many/*.gif"}, err), 0);
    EXPECT_EQ(err, "Too many files (> 150)\n");
    EXPECT_EQ(fileList.count, 149);

    // Once the list is full, further names and patterns are neither added nor reported.
    ResetFileList();
    EXPECT_EQ(Build({"many/*", "last.gif", "missing.gif", "many/p1*"}, err), 0);
    EXPECT_EQ(err, "Too many files (> 150)\n");
    EXPECT_EQ(fileList.count, 149);
    for (int i = 0; i < fileList.count; i++)
        EXPECT_EQ(std::string(fileList.names[i]).rfind("many/", 0), 0u) << fileList.names[i];
}

// A shell's expansion of *.gif: hundreds of plain names. The first 149 stay in their
// order, the limit is reported once, and the options among the later names still count.
TEST_F(FileListTest, ManyPlainNamesStopAtTheLimitWithOneMessage)
{
    std::vector<std::string> args;
    for (int i = 0; i < 400; i++) {
        args.push_back(std::string("p").append(std::to_string(i)).append(".gif"));
        Gif(args.back());
        // The option lands at index 201, far beyond the 149 names kept, so noSort is set only if
        // the arguments are still scanned after the limit.
        if (i == 200)
            args.push_back("-ns");
    }
    std::string err;
    EXPECT_EQ(Build(args, err), 0);
    EXPECT_EQ(err, "Too many files (> 150)\n");
    ASSERT_EQ(fileList.count, 149);
    for (int i = 0; i < fileList.count; i++)
        EXPECT_EQ(std::string(fileList.names[i]), args[i]);
    EXPECT_TRUE(settings.noSort);
}

TEST_F(FileListTest, CommandLineOrderIsKept)
{
    Gif("c.gif");
    Gif("A.gif");
    Gif("b.gif");
    std::string err;
    // Any sort, by bytes or with folded letters, would give A, b, c, so this order shows that none
    // took place.
    EXPECT_EQ(Build({"-ns", "c.gif", "A.gif", "b.gif"}, err), 0);
    EXPECT_EQ(Names(), (Strings{"c.gif", "A.gif", "b.gif"}));
    EXPECT_TRUE(settings.noSort);
}

TEST_F(FileListTest, SortFoldsLettersToUpperCase)
{
    for (const char *name : {"b.gif", "_x.gif", "A.gif", "a2.gif", "B1.gif", "\xe9.gif"})
        fileList.names[fileList.count++] = strdup(name);
    SortFileList();
    // '_' sorts after the letters once they are folded up; bytes above 127 come last.
    EXPECT_EQ(Names(), (Strings{"A.gif", "a2.gif", "b.gif", "B1.gif", "_x.gif", "\xe9.gif"}));
}

// Matching ignores case, and *.* also takes a name without a dot, while ? stands for one
// character, so a?.gif leaves out abc.gif. Names come back as spelled on disk, behind the prefix
// as typed.
TEST_F(FileListTest, PatternsAndPrefixes)
{
    Dir("sub");
    Gif("sub/ab.gif");
    Gif("sub/ac.gif");
    Gif("sub/abc.gif");
    Gif("sub/noext");
    struct Case {
        const char *pattern;
        Strings names;
    } cases[] = {
        {"sub/a?.gif", {"sub/ab.gif", "sub/ac.gif"}},
        {"sub/A?.GIF", {"sub/ab.gif", "sub/ac.gif"}},
        {"sub/*", {"sub/ab.gif", "sub/abc.gif", "sub/ac.gif", "sub/noext"}},
        {"sub/ab*", {"sub/ab.gif", "sub/abc.gif"}},
        {"./sub/*.*", {"./sub/ab.gif", "./sub/abc.gif", "./sub/ac.gif", "./sub/noext"}},
    };
    for (const Case &c : cases) {
        ResetFileList();
        fileList.count = ExpandPattern(c.pattern, fileList.names, 0);
        EXPECT_EQ(Names(true), c.names) << c.pattern;
    }

    // An absolute pattern keeps its whole directory in every name.
    ResetFileList();
    std::string absolute = dir + "/sub/*c.gif";
    fileList.count = ExpandPattern(absolute.c_str(), fileList.names, 0);
    EXPECT_EQ(Names(true), (Strings{dir + "/sub/abc.gif", dir + "/sub/ac.gif"}));
}

TEST_F(FileListTest, ExpandReturnsZeroOnlyWhenNothingIsFound)
{
    WriteFile("notes.txt", "text");
    char *list[MAX_FILES];
    list[0] = strdup("kept.gif");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExpandPattern("notes.txt", list, 1), 1);  // found, but no GIF file
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    // Here 0 means nothing matched, not an empty list: list[0] is still held. A caller storing it
    // as the new count would lose the earlier names.
    EXPECT_EQ(ExpandPattern("*.gif", list, 1), 0);
    // The text is dropped unchecked, but the capture must end before the next one can start.
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExpandPattern("none/*.gif", list, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "none/*.gif: No such file or directory\n");
    std::free(list[0]);
}

TEST_F(FileListTest, LongNamesWork)
{
    std::string longDir(120, 'd');
    Dir(longDir);
    std::string longName = longDir + "/" + std::string(150, 'n') + ".gif";
    Gif(longName);
    std::string err;
    // The name is 275 characters long, and the directory, the pattern and the plain name each add
    // it: duplicates are kept.
    EXPECT_EQ(Build({longDir, longDir + "/*.gif", longName}, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(Names(), (Strings{longName, longName, longName}));
}

TEST_F(FileListTest, GifTest)
{
    WriteFile("good", "GIF87a");
    WriteFile("lower", "gif87a");
    WriteFile("short", "GI");
    WriteFile("empty", "");
    EXPECT_TRUE(IsGifFile("good"));
    // Cleared so that the check below proves a file that is merely no GIF, or a directory, sets no
    // error; only the missing file does.
    lastError = 0;
    EXPECT_FALSE(IsGifFile("lower"));
    EXPECT_FALSE(IsGifFile("short"));
    EXPECT_FALSE(IsGifFile("empty"));
    EXPECT_FALSE(IsGifFile("."));
    EXPECT_EQ(lastError, 0);
    EXPECT_FALSE(IsGifFile("missing"));
    EXPECT_EQ(lastError, ERR_OPEN);
}

TEST(NameOpen, ComparesTheTableNamesExactly)
{
    ResetImageTable();
    char a[] = "pics/a.gif", b[] = "B.GIF", c[] = "c.gif";
    imageTable.names[0] = a;
    imageTable.names[1] = b;
    imageTable.names[2] = c;
    // Three slots are filled but two count, so a look-up running past the count would find c.gif.
    imageTable.count = 2;
    EXPECT_TRUE(IsNameOpen("pics/a.gif"));
    EXPECT_TRUE(IsNameOpen("B.GIF"));
    EXPECT_FALSE(IsNameOpen("b.gif"));
    EXPECT_FALSE(IsNameOpen("a.gif"));
    EXPECT_FALSE(IsNameOpen("c.gif"));  // beyond the image count
    // Without this the table would keep pointing at arrays that end with the test.
    ResetImageTable();
}

}  // namespace
