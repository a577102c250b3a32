// Flips, the quarter turn and the file-to-file turn, driven directly on records in a
// row store kept in a buffer file.
#include <signal.h>
#include <unistd.h>

#include "app/shutdown.h"
#include "commands/flips.h"
#include "commands/workfile.h"
#include "effects/pieces.h"
#include "support/module_test.h"

using CommandsTest = ModuleTest;

namespace {

// Joins the record's blocks in order into one row-by-row array of width x height bytes, one byte a
// pixel, so that pictures can be compared whole.
std::vector<uint8_t> Pixels(const ImageRecord *record)
{
    std::vector<uint8_t> all;
    // One buffer serves every block, since BLOCK_CAPACITY is the most a block holds.
    std::vector<uint8_t> block(BLOCK_CAPACITY);
    for (int k = 0; k < record->blockCount; k++) {
        // Blocks hold whole rows, and the last may hold fewer than the others, so the size is
        // asked for block by block: 32 rows of 1000 pixels give 32000 bytes.
        int bytes = RowsInBlock(record->width, record->height, k) * record->width;
        EXPECT_EQ(ReadBuf(record->blocks[k], block.data(), 0, unsigned(bytes)), bytes);
        all.insert(all.end(), block.begin(), block.begin() + bytes);
    }
    return all;
}

// The turn written out directly from its definition.
std::vector<uint8_t> Turned(const std::vector<uint8_t> &in, int w, int h, int direction)
{
    std::vector<uint8_t> out(in.size());
    // k is a row of the result and i a column, so the result is h wide and w high.
    // Counter-clockwise, row k is the input's column w - 1 - k read downwards; clockwise it is
    // column k read upwards. The 3 x 2 input 0 1 2 / 3 4 5 becomes 2 5 / 1 4 / 0 3 or 3 0 / 4 1 /
    // 5 2.
    for (int k = 0; k < w; k++)
        for (int i = 0; i < h; i++)
            out[size_t(k) * h + i] = direction == COUNTER_CLOCKWISE ? in[size_t(i) * w + (w - 1 - k)]
                                                                    : in[size_t(h - 1 - i) * w + k];
    return out;
}

// Stays below 251 and so fits 8 bits a pixel. The unequal factors tell x from y: (1, 0) gives 7
// and (0, 1) gives 13, so a picture with its axes swapped does not pass for the original.
int Pattern(int x, int y) { return (x * 7 + y * 13 + x * y) % 251; }

}  // namespace

class FlipsTest : public CommandsTest {
protected:
    // Writes a patterned GIF, adds it to the table decoded and makes it current. The record
    // returned is the table's own, not the test's to free.
    ImageRecord *Load(const std::string &name, int w, int h)
    {
        TestGif gif;
        gif.width = w;
        gif.height = h;
        gif.bitsPerPixel = 8;
        gif.pixel = Pattern;
        EXPECT_TRUE(WriteTestGif(dir + "/" + name, gif));
        int i = Add(dir + "/" + name, true);
        MakeCurrent(i);
        return imageTable.records[i];
    }
};

TEST_F(FlipsTest, RotateFileTurnsEitherWayAcrossChunks)
{
    // Single rows and columns, sides of the greatest width used here, 3000, and a picture of
    // 4500000 bytes.
    const struct { int w, h; } shapes[] = {{3, 2}, {1, 5}, {5, 1}, {2000, 40}, {17, 3000}, {3000, 23}, {1500, 3000}};
    for (const auto &s : shapes) {
        std::vector<uint8_t> in(size_t(s.w) * s.h);
        // i * 31 alone would repeat every 256 bytes and hide a piece misplaced by a multiple of
        // that; i / 7 breaks the period.
        for (size_t i = 0; i < in.size(); i++)
            in[i] = uint8_t(i * 31 + i / 7);
        for (int direction : {COUNTER_CLOCKWISE, CLOCKWISE}) {
            WorkFile from, to;
            ASSERT_TRUE(CreateWorkFile(from, dir, "in", "tmp"));
            ASSERT_TRUE(CreateWorkFile(to, dir, "out", "tmp"));
            ASSERT_TRUE(WriteAll(to.fd, "x", 1));       // output is written at its position
            ASSERT_TRUE(WriteAll(from.fd, in.data(), in.size()));
            // Writing left the input's position at its end, and the turn reads from where the
            // descriptor stands. The output is left at position 1, behind the x.
            ASSERT_TRUE(Rewind(from));
            EXPECT_EQ(RotateFile(s.w, s.h, from.fd, to.fd, STORE_EMS, direction), 0);
            ASSERT_TRUE(Rewind(to));
            // One byte more than the picture, for the x in front.
            std::vector<uint8_t> out(in.size() + 1);
            EXPECT_EQ(ReadUpTo(to.fd, out.data(), out.size() + 1), long(out.size()));
            EXPECT_EQ(out[0], 'x');
            EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), Turned(in, s.w, s.h, direction).begin()))
                << s.w << " x " << s.h << " direction " << direction;
            RemoveWorkFile(from);
            RemoveWorkFile(to);
        }
    }
    // One pixel wider than the widest shape above: the size itself must be refused, with the
    // reason in lastError.
    EXPECT_EQ(RotateFile(3001, 2, 0, 1, STORE_EMS, CLOCKWISE), -1);
    EXPECT_EQ(lastError, ERR_TOO_LARGE);
}

TEST_F(FlipsTest, TwoFlipsOrFourTurnsGiveThePictureBack)
{
    const struct { int w, h; } shapes[] = {{16, 16}, {640, 480}, {1, 50}, {50, 1}, {2000, 33}};
    for (const auto &s : shapes) {
        std::string name = std::to_string(s.w) + "x" + std::to_string(s.h) + ".gif";
        ImageRecord *record = Load(name, s.w, s.h);
        ASSERT_NE(record, nullptr);
        std::vector<uint8_t> original = Pixels(record);
        int blocks = record->blockCount;
        // Each flip is its own inverse, so the picture must be back after every pair, before the
        // next kind of flip starts.
        for (int (*change)(ImageRecord *) : {HorzFlip, VertFlip}) {
            EXPECT_EQ(change(record), 1) << name;
            EXPECT_EQ(change(record), 1) << name;
            EXPECT_EQ(Pixels(record), original) << name;
        }
        for (int turn = 0; turn < 4; turn++) {
            // Cleared before each turn, so that every single turn has to set it again.
            pictureChanged = false;
            EXPECT_EQ(Rotate90(record), 1) << name;
            EXPECT_TRUE(pictureChanged);
            // A turn swaps width and height, and with them the rows that fit a block: 2000 x 33
            // becomes 33 x 2000. The count has to follow the new shape each time.
            EXPECT_EQ(record->blockCount, BlockCount(record->width, record->height));
        }
        EXPECT_EQ(record->width, s.w);
        EXPECT_EQ(record->blockCount, blocks);
        EXPECT_EQ(Pixels(record), original) << name;
    }
    // One trace, five pictures and one buffer file make 7; a working file left behind by any
    // change would raise the number.
    EXPECT_EQ(ListDir(dir).size(), 1 + std::size(shapes) + 1) << "trace, the files, the buffer file";
}

TEST_F(FlipsTest, EachChangeMovesThePixelsWhereItSays)
{
    ImageRecord *record = Load("p.gif", 640, 480);
    ASSERT_NE(record, nullptr);
    std::vector<uint8_t> p = Pixels(record);
    ASSERT_EQ(HorzFlip(record), 1);
    std::vector<uint8_t> q = Pixels(record);
    // Column x comes from column 639 - x of the same row: 0 from 639, and below, 100 from 539.
    EXPECT_EQ(q[5 * 640 + 0], p[5 * 640 + 639]);
    EXPECT_EQ(q[479 * 640 + 100], p[479 * 640 + 539]);
    // Undoes the flip, so that p describes the record again for the next check; the second
    // VertFlip below does the same.
    ASSERT_EQ(HorzFlip(record), 1);
    ASSERT_EQ(VertFlip(record), 1);
    q = Pixels(record);
    EXPECT_TRUE(std::equal(q.begin(), q.begin() + 640, p.end() - 640)) << "last row on top";
    ASSERT_EQ(VertFlip(record), 1);
    ASSERT_EQ(Rotate90(record), 1);
    EXPECT_EQ(record->width, 480);
    EXPECT_EQ(record->height, 640);
    q = Pixels(record);
    // The turned picture is 480 wide, so q[y] is column y of its first row, and it must come from
    // row y of the old last column.
    for (int y = 0; y < 480; y++)
        ASSERT_EQ(q[y], p[y * 640 + 639]) << "first row is the former right column, at " << y;
    EXPECT_EQ(q[639 * 480 + 0], p[0]) << "top-left goes to bottom-left";
    EXPECT_TRUE(Traced("message Dumping ...") && Traced("message Rotating ...") &&
                Traced("message Reloading ...") && Traced("message Done"));
}

TEST_F(FlipsTest, VertFlipShowsProgressForAllButTheLastBlock)
{
    // 128 rows at 32 a block make the four blocks that the percentages below count in quarters.
    ImageRecord *record = Load("four.gif", 1000, 128);     // 32 rows a block
    ASSERT_EQ(record->blockCount, 4);
    ASSERT_EQ(VertFlip(record), 1);
    std::vector<std::string> progress;
    for (const std::string &line : Trace())
        if (line.find('%') != std::string::npos)
            progress.push_back(line);
    // The three figures are 2/4, 3/4 and 4/4; there is no 25%, although the reloading message
    // comes once for each of the four blocks.
    EXPECT_EQ(progress, (std::vector<std::string>{"message 50%", "message 75%", "message 100%"}));
    EXPECT_EQ(Count("message Reloading ..."), 4);
}

// A file of the user's under a working file's name is neither emptied nor removed.
TEST_F(FlipsTest, ExistingFilesUnderWorkingNamesStayAsTheyWere)
{
    ImageRecord *record = Load("p.gif", 300, 200);
    std::vector<uint8_t> original = Pixels(record);
    // Each file holds its own name, so a mix-up between them would show as well as a loss.
    for (const char *name : {"vert.tmp", "r1.tmp", "r2.tmp", "vert-1.tmp"})
        WriteFile(dir + "/" + name, std::string("keep ") + name);
    // Two vertical flips and four quarter turns in this order cancel out, because a half turn may
    // change places with a flip. The pixels can therefore be compared with the original at the
    // end.
    EXPECT_EQ(VertFlip(record), 1);
    EXPECT_EQ(Rotate90(record), 1);
    EXPECT_EQ(Rotate90(record), 1);
    EXPECT_EQ(VertFlip(record), 1);
    EXPECT_EQ(Rotate90(record), 1);
    EXPECT_EQ(Rotate90(record), 1);
    EXPECT_EQ(Pixels(record), original);
    for (const char *name : {"vert.tmp", "r1.tmp", "r2.tmp", "vert-1.tmp"})
        EXPECT_EQ(ReadFile(dir + "/" + name), std::string("keep ") + name);
    // The four files of the user's, and the trace, the picture and the buffer file.
    EXPECT_EQ(ListDir(dir).size(), 4u + 3u);
    EXPECT_EQ(LiveWorkFiles(), 0);
}

// The turn cannot make its working files: nothing changes and nothing is left.
TEST_F(FlipsTest, TurnWithoutItsWorkingFilesChangesNothing)
{
    ImageRecord *record = Load("p.gif", 64, 32);
    std::vector<uint8_t> original = Pixels(record);
    // Changed only after the picture is loaded: the row store is already open, so the pixels can
    // still be read back while new working files cannot be made.
    settings.bufferDirectory = dir + "/missing";
    EXPECT_EQ(Rotate90(record), 0);
    EXPECT_TRUE(Traced("message Open fail!"));
    EXPECT_EQ(VertFlip(record), 0);
    // The width would be 32 had the turn swapped the sides before failing.
    EXPECT_EQ(record->width, 64);
    EXPECT_EQ(Pixels(record), original);
    EXPECT_EQ(LiveWorkFiles(), 0);
}

TEST_F(FlipsTest, MirrorAlongASinglePixelLineChangesNothing)
{
    // Each flip runs along a side of one pixel, where every pixel is its own mirror image. It must
    // still report success with 1.
    const struct { int w, h; int (*flip)(ImageRecord *); } cases[] = {
        {1, 50, HorzFlip}, {50, 1, VertFlip}, {1, 1, HorzFlip}, {1, 1, VertFlip},
    };
    int n = 0;
    for (const auto &c : cases) {
        ImageRecord *record = Load("line" + std::to_string(n++) + ".gif", c.w, c.h);
        std::vector<uint8_t> original = Pixels(record);
        EXPECT_EQ(c.flip(record), 1) << c.w << " x " << c.h;
        EXPECT_EQ(Pixels(record), original) << c.w << " x " << c.h;
    }
}

// A fault while a flip's or a turn's working files exist removes them too; a file
// that is committed or removed before is no longer the fatal path's.
TEST_F(FlipsTest, AFaultRemovesTheWorkingFilesThatExistThen)
{
    // The statement runs in a child process, which shares the directory, so the parent can look at
    // what is left there. Exit code 1, rather than death by the signal, shows that the installed
    // handler ran to its end.
    EXPECT_EXIT(
        {
            InstallSignalHandlers();
            WorkFile vert;
            WorkFile r1;
            WorkFile done;
            CreateWorkFile(vert, dir, "vert", "tmp");
            CreateWorkFile(r1, dir, "r1", "tmp");
            CreateWorkFile(done, dir, "done", "tmp");
            CommitWorkFile(done, dir + "/kept.gif");
            raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), "SEGV");
    EXPECT_FALSE(FileExists(dir + "/vert.tmp"));
    EXPECT_FALSE(FileExists(dir + "/r1.tmp"));
    // Committing moved this one out of the working files, so the cleanup must pass it by.
    EXPECT_TRUE(FileExists(dir + "/kept.gif"));
}
