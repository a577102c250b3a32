/*
 * Sets up and clears away the program state around each module test, and gives the tests their
 * input and their view of the results. SetUp directs the trace into a fresh directory before it
 * opens the screen; Trace, TimeOf and the counters read that file anew on each call, so they see
 * what has been written so far. Add fills the image table that TearDown releases.
 */
#include "support/module_test.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

void ModuleTest::SetUp()
{
    dir = MakeTempDir();
    PlatformUseHeadless((dir + "/trace.txt").c_str());
    ResetAllState();
    settings.storageKind = STORE_FILE;
    settings.bufferDirectory = dir;
    OpenScreen(2);
    ASSERT_EQ(InitBuf(STORE_FILE), 0);
}

void ModuleTest::TearDown()
{
    ResetLoader();
    // Entries added without loading have no record to release.
    for (int i = 0; i < imageTable.count; i++)
        if (imageTable.states[i] == Loaded)
            ReleaseImage(imageTable.records[i]);
    closegraph();
    ResetAllState();
    // The table was given these pointers, so they are freed only after it has been reset.
    for (char *name : names)
        std::free(name);
    RemoveTree(dir);
}

void ModuleTest::OpenScreen(int mode)
{
    ASSERT_TRUE(GraphicsOpenMode(mode));
    screenWidth = uint16_t(getmaxx() + 1);
    screenHeight = uint16_t(getmaxy() + 1);
    // Integer division: 640 wide gives 4, 320 gives 2, 1024 gives 6.
    textCharSize = uint8_t(screenWidth * 4 / 640);
    SetInterfaceTextStyle();
    LayoutPanel();
}

std::string ModuleTest::Gif(const std::string &name, int width, int height, bool interlaced)
{
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.interlaced = interlaced;
    std::string path = dir + "/" + name;
    EXPECT_TRUE(WriteTestGif(path, gif));
    // The file is written in dir either way; only the returned name differs.
    return relativeNames ? name : path;
}

int ModuleTest::Add(const std::string &path, bool load)
{
    // The caller's string may be a temporary, so the entry gets a copy that lives until TearDown.
    char *name = strdup(path.c_str());
    names.push_back(name);
    ImageRecord *record = nullptr;
    if (load) {
        record = LoadGif(name, 0);
        EXPECT_NE(record, nullptr) << path;
    }
    // A failed load is reported, yet the entry is still added, with a null record.
    AddImage(name, record);
    return imageTable.count - 1;
}

void ModuleTest::MakeCurrent(int i)
{
    imageTable.current = uint16_t(i);
    imageTable.previous = uint16_t(i);
}

void ModuleTest::QueueKey(KeyCode key)
{
    // Arrows and F2 have no character: they send 0 and differ only in the second code.
    switch (key) {
    case KEY_ENTER: PlatformQueueKey(13, 28); break;
    case KEY_ESCAPE: PlatformQueueKey(27, 1); break;
    case KEY_BACKSPACE: PlatformQueueKey(8, 14); break;
    case KEY_LEFT: PlatformQueueKey(0, 75); break;
    case KEY_RIGHT: PlatformQueueKey(0, 77); break;
    case KEY_F2: PlatformQueueKey(0, 60); break;
    default: PlatformQueueKey(uint8_t(key), 0); break;
    }
}

void ModuleTest::Type(const std::string &text)
{
    // A newline in text goes in as a plain character, not as the pair QueueKey sends for Enter.
    for (char c : text)
        PlatformQueueKey(uint8_t(c), 0);
}

void ModuleTest::TypeLine(const std::string &text)
{
    Type(text);
    QueueKey(KEY_ENTER);
}

// Each line is "time event"; the mode entries of the screen's opening are left out.
static std::vector<std::pair<long, std::string>> TraceEvents(const std::string &path)
{
    std::vector<std::pair<long, std::string>> events;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        if (space == std::string::npos || line.compare(space + 1, 5, "mode ") == 0)
            continue;
        // "300 beep 2" becomes 300 and "beep 2", as atol stops at the space.
        events.emplace_back(std::atol(line.c_str()), line.substr(space + 1));
    }
    return events;
}

std::vector<std::string> ModuleTest::Trace()
{
    std::vector<std::string> lines;
    for (const auto &event : TraceEvents(dir + "/trace.txt"))
        lines.push_back(event.second);
    return lines;
}

// from counts the filtered events, so an index into Trace() fits here.
long ModuleTest::TimeOf(const std::string &event, size_t from)
{
    std::vector<std::pair<long, std::string>> events = TraceEvents(dir + "/trace.txt");
    for (size_t i = from; i < events.size(); i++)
        if (events[i].second == event)
            return events[i].first;
    return -1;
}

int ModuleTest::Count(const std::string &event)
{
    int n = 0;
    for (const std::string &line : Trace())
        n += line == event;
    return n;
}

int ModuleTest::CountPrefix(const std::string &prefix)
{
    int n = 0;
    // Searching back from position 0 can match only at the start of the line.
    for (const std::string &line : Trace())
        n += line.rfind(prefix, 0) == 0;
    return n;
}

std::vector<uint8_t> ModuleTest::Screen()
{
    const uint8_t *pixels = GraphicsPixels();
    // A copy, so later drawing leaves it alone; pixel x, y is at y * screenWidth + x.
    return std::vector<uint8_t>(pixels, pixels + size_t(screenWidth) * screenHeight);
}
