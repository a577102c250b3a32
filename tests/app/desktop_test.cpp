// The desktop entry and icon that the install step puts where desktop menus look.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

namespace {

// Installs the build's desktop component under an empty prefix and checks the result: the entry
// and icon lie at their menu paths, the entry passes the validator, and it holds the lines that
// start the program and offer it for GIF files.
TEST(DesktopEntry, InstalledValidAndOfferedForGifFiles)
{
    std::string build = LUMORAMA_BIN;
    build = build.substr(0, build.rfind('/'));
    std::string prefix = MakeTempDir();
    std::string log = Capture("cmake --install '" + build + "' --prefix '" + prefix +
                              "' --component desktop 2>&1");
    std::string entry = prefix + "/share/applications/lumorama.desktop";
    ASSERT_TRUE(FileExists(entry)) << log;
    EXPECT_TRUE(FileExists(prefix + "/share/icons/hicolor/scalable/apps/lumorama.svg")) << log;

    ASSERT_TRUE(OnPath("desktop-file-validate")) << "scripts/deps.sh --test installs it";
    // The word is echoed only on exit status 0, and the exact comparison also fails on a mere
    // warning.
    EXPECT_EQ(Capture("desktop-file-validate '" + entry + "' 2>&1 && echo valid"), "valid\n");
    std::string text = ReadFile(entry);
    for (const char *line : {"\nExec=lumorama %F\n", "\nIcon=lumorama\n", "\nMimeType=image/gif;\n",
                             "\nTerminal=false\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    RemoveTree(prefix);
}

}  // namespace
