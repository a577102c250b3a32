// The help viewer drawing its file: long lines in pieces, and a file longer than the
// screen.
#include <gtest/gtest.h>

#include <string>

#include "screens/help.h"
#include "support/module_test.h"

namespace {

class Help : public ModuleTest {
protected:
    const int bright = 7, dark = 9;

    void Show(const std::string &text)
    {
        WriteFile(dir + "/lumorama.hlp", text);
        settings.homeDirectory = dir;
        brightestColour = uint8_t(bright);
        darkestColour = uint8_t(dark);
        QueueKey('q');                          // ends the viewer at once
        ASSERT_EQ(ShowHelp(), 1);
        EXPECT_FALSE(KeyAvailable());           // the key is used up
    }
    // The small screen's column starts at the top and reaches the panel, its lines as
    // high as the capitals and the descenders.
    static bool Small() { return screenHeight <= 200; }
    int LineHeight() const
    {
        return Small() ? textheight("L") + textdropbelow() : 3 * textheight("L") / 2;
    }
    int FirstY() const { return Small() ? 2 : viewTop + 15 + LineHeight(); }
    int ColumnWidth() const { return Small() ? panelLeft - 5 : screenWidth * 55 / 100; }
    int Indent() const { return Small() ? 2 : LineHeight() / 2; }
    static int At(int x, int y) { return GraphicsPixels()[size_t(y) * screenWidth + x]; }

    // The first and last column of text on help row k, or {-1, -1}.
    std::pair<int, int> TextExtent(int k) const
    {
        int first = -1, last = -1, y0 = FirstY() + k * LineHeight();
        for (int y = y0; y < y0 + LineHeight(); y++)
            for (int x = 0; x < screenWidth; x++)
                if (At(x, y) == bright) {
                    first = first < 0 || x < first ? x : first;
                    last = x > last ? x : last;
                }
        return {first, last};
    }
};

TEST_F(Help, ALineOf300CharactersIsShownAs125And125And50)
{
    OpenScreen(4);
    Show(std::string(125, 'a') + std::string(125, 'b') + std::string(50, 'c') + "\nend\n");
    int width = screenWidth * 55 / 100, x0 = 15 + LineHeight() / 2;
    // Four bars: three pieces and the last line; nothing drawn right of the column.
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(At(15, FirstY() + k * LineHeight() + 1), k < 4 ? dark : 0) << k;
    for (int k = 0; k < 2; k++)
        EXPECT_EQ(TextExtent(k).second, 15 + width) << k;
    std::pair<int, int> third = TextExtent(2);
    int fifty = textwidth(std::string(50, 'c').c_str()), one = textwidth("c");
    EXPECT_LE(third.second - third.first + 1, fifty);
    EXPECT_GT(third.second - third.first + 1, fifty - one);
    // Each piece begins with its own letter: a, b, then c.
    auto start = [&](int k) {
        std::string cells;
        int y0 = FirstY() + k * LineHeight();
        for (int y = y0; y < y0 + LineHeight(); y++)
            for (int x = x0; x < x0 + textwidth("a"); x++)
                cells += At(x, y) == bright ? '#' : '.';
        return cells;
    };
    EXPECT_NE(start(0), start(1));
    EXPECT_NE(start(1), start(2));
    EXPECT_NE(start(0), start(2));
}

TEST_F(Help, ALongFileFillsTheColumnToTheBottomOfTheScreen)
{
    std::string text;
    for (int i = 0; i < 200; i++)
        text += "line " + std::to_string(i) + "\n";
    Show(text);
    int rows = (screenHeight - FirstY() + LineHeight() - 1) / LineHeight();
    EXPECT_LT(rows, 200);
    EXPECT_EQ(At(15, screenHeight - 1), dark);
    EXPECT_NE(TextExtent(rows - 2).first, -1);
}

TEST_F(Help, TheProgramsOwnHelpFitsTheColumnAtEveryResolution)
{
    std::string text = ReadFile(std::string(SOURCE_DIR) + "/data/lumorama.hlp");
    int lines = 0, longest = 0;
    for (size_t at = 0, end; at < text.size(); at = end + 1, lines++) {
        end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        for (int mode = 0; mode < 5; mode++) {
            OpenScreen(mode);
            EXPECT_LE(Indent() + textwidth(line.c_str()), ColumnWidth())
                << "mode " << mode << ": " << line;
        }
        longest = std::max(longest, int(line.size()));
    }
    EXPECT_LT(longest, HELP_PIECE);
    for (int mode = 0; mode < 5; mode++) {
        OpenScreen(mode);
        // Room under the view's title bar, where the view starts at the latest; the
        // small screen's column from its top.
        int first = Small() ? FirstY() : 2 + TitleHeight() + 1 + 15 + LineHeight();
        EXPECT_LE(first + LineHeight() * lines, screenHeight)
            << "mode " << mode << ": " << lines << " lines";
    }
}

}  // namespace
