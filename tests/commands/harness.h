// A headless screen, a row store in a buffer file and an image table filled by hand,
// for driving the image set commands directly.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "commands/adjust.h"
#include "commands/navigation.h"
#include "commands/openclose.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "startup/errors.h"
#include "startup/program.h"
#include "startup/settings.h"
#include "startup/video.h"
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
#include "view/colour.h"
#include "view/loader.h"
#include "view/view.h"

// Gives each test its own directory, which holds the pictures, the buffer file and the trace.
// Tests fill the table with Gif and Add, queue keys before running a command that reads them, and
// then check the trace for what it did.
class CommandsTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<char *> names;              // the table's texts, owned by the test
    bool relativeNames = false;             // Gif returns the name, not the whole path

    void SetUp() override
    {
        // Comes first, because the headless platform writes its trace into this directory.
        dir = MakeTempDir();
        PlatformUseHeadless((dir + "/trace.txt").c_str());
        ResetPlatform();
        ResetSettings();
        ResetErrors();
        ResetImageTable();
        ResetLoader();
        ResetView();
        ResetColourState();
        ResetInput();
        ResetColourAdjust();
        // Set after ResetSettings, which would otherwise undo it, and before InitBuf opens the
        // store.
        settings.storageKind = STORE_FILE;
        settings.bufferDirectory = dir;
        int driver = installuserdriver("SVGA256", nullptr), mode = 2;
        initgraph(&driver, &mode, "");
        screenWidth = 640;
        screenHeight = 480;
        LayoutPanel();
        // A failure here skips the test's body, but TearDown still runs.
        ASSERT_EQ(InitBuf(STORE_FILE), 0);
    }

    void TearDown() override
    {
        ResetLoader();
        // Only loaded entries have a record to release; Add without load puts in a null one. The
        // releases come before CloseBuf, while the row store is still open.
        for (int i = 0; i < imageTable.count; i++)
            if (imageTable.states[i] == Loaded)
                ReleaseImage(imageTable.records[i]);
        ResetImageTable();
        ResetOpenClose();
        CloseBuf();
        // Freed only after the loader and the table that were given these pointers have been
        // reset.
        for (char *name : names)
            std::free(name);
        closegraph();
        // Last, since the trace and the buffer file lie in this tree.
        RemoveTree(dir);
    }

    // The file is written into dir either way. With relativeNames the name alone comes back, which
    // finds the file only if dir is the working directory.
    std::string Gif(const std::string &name, int width = 16, int height = 16,
                    bool interlaced = false)
    {
        TestGif gif;
        gif.width = width;
        gif.height = height;
        gif.interlaced = interlaced;
        std::string path = dir + "/" + name;
        EXPECT_TRUE(WriteTestGif(path, gif));
        return relativeNames ? name : path;
    }

    // Adds an entry; decoded in the foreground when load is set.
    int Add(const std::string &path, bool load)
    {
        char *name = strdup(path.c_str());
        names.push_back(name);
        ImageRecord *record = nullptr;
        if (load) {
            // A failed decode is reported but does not stop the test: the entry is still added,
            // with a null record, and the index returned stays valid.
            record = LoadGif(name, 0);
            EXPECT_NE(record, nullptr) << path;
        }
        AddImage(name, record);
        return imageTable.count - 1;
    }

    // Sets both indices to i, so no other picture counts as the previous one.
    void MakeCurrent(int i)
    {
        imageTable.current = uint16_t(i);
        imageTable.previous = uint16_t(i);
    }

    void QueueKey(KeyCode key)
    {
        // A queued key is a character and a scan code. The arrows have character 0 and are told
        // apart by scan code alone; other keys go out as their low byte with scan code 0, which
        // suits plain characters only.
        switch (key) {
        case KEY_ENTER: PlatformQueueKey(13, 28); break;
        case KEY_ESCAPE: PlatformQueueKey(27, 1); break;
        case KEY_LEFT: PlatformQueueKey(0, 75); break;
        case KEY_RIGHT: PlatformQueueKey(0, 77); break;
        default: PlatformQueueKey(uint8_t(key), 0); break;
        }
    }

    // Adds Enter itself, so an empty text queues just that key.
    void Type(const std::string &text)
    {
        for (char c : text)
            PlatformQueueKey(uint8_t(c), 0);
        QueueKey(KEY_ENTER);
    }

    // Trace lines without their times.
    std::vector<std::string> Trace()
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(dir + "/trace.txt"));
        std::string line;
        while (std::getline(in, line)) {
            // Only the first space separates the time: "120 message Open fail!" becomes "message
            // Open fail!". A line without a space is left out.
            size_t space = line.find(' ');
            if (space != std::string::npos)
                lines.push_back(line.substr(space + 1));
        }
        return lines;
    }

    // The time of the first trace line equal to event from line from on; -1 when none.
    long TimeOf(const std::string &event, size_t from = 0)
    {
        std::istringstream in(ReadFile(dir + "/trace.txt"));
        std::string line;
        // i counts the lines of the file itself, including those that Trace leaves out, so from is
        // a file line and not an index into Trace().
        for (size_t i = 0; std::getline(in, line); i++) {
            size_t space = line.find(' ');
            if (i >= from && space != std::string::npos && line.substr(space + 1) == event)
                return std::stol(line.substr(0, space));
        }
        return -1;
    }

    // Counts lines that equal event as a whole; for a message with a varying tail use CountPrefix.
    int Count(const std::string &event)
    {
        int n = 0;
        for (const std::string &line : Trace())
            n += line == event;
        return n;
    }

    bool Traced(const std::string &event) { return Count(event) > 0; }

    int CountPrefix(const std::string &prefix)
    {
        // rfind from position 0 can match only at the start of a line, so "message 5" counts
        // "message 50%" but not "message 75%".
        int n = 0;
        for (const std::string &line : Trace())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
};
