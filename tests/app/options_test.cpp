// Options: the table of effects, the usage exits and their text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "app/usage_text.h"
#include "base/errors.h"
#include "base/program.h"
#include "base/settings.h"
#include "store/filelist.h"

namespace {

// Feeds single arguments to ParseOption and checks the global settings it leaves, or the text and
// status with which it ends the process. Table rows are turned into separately named tests, and
// each one starts from reset settings and errors, because ParseOption writes to globals that would
// otherwise carry over. Accepted arguments are compared field by field, so a row also proves what
// its argument leaves alone. Rejected arguments and help requests run in a child process, as they
// do not return. Two plain tests cover which arguments count as options at all and the order of
// the error texts.
struct OptionCase {
    const char *argument;
    // -1 where the argument selects no resolution: "-m640x480" and "-2" both give 2, while "-m2"
    // and "-m640x4800" leave -1.
    int resolution;                     // expected resolutionIndex
    // 1 where no delay is taken over: "-D29x" gives 29 because the digits before the x count, but
    // "-d30" and the overlong number leave 1.
    int delay;                          // expected slideDelaySeconds
    // One argument may set several of these: "-S" turns on quick, full and slide together.
    // compress runs the other way, true unless "-c" clears it.
    bool noSort, quick, full, slide, compress;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase; failures then show the quoted argument instead of raw bytes.
void PrintTo(const OptionCase &c, std::ostream *out)
{
    *out << '"' << c.argument << '"';
}

// A test's name for an argument: "-m640x480" is Dash_m640x480, "/?" SlashQuestion.
std::string ArgumentName(const char *argument)
{
    // GoogleTest accepts only letters, digits and underscores in a test name and needs each name
    // to be unique within its suite, so punctuation is spelled out and letter case is kept: "-h"
    // and "-H" become Dash_h and Dash_H.
    std::string name;
    for (const char *c = argument; *c; c++) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else
            name += *c == '-' ? "Dash" : *c == '/' ? "Slash" : *c == '?' ? "Question" : "_";
        // Only the first character can add the underscore. Reading c[1] is in bounds even for "-",
        // where it is the terminating NUL and the name stays "Dash".
        if (c == argument && std::isalnum(static_cast<unsigned char>(c[1])))
            name += '_';
    }
    return name;
}

class Options : public testing::TestWithParam<OptionCase> {
protected:
    void SetUp() override
    {
        ResetSettings();
        ResetErrors();
        programPath = "lumorama";
    }
};

TEST_P(Options, SetsOnlyWhatTheTableSays)
{
    const OptionCase &c = GetParam();
    ParseOption(c.argument);
    EXPECT_EQ(settings.resolutionIndex, c.resolution);
    EXPECT_EQ(settings.slideDelaySeconds, c.delay);
    EXPECT_EQ(settings.noSort, c.noSort);
    EXPECT_EQ(settings.quickStart, c.quick);
    EXPECT_EQ(settings.fullScreen, c.full);
    EXPECT_EQ(settings.startSlideShow, c.slide);
    EXPECT_EQ(settings.compressColourTable, c.compress);
    // No column stands for autoload: it must be true after every row, "-a" included.
    EXPECT_TRUE(settings.autoload);
}

//                                 arg         res delay  noSort quick  full   slide  compress
INSTANTIATE_TEST_SUITE_P(Table, Options, testing::Values(
    OptionCase{"-m640x480",           2, 1, false, false, false, false, true},
    OptionCase{"/m1024x768",          4, 1, false, false, false, false, true},
    OptionCase{"-M320x200",           0, 1, false, false, false, false, true},
    OptionCase{"-m640X480",          -1, 1, false, false, false, false, true},
    OptionCase{"-m2",                -1, 1, false, false, false, false, true},
    OptionCase{"-m640x4800",         -1, 1, false, false, false, false, true},
    OptionCase{"-2",                  2, 1, false, false, false, false, true},
    OptionCase{"-0",                  0, 1, false, false, false, false, true},
    OptionCase{"/4",                  4, 1, false, false, false, false, true},
    OptionCase{"-d5",                -1, 5, false, false, false, false, true},
    OptionCase{"-D29x",              -1, 29, false, false, false, false, true},
    OptionCase{"-d2",                -1, 2, false, false, false, false, true},
    OptionCase{"-d1",                -1, 1, false, false, false, false, true},
    OptionCase{"-d30",               -1, 1, false, false, false, false, true},
    OptionCase{"-dx",                -1, 1, false, false, false, false, true},
    OptionCase{"-d",                 -1, 1, false, false, false, false, true},
    OptionCase{"-d99999999999999999", -1, 1, false, false, false, false, true},
    OptionCase{"-NS",                -1, 1, true, false, false, false, true},
    OptionCase{"/ns",                -1, 1, true, false, false, false, true},
    OptionCase{"-n",                 -1, 1, false, false, false, false, true},
    OptionCase{"-nx",                -1, 1, false, false, false, false, true},
    OptionCase{"-q",                 -1, 1, false, true, false, false, true},
    OptionCase{"-S",                 -1, 1, false, true, true, true, true},
    OptionCase{"-c",                 -1, 1, false, false, false, false, false},
    OptionCase{"-a",                 -1, 1, false, false, false, false, true},
    OptionCase{"-K",                 -1, 1, false, false, false, false, true},
    OptionCase{"-v",                 -1, 1, false, false, false, false, true}),
    [](const testing::TestParamInfo<OptionCase> &info) { return ArgumentName(info.param.argument); });

// Each pair holds the argument and the heading expected above the usage text; the heading is empty
// for a plain request for help.
class UsageExit : public testing::TestWithParam<std::pair<const char *, const char *>> {};

TEST_P(UsageExit, PrintsHeadingAndUsageAndExitsOne)
{
    ResetSettings();
    ResetErrors();
    programPath = "lumorama";
    const auto &[argument, heading] = GetParam();
    // With an empty heading, as for "-h", the output still begins with the two newlines.
    std::string expected = std::string(heading) + "\n\n" + UsageBody("lumorama");
    // The exit happens in a child process, so the test itself goes on. Eq compares the whole
    // standard error literally, where a bare string would be taken as a regular expression.
    EXPECT_EXIT(ParseOption(argument), testing::ExitedWithCode(1), testing::Eq(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageExit, testing::Values(
    std::make_pair("-h", ""),
    std::make_pair("-?", ""),
    std::make_pair("/?", ""),
    std::make_pair("-H", "\nUnkown option \"-H\""),
    std::make_pair("-x", "\nUnkown option \"-x\""),
    std::make_pair("-5", "\nUnkown option \"-5\""),
    std::make_pair("-", "\nUnkown option \"-\"")),
    [](const testing::TestParamInfo<std::pair<const char *, const char *>> &info) {
        return ArgumentName(info.param.first);
    });

TEST(OptionArgument, SlashIsAnOptionOnlyWhenNoPathIsMeant)
{
    EXPECT_TRUE(IsOptionArgument("-x"));
    // A leading dash is enough, even when a path follows it.
    EXPECT_TRUE(IsOptionArgument("-/tmp"));
    EXPECT_TRUE(IsOptionArgument("/?"));
    EXPECT_TRUE(IsOptionArgument("/ns"));
    EXPECT_TRUE(IsOptionArgument("/m640x480"));
    EXPECT_FALSE(IsOptionArgument("/tmp/a.gif"));
    // A pattern or a file name after the slash is a path, even if no such file exists.
    EXPECT_FALSE(IsOptionArgument("/*.gif"));
    EXPECT_FALSE(IsOptionArgument("/a.gif"));
    EXPECT_FALSE(IsOptionArgument("/tmp"));     // exists: the root's tmp directory
    EXPECT_FALSE(IsOptionArgument("pics"));
}

TEST(ErrorTexts, TableInCodeOrder)
{
    // The position in the array is the error code, so inserting or reordering a text shifts the
    // meaning of those after it.
    const char *expected[8] = {"",          "Out of memory", "Alloc. fail", "Write fail",
                               "Read fail", "Cannot open",   "Too large",   "Misc. error"};
    for (int i = 0; i < 8; i++)
        EXPECT_STREQ(errorTexts[i], expected[i]) << i;
}

}  // namespace
