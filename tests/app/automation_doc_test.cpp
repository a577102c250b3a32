// docs/automation.md: its run from an empty directory works as written, and its table
// of panel buttons is the program's layout.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

namespace {

// Holds the automation page to the built program. One test cuts the shell session out of the page,
// points it at this build and runs it in a fresh directory, then looks for its trace lines and
// snapshots; the other runs a helper program and looks for its whole output inside the page. Both
// find the programs by cutting the file name off the path of the one under test.
std::string BuildDir()
{
    std::string program = LUMORAMA_BIN;
    return program.substr(0, program.rfind('/'));
}

std::string Page()
{
    return ReadFile(std::string(SOURCE_DIR) + "/docs/automation.md");
}

TEST(AutomationDoc, TheRunFromAnEmptyDirectoryWorksAsWritten)
{
    std::string page = Page();
    size_t section = page.find("## A complete run from an empty directory");
    ASSERT_NE(section, std::string::npos);
    size_t start = page.find("```sh\n", section);
    ASSERT_NE(start, std::string::npos);
    start += 6;
    // The search stops at the newline before the closing fence; + 1 keeps it, so the last command
    // still ends its line.
    std::string session = page.substr(start, page.find("\n```\n", start) - start + 1);
    // The session's first line names the build; here it is this build.
    ASSERT_EQ(session.rfind("LUMORAMA=", 0), 0u) << session;
    session = "LUMORAMA='" + BuildDir() + "'" + session.substr(session.find('\n'));

    std::string dir = MakeTempDir();
    WriteFile(dir + "/session.sh", session);
    std::string out = Capture("cd '" + dir + "' && bash session.sh 2>&1");
    EXPECT_NE(out.find("exit status 0\n"), std::string::npos) << out;
    for (const char *line : {" mode 2 640x480\n", " snap first\n", " message image 2\n",
                             " message image 3\n", " message Exit, sure?\n", " exit 0\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_TRUE(FileExists(dir + "/demo/snaps/first.gif"));
    EXPECT_TRUE(FileExists(dir + "/demo/snaps/second.gif"));
    RemoveTree(dir);
}

TEST(AutomationDoc, PanelTableIsTheProgramsLayout)
{
    std::string table = Capture(std::string("'").append(BuildDir()).append("/panel_centres'"));
    // A helper that printed nothing would leave just two newlines to look for, which a page with a
    // blank line contains.
    ASSERT_GT(table.size(), 1000u);
    EXPECT_NE(Page().find("\n" + table + "\n"), std::string::npos)
        << "docs/automation.md needs the output of build/panel_centres:\n" << table;
}

}  // namespace
