// A clean headless screen with the interface text style, for driving the interface
// frame directly; keys and mouse motion are queued by hand.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/platform.h"
#include "startup/errors.h"
#include "startup/program.h"
#include "startup/settings.h"
#include "startup/video.h"
#include "store/images.h"
#include "support/e2e.h"
#include "ui/beep.h"
#include "ui/dialog.h"
#include "ui/dosname.h"
#include "ui/drawing.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "view/colour.h"
#include "view/view.h"

// Gives a test a 640-wide headless screen and a temporary directory that holds the driver's trace.
// The interface keeps its state in globals, so SetUp resets them one module after another and
// opens mode 2 last, when nothing can wipe the layout again. A test then queues input, calls the
// interface directly and looks at the result through Trace or Screen.
class UiTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        // The directory has to exist first, because the driver is given a trace path inside it.
        dir = MakeTempDir();
        PlatformUseHeadless((dir + "/trace.txt").c_str());
        ResetPlatform();
        ResetSettings();
        ResetErrors();
        ResetInput();
        ResetColourState();
        ResetView();
        ResetImageTable();
        ResetGraphics();
        OpenScreen(2);
    }

    void TearDown() override
    {
        closegraph();
        ResetPlatform();
        RemoveTree(dir);
    }

    // Enters a mode with the start-up's text size and lays out the panel for it.
    void OpenScreen(int mode)
    {
        // A failed assertion here leaves this helper only; the caller runs on with the old sizes.
        ASSERT_TRUE(GraphicsOpenMode(mode));
        screenWidth = uint16_t(getmaxx() + 1);
        screenHeight = uint16_t(getmaxy() + 1);
        // Whole-number scaling: 640 columns give size 4, 320 give 2, 800 give 5.
        textCharSize = uint8_t(screenWidth * 4 / 640);
        SetInterfaceTextStyle();
        LayoutPanel();
    }

    static void QueueKey(KeyCode key)
    {
        // Special keys need their character and scan code pair, F2 having character 0. The default
        // sends the low eight bits as a character, which suits letters and digits.
        switch (key) {
        case KEY_ENTER: PlatformQueueKey(13, 28); break;
        case KEY_ESCAPE: PlatformQueueKey(27, 1); break;
        case KEY_BACKSPACE: PlatformQueueKey(8, 14); break;
        case KEY_F2: PlatformQueueKey(0, 60); break;
        default: PlatformQueueKey(uint8_t(key), 0); break;
        }
    }

    static void Type(const std::string &text)
    {
        for (char c : text)
            PlatformQueueKey(uint8_t(c), 0);
    }

    // Trace lines without their times and without the mode entries.
    std::vector<std::string> Trace()
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(dir + "/trace.txt"));
        std::string line;
        while (std::getline(in, line)) {
            // "300 beep 2" becomes "beep 2"; a line without a space is dropped.
            size_t space = line.find(' ');
            if (space != std::string::npos && line.compare(space + 1, 5, "mode ") != 0)
                lines.push_back(line.substr(space + 1));
        }
        return lines;
    }

    static std::vector<uint8_t> Screen()
    {
        const uint8_t *pixels = GraphicsPixels();
        // A copy, one byte a pixel, so later drawing leaves it unchanged for comparison.
        return std::vector<uint8_t>(pixels, pixels + size_t(screenWidth) * screenHeight);
    }
};
