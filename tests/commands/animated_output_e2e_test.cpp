// Files written from animated and transparent sources in the real viewer: Save, Resize
// and the dump give files that giflib, gifsicle and PIL read without a complaint, and
// the transparent index they carry names exactly the pixels the source has transparent.
#include <gif_lib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/animated_gifs.h"
#include "support/viewer_run.h"

namespace {

const char SAVE[] = "key CTRL+S\nwait 500\ntype o.gif\nkey ENTER\nwait 1500\n";
const char RESIZE[] = "key w\nwait 500\ntype 30 20 o.gif p\nkey ENTER\nwait 4500\n";
const char DUMP[] = "key CTRL+D\nwait 500\n";

// A python that has PIL, or "": the one on the PATH may be another than the system's.
std::string PilPython()
{
    for (const char *python : {"/usr/bin/python3", "python3"}) {
        std::string probe = std::string(python) + " -c 'import PIL' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return python;
    }
    return "";
}

// Two frames in tables of their own, played forever: the frames' colours are merged
// into one palette, heaviest first: the background that frame 1 lets show, then its
// colours, which index 3 (transparent in frame 1) names in the palette.
AnimatedGif TwoTables()
{
    AnimatedGif gif;
    gif.screenWidth = 12;
    gif.screenHeight = 10;
    gif.loop = 0;
    AnimatedFrame first;
    first.width = 12;
    first.height = 10;
    first.transparent = 3;
    first.pixel = [](int x, int y) { return (x + y * 12) % 3 == 0 ? 3 : 4 + (x + y) % 12; };
    for (int i = 0; i < 16; i++)
        first.local.insert(first.local.end(), {uint8_t(i * 15), uint8_t(200 - i * 9), 40});
    AnimatedFrame second;
    second.width = second.height = 2;
    second.local = {30, 60, 250, 250, 250, 250};
    gif.frames = {first, second};
    return gif;
}

// A file of one 12 x 10 image in four colours with entry 2 transparent; `twin` makes
// entry 3 the same colour as entry 2.
AnimatedGif Still(bool twin)
{
    AnimatedGif gif;
    gif.screenWidth = 12;
    gif.screenHeight = 10;
    gif.global = {10, 20, 30, 200, 0, 0, 0, 200, 0, 0, 0, 200};
    if (twin) {
        gif.global[10] = 200;
        gif.global[11] = 0;
    }
    AnimatedFrame f;
    f.width = 12;
    f.height = 10;
    f.transparent = 2;
    f.pixel = [](int x, int y) { return (x + y) % 4; };
    gif.frames = {f};
    return gif;
}

// What giflib reads of a written file: its images, whether an application extension
// came before the first, its first image and that image's transparent index.
struct Written {
    int images = 0;
    bool application = false;
    int width = 0, height = 0;
    int transparent = -1;
    std::vector<uint8_t> pixels;
};

bool ReadWritten(const std::string &path, Written &w)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1;
    if (ok) {
        w.images = gif->ImageCount;
        const SavedImage &image = gif->SavedImages[0];
        for (int i = 0; i < image.ExtensionBlockCount; i++)
            w.application |= image.ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE;
        w.width = image.ImageDesc.Width;
        w.height = image.ImageDesc.Height;
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK)
            w.transparent = gcb.TransparentColor;
        w.pixels.assign(image.RasterBits, image.RasterBits + size_t(w.width) * w.height);
    }
    DGifCloseFile(gif, &error);
    return ok;
}

}  // namespace

// Each writer of an animated file: one image, the loop block left out whole (not its
// name without its data), and gifsicle and PIL open it without a warning.
TEST_F(ViewerRun, FilesWrittenFromAnAnimatedFileOpenInOtherReaders)
{
    ASSERT_TRUE(WriteAnimatedGif(dir + "/a.gif", TwoTables()));
    std::string python = PilPython();
    const struct { const char *what, *script, *file, *config; int width, height; } cases[] = {
        {"saved", SAVE, "o.gif", "animate = no", 12, 10},
        {"saved playing", SAVE, "o.gif", "animate = yes", 12, 10},
        {"resized", RESIZE, "o.gif", "animate = yes", 30, 20},
        {"dumped", DUMP, "rama1.gif", "animate = yes", 12, 10},  // the whole view
    };
    for (const auto &c : cases) {
        unlink((dir + "/" + c.file).c_str());
        RunOptions options;
        options.configLines = {c.config};
        RunResult r = Run({"a.gif"}, std::string("wait 300\n") + c.script, options);
        std::string path = dir + "/" + c.file;
        Written w;
        ASSERT_TRUE(ReadWritten(path, w)) << c.what << TraceText(r);
        EXPECT_EQ(w.images, 1) << c.what;
        EXPECT_FALSE(w.application) << c.what;
        EXPECT_EQ(w.width, c.width) << c.what;
        EXPECT_EQ(w.height, c.height) << c.what;
        if (OnPath("gifsicle")) {
            EXPECT_EQ(Capture("gifsicle --info '" + path + "' 2>&1 >/dev/null"), "") << c.what;
        }
        if (!python.empty()) {
            std::string read = python + " -c 'import sys; from PIL import Image; "
                               "im = Image.open(sys.argv[1]); im.load(); "
                               "print(im.size[0], im.size[1], im.n_frames)' '" + path + "' 2>&1";
            EXPECT_EQ(Capture(read), std::to_string(c.width) + " " + std::to_string(c.height) + " 1\n")
                << c.what;
        }
        ExpectNoWorkingFiles(dir);
    }
    if (!OnPath("gifsicle") || python.empty())
        GTEST_SKIP() << "gifsicle or PIL is missing: only giflib read the files";
}

// The pixels the written file has transparent are those the source's first image has,
// through a table kept in place or compressed, in a save and a dump; none where the
// register also holds an opaque colour, or where the frames' tables were merged into a
// palette in which the source's index is a real colour.
TEST_F(ViewerRun, TheTransparentIndexNamesTheWrittenTransparentPixels)
{
    ASSERT_TRUE(WriteAnimatedGif(dir + "/s.gif", Still(false)));
    ASSERT_TRUE(WriteAnimatedGif(dir + "/twin.gif", Still(true)));
    ASSERT_TRUE(WriteAnimatedGif(dir + "/a.gif", TwoTables()));
    std::string python = PilPython();
    // The source's transparent index, and whether the written file can keep it.
    const struct { const char *what, *source, *script, *file; std::vector<std::string> config;
                   int index; bool kept; } cases[] = {
        {"kept in place", "s.gif", SAVE, "o.gif", {"compress = no"}, 2, true},
        {"compressed", "s.gif", SAVE, "o.gif", {"compress = yes"}, 2, true},
        {"compressed dump", "s.gif", DUMP, "rama1.gif", {"compress = yes"}, 2, true},
        {"twin colour", "twin.gif", SAVE, "o.gif", {"compress = yes"}, 2, false},
        {"merged", "a.gif", SAVE, "o.gif", {"animate = yes", "compress = no"}, 3, false},
        {"merged compressed", "a.gif", SAVE, "o.gif", {"animate = yes", "compress = yes"}, 3, false},
    };
    for (const auto &c : cases) {
        unlink((dir + "/" + c.file).c_str());
        RunOptions options;
        options.configLines = c.config;
        RunResult r = Run({c.source}, std::string("wait 300\n") + c.script, options);
        std::string path = dir + "/" + c.file;
        Written w;
        ASSERT_TRUE(ReadWritten(path, w)) << c.what << TraceText(r);
        Picture source;
        ASSERT_TRUE(ReadGifPicture(dir + "/" + c.source, source));
        std::vector<bool> expected, written;
        for (int y = 0; y < w.height; y++)
            for (int x = 0; x < w.width; x++) {
                expected.push_back(c.kept && source.pixels[size_t(y) * 12 + x] == c.index);
                written.push_back(w.transparent >= 0 && w.pixels[size_t(y) * w.width + x] == w.transparent);
            }
        EXPECT_EQ(written, expected) << c.what;
        if (!c.kept) {
            EXPECT_EQ(w.transparent, -1) << c.what;
        }
        if (!python.empty()) {              // PIL agrees on the count of clear pixels
            std::string count = python + " -c 'import sys; from PIL import Image; "
                                "im = Image.open(sys.argv[1]).convert(\"RGBA\"); "
                                "print(sum(1 for p in im.getdata() if p[3] == 0))' '" + path + "' 2>&1";
            int clear = 0;
            for (bool b : expected)
                clear += b;
            EXPECT_EQ(Capture(count), std::to_string(clear) + "\n") << c.what;
        }
    }
}
