// The help viewer: the lines of the help file on dark bars in a column at the left of
// the screen, with the seconds counted on the message line until the user goes on.
#include "screens/help.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/screen.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "view/colour.h"
#include "view/view.h"

// Writes the file's lines from the top of the column down; reading stops below the
// screen, where no line would be seen. The small screen's column starts at the top and
// reaches the panel, with lines that hold the capitals and the descenders, so that the
// whole file is seen there too.
static void DrawHelpText(FILE *file)
{
    bool small = screenHeight <= 200;
    int lineHeight = small ? textheight("L") + textdropbelow() : 3 * textheight("L") / 2;
    int left = small ? 2 : 15;
    int width = small ? panelLeft - 3 - left : screenWidth * 55 / 100;
    int y = small ? 2 : viewTop + (screenWidth > 320 ? 15 : 5) + lineHeight;
    int indent = small ? 2 : lineHeight / 2;
    setcolor(brightestColour);
    setfillstyle(SOLID_FILL, darkestColour);
    char line[HELP_PIECE + 1];
    while (y < screenHeight && std::fgets(line, sizeof line, file)) {
        line[std::strcspn(line, "\r\n")] = 0;
        bar(left, y, left + width, y + lineHeight);
        // A piece wider than the column is cut at the column's right edge.
        setviewport(0, 0, left + width, screenHeight - 1, 1);
        moveto(left + indent, y);
        outtext(line);
        setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
        y += lineHeight;
    }
}

static void ShowSeconds(long elapsed)
{
    char text[16];
    std::snprintf(text, sizeof text, elapsed < 10 ? "00:0%ld" : "00:%ld", elapsed);
    ShowMessage(text);
}

int ShowHelp()
{
    std::string path = PlatformFindNoCase(settings.homeDirectory + "/lumorama.hlp");
    FILE *file = PlatformOpenRegularStream(path.c_str());
    if (!file) {
        lastError = ERR_OPEN;
        return 0;
    }
    DrawHelpText(file);
    std::fclose(file);

    long start = PlatformSeconds(), shown = -1;
    for (PlatformIdleFor(1000); !KeyAvailable(); PlatformIdleFor(1000)) {
        long elapsed = PlatformSeconds() - start;
        if (elapsed > 30)
            return 1;
        int x, y;
        if (mousePresent && PointerButtons(&x, &y, 1) != 0) {
            // The button is let go first, so that the press is no click on the panel.
            while (PointerButtons(&x, &y, 1) != 0) {
            }
            return 1;
        }
        if (elapsed != shown) {
            ShowSeconds(elapsed);
            shown = elapsed;
        }
    }
    ReadKey();
    return 1;
}
