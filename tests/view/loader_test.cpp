
/*
 * Loads small GIFs, most of them written on the spot, through LoadGif and checks the record, the
 * row store, the screen and the error code that result. The fixture's Load keeps the records it
 * gets, and TearDown releases them and then expects the store to be empty, so a leaked block fails
 * the test that caused it. ExpectSamePicture is the common yardstick: it compares colours with
 * giflib's own decoding, not pixel numbers, since the loader may renumber them. Foreground loads
 * finish in one call, while background loads are called again until they return a record or the
 * loader is idle.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "view/harness.h"

namespace {

// Adds a trace file and the ownership of loaded records to the view fixture.
struct LoaderTest : ViewTest {
    // Records still to be released. A test that releases one itself must take it out of here, or
    // TearDown releases it twice.
    std::vector<ImageRecord *> loaded;
    std::string trace;

    void SetUp() override
    {
        // The trace lies in the temporary directory, which exists only after this call. That is
        // why the headless platform is set up a second time with the trace's path, and the screen
        // opened again after it.
        ViewTest::SetUp();
        trace = Path("trace.txt");
        PlatformUseHeadless(trace.c_str());
        OpenScreen(2);
    }

    void TearDown() override
    {
        for (ImageRecord *r : loaded)
            ReleaseImage(r);
        // Checked before the base class closes the store, while a block left behind can still be
        // seen. Tests that take buffers of their own must free them before they end.
        EXPECT_EQ(BuffersInUse(), 0);
        ViewTest::TearDown();
    }

    // With background set, a null result can mean either that the load is still under way or that
    // it failed; LoaderIdle tells the two apart.
    ImageRecord *Load(const std::string &path, int background = 0)
    {
        ImageRecord *r = LoadGif(path.c_str(), background);
        if (r)
            loaded.push_back(r);
        return r;
    }

    int TraceLines(const std::string &event)
    {
        std::string all = ReadFile(trace);
        int count = 0;
        // The blank before and the line end after make the event match to its end: "beep 1" does
        // not count a line with "beep 12".
        for (size_t at = all.find(" " + event + "\n"); at != std::string::npos;
             at = all.find(" " + event + "\n", at + 1))
            count++;
        return count;
    }
};

// The stored pixels, taken through the record's colours, are the file's own picture.
void ExpectSamePicture(const ImageRecord *record, const Picture &picture)
{
    ASSERT_EQ(record->width, picture.width);
    ASSERT_EQ(record->height, picture.height);
    ASSERT_EQ(record->blockCount, BlockCount(picture.width, picture.height));
    std::vector<uint8_t> block(BLOCK_CAPACITY);
    // The picture row at which the current block starts, as the index i counts from the block's
    // own first row.
    int y = 0;
    for (int k = 0; k < record->blockCount; k++) {
        int rows = RowsInBlock(record->width, record->height, k);
        int bytes = rows * record->width;
        ASSERT_EQ(ReadBuf(record->blocks[k], block.data(), 0, unsigned(bytes)), bytes);
        for (int i = 0; i < bytes; i++) {
            uint8_t stored = block[i];
            uint8_t want = picture.pixels[size_t(y) * record->width + i];
            // Registers below paletteBase are not the picture's own, so no stored pixel may use
            // them here.
            ASSERT_GE(stored, record->paletteBase);
            // Compares three colour bytes, so moved or merged table entries still pass as long as
            // the colour is the same.
            ASSERT_EQ(0, std::memcmp(record->colourMap->rgb[stored], &picture.palette[want * 3], 3))
                << "pixel " << i % record->width << "," << y + i / record->width;
        }
        y += rows;
    }
    // The blocks together must cover the height exactly, with no row missing or stored twice.
    EXPECT_EQ(y, picture.height);
}

// Neighbouring rows differ by 7 and neighbouring columns by 3, so a row or column stored one place
// off shows up at once. From 256 columns on, a single row has all 256 values.
TestGif Pattern(int width, int height)
{
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.bitsPerPixel = 8;
    gif.pixel = [](int x, int y) { return (x * 3 + y * 7) % 256; };
    return gif;
}

// The block count and the number of rows in the last block expected for a picture size.
struct LayoutCase {
    int width, height, blocks, lastRows;
};

// For 1024 x 768, 31 rows fit in a block: 24 full blocks hold 744 rows and the 25th the last 24.
// The largest size accepted, 3000 x 3000, gives 300 blocks of 10 rows.
TEST_F(LoaderTest, BlocksOfWholeRows)
{
    const LayoutCase cases[] = {
        {640, 480, 10, 21}, {1000, 64, 2, 32}, {1024, 768, 25, 24}, {100, 100, 1, 100},
        {3000, 3000, 300, 10},
    };
    for (const LayoutCase &c : cases) {
        std::string path = Gif("layout.gif", Pattern(c.width, c.height));
        ImageRecord *r = Load(path);
        ASSERT_NE(r, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(r->blockCount, c.blocks);
        EXPECT_EQ(RowsInBlock(c.width, c.height, c.blocks - 1), c.lastRows);
        Picture picture;
        ASSERT_TRUE(ReadGifPicture(path, picture));
        ExpectSamePicture(r, picture);
        // Released here, so that the store is seen to be empty after each size; the list is then
        // cleared to keep TearDown from releasing the record again.
        ReleaseImage(r);
        loaded.clear();
        EXPECT_EQ(BuffersInUse(), 0);
    }
}

// Zoom and scroll start from other values to show that a foreground load sets them back.
TEST_F(LoaderTest, ForegroundLoadDrawsAsItDecodes)
{
    std::string path = Gif("vga.gif", Pattern(640, 480));
    zoomFactor = 3;
    scrollX = scrollY = 40;
    ImageRecord *r = Load(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(zoomFactor, 1.0f);
    EXPECT_EQ(scrollX, 0);
    EXPECT_EQ(scrollY, 0);
    EXPECT_TRUE(pictureChanged);
    EXPECT_TRUE(LoaderIdle());
    // The view has 512 columns and 459 rows, so part of the 640 x 480 picture stays outside it.
    // Rows 50 and 51 lie on either side of the first block's end, and 458 is the last row in view.
    EXPECT_EQ(viewWidth, 512);
    EXPECT_EQ(viewLastRow, 458);
    // 256 distinct colours: the stored pixels are the file's.
    const int rows[] = {0, 50, 51, 200, 458};
    for (int y : rows)
        for (int x : {0, 17, 511})
            EXPECT_EQ(ScreenAt(viewLeft + x, viewTop + y), (x * 3 + y * 7) % 256) << x << "," << y;
}

// Either side alone is enough for the refusal; the other is kept at 10.
TEST_F(LoaderTest, SizesAboveThreeThousandAreTooLarge)
{
    const int sizes[][2] = {{3001, 10}, {10, 3001}};
    for (const auto &s : sizes) {
        lastError = 0;
        EXPECT_EQ(Load(Gif("large.gif", Pattern(s[0], s[1]))), nullptr);
        EXPECT_EQ(lastError, ERR_TOO_LARGE);
        EXPECT_TRUE(LoaderIdle());
        EXPECT_EQ(BuffersInUse(), 0);
    }
}

// The error code is set beforehand to show that the refusal leaves it alone. A caller thus gets
// null without a new code, and the user a message and a beep.
TEST_F(LoaderTest, InterlacedIsRefusedWithoutAnErrorCode)
{
    TestGif gif = Pattern(40, 30);
    gif.interlaced = true;
    std::string path = Gif("inter.gif", gif);
    for (int background : {0, 1}) {
        lastError = ERR_READ;
        long start = PlatformMillis();
        EXPECT_EQ(Load(path, background), nullptr);
        EXPECT_EQ(lastError, ERR_READ);
        // The refusal takes at least three seconds on the platform's clock, in the background too.
        EXPECT_GE(PlatformMillis() - start, 3000);
        EXPECT_TRUE(LoaderIdle());
        EXPECT_EQ(BuffersInUse(), 0);
    }
    EXPECT_EQ(TraceLines("message Interlaced!"), 2);
    EXPECT_EQ(TraceLines("beep 1"), 2);
}

// With the interlaced setting on, the rows land in display order, in the foreground
// (drawn as they come) and in the background (one block's worth of rows a call).
TEST_F(LoaderTest, InterlacedFilesLoadInDisplayOrderWhenSwitchedOn)
{
    settings.interlaced = true;
    // Sizes where the passes fall on the edges of blocks: several blocks (R' = 32 and
    // R' = 51), fewer rows than a pass step, a single row.
    const struct { int width, height; } sizes[] = {{1000, 100}, {640, 480}, {40, 30}, {9, 3}, {5, 1}};
    for (const auto &size : sizes) {
        TestGif gif = Pattern(size.width, size.height);
        gif.interlaced = true;
        std::string path = Gif("inter.gif", gif);
        Picture picture;
        ASSERT_TRUE(ReadGifPicture(path, picture));

        ImageRecord *r = Load(path);
        ASSERT_NE(r, nullptr) << size.width << "x" << size.height;
        ExpectSamePicture(r, picture);
        // Steps of 7 reach rows from all four interlace passes, since 7 and the pass step of 8
        // have no common factor.
        for (int y = 0; y < size.height && y <= viewLastRow; y += 7)
            EXPECT_EQ(ScreenAt(viewLeft, viewTop + y), (y * 7) % 256) << y;

        // Wipes what the foreground load drew, so that the count of zero pixels below shows that
        // the background load drew nothing.
        cleardevice();
        int calls = 1, blocks = BlockCount(size.width, size.height);
        r = Load(path, 1);
        // The limit ends the test if the loader never finishes. The first call only opens the file
        // and each further one stores a block: 1000 x 100 has four blocks and takes five calls.
        while (!r && calls <= blocks + 1) {
            r = Load(path, 1);
            calls++;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(calls, 1 + blocks) << size.width << "x" << size.height;
        ExpectSamePicture(r, picture);
        const uint8_t *pixels = GraphicsPixels();
        EXPECT_EQ(std::count(pixels, pixels + 640 * 480, 0), 640 * 480);
    }
    EXPECT_EQ(TraceLines("message Interlaced!"), 0);
}

TEST_F(LoaderTest, SharedInterlacedSampleIsTheRegularOnesPicture)
{
    settings.interlaced = true;
    Picture regular;
    ASSERT_TRUE(ReadGifPicture(SampleGif("hippopotamus.regular.gif"), regular));
    ImageRecord *r = Load(SampleGif("hippopotamus.interlaced.gif"));
    ASSERT_NE(r, nullptr);
    ExpectSamePicture(r, regular);
}

// Half of the data is gone, so decoding fails part of the way through. The blocks taken up to then
// must be given back and the loader be ready for another file.
TEST_F(LoaderTest, TruncatedInterlacedFileLeavesNoBlockBehind)
{
    settings.interlaced = true;
    TestGif gif = Pattern(1000, 100);
    gif.interlaced = true;
    std::string path = Gif("inter.gif", gif);
    std::string data = ReadFile(path);
    WriteFile(path, data.substr(0, data.size() / 2));
    lastError = 0;
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_EQ(lastError, ERR_MISC);
    EXPECT_EQ(BuffersInUse(), 0);
    EXPECT_TRUE(LoaderIdle());
}

// The file with a comment extension is compared with the decoding of a plain file of the same
// pattern.
TEST_F(LoaderTest, ExtensionsChangeNothing)
{
    TestGif gif = Pattern(70, 40);
    gif.comment = true;
    std::string path = Gif("comment.gif", gif);
    ImageRecord *r = Load(path);
    ASSERT_NE(r, nullptr);
    Picture picture;
    ASSERT_TRUE(ReadGifPicture(Gif("plain.gif", Pattern(70, 40)), picture));
    ExpectSamePicture(r, picture);
}

// The global table holds greys and the local one strong colours, so use of the wrong table shows
// at once. The second round has no global table at all.
TEST_F(LoaderTest, LocalColourTableIsTheImagesOwn)
{
    TestGif gif;
    gif.bitsPerPixel = 2;
    gif.colours = {0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30};
    gif.localColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    for (bool global : {true, false}) {
        gif.globalTable = global;
        std::string path = Gif("local.gif", gif);
        ImageRecord *r = Load(path);
        ASSERT_NE(r, nullptr) << "global table " << global;
        Picture picture;
        ASSERT_TRUE(ReadGifPicture(path, picture));
        EXPECT_EQ(picture.palette[0], 255);     // giflib's decoding uses the local table
        ExpectSamePicture(r, picture);
        // The screen shows those colours too.
        const uint8_t *reg = GraphicsPalette() + 3 * ScreenAt(viewLeft, viewTop);
        // The top left pixel is red; the display's registers have 6 bits, so 255 becomes 63.
        EXPECT_EQ(reg[0], 63);
        EXPECT_EQ(reg[1], 0);
    }
}

// A GIF of one image written byte by byte: a two-colour global table (or none) and an
// image whose data is only a clear code and the end code.
std::string RawGif(int width, int height, bool table, bool image)
{
    std::string b = "GIF89a";
    // GIF stores its 16-bit numbers with the low byte first.
    auto word = [&](int v) { b += char(v & 255); b += char(v >> 8); };
    // The screen size stays at least 1, so that a zero size stands in the image descriptor alone.
    word(std::max(width, 1));
    word(std::max(height, 1));
    // The top bit announces a global table; the size bits left at 0 mean two entries.
    b += char(table ? 0x80 : 0x00);
    b += '\0';
    b += '\0';
    if (table)
        b += std::string("\0\0\0\xff\xff\xff", 6);
    if (image) {
        b += ',';
        word(0);
        word(0);
        word(width);
        word(height);
        b += '\0';
        // Code size 2 makes 4 the clear code and 5 the end code, of 3 bits each: 4 + 5 * 8 = 44,
        // or 0x2c. The length is given because a zero byte would otherwise end the string.
        b += std::string("\x02\x01\x2c\x00", 4);
    }
    b += ';';
    return b;
}

// A file's bytes and the value lastError must have after the refusal.
struct RefusedCase {
    const char *what;
    std::string bytes;
    uint8_t error;
};

// The codes tell two kinds of failure apart: ERR_OPEN for a file that is missing or is no GIF,
// ERR_MISC for a GIF that opens but has no picture to show.
TEST_F(LoaderTest, FilesWithoutAUsablePictureAreRefused)
{
    const RefusedCase cases[] = {
        {"no colour table", RawGif(4, 4, false, true), ERR_MISC},
        {"width 0", RawGif(0, 4, true, true), ERR_MISC},
        {"height 0", RawGif(4, 0, true, true), ERR_MISC},
        {"no image", RawGif(4, 4, true, false), ERR_MISC},
        {"not a GIF", "just some text, long enough to be read", ERR_OPEN},
        {"empty file", "", ERR_OPEN},
    };
    for (const RefusedCase &c : cases) {
        std::string path = Path("refused.gif");
        WriteFile(path, c.bytes);
        lastError = 0;
        EXPECT_EQ(Load(path), nullptr) << c.what;
        EXPECT_EQ(lastError, c.error) << c.what;
        EXPECT_TRUE(LoaderIdle());
        EXPECT_EQ(BuffersInUse(), 0) << c.what;
    }
    lastError = 0;
    EXPECT_EQ(Load(Path("missing.gif")), nullptr);
    EXPECT_EQ(lastError, ERR_OPEN);
}

TEST_F(LoaderTest, TruncatedFileLeavesNoBlockBehind)
{
    std::string whole = ReadFile(Gif("whole.gif", Pattern(640, 480)));
    // The header takes 13 bytes and the colour table 768, so the image descriptor starts at 781
    // and a cut at 786 falls inside it.
    for (int background : {0, 1}) {
        // Inside the image descriptor, early in the data, half way, near the end.
        for (size_t cut : {size_t(786), size_t(900), whole.size() / 2, whole.size() - 20}) {
            std::string path = Path("cut.gif");
            WriteFile(path, whole.substr(0, cut));
            lastError = 0;
            testing::internal::CaptureStderr();
            ImageRecord *r = Load(path, background);
            // A background load may fail only some calls later. The ten blocks need eleven calls
            // in all, so 20 more are ample; a foreground load is idle already and skips the loop.
            for (int calls = 0; !r && !LoaderIdle() && calls < 20; calls++)
                r = Load(path, background);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(lastError, ERR_MISC) << "cut at " << cut;
            EXPECT_EQ(err.rfind("\nGIF-LIB error: ", 0), 0u) << err;
            EXPECT_EQ(err.substr(err.size() - 2), ".\n") << err;
            EXPECT_TRUE(LoaderIdle());
            EXPECT_EQ(BuffersInUse(), 0);
        }
    }
}

TEST_F(LoaderTest, FullDescriptorTableGivesAllocFail)
{
    std::string path = Gif("vga.gif", Pattern(640, 480));
    std::vector<int> taken;
    // Takes small buffers until the store refuses one, which uses up the handles and not the
    // memory.
    for (int h; (h = AllocBuf(100, STORE_MEMORY)) > 0;)
        taken.push_back(h);
    for (int i = 0; i < 4; i++) {           // room for four of the ten blocks
        FreeBuf(taken.back());
        taken.pop_back();
    }
    int before = BuffersInUse();
    lastError = 0;
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_EQ(lastError, ERR_ALLOC);
    // The four blocks the load did get are free again, and the test's own buffers are untouched.
    EXPECT_EQ(BuffersInUse(), before);
    for (int h : taken)
        FreeBuf(h);
}

// Screen, palette and error code must stay as they were, because another picture may be on show
// meanwhile.
TEST_F(LoaderTest, BackgroundLoadIsOneBlockACall)
{
    std::string path = Gif("xga.gif", Pattern(1024, 768));
    std::vector<uint8_t> palette(GraphicsPalette(), GraphicsPalette() + 768);
    lastError = ERR_READ;
    int calls = 1;
    ImageRecord *r = Load(path, 1);
    EXPECT_EQ(r, nullptr);
    EXPECT_FALSE(LoaderIdle());
    while (!r && calls < 100) {
        r = Load(path, 1);
        calls++;
        if (!r) {
            // One block fewer than calls, as the first call stores none. The 25th block comes with
            // call 26, which returns the record.
            EXPECT_EQ(BuffersInUse(), calls - 1);
        }
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(calls, 26);
    EXPECT_EQ(lastError, ERR_READ);
    EXPECT_TRUE(LoaderIdle());
    EXPECT_EQ(std::vector<uint8_t>(GraphicsPalette(), GraphicsPalette() + 768), palette);
    const uint8_t *pixels = GraphicsPixels();
    EXPECT_EQ(std::count(pixels, pixels + 640 * 480, 0), 640 * 480);
    Picture picture;
    ASSERT_TRUE(ReadGifPicture(path, picture));
    ExpectSamePicture(r, picture);
}

// Only one load can be under way. A foreground call first completes it, whatever path it is given,
// and returns that record: other.gif is not loaded here, and a caller must look at the name.
TEST_F(LoaderTest, ForegroundCallFinishesTheBackgroundLoad)
{
    std::string first = Gif("first.gif", Pattern(1024, 768));
    std::string other = Gif("other.gif", Pattern(20, 20));
    EXPECT_EQ(Load(first, 1), nullptr);
    EXPECT_EQ(Load(first, 1), nullptr);
    ImageRecord *r = Load(other, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 1024);
    EXPECT_STREQ(r->name, first.c_str());
    EXPECT_TRUE(LoaderIdle());
}

// No record has been returned yet, so the fixture has nothing to release and ResetLoader alone can
// free the four blocks.
TEST_F(LoaderTest, AbandonedLoadReleasesItsBlocks)
{
    std::string path = Gif("xga.gif", Pattern(1024, 768));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Load(path, 1), nullptr);
    EXPECT_EQ(BuffersInUse(), 4);
    ResetLoader();
    EXPECT_TRUE(LoaderIdle());
    EXPECT_EQ(BuffersInUse(), 0);
}

// Two images of different sizes in one file.
bool WriteTwoImages(const std::string &path)
{
    int error = 0;
    GifFileType *out = EGifOpenFileName(path.c_str(), false, &error);
    if (!out)
        return false;
    ColorMapObject *map = GifMakeMapObject(4, nullptr);
    for (int i = 0; i < 4; i++)
        map->Colors[i] = GifColorType{uint8_t(i * 80), uint8_t(i * 40), uint8_t(255 - i * 60)};
    // Once a step has failed, ok skips the remaining writes, but the file is still closed and the
    // map freed below.
    bool ok = EGifPutScreenDesc(out, 30, 30, 2, 0, map) == GIF_OK;
    const int sizes[][2] = {{30, 20}, {10, 30}};
    for (const auto &s : sizes) {
        ok = ok && EGifPutImageDesc(out, 0, 0, s[0], s[1], false, nullptr) == GIF_OK;
        std::vector<GifPixelType> row(static_cast<size_t>(s[0]));
        for (int y = 0; ok && y < s[1]; y++) {
            for (int x = 0; x < s[0]; x++)
                row[size_t(x)] = GifPixelType((x + y + s[0]) % 4);
            ok = EGifPutLine(out, row.data(), s[0]) == GIF_OK;
        }
    }
    EGifCloseFile(out, &error);
    GifFreeMapObject(map);
    return ok;
}

// The width tells the images apart: 30 for the first, 10 for the second.
TEST_F(LoaderTest, SeveralImagesKeepTheFirst)
{
    std::string path = Path("two.gif");
    ASSERT_TRUE(WriteTwoImages(path));
    ImageRecord *r = Load(path);
    ASSERT_NE(r, nullptr);
    Picture picture;
    ASSERT_TRUE(ReadGifPicture(path, picture));
    EXPECT_EQ(picture.width, 30);
    ExpectSamePicture(r, picture);
}

// Covers files not made by the test writer. The interlaced sample at the end is refused and leaves
// lastError at 0, as the setting is not switched on here.
TEST_F(LoaderTest, SharedSamplesMatchGiflibsOwnDecoding)
{
    const char *samples[] = {
        "bricks-dither.gif", "bricks-nodither.gif", "harvesters.gif", "hat.gif",
        "hibiscus.regular.gif", "hippopotamus.regular.gif", "tk-logo-large.gif",
    };
    for (const char *name : samples) {
        std::string path = SampleGif(name);
        lastError = 0;
        ImageRecord *r = Load(path);
        ASSERT_NE(r, nullptr) << name << " error " << int(lastError);
        Picture picture;
        ASSERT_TRUE(ReadGifPicture(path, picture)) << name;
        ExpectSamePicture(r, picture);
    }
    lastError = 0;
    EXPECT_EQ(Load(SampleGif("hippopotamus.interlaced.gif")), nullptr);
    EXPECT_EQ(lastError, 0);
}

// Entries 0 and 1 have the same colour, which compression would merge; with it off, the pixel
// numbers must stay apart and start at register 0.
TEST_F(LoaderTest, UncompressedPixelsAreTheFileNumbers)
{
    settings.compressColourTable = false;
    TestGif gif;
    gif.bitsPerPixel = 4;
    gif.colours = {9, 9, 9, 9, 9, 9};       // entries 0 and 1 alike; the rest a ramp
    std::string path = Gif("raw.gif", gif);
    ImageRecord *r = Load(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->compressed, 0);
    EXPECT_EQ(r->paletteBase, 0);
    EXPECT_EQ(r->colours, 16);
    std::vector<uint8_t> block(16 * 16);
    ASSERT_EQ(ReadBuf(r->blocks[0], block.data(), 0, 256), 256);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(block[y * 16 + x], (x + y) % 16);
}

// A GIF whose global table has the two colours white and black but whose picture is
// coded with 8-bit codes, so that its pixels run over all of 0 .. 255: codes written
// as they are, 9 bits each, with a clear code every 200 so that the width stays.
std::string WideCodedGif(int width, int height, const std::function<int(int, int)> &pixel)
{
    std::string b = "GIF89a";
    auto word = [&](int v) { b += char(v & 255); b += char(v >> 8); };
    word(width);
    word(height);
    b += std::string("\x80\0\0", 3);
    b += std::string("\xff\xff\xff\0\0\0", 6);
    b += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    b += '\0';
    b += '\x08';                           // the code size
    std::string data;
    uint32_t bits = 0;
    int held = 0;
    auto code = [&](int c) {
        // Codes are packed from the low bit up: the new one goes above the bits still held, and
        // full bytes are then written off. After the first 9-bit code, one bit is left over.
        bits |= uint32_t(c) << held;
        for (held += 9; held >= 8; held -= 8, bits >>= 8)
            data += char(bits & 255);
    };
    // Starts at the limit so that a clear code comes before the first pixel. The decoder adds an
    // entry for a code read, from 258 on; 200 codes stay below 512, where the codes would grow to
    // 10 bits.
    int sinceClear = 200;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            if (sinceClear++ == 200) {
                code(256);
                sinceClear = 1;
            }
            code(pixel(x, y));
        }
    code(257);
    if (held > 0)
        data += char(bits & 255);
    // A data block's length is a single byte, so the codes are cut into parts of at most 255.
    for (size_t at = 0; at < data.size(); at += 255) {
        std::string part = data.substr(at, 255);
        b += char(part.size());
        b += part;
    }
    b += '\0';
    b += ';';
    return b;
}

// Every pixel is stored as the register of its colour: as it is when the table stays in
// place whole, moved and merged when the table is compressed, and black (register 0 of
// a compressed table, else the image's darkest colour) for a value past the table.
// Pictures of odd sizes, in two blocks, so that the mapping has ends to take care of.
TEST_F(LoaderTest, EveryPixelIsStoredAsTheRegisterOfItsColour)
{
    auto pixel = [](int x, int y) { return (x * 7 + y * 13) % 256; };
    std::vector<uint8_t> repeats;           // entries 240 .. 255 are those of 0 .. 15
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            repeats.push_back(uint8_t(i % 240 * (c + 1)));
    // With 16 repeated entries, 240 colours remain and move to the table's end, from register 16
    // on: pixels 5 and 245 both become 21. Two colours move to 254 and 255. Left in place, black
    // is entry 1, which values past the table then get.
    struct Case {
        const char *what;
        std::string file;
        bool compress;
        std::function<int(int)> stored;     // for the file's pixel value
    } cases[] = {
        {"256 distinct colours", "", true, [](int p) { return p; }},
        {"256 colours, 16 repeated", "repeats", true, [](int p) { return p % 240 + 16; }},
        {"2 colours, compressed", "wide", true, [](int p) { return p < 2 ? 254 + p : 0; }},
        {"2 colours in place", "wide", false, [](int p) { return p < 2 ? p : 1; }},
    };
    for (const Case &c : cases) {
        settings.compressColourTable = c.compress;
        std::string path = Path("stored.gif");
        if (c.file == "wide") {
            WriteFile(path, WideCodedGif(37, 1000, pixel));
        } else {
            TestGif gif = Pattern(37, 1000);
            gif.pixel = pixel;
            if (c.file == "repeats")
                gif.colours = repeats;
            ASSERT_TRUE(WriteTestGif(path, gif));
        }
        ImageRecord *r = Load(path);
        ASSERT_NE(r, nullptr) << c.what;
        ASSERT_EQ(r->blockCount, 2) << c.what;
        std::vector<uint8_t> block(BLOCK_CAPACITY);
        // y is the picture row at which block k starts. The 37000 pixels do not fit in one block,
        // so the mapping is also checked across the boundary.
        for (int k = 0, y = 0; k < r->blockCount; k++) {
            int rows = RowsInBlock(37, 1000, k);
            ASSERT_EQ(ReadBuf(r->blocks[k], block.data(), 0, unsigned(rows * 37)), rows * 37);
            for (int i = 0; i < rows * 37; i++)
                ASSERT_EQ(block[i], c.stored(pixel(i % 37, y + i / 37)))
                    << c.what << ": pixel " << i % 37 << "," << y + i / 37;
            y += rows;
        }
    }
}

} // namespace
