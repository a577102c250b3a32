// The playback and the loader of animated files driven directly on the virtual clock:
// a file cut short while it plays, and a still read once with the animate setting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/animated_gifs.h"
#include "support/module_test.h"
#include "view/playback.h"

namespace {

struct PlaybackTest : ModuleTest {
    void SetUp() override
    {
        ModuleTest::SetUp();
        settings.animate = true;
    }

    // One pass of the command loop's wait, as often as the trace needs.
    void Idle(int passes)
    {
        for (int i = 0; i < passes; i++) {
            PlaybackIdle();
            PlatformDelay(5);
        }
    }

    std::string TraceText()
    {
        std::string text;
        for (const std::string &line : Trace())
            text += "\n" + line;
        return text;
    }

    // The numbers of the `frame N` lines.
    std::vector<int> Frames()
    {
        std::vector<int> frames;
        for (const std::string &line : Trace())
            if (line.rfind("frame ", 0) == 0)
                frames.push_back(std::stoi(line.substr(6)));
        return frames;
    }
};

// Six frames of noise, each more than the engine's read buffer, forever, 100 ms apart.
AnimatedGif Noisy()
{
    AnimatedGif gif;
    gif.screenWidth = gif.screenHeight = 160;
    gif.loop = 0;
    for (int i = 0; i < 256; i++)
        gif.global.insert(gif.global.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    for (int k = 0; k < 6; k++) {
        AnimatedFrame f;
        f.width = f.height = 160;
        f.pixel = [k](int x, int y) { return int((x * 131u + y * 977u + k * 51u) * 2654435761u >> 24); };
        gif.frames.push_back(f);
    }
    return gif;
}

struct CutCase {
    const char *what;
    int showing;                            // the frame on the screen when the file is cut
    int keep;                               // frames whose records stay whole
    bool inData;                            // cut half-way through the next frame's data
    int count;                              // the frames left
};

// The file is cut while it plays: the list shrinks with a message, and the frame numbers
// never go back but at a new loop.
TEST_F(PlaybackTest, AFileCutShortWhileItPlaysNeverGoesBack)
{
    const CutCase cases[] = {
        {"after frame 3", 3, 3, false, 3},
        {"inside frame 4", 3, 3, true, 4},      // frame 4 shows what is left of it
        {"inside frame 2", 3, 1, true, 2},      // found at the next loop
    };
    AnimatedGif gif = Noisy();
    std::vector<size_t> ends;               // where each frame's records end
    for (size_t k = 1; k <= gif.frames.size(); k++) {
        AnimatedGif part = gif;
        part.frames.resize(k);
        ASSERT_TRUE(WriteAnimatedGif(dir + "/part.gif", part));
        ends.push_back(ReadFile(dir + "/part.gif").size() - 1);     // less the trailer
    }
    int n = 0;
    for (const CutCase &c : cases) {
        std::string path = dir + "/cut" + std::to_string(n++) + ".gif";
        ASSERT_TRUE(WriteAnimatedGif(path, gif));
        std::string whole = ReadFile(path);
        int at = Add(path, true);
        MakeCurrent(at);
        size_t before = Frames().size();
        for (int i = 0; i < 400 && (Frames().size() == before || Frames().back() != c.showing); i++)
            Idle(1);
        ASSERT_EQ(Frames().back(), c.showing) << c.what;
        size_t cut = ends[size_t(c.keep - 1)];
        if (c.inData)
            cut += (ends[size_t(c.keep)] - cut) / 2;
        ASSERT_EQ(truncate(path.c_str(), off_t(cut)), 0);
        Idle(600);                          // three seconds: several loops
        std::vector<int> all = Frames();
        std::vector<int> frames(all.begin() + long(before), all.end());
        ASSERT_GE(frames.size(), 20u) << c.what;
        for (size_t i = 1; i < frames.size(); i++)
            ASSERT_TRUE(frames[i] == frames[i - 1] + 1 || frames[i] == 1)
                << c.what << ": frame " << frames[i] << " after " << frames[i - 1] << TraceText();
        EXPECT_EQ(*std::max_element(frames.end() - 12, frames.end()), c.count) << c.what;
        EXPECT_EQ(Count("message Frame " + std::to_string(c.count + 1) + " cannot be read"), 1)
            << c.what;
    }
}

// Bytes read by this process so far.
long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// With the setting a still file is read once, as without it: its first showing and
// going to it again do not look for its frames again.
TEST_F(PlaybackTest, AStillIsReadOnce)
{
    if (BytesRead() < 0)
        GTEST_SKIP() << "no /proc/self/io";
    TestGif still;
    still.width = 400;
    still.height = 300;
    still.bitsPerPixel = 8;
    still.pixel = [](int x, int y) { return int((x * 131u + y * 977u) * 2654435761u >> 24); };
    Add(Gif("other.gif"), true);            // to go away to
    long size = 0;
    long read[2] = {};
    for (bool animate : {false, true}) {
        std::string path = dir + (animate ? "/b.gif" : "/a.gif");
        ASSERT_TRUE(WriteTestGif(path, still));
        size = long(ReadFile(path).size());
        settings.animate = animate;
        long start = BytesRead();
        int at = Add(path, true);
        MakeCurrent(at);
        Idle(3);
        MakeCurrent(0);                     // away and back
        Idle(3);
        MakeCurrent(at);
        Idle(3);
        read[animate] = BytesRead() - start;
        EXPECT_EQ(Frames().size(), 0u);
    }
    ASSERT_GE(read[0], size);
    EXPECT_LT(read[1], read[0] + size / 2) << "without the setting " << read[0];
}

} // namespace
