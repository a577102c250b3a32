// Prints the centre of every panel button at each of the five resolutions as a
// Markdown table, from the program's own layout: panel_centres > table.md
// docs/automation.md holds its output; a test checks that the two agree.
#include <cstdio>
#include <string>

#include "app/video.h"
#include "ui/input.h"
#include "ui/menu.h"

static const int sizes[5][2] = {{320, 200}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};

// The hot key as a script's `key` command names it.
static std::string KeyName(const MenuItem &item)
{
    int key = item.hotKey + 256 * item.hotKeyFlag;
    static const char *const arrows[] = {"LEFT", "RIGHT", "UP", "DOWN"};
    if (key == 0)
        return "";
    if (key >= KEY_LEFT && key <= KEY_DOWN)
        return std::string("`") + arrows[key - KEY_LEFT] + "`";
    if (key >= KEY_F1 && key <= KEY_F10)
        return "`F" + std::to_string(key - KEY_F1 + 1) + "`";
    if (key >= 1 && key <= 26)
        return std::string("`CTRL+") + char('A' + key - 1) + "`";
    return std::string("`") + char(key) + "`";
}

int main()
{
    std::printf("| button | key |");
    for (const auto &size : sizes)
        std::printf(" %dx%d |", size[0], size[1]);
    std::printf("\n|---|---|");
    for (size_t i = 0; i < 5; i++)
        std::printf("---|");
    std::printf("\n");
    std::string cells[MENU_ITEMS];
    for (const auto &size : sizes) {
        screenWidth = uint16_t(size[0]);
        screenHeight = uint16_t(size[1]);
        LayoutPanel();
        for (int i = 0; i < MENU_ITEMS; i++) {
            const MenuItem &item = menuTable[i];
            cells[i].append(" ").append(std::to_string((item.left + item.right) / 2));
            cells[i].append(" ").append(std::to_string((item.top + item.bottom) / 2)).append(" |");
        }
    }
    for (int i = 0; i < MENU_ITEMS; i++)
        std::printf("| `%s` | %s |%s\n", menuTable[i].label, KeyName(menuTable[i]).c_str(),
                    cells[i].c_str());
    return 0;
}
