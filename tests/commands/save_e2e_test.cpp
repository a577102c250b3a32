// Save and the dump in the real viewer: the files read back by giflib and ImageMagick,
// the dialog's refusals, and a disk that fills up.
#include <gif_lib.h>

#include <cstring>

#include "support/viewer_run.h"

namespace {

// Builds the driver commands for one save: open the dialog, type the name, confirm and wait for
// the write. The name goes into the script unchanged, so it may carry a directory, and the text
// ends in a newline so that callers can append further commands directly.
std::string SaveScript(const std::string &typed)
{
    return "key CTRL+S\nwait 500\ntype " + typed + "\nkey ENTER\nwait 1500\n";
}

// One press is an eighth of the +40% that the first test builds up, so eight of them in a row are
// needed there.
const char RED_PLUS[] = "click 553 97\nwait 600\n";

// The first image of a file with its header, read by giflib.
struct GifFile {
    std::string signature;
    int screenWidth = 0, screenHeight = 0, bits = 0, colours = 0;
    int width = 0, height = 0;
    // Starts at the value the tests reject, so a record that was not filled in fails the interlace
    // check instead of passing it.
    bool interlaced = true;
    std::vector<std::string> comments;      // the extensions before the image
    std::vector<uint8_t> rgb;               // the image's pixels through the global table
};

// Returns false if the file does not open or decode, has no image or no global table, or if its
// first image carries a table of its own. On false the record may be partly filled, so callers
// assert the result before looking at any field.
bool ReadGifFile(const std::string &path, GifFile &f)
{
    // The signature comes from the raw bytes, independent of giflib's decoding; a missing or short
    // file is caught by the open below.
    f.signature = ReadFile(path).substr(0, 6);
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return false;
    // The order of the tests matters: the image count and the table mean something after a
    // successful slurp, and the block below dereferences both the first image and the table.
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SColorMap;
    if (ok) {
        const SavedImage &image = gif->SavedImages[0];
        f.screenWidth = gif->SWidth;
        f.screenHeight = gif->SHeight;
        f.bits = gif->SColorMap->BitsPerPixel;
        f.colours = gif->SColorMap->ColorCount;
        f.width = image.ImageDesc.Width;
        f.height = image.ImageDesc.Height;
        f.interlaced = image.ImageDesc.Interlace;
        // giflib keeps each sub-block as an entry of its own and stores extensions that follow the
        // last image elsewhere. The function code is not looked at, so an application extension
        // would show up in this list too.
        for (int i = 0; i < image.ExtensionBlockCount; i++)
            f.comments.emplace_back(reinterpret_cast<char *>(image.ExtensionBlocks[i].Bytes),
                                    image.ExtensionBlocks[i].ByteCount);
        // DGifSlurp has already put interlaced rows into display order, so the index i runs left
        // to right and top to bottom for either kind of file.
        for (int i = 0; i < f.width * f.height; i++) {
            const GifColorType &c = gif->SColorMap->Colors[image.RasterBits[i]];
            f.rgb.insert(f.rgb.end(), {c.Red, c.Green, c.Blue});
        }
        // The pixels above were looked up in the global table. With a local table those colours
        // would be the wrong ones, so such a file is rejected.
        ok = image.ImageDesc.ColorMap == nullptr;
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// 40 x 30 in four colours, with a comment before the image and one after it.
TestGif Quarters()
{
    TestGif gif;
    gif.width = 40;
    gif.height = 30;
    gif.bitsPerPixel = 2;
    gif.colours = {200, 0, 0, 100, 0, 0, 10, 20, 30, 250, 250, 250};
    // Colour numbers by quarter: 0 top left, 1 top right, 2 bottom left, 3 bottom right. For
    // example (25, 20) gives 1 + 2 = 3, the near-white one.
    gif.pixel = [](int x, int y) { return (x < 20 ? 0 : 1) + (y < 15 ? 0 : 2); };
    gif.comment = true;
    return gif;
}

}  // namespace

// At zoom 2 with red at +40%: a 80 x 60 image of 2 x 2 squares filling its screen, the
// first comment, GIF87a and the adjusted table.
TEST_F(ViewerRun, SavedFileKeepsTheSourceExtensionsAndTheAdjustedColours)
{
    ASSERT_TRUE(WriteTestGif(dir + "/q.gif", Quarters()));
    std::string script = "wait 300\nkey u\nwait 500\n";
    for (int i = 0; i < 8; i++)
        script += RED_PLUS;
    RunResult r = Run({"q.gif"}, script + SaveScript("t.gif"));
    EXPECT_GE(TraceFind(r, "prompt Writing file `t.gif' W = 80, H = 60 ..."), 0) << TraceText(r);
    GifFile f;
    ASSERT_TRUE(ReadGifFile(dir + "/t.gif", f)) << TraceText(r);
    EXPECT_EQ(f.signature, "GIF87a");
    EXPECT_EQ(f.screenWidth, 80);
    EXPECT_EQ(f.screenHeight, 60);
    EXPECT_EQ(f.width, 80);
    EXPECT_EQ(f.height, 60);
    EXPECT_FALSE(f.interlaced);
    // Comparing the whole list also shows that the comment after the image was not moved in front
    // of it: that would make a second entry.
    EXPECT_EQ(f.comments, std::vector<std::string>{"made for a test"});
    // Red alone changes: 100 becomes 140 and 10 becomes 14. For 200 and 250 the factor 1.4 would
    // pass 255 (280 and 350), and they are expected to keep their value.
    const uint8_t quarter[4][3] = {{200, 0, 0}, {140, 0, 0}, {14, 20, 30}, {250, 250, 250}};
    std::vector<uint8_t> expected;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 80; x++) {
            // The same quarters as in the source with both halves doubled: (40, 29) falls in
            // quarter 1, the top right.
            const uint8_t *c = quarter[(x < 40 ? 0 : 1) + (y < 30 ? 0 : 2)];
            expected.insert(expected.end(), c, c + 3);
        }
    EXPECT_TRUE(f.rgb == expected);
    // A second decoder checks the same bytes where ImageMagick is installed; elsewhere the giflib
    // comparison stands alone. The raw output is one red, green, blue triple per pixel, laid out
    // like the expected vector.
    if (OnPath("convert")) {
        std::string magick = Capture("convert '" + dir + "/t.gif' +repage rgb:- 2>/dev/null");
        EXPECT_TRUE(magick == std::string(expected.begin(), expected.end()))
            << "ImageMagick reads another picture";
    }
    ExpectNoWorkingFiles(dir);
}

// Saves one 16-colour picture under both settings of compress. The table size must differ, 256
// entries against 16, while each pixel keeps its colour.
TEST_F(ViewerRun, SixteenColoursAreWrittenWithTheTableTheViewerKept)
{
    TestGif gif;
    gif.bitsPerPixel = 4;
    ASSERT_TRUE(WriteTestGif(dir + "/g.gif", gif));
    const struct { const char *compress; int bits, colours; } cases[] = {{"yes", 8, 256}, {"no", 4, 16}};
    for (const auto &c : cases) {
        // The "yes" case adds no configuration line, so it also relies on compress being on by
        // default.
        RunOptions options;
        if (std::string(c.compress) == "no")
            options.configLines = {"compress = no"};
        Run({"g.gif"}, "wait 300\n" + SaveScript("out.gif"), options);
        GifFile f;
        ASSERT_TRUE(ReadGifFile(dir + "/out.gif", f)) << c.compress;
        EXPECT_EQ(f.bits, c.bits) << c.compress;
        EXPECT_EQ(f.colours, c.colours) << c.compress;
        Picture source, saved;
        ASSERT_TRUE(ReadGifPicture(dir + "/g.gif", source));
        ASSERT_TRUE(ReadGifPicture(dir + "/out.gif", saved));
        // Colours are compared, not colour numbers, because the saved table may hold the same
        // colours at other positions.
        for (size_t i = 0; i < source.pixels.size(); i++)
            ASSERT_EQ(std::memcmp(&source.palette[source.pixels[i] * 3], &f.rgb[i * 3], 3), 0)
                << c.compress << " pixel " << i;
        // The bits test in the loop condition skips this for the 16-entry table. Components are
        // unsigned, so a sum of 0 means black: entries 0 to 239 must be black, which leaves 240 to
        // 255 for the picture's sixteen colours.
        for (int i = 0; c.bits == 8 && i < 256 - 16; i++)
            EXPECT_EQ(saved.palette[i * 3] + saved.palette[i * 3 + 1] + saved.palette[i * 3 + 2], 0) << i;
    }
}

// Takes a dump of the plain view, one after zooming and one after scrolling right, and compares
// each with a snapshot of the screen taken just after it.
TEST_F(ViewerRun, ThreeDumpsHoldTheViewAreaAndReplaceOlderOnes)
{
    TestGif gif;
    gif.width = 700;                        // wider than the 512-pixel view
    gif.height = 300;
    gif.bitsPerPixel = 8;
    // The number changes every 3 columns and on every row, so a dump shifted by a row, or by a few
    // columns, does not match the snapshot.
    gif.pixel = [](int x, int y) { return (x / 3 + y * 5) % 256; };
    ASSERT_TRUE(WriteTestGif(dir + "/w.gif", gif));
    // This text is no GIF, so reading rama2.gif as a picture below succeeds only if the dump
    // replaced it. It also shows that numbering does not skip a name that exists.
    WriteFile(dir + "/rama2.gif", "an older dump");
    RunOptions options;
    options.driverLines = {"mouse = no"};
    RunResult r = Run({"w.gif"}, "wait 300\nkey CTRL+D\nwait 500\nsnap one\nkey u\nwait 500\n"
                                 "key CTRL+D\nwait 500\nsnap two\nkey RIGHT\nwait 1000\n"
                                 "key CTRL+D\nwait 500\nsnap three\n", options);
    EXPECT_TRUE(InOrder(r, {"message Dumping ...", "message rama1.gif", "message Dumping ...",
                            "message rama2.gif", "message Dumping ...", "message rama3.gif"}))
        << TraceText(r);
    const char *snaps[] = {"one", "two", "three"};
    // Unzoomed, the 300 rows fit in the view. At zoom 2 there would be 600, so the view's 459 rows
    // limit the dump.
    const int rows[] = {300, 459, 459};     // every row of the view, zoomed or not
    for (int k = 0; k < 3; k++) {
        Picture dump, snap;
        std::string name = "rama" + std::to_string(k + 1) + ".gif";
        ASSERT_TRUE(ReadGifPicture(dir + "/" + name, dump)) << name;
        ASSERT_TRUE(ReadGifPicture(dir + "/snaps/" + snaps[k] + ".gif", snap));
        EXPECT_EQ(ReadFile(dir + "/" + name).substr(0, 6), "GIF87a");
        ASSERT_EQ(dump.width, 512) << name;
        ASSERT_EQ(dump.height, rows[k]) << name;
        int wrong = 0;
        // The view starts at column 3, row 19 of the 640-wide screen, so dump pixel (0, 0) is
        // snapshot pixel 19 * 640 + 3 = 12163. Colour numbers are compared here, not colours.
        for (int y = 0; y < dump.height; y++)
            for (int x = 0; x < dump.width; x++)
                wrong += dump.pixels[size_t(y) * 512 + x] != snap.pixels[size_t(19 + y) * 640 + 3 + x];
        EXPECT_EQ(wrong, 0) << name;
    }
}

// In full screen a picture smaller than the screen is dumped as it is shown: its own
// rows and columns from the screen's corner, no row of the screen below it.
TEST_F(ViewerRun, AFullScreenDumpHoldsThePictureShown)
{
    TestGif gif;
    gif.width = 200;
    gif.height = 100;
    gif.bitsPerPixel = 8;
    gif.pixel = [](int x, int y) { return (x + y * 3) % 256; };
    ASSERT_TRUE(WriteTestGif(dir + "/s.gif", gif));
    RunOptions options;
    options.driverLines = {"mouse = no"};
    RunResult r = Run({"s.gif"}, "wait 300\nkey f\nwait 500\nkey CTRL+D\nwait 500\nsnap shown\n", options);
    Picture dump, snap;
    ASSERT_TRUE(ReadGifPicture(dir + "/rama1.gif", dump)) << TraceText(r);
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/shown.gif", snap));
    ASSERT_EQ(dump.width, 200);
    ASSERT_EQ(dump.height, 100);
    int wrong = 0;
    // Full screen has no view offset: dump pixel (10, 2) is at 2 * 200 + 10 = 410 and its partner
    // in the snapshot at 2 * 640 + 10 = 1290.
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++)
            wrong += dump.pixels[size_t(y) * 200 + x] != snap.pixels[size_t(y) * 640 + x];
    EXPECT_EQ(wrong, 0);
}

// Goes through the dialog three times in one run: left with Escape, given a name whose nine-letter
// base breaks the DOS limit of eight, and given a valid name behind a directory. The last one also
// shows that saving still works after the first two.
TEST_F(ViewerRun, CancelledOrRefusedNamesWriteNothingAndRedraw)
{
    ASSERT_TRUE(WriteTestGif(dir + "/q.gif", Quarters()));
    mkdir((dir + "/sub").c_str(), 0755);
    RunOptions options;
    options.driverLines = {"mouse = no"};
    RunResult r = Run({"q.gif"}, "wait 300\nsnap start\nkey CTRL+S\nwait 500\nkey ESC\nwait 800\n"
                                 "snap cancelled\n" + SaveScript("abcdefghi.gif") +
                                 SaveScript("sub/ok.gif"), options);
    EXPECT_GE(TraceFind(r, "prompt File name abcdefghi.gif is not valid DOS name"), 0) << TraceText(r);
    EXPECT_TRUE(FileExists(dir + "/sub/ok.gif")) << "a directory before a valid name is fine";
    EXPECT_FALSE(FileExists(dir + "/abcdefghi.gif"));
    // Looks at every name, not just the one typed, so a file written under a shortened form such
    // as abcdefgh.gif is caught as well.
    for (const std::string &name : ListDir(dir))
        EXPECT_TRUE(name.find(".gif") == std::string::npos || name == "q.gif") << name;
    ExpectNoWorkingFiles(dir);
    Picture start, cancelled;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/start.gif", start));
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/cancelled.gif", cancelled));
    // Covers exactly the 40 x 30 picture at its place in the view, so the rest of the screen may
    // differ.
    for (int y = 0; y < 30; y++)
        EXPECT_EQ(std::memcmp(&start.pixels[(19 + y) * 640 + 3], &cancelled.pixels[(19 + y) * 640 + 3], 40), 0)
            << "the picture is drawn again, row " << y;
    EXPECT_TRUE(start.palette == cancelled.palette) << "the palette is the image's again";
}

// The picture is flipped left to right before it is saved over the file it was read from, so the
// old and the new content can be told apart.
TEST_F(ViewerRun, SaveOntoItsOwnSourceGivesTheNewPicture)
{
    ASSERT_TRUE(WriteTestGif(dir + "/q.gif", Quarters()));
    Run({"q.gif"}, "wait 300\nkey h\nwait 800\n" + SaveScript("q.gif"));
    Picture saved;
    ASSERT_TRUE(ReadGifPicture(dir + "/q.gif", saved));
    ASSERT_EQ(saved.width, 40);
    // Red is 200 in the source's left quarter and 100 in its right one. Finding 100 at the first
    // pixel proves that the flipped picture was written and the old file did not simply stay.
    EXPECT_EQ(saved.palette[saved.pixels[0] * 3], 100) << "the top-left is the right quarter";
    ExpectNoWorkingFiles(dir);
}

// The file may not grow past 300000 bytes: the save fails, the older file is kept.
TEST_F(ViewerRun, SaveThatFailsPartWayKeepsTheOlderFileByteForByte)
{
    TestGif gif;
    gif.width = 1000;
    gif.height = 1000;
    gif.bitsPerPixel = 8;
    // Noise that LZW can hardly shrink, so a million pixels run into the size limit; a regular
    // pattern could fit and the save would succeed. The products wrap in 32 bits, and bits 7 to 14
    // give the colour number: (1, 0) gives 243.
    gif.pixel = [](int x, int y) { return int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 7) & 255; };
    ASSERT_TRUE(WriteTestGif(dir + "/noise.gif", gif));
    std::string older = "an older picture of the user's";
    WriteFile(dir + "/keep.gif", older);
    RunOptions options;
    options.fileSizeLimit = 300000;
    options.driverLines = {"mouse = no"};
    RunResult r = Run({"noise.gif"}, "wait 300\nsnap before\n" + SaveScript("keep.gif") + "snap after\n",
                      options);
    EXPECT_GE(TraceFind(r, "message Write fail"), 0) << TraceText(r);
    EXPECT_EQ(ReadFile(dir + "/keep.gif"), older);
    ExpectNoWorkingFiles(dir);
    Picture before, after;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/before.gif", before));
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", after));
    // The picture is larger than the view in both directions, so the whole 512 x 459 area has to
    // be as it was before the failed save.
    for (int y = 0; y < 459; y++)
        ASSERT_EQ(std::memcmp(&before.pixels[size_t(19 + y) * 640 + 3], &after.pixels[size_t(19 + y) * 640 + 3], 512), 0)
            << "row " << y;
}

// An interlaced source with extensions of two sub-blocks each: the saved file has the
// rows in display order without the interlace flag, the comment's first block, and no
// application extension (its first block is only its name).
TEST_F(ViewerRun, SaveOfAnInterlacedSourceWithLongExtensions)
{
    int error = 0;
    GifFileType *out = EGifOpenFileName((dir + "/i.gif").c_str(), false, &error);
    ASSERT_NE(out, nullptr);
    // giflib wants a power of two here, matching the 4 bits given in the screen descriptor. The
    // descriptor call takes a copy, so this map stays the test's own to free.
    ColorMapObject *map = GifMakeMapObject(16, nullptr);
    for (int i = 0; i < 16; i++)
        map->Colors[i] = {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5)};
    ASSERT_EQ(EGifPutScreenDesc(out, 32, 24, 4, 0, map), GIF_OK);
    const struct { int code; const char *blocks[2]; } extensions[] = {
        {COMMENT_EXT_FUNC_CODE, {"first part", "second part"}},
        {APPLICATION_EXT_FUNC_CODE, {"NETSCAPE2.0", "\x01\x00\x00"}},
    };
    for (const auto &e : extensions) {
        EGifPutExtensionLeader(out, e.code);
        EGifPutExtensionBlock(out, int(std::strlen(e.blocks[0])), e.blocks[0]);
        // The second application block contains zero bytes, where strlen would stop after 1, so
        // the lengths are given outright: 11 for the comment's second part and 3 for this one.
        EGifPutExtensionBlock(out, e.code == COMMENT_EXT_FUNC_CODE ? 11 : 3, e.blocks[1]);
        EGifPutExtensionTrailer(out);
    }
    ASSERT_EQ(EGifPutImageDesc(out, 0, 0, 32, 24, true, nullptr), GIF_OK);
    // Interlaced files hold their rows in pass order: 0, 8, 16, then 4, 12, 20, ...
    const int order[] = {0, 8, 16, 4, 12, 20, 2, 6, 10, 14, 18, 22, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23};
    // giflib writes lines in the order it gets them and does not interlace by itself. The pixels
    // are therefore computed from the display row y: the second line written is row 8 and starts
    // with colour 8.
    for (int y : order) {
        GifPixelType row[32];
        for (int x = 0; x < 32; x++)
            row[x] = GifPixelType((x / 4 + y) % 16);
        ASSERT_EQ(EGifPutLine(out, row, 32), GIF_OK);
    }
    // Closing writes the end of the file, so it has to come before the viewer opens it.
    EGifCloseFile(out, &error);
    GifFreeMapObject(map);

    RunOptions options;
    // Even with this setting the saved file is expected to come out without the interlace flag.
    options.configLines = {"interlaced = yes"};
    Run({"i.gif"}, "wait 300\n" + SaveScript("o.gif"), options);
    GifFile f;
    ASSERT_TRUE(ReadGifFile(dir + "/o.gif", f));
    EXPECT_FALSE(f.interlaced);
    // One entry is all that may remain: the comment's second block or either application block
    // would each add another.
    EXPECT_EQ(f.comments, std::vector<std::string>{"first part"});
    Picture source;
    ASSERT_TRUE(ReadGifPicture(dir + "/i.gif", source));     // giflib leaves pass order
    int wrong = 0;
    // The expected colour comes from the drawing formula in display coordinates, so rows left in
    // pass order would count as wrong: (5, 10) must have colour (1 + 10) % 16 = 11.
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 32; x++) {
            const uint8_t *c = &source.palette[((x / 4 + y) % 16) * 3];
            wrong += std::memcmp(c, &f.rgb[(size_t(y) * 32 + x) * 3], 3) != 0;
        }
    EXPECT_EQ(wrong, 0);
}

// A source whose 40 x 30 image sits at (10, 5) of a 100 x 80 screen: every file written
// has a logical screen of the image's own size with the image at (0, 0), whether saved,
// zoomed, turned, resized or dumped.
TEST_F(ViewerRun, EveryFileWrittenHasTheImageSizeAsItsLogicalScreen)
{
    int error = 0;
    GifFileType *out = EGifOpenFileName((dir + "/off.gif").c_str(), false, &error);
    ASSERT_NE(out, nullptr);
    ColorMapObject *map = GifMakeMapObject(16, nullptr);
    for (int i = 0; i < 16; i++)
        map->Colors[i] = {uint8_t(i * 16), uint8_t(i * 8), uint8_t(255 - i * 16)};
    ASSERT_EQ(EGifPutScreenDesc(out, 100, 80, 4, 0, map), GIF_OK);
    // The offset (10, 5) and the larger screen are what must not reach the output, which is why
    // the source has both.
    ASSERT_EQ(EGifPutImageDesc(out, 10, 5, 40, 30, false, nullptr), GIF_OK);
    for (int y = 0; y < 30; y++) {
        GifPixelType row[40];
        for (int x = 0; x < 40; x++)
            row[x] = GifPixelType((x / 5 + y / 5) % 16);
        ASSERT_EQ(EGifPutLine(out, row, 40), GIF_OK);
    }
    EGifCloseFile(out, &error);
    GifFreeMapObject(map);

    const struct { const char *what, *script, *file; int width, height; } cases[] = {
        {"saved", "key CTRL+S\nwait 500\ntype o.gif\nkey ENTER\nwait 1500\n", "o.gif", 40, 30},
        {"zoomed", "key u\nwait 500\nkey CTRL+S\nwait 500\ntype o.gif\nkey ENTER\nwait 1500\n",
         "o.gif", 80, 60},
        {"turned", "key CTRL+R\nwait 800\nkey CTRL+S\nwait 500\ntype o.gif\nkey ENTER\nwait 1500\n",
         "o.gif", 30, 40},
        {"resized", "key w\nwait 500\ntype 300 400 o.gif p\nkey ENTER\nwait 4500\n", "o.gif", 300, 400},
        {"dumped", "key CTRL+D\nwait 500\n", "rama1.gif", 40, 30},   // the whole view
    };
    for (const auto &c : cases) {
        // Four of the cases write o.gif. Without this, a file left by the case before could stand
        // in for one that was not written; a name that does not exist yet does no harm.
        unlink((dir + "/" + c.file).c_str());
        RunResult r = Run({"off.gif"}, std::string("wait 300\n") + c.script);
        // Read with giflib directly because the image's offset is checked too, and GifFile has no
        // field for it.
        GifFileType *gif = DGifOpenFileName((dir + "/" + c.file).c_str(), &error);
        ASSERT_NE(gif, nullptr) << c.what << TraceText(r);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK) << c.what;
        // A reference into giflib's own data, so the checks that use it must come before the file
        // is closed.
        const GifImageDesc &image = gif->SavedImages[0].ImageDesc;
        EXPECT_EQ(gif->SWidth, c.width) << c.what;
        EXPECT_EQ(gif->SHeight, c.height) << c.what;
        EXPECT_EQ(image.Width, c.width) << c.what;
        EXPECT_EQ(image.Height, c.height) << c.what;
        EXPECT_EQ(image.Left, 0) << c.what;
        EXPECT_EQ(image.Top, 0) << c.what;
        DGifCloseFile(gif, &error);
        if (OnPath("identify")) {           // ImageMagick sees the page as the picture
            // The format gives the page size and then the signed offset, so the zoomed case must
            // print "80 60 +0 +0".
            EXPECT_EQ(Capture("identify -format '%W %H %X %Y' '" + dir + "/" + c.file + "' 2>/dev/null"),
                      std::to_string(c.width) + " " + std::to_string(c.height) + " +0 +0")
                << c.what;
        }
        ExpectNoWorkingFiles(dir);
    }
}
