// A clean program state on a headless 640 x 480 screen with the interface text style,
// a row store in a buffer file in a temporary directory and a trace there, for driving
// the interface and the commands directly. Keys and mouse motion are queued by hand;
// the table is filled by hand with Add.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reset.h"
#include "app/video.h"
#include "base/errors.h"
#include "base/settings.h"
#include "commands/adjust.h"
#include "commands/navigation.h"
#include "commands/openclose.h"
#include "effects/pieces.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "ui/beep.h"
#include "ui/dialog.h"
#include "ui/dosname.h"
#include "ui/drawing.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/colour.h"
#include "view/loader.h"
#include "view/view.h"

class ModuleTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<char *> names;              // the table's texts, owned by the test
    bool relativeNames = false;             // Gif returns the name, not the whole path

    void SetUp() override;
    void TearDown() override;

    // Enters a mode with the start-up's text size and lays out the panel for it.
    void OpenScreen(int mode);

    std::string Gif(const std::string &name, int width = 16, int height = 16,
                    bool interlaced = false);
    // Adds an entry; decoded in the foreground when load is set.
    int Add(const std::string &path, bool load);
    void MakeCurrent(int i);

    static void QueueKey(KeyCode key);
    static void Type(const std::string &text);       // the characters only
    static void TypeLine(const std::string &text);   // and Enter

    // Trace lines without their times and without the mode entries.
    std::vector<std::string> Trace();
    // The time of the first trace line equal to event from line from on; -1 when none.
    long TimeOf(const std::string &event, size_t from = 0);
    int Count(const std::string &event);
    bool Traced(const std::string &event) { return Count(event) > 0; }
    int CountPrefix(const std::string &prefix);

    static std::vector<uint8_t> Screen();
};
