// The window's compose table: which sequences it keeps, which system table a locale
// reads, and when the program names its own table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/os/os.h"
#include "support/e2e.h"

namespace {

// Checks three steps of choosing a compose table: TrimComposeTable() filters the text,
// LocaleComposeTable() finds the system table of a locale, and UseOwnComposeTable() decides
// whether to point XCOMPOSEFILE at the program's table. The first is tested on plain strings. The
// other two run against a small locale directory and a controlled environment, both set up by the
// ComposeLocale fixture. The environment belongs to the whole process, so each change to it has to
// be undone before the next case or test.
TEST(ComposeTable, KeepsTheSequencesThatTypeOneLatin1Character)
{
    const std::string head = "# UTF-8 (Unicode) Compose sequences\n#\n";
    struct Case { const char *line; bool kept; };
    // The result decides, not the keys: U+00FF is the last character that fits Latin-1, while
    // U+0107 is dropped. A quote or backslash written with a backslash before it counts as one
    // character, but an octal escape is not accepted.
    const Case cases[] = {
        {"<dead_tilde> <space>\t\t: \"~\"\tasciitilde # TILDE", true},
        {"<dead_acute> <e>\t\t: \"\xC3\xA9\"\teacute", true},
        {"<Multi_key> <exclam> <exclam>\t: \"\xC2\xA1\"\texclamdown", true},
        {"<dead_diaeresis> <y>\t: \"\xC3\xBF\"\tydiaeresis", true},
        {"<Multi_key> <quotedbl> <quotedbl> : \"\\\"\"\tquotedbl", true},
        {"<Multi_key> <slash> <slash>\t: \"\\\\\"\tbackslash", true},
        {"<dead_acute> <c>\t\t: \"\xC4\x87\"\tcacute", false},           // beyond Latin-1
        {"<Multi_key> <C> <equal>\t: \"\xE2\x82\xAC\"\tEuroSign", false},
        {"<Multi_key> <period> <period> <period> : \"..\"", false},      // two characters
        {"<Multi_key> <o> <x>\t\t: \"\\244\"", false},                  // an octal escape
        {"<dead_stroke> <g>\t\t: U01E5", false},                        // a keysym alone
        {"include \"%L\"", false},
        {"# a comment further down", false},
    };
    for (const Case &c : cases) {
        // The line under test follows a header and a sequence that is kept, so the comparison also
        // shows that the leading comments stay, the order holds and a dropped line leaves no blank
        // one behind.
        std::string table = head + "<dead_grave> <a> : \"\xC3\xA0\" agrave\n" + c.line + "\n";
        std::string kept = head + "<dead_grave> <a> : \"\xC3\xA0\" agrave\n";
        if (c.kept)
            kept += std::string(c.line) + "\n";
        EXPECT_EQ(TrimComposeTable(table), kept) << c.line;
    }
}

// A locale directory of this shape: locale.alias and compose.dir as libX11 has them.
struct ComposeLocale : ::testing::Test {
    // The home directory lies inside the temporary one, so removing dir clears both.
    std::string dir, home;
    // Name and earlier value of each variable that SetUp() clears.
    std::vector<std::pair<std::string, std::string>> saved;

    void SetUp() override
    {
        dir = MakeTempDir();
        home = dir + "/home";
        mkdir(home.c_str(), 0700);
        mkdir((home + "/.config").c_str(), 0700);
        mkdir((dir + "/config").c_str(), 0700);
        // The alias comes first, then the full locale name that compose.dir lists.
        WriteFile(dir + "/locale.alias", "# aliases\nC.utf8:\t\t\tC.UTF-8\n"
                                         "de_DE.utf8:\t\tde_DE.UTF-8\n");
        // Here the table comes first and the locale second. The colon after the table name is
        // present on one line and absent on the others, so both spellings have to be read.
        WriteFile(dir + "/compose.dir", "#\n# table  locale\n#\n"
                                        "en_US.UTF-8/Compose\t\tC.UTF-8\n"
                                        "en_US.UTF-8/Compose:\t\tde_DE.UTF-8\n"
                                        "pt_BR.UTF-8/Compose\t\tpt_BR.UTF-8\n"
                                        "iso8859-1/Compose\t\tC\n");
        WriteFile(dir + "/own.compose", "<dead_acute> <e> : \"\xC3\xA9\" eacute\n");
        // Any of these could change which table is chosen, so the settings of whoever runs the
        // tests must not leak in.
        for (const char *name : {"XCOMPOSEFILE", "XLOCALEDIR", "HOME", "XDG_CONFIG_HOME",
                                 "LC_ALL", "LC_CTYPE", "LANG"}) {
            const char *value = std::getenv(name);
            // The text "\1" marks a variable that was not set, which an empty string could not do,
            // since a variable may be set to nothing. The value is copied before unsetenv()
            // because getenv() only lends its pointer.
            saved.push_back({name, value ? value : std::string("\1")});
            unsetenv(name);
        }
        setenv("XLOCALEDIR", dir.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("LANG", "C.UTF-8", 1);
    }
    void TearDown() override
    {
        // Comes before the loop because it can remove XCOMPOSEFILE, which the loop may have to put
        // back.
        ResetComposeTable();
        for (auto &[name, value] : saved) {
            if (value == "\1")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        RemoveTree(dir);
    }
};

TEST_F(ComposeLocale, FindsTheTableOfTheLocaleThroughItsAlias)
{
    struct Case { const char *locale, *table; };
    // C.utf8 is not in compose.dir itself: the alias turns it into C.UTF-8, whose line names the
    // en_US.UTF-8 table. A locale found in neither file gives an empty string.
    const Case cases[] = {{"C.UTF-8", "en_US.UTF-8/Compose"}, {"C.utf8", "en_US.UTF-8/Compose"},
                          {"de_DE.utf8", "en_US.UTF-8/Compose"},
                          {"pt_BR.UTF-8", "pt_BR.UTF-8/Compose"}, {"C", "iso8859-1/Compose"},
                          {"xx_YY.UTF-8", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(LocaleComposeTable(dir, c.locale), c.table) << c.locale;
    EXPECT_EQ(LocaleComposeTable(dir + "/nothing", "C.UTF-8"), "");
}

TEST_F(ComposeLocale, NamesItsOwnTableOnlyWhereTheWholeSystemTableWouldBeRead)
{
    std::string own = dir + "/own.compose";
    // A configuration directory of the user's without a compose file in it.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    // Succeeds because C.UTF-8 leads to the en_US.UTF-8 table, no user file exists and own.compose
    // does. Each case further down breaks one of these conditions.
    ASSERT_TRUE(UseOwnComposeTable(own));
    EXPECT_STREQ(std::getenv("XCOMPOSEFILE"), own.c_str());
    // A program the viewer starts sees the environment as it was.
    for (char *entry : ChildEnvironment()) {
        // The list can hold null entries, which strncmp() must not be given. The 13 is the length
        // of "XCOMPOSEFILE=", so a longer variable name with the same beginning does not match.
        if (entry) {
            EXPECT_NE(std::strncmp(entry, "XCOMPOSEFILE=", 13), 0) << entry;
        }
    }
    ResetComposeTable();
    EXPECT_EQ(std::getenv("XCOMPOSEFILE"), nullptr);

    struct Case { const char *name; std::function<void()> arrange; };
    // Each entry makes one change to the arrangement that succeeded above, enough to have the
    // program's table refused. LC_ALL is set while LANG still says C.UTF-8, so that case also
    // needs LC_ALL to take precedence.
    const Case cases[] = {
        {"the user's XCOMPOSEFILE", [] { setenv("XCOMPOSEFILE", "/somewhere/mine", 1); }},
        {"the user's ~/.XCompose", [this] { WriteFile(home + "/.XCompose", "\n"); }},
        // xkbcommon's places (SDL's keyboard on Wayland).
        {"the user's ~/.config/XCompose",
         [this] { WriteFile(home + "/.config/XCompose", "\n"); }},
        {"the user's $XDG_CONFIG_HOME/XCompose", [this] {
             setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
             WriteFile(dir + "/config/XCompose", "\n");
         }},
        {"~/.config/XCompose beside another $XDG_CONFIG_HOME", [this] {
             // The file in ~/.config still counts although XDG_CONFIG_HOME points to a directory
             // without one.
             setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
             WriteFile(home + "/.config/XCompose", "\n");
         }},
        {"a locale with a table of its own", [] { setenv("LC_ALL", "pt_BR.UTF-8", 1); }},
        {"a locale the system does not have", [] { setenv("LANG", "xx_YY.UTF-8", 1); }},
        {"the C locale", [] { setenv("LANG", "C", 1); }},
        {"no table beside the program", [this] { std::remove((dir + "/own.compose").c_str()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Copied before arrange() runs, since some cases replace LANG. SetUp() has set it, so the
        // pointer is not null here.
        std::string keep = std::getenv("LANG");
        c.arrange();
        const char *before = std::getenv("XCOMPOSEFILE");
        // Empty except in the first case, which sets the variable itself. A refusal must leave the
        // user's value as it stands.
        std::string was = before ? before : "";
        EXPECT_FALSE(UseOwnComposeTable(own));
        const char *after = std::getenv("XCOMPOSEFILE");
        EXPECT_EQ(after ? after : "", was);
        // Back as it was for the next case.
        unsetenv("XCOMPOSEFILE");
        // Without this the pt_BR locale would stay in force and make the later cases fail to use
        // the table for the wrong reason.
        unsetenv("LC_ALL");
        setenv("LANG", keep.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        for (const std::string &file : {home + "/.XCompose", home + "/.config/XCompose",
                                        dir + "/config/XCompose"})
            std::remove(file.c_str());
        WriteFile(dir + "/own.compose", "\n");
    }
}

}  // namespace
