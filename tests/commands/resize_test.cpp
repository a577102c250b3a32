// The arithmetic of the resize and its write-behind buffer.
#include <fcntl.h>
#include <unistd.h>

#include "commands/resize.h"
#include "support/module_test.h"

using CommandsTest = ModuleTest;

TEST(CommonDivisor, NeverTriesTheSmallerNumberItself)
{
    // The answer is the largest common divisor below the smaller number. 320 divides both 640 and
    // 320 but is not tried, so they give 160; 12 and 18 still give the true 6, since 12 does not
    // divide 18.
    const struct { int a, b, g; } cases[] = {
        {640, 320, 160}, {640, 640, 320}, {800, 2622, 2}, {7, 5, 1}, {3000, 10, 5},
        {12, 18, 6}, {2, 2, 1}, {3000, 1500, 750}, {2999, 3000, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonDivisor(c.a, c.b), c.g) << c.a << ", " << c.b;
}

TEST(SampleIndices, SpeedHalvesItsRatioAndStaysInsideTheSource)
{
    // The divisor 2 turns 2622 / 800 into 1311 / 400. 2622 * 400 does not fit in 16 bits, so both
    // terms are halved five times, dropping fractions, to 40 / 12. The last index is then 2621 *
    // 12 / 40 = 786, where the precise rule gives 799.
    SampleRatio r = SpeedRatio(800, 2622);
    EXPECT_EQ(r.numerator, 40u);
    EXPECT_EQ(r.denominator, 12u);
    std::vector<uint16_t> speed(3000), precision(3000);
    SampleIndices(800, 2622, 's', speed.data());
    SampleIndices(800, 2622, 'p', precision.data());
    EXPECT_EQ(speed[2621], 786);
    EXPECT_EQ(precision[2621], 799);
    SampleRatio even = SpeedRatio(640, 320);
    EXPECT_EQ(even.numerator, 2u);
    EXPECT_EQ(even.denominator, 4u);
    // Without halving both rules agree; with it every index still names a source pixel.
    const int sizes[] = {10, 11, 320, 640, 999, 2999, 3000};
    for (int source : sizes)
        for (int target : sizes) {
            SampleIndices(source, target, 's', speed.data());
            SampleIndices(source, target, 'p', precision.data());
            bool halved = uint32_t(target) * (source / CommonDivisor(source, target)) > 65535u;
            for (int k = 0; k < target; k++) {
                ASSERT_LT(speed[k], source) << source << " to " << target << " at " << k;
                if (!halved) {
                    ASSERT_EQ(speed[k], precision[k]) << source << " to " << target << " at " << k;
                }
            }
        }
    // Here the halved ratio ends as 11 / 11, so index 2999 would stay 2999, one more than the last
    // source pixel, 2998.
    SampleIndices(2999, 3000, 's', speed.data());
    EXPECT_EQ(speed[2999], 2998) << "past the end takes the last pixel";
}

TEST_F(CommandsTest, RowWriterGathersShortRowsAndPassesLongOnes)
{
    std::string path = dir + "/rows.bin";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    RowWriter writer;
    std::string expected;
    const int lengths[] = {300, 300, 300, 300, 1500, 20, 1024, 7};
    for (int i = 0; i < 8; i++) {
        std::vector<uint8_t> row(size_t(lengths[i]), uint8_t('a' + i));
        EXPECT_EQ(RowWrite(writer, fd, row.data(), lengths[i]), lengths[i]);
        expected.append(row.begin(), row.end());
        if (i == 2) {
            // Seeking to the end returns the file's size, that is, what has really been written so
            // far.
            EXPECT_EQ(lseek(fd, 0, SEEK_END), 0) << "900 bytes wait in the buffer";
        }
        if (i == 3) {
            EXPECT_EQ(lseek(fd, 0, SEEK_END), 900) << "a full buffer goes out whole";
        }
    }
    EXPECT_EQ(RowFlush(writer, fd), 0);
    close(fd);
    EXPECT_EQ(ReadFile(path), expected);
    // Writes to a read-only descriptor fail, yet a row that only goes into the buffer still
    // reports success. The error comes out at a later write or at the flush, so a caller has to
    // check both.
    int readOnly = open(path.c_str(), O_RDONLY);
    uint8_t row[600] = {};
    EXPECT_EQ(RowWrite(writer, readOnly, row, 600), 600);
    EXPECT_EQ(RowWrite(writer, readOnly, row, 600), -1) << "the write that comes up short";
    EXPECT_EQ(RowWrite(writer, readOnly, row, 10), 10);
    EXPECT_EQ(RowFlush(writer, readOnly), -1);
    close(readOnly);
}

TEST_F(CommandsTest, ResizeOnAFullStoreAsksNothing)
{
    // With a picture current, it is the full disk that stops the command, before it asks for a
    // size.
    MakeCurrent(Add(Gif("a.gif"), true));
    diskFull = true;
    Resize();
    diskFull = false;
    EXPECT_TRUE(Traced("message Disk is full!"));
    EXPECT_EQ(CountPrefix("prompt"), 0);
}
