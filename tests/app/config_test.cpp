// The configuration file: keys, values, comments and the errors that end the start-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/config.h"
#include "base/errors.h"
#include "base/settings.h"
#include "support/e2e.h"

namespace {

// Feeds small configuration texts to ReadConfigFile and compares what comes back: the status, the
// exact text on stderr, and the values left in the global settings and the returned ConfigResult.
// Each row of the table is one text with its outcome, and a single parameterised test writes it to
// a fresh directory and reads it. Because the settings and the error state are shared by the whole
// process, both are reset before each reading. Separate tests cover a missing file, a very long
// line and a file name in another case.
struct ConfigCase {
    const char *name;
    std::string text;
    int status;
    std::string err;                    // "%s" stands for the file's path
    std::function<void(const ConfigResult &)> check;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of the raw bytes of the struct.
void PrintTo(const ConfigCase &c, std::ostream *out)
{
    *out << c.name;
}

// Compares the five configured flags in order, the index being the resolution number, so a failure
// names the entry that differs.
void Configured(bool r0, bool r1, bool r2, bool r3, bool r4)
{
    const bool expected[5] = {r0, r1, r2, r3, r4};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(settings.resolutionConfigured[i], expected[i]) << "entry " << i;
}

// Expects the state of a run without any setting: a resolutionChoice of -1 means that no resol
// line was read, and with none all five resolutions count as configured. Most values are compared
// with a newly made Settings, so ResetSettings has to leave the same defaults.
void Unchanged(const ConfigResult &r)
{
    Settings defaults;
    EXPECT_FALSE(r.driverGiven);
    EXPECT_EQ(r.resolutionChoice, -1);
    Configured(true, true, true, true, true);
    EXPECT_EQ(settings.quickStart, defaults.quickStart);
    EXPECT_EQ(settings.storageKind, defaults.storageKind);
    EXPECT_EQ(settings.compressColourTable, defaults.compressColourTable);
    EXPECT_EQ(settings.greeting, defaults.greeting);
    EXPECT_FALSE(settings.interlaced);
    EXPECT_FALSE(settings.animate);
    EXPECT_EQ(settings.animationCacheMB, 64);
    EXPECT_EQ(settings.bufferDirectory, defaults.bufferDirectory);
}

// The two sides of the length limit: 59 characters are accepted and 60 refused. They must stay
// above the table, which copies them while it is being initialised; within one source file that
// happens in the order of definition.
const std::string LONG59(59, 'v'), LONG60(60, 'v');

// Rows that expect status 255 pass nullptr as their check, so for them just the status and the
// message are compared.
const ConfigCase cases[] = {
    {"CommentsOnly", "# settings\n\n   \t\n  # indented comment\n\r\n", 0, "", Unchanged},
    {"ResolCapitals", "RESOL = 3\n", 0, "",
     [](const ConfigResult &r) {
         // The first resol line replaces the default of all five: naming 3 alone switches the
         // other four off.
         Configured(false, false, false, true, false);
         EXPECT_EQ(r.resolutionChoice, 3);
     }},
    {"ResolLinesAdd", "resol=0,2\nresol=4\n", 0, "",
     [](const ConfigResult &r) {
         // A second line adds to the first, so 0, 2 and 4 are on, and the last number read, 4, is
         // the choice.
         Configured(true, false, true, false, true);
         EXPECT_EQ(r.resolutionChoice, 4);
     }},
    {"ResolCommaRun", "resol = 1,,3,+0\n", 0, "",
     [](const ConfigResult &r) {
         // The empty item between the commas is skipped and +0 reads as 0. Entries 0, 1 and 3 are
         // on, and the choice is 0 because it comes last, not because it is lowest.
         Configured(true, true, false, true, false);
         EXPECT_EQ(r.resolutionChoice, 0);
     }},
    {"EmsWithoutEquals", "ems no\n", 0, "",
     [](const ConfigResult &) { EXPECT_EQ(settings.storageKind, 3); }},
    {"EmsCaseMatters", "ems No\n", 0, "",
     [](const ConfigResult &) { EXPECT_EQ(settings.storageKind, 2); }},
    {"CarriageReturnEndsValue", "ems = no\r\ncompress=no\r\n", 0, "",
     [](const ConfigResult &) {
         // The value has to match `no` exactly, as the row above shows with `No`, so a carriage
         // return left on it would keep the kind at 2.
         EXPECT_EQ(settings.storageKind, 3);
         EXPECT_FALSE(settings.compressColourTable);
     }},
    {"CompressCaseMatters", "compress = NO\n", 0, "",
     [](const ConfigResult &) { EXPECT_TRUE(settings.compressColourTable); }},
    {"GreetingWithComment", "greeting = no # quiet please\n", 0, "",
     [](const ConfigResult &) { EXPECT_FALSE(settings.greeting); }},
    {"QuickstartAnyCase", "QuickStart = YeS\n", 0, "",
     [](const ConfigResult &) { EXPECT_TRUE(settings.quickStart); }},
    {"QuickstartOtherValue", "quickstart = y\n", 0, "",
     [](const ConfigResult &) { EXPECT_FALSE(settings.quickStart); }},
    {"InterlacedAnyCase", "Interlaced = YES\n", 0, "",
     [](const ConfigResult &) { EXPECT_TRUE(settings.interlaced); }},
    {"InterlacedOtherValue", "interlaced = no\ninterlaced = 1\n", 0, "",
     [](const ConfigResult &) { EXPECT_FALSE(settings.interlaced); }},
    {"AnimateYesAnyCase", "Animate = YES\n", 0, "",
     [](const ConfigResult &) { EXPECT_TRUE(settings.animate); }},
    {"AnimateOtherValue", "animate = no\nanimate = on\n", 0, "",
     [](const ConfigResult &) { EXPECT_FALSE(settings.animate); }},
    {"AnimcacheMegabytes", "AnimCache = 16\n", 0, "",
     [](const ConfigResult &) { EXPECT_EQ(settings.animationCacheMB, 16); }},
    {"AnimcacheNoneAndMost", "animcache = 0\nanimcache = 4096\nanimcache = 0\n", 0, "",
     [](const ConfigResult &) { EXPECT_EQ(settings.animationCacheMB, 0); }},
    {"AnimcacheTooLarge", "animcache = 4097\n", 255,
     "animcache number `4097' is not in 0..4096 in config file `%s'\n", nullptr},
    {"AnimcacheNotANumber", "animcache = -1\n", 255,
     "animcache number `-1' is not in 0..4096 in config file `%s'\n", nullptr},
    {"AnimcacheEmpty", "animcache =\n", 255,
     "animcache number `' is not in 0..4096 in config file `%s'\n", nullptr},
    {"BufpathTrailingSlash", "bufpath = /var/tmp/buf/\n", 0, "",
     [](const ConfigResult &) { EXPECT_EQ(settings.bufferDirectory, "/var/tmp/buf"); }},
    {"BufpathOneSlashOnly", "bufpath=buf//\n", 0, "",
     [](const ConfigResult &) { EXPECT_EQ(settings.bufferDirectory, "buf/"); }},
    {"BufpathRoot", "bufpath = /\n", 0, "",
     [](const ConfigResult &) { EXPECT_EQ(settings.bufferDirectory, "/"); }},
    {"Svga", "svga = /x/HEADLESS.BGI\n", 0, "",
     [](const ConfigResult &r) {
         EXPECT_TRUE(r.driverGiven);
         EXPECT_EQ(r.driver, "/x/HEADLESS.BGI");
     }},
    {"LongestValue", "bufpath = " + LONG59 + "\n", 0, "",
     [](const ConfigResult &) { EXPECT_EQ(settings.bufferDirectory, LONG59); }},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF" "ems = no\ngreeting = no\n", 0, "",
     [](const ConfigResult &) {
         // The first key is recognised only if the three bytes of the mark are dropped before it.
         // The same bytes at the start of a later line give an empty key and an error.
         EXPECT_EQ(settings.storageKind, 3);
         EXPECT_FALSE(settings.greeting);
     }},
    {"ByteOrderMarkBeforeAComment", "\xEF\xBB\xBF" "# settings\nresol = 1\n", 0, "",
     [](const ConfigResult &r) { EXPECT_EQ(r.resolutionChoice, 1); }},
    {"ByteOrderMarkOnlyAtTheStart", "ems = no\n\xEF\xBB\xBF" "greeting = no\n", 255,
     "Undefined setting `' in config file `%s'\n", nullptr},
    {"UndefinedKey", "ems = no\ncolours = 256\n", 255,
     "Undefined setting `colours' in config file `%s'\n", nullptr},
    {"EmptyKey", "= 4\n", 255, "Undefined setting `' in config file `%s'\n", nullptr},
    {"KeyEndsAtTheFirstNonLetter", "resol2 = 1\n", 0, "",
     [](const ConfigResult &r) {
         // The key ends at the digit, so 2 is taken as the value and the `= 1` behind it has no
         // effect: entry 2 is on, entry 1 is not.
         Configured(false, false, true, false, false);
         EXPECT_EQ(r.resolutionChoice, 2);
     }},
    {"ResolTooHigh", "resol = 5\n", 255, "resolution mumber 5 is not in 0..4\n", nullptr},
    {"ResolNegative", "resol = 1,-1\n", 255, "resolution mumber -1 is not in 0..4\n", nullptr},
    {"ResolHuge", "resol = 99999999999999999999\n", 255,
     "resolution mumber 2147483647 is not in 0..4\n", nullptr},
    {"ResolNotANumber", "resol = abc\n", 255, "resolution mumber `abc' is not in 0..4\n", nullptr},
    {"ResolTrailingText", "resol = 2x\n", 255, "resolution mumber `x' is not in 0..4\n", nullptr},
    {"ValueTooLong", "bufpath = " + LONG60 + "\n", 255,
     "Setting too long (over 59 characters) in config file `%s'\n", nullptr},
    {"KeyTooLong", std::string(60, 'k') + " = 1\n", 255,
     "Setting too long (over 59 characters) in config file `%s'\n", nullptr},
};

// Gives each row its own directory and default settings, so rows can run in any order or alone.
class ConfigFile : public testing::TestWithParam<ConfigCase> {
protected:
    std::string dir;
    void SetUp() override
    {
        ResetSettings();
        ResetErrors();
        dir = MakeTempDir();
    }
    void TearDown() override { RemoveTree(dir); }
};

TEST_P(ConfigFile, Reads)
{
    const ConfigCase &c = GetParam();
    std::string path = dir + "/lumorama.cfg";
    WriteFile(path, c.text);
    testing::internal::CaptureStderr();
    ConfigResult r = ReadConfigFile(path);
    std::string err = testing::internal::GetCapturedStderr();
    // The path contains the temporary directory and is known only now, so the marker in the
    // expected message is filled in here. One replacement is enough, as no row has more than one
    // marker.
    std::string expected = c.err;
    if (size_t at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(err, expected);
    // Calling an empty std::function throws, so rows without a check are passed over.
    if (c.check)
        c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFile, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<ConfigCase> &info) { return info.param.name; });

TEST(ConfigFileMissing, ChangesNothing)
{
    ResetSettings();
    ResetErrors();
    testing::internal::CaptureStderr();
    // The directory does not exist either, so there is nothing to open. That counts as a normal
    // start: status 0 and no message.
    ConfigResult r = ReadConfigFile("/nonexistent-dir/lumorama.cfg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.status, 0);
    Unchanged(r);
}

TEST(ConfigFileLongLine, AWholeLongLineIsOneLine)
{
    ResetSettings();
    ResetErrors();
    std::string dir = MakeTempDir();
    // The rest of a long line is ignored, never read as a line of its own.
    WriteFile(dir + "/c.cfg", "greeting = no " + std::string(400, ' ') + "colours = 256\n");
    // The unknown key begins 414 characters into the line. Read as a line of its own it would give
    // status 255 and a message, so the silence below shows that it was dropped with the rest.
    testing::internal::CaptureStderr();
    ConfigResult r = ReadConfigFile(dir + "/c.cfg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(settings.greeting);
    RemoveTree(dir);
}

TEST(ConfigFileCase, FoundWhateverTheCaseAndNamedAsFormed)
{
    ResetSettings();
    ResetErrors();
    std::string dir = MakeTempDir();
    // The file on disk has a name in capitals while the reader is asked for the small-letter one.
    // The bad second line forces a message, which has to show the path as it was asked for.
    WriteFile(dir + "/LUMORAMA.CFG", "ems = no\ncolours = 256\n");
    testing::internal::CaptureStderr();
    ConfigResult r = ReadConfigFile(dir + "/lumorama.cfg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Undefined setting `colours' in config file `" + dir + "/lumorama.cfg'\n");
    EXPECT_EQ(r.status, 255);
    // Lines are applied as they are read, so the setting before the bad line has already taken
    // effect.
    EXPECT_EQ(settings.storageKind, 3);
    RemoveTree(dir);
}

}  // namespace
