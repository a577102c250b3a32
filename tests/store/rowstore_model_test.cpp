// A long random run of allocations, writes, reads and frees against a plain copy of
// every buffer's bytes: no byte may differ, whatever place each buffer ends up in.

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "store/store_fixture.h"

namespace {

// Runs random steps against the row store and, beside it, against a plain copy of each live
// buffer, and fails at the first written byte that differs. ModelRun picks the step, sends each
// write to the store and, if it was served, to the copy, and compares each read with the copy. The
// scenario sets how many expanded-memory pages there are and which kinds are asked for, which
// decides where buffers can land. The seed is fixed, so a failing step number can be reached
// again.
struct Reference {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(BUF_CAPACITY);
    // A write can start past the end of what was written before and leave a gap. The bytes in the
    // gap then lie inside the size and are read, but they may hold anything, so they are not
    // compared.
    std::vector<uint8_t> known = std::vector<uint8_t>(BUF_CAPACITY);  // written since allocation
    // The end of the furthest write, or the size asked for if that is larger. It is at least 1 for
    // a live buffer, which keeps size - 1 from wrapping in the picks below.
    unsigned size = 0;
};

struct Scenario {
    const char *name;
    int pages;                              // of the manager; 0 none
    int kinds;                              // 1: kind 2 only, 2: kind 3 only, 3: kinds 1 to 3
};

void PrintTo(const Scenario &s, std::ostream *out)
{
    *out << s.name;
}

struct ModelRun {
    std::mt19937 random;
    // A generator of its own lets the row checks draw numbers without changing the sequence of
    // steps in the main run.
    std::mt19937 rowsRandom;                // the reads of rows, apart from the main run
    std::map<int, Reference> live;
    const Scenario &scenario;
    // Counted by place at the moment of allocation; a later move of a buffer by a write is not
    // counted.
    int placesSeen[4] = {};

    ModelRun(const Scenario &s, unsigned seed) : random(seed), rowsRandom(seed + 1), scenario(s) {}

    // Both ends are included, so Between(5, 5) is 5. The high end must not be below the low one,
    // or the difference wraps.
    unsigned Between(unsigned low, unsigned high) { return low + random() % (high - low + 1); }

    int Kind()
    {
        if (scenario.kinds == 1)
            return STORE_EMS;
        if (scenario.kinds == 2)
            return STORE_FILE;
        return int(Between(STORE_MEMORY, STORE_FILE));
    }

    // A third of the buffers are whole, a third fit one page and a third have any size. The small
    // ones matter because a later write can outgrow their single page.
    unsigned Size()
    {
        switch (random() % 3) {
        case 0: return BUF_CAPACITY;
        case 1: return Between(1, EMM_PAGE_BYTES);
        default: return Between(1, BUF_CAPACITY);
        }
    }

    // The map is ordered by handle, so the same seed picks the same buffers again. It must not be
    // empty, as the remainder by its size would divide by zero; Step sees to that.
    int AnyLive()
    {
        auto it = live.begin();
        std::advance(it, random() % live.size());
        return it->first;
    }

    void Write(int handle, Reference &ref, uint32_t offset, unsigned count)
    {
        std::vector<uint8_t> bytes(count);
        // One draw starts a simple generator for the contents, so a write uses up one number of
        // the main sequence for its bytes, whatever its length.
        uint32_t x = random();
        for (uint8_t &b : bytes) {
            x = x * 1103515245u + 12345u;
            b = uint8_t(x >> 16);
        }
        // The sum is taken in 64 bits so that it cannot wrap.
        bool served = uint64_t(offset) + count <= BUF_CAPACITY;
        ASSERT_EQ(WriteBuf(handle, bytes.data(), offset, count), served ? int(count) : -1)
            << "handle " << handle << " offset " << offset << " count " << count;
        // A refused write must leave the buffer as it was, so the copy is not changed either and
        // later reads check that.
        if (!served)
            return;
        std::copy(bytes.begin(), bytes.end(), ref.bytes.begin() + offset);
        std::fill(ref.known.begin() + offset, ref.known.begin() + offset + count, true);
        ref.size = std::max(ref.size, offset + count);
    }

    void Check(int handle, const Reference &ref, uint32_t offset, unsigned count)
    {
        std::vector<uint8_t> bytes(count);
        ASSERT_EQ(ReadBuf(handle, bytes.data(), offset, count), int(count))
            << "handle " << handle << " offset " << offset << " count " << count;
        // Comparing the whole range first is the quick way out. A difference may still lie in
        // bytes that were never written, so the loop below looks at them one by one and passes if
        // no known byte differs.
        if (std::memcmp(bytes.data(), &ref.bytes[offset], count) == 0)
            return;
        for (unsigned i = 0; i < count; i++)
            if (ref.known[offset + i] && bytes[i] != ref.bytes[offset + i])
                FAIL() << "handle " << handle << " byte " << offset + i << " is "
                       << int(bytes[i]) << ", written " << int(ref.bytes[offset + i])
                       << " (place " << BufferPlaceOf(handle) << ")";
    }

    void CheckAll()
    {
        for (const auto &[handle, ref] : live)
            ASSERT_NO_FATAL_FAILURE(Check(handle, ref, 0, ref.size));
    }

    void Allocate()
    {
        unsigned size = Size();
        int handle = AllocBuf(size, Kind());
        ASSERT_GT(handle, 0);
        // The check must come before live[handle] below, which would quietly return the old entry
        // of a handle given out twice.
        ASSERT_EQ(live.count(handle), 0u) << "handle " << handle << " is still in use";
        placesSeen[BufferPlaceOf(handle)]++;
        Reference &ref = live[handle];
        ref.size = size;
        ASSERT_NO_FATAL_FAILURE(Write(handle, ref, 0, size));
    }

    void WriteSomewhere()
    {
        int handle = AnyLive();
        Reference &ref = live[handle];
        uint32_t offset;
        unsigned count;
        switch (random() % 4) {
        case 0:                             // inside the buffer
            offset = Between(0, ref.size - 1);
            count = Between(0, ref.size - offset);
            break;
        case 1:                             // ending past its size
            // Any end up to the capacity is possible, so this is the case that makes small buffers
            // grow.
            offset = Between(0, BUF_CAPACITY - 1);
            count = Between(1, BUF_CAPACITY - offset);
            break;
        case 2:                             // ending at the capacity
            offset = Between(0, BUF_CAPACITY);
            count = BUF_CAPACITY - offset;
            break;
        default:                            // ending past the capacity: refused
            offset = Between(0, BUF_CAPACITY);
            count = BUF_CAPACITY - offset + Between(1, 100);
            break;
        }
        Write(handle, ref, offset, count);
    }

    // Runs of count bytes, stride apart, inside the buffer's size: as a view reads the
    // visible columns of a block's rows.
    void CheckRows(int handle, const Reference &ref)
    {
        // The picks keep the last run inside the size. With size 10000, count 800 and stride 2000
        // there can be 1 + 9200 / 2000 = 5 rows; with all five, the runs span 8800 bytes, so the
        // offset may be 0 to 1200.
        unsigned count = 1 + rowsRandom() % std::min(ref.size, 1000u);
        unsigned stride = count + rowsRandom() % 3000;
        unsigned rows = 1 + (ref.size - count) / stride;
        rows = 1 + rowsRandom() % rows;
        uint32_t offset = rowsRandom() % (ref.size - (rows - 1) * stride - count + 1);
        std::vector<uint8_t> bytes(size_t(count) * rows);
        ASSERT_EQ(ReadBufRows(handle, bytes.data(), count, offset, count, stride, rows),
                  int(count * rows))
            << "handle " << handle << " offset " << offset << " count " << count << " stride "
            << stride << " rows " << rows;
        for (unsigned r = 0; r < rows; r++)
            for (unsigned i = 0; i < count; i++) {
                size_t at = offset + size_t(r) * stride + i;
                if (ref.known[at] && bytes[size_t(r) * count + i] != ref.bytes[at])
                    FAIL() << "handle " << handle << " byte " << at << " read in rows is "
                           << int(bytes[size_t(r) * count + i]) << ", written "
                           << int(ref.bytes[at]) << " (place " << BufferPlaceOf(handle) << ")";
            }
    }

    void ReadSomewhere()
    {
        int handle = AnyLive();
        const Reference &ref = live[handle];
        uint32_t offset = Between(0, ref.size - 1);
        Check(handle, ref, offset, Between(1, ref.size - offset));
        CheckRows(handle, ref);
    }

    void Step()
    {
        // Out of 100 choices 30 allocate, 25 write, 25 read and 20 free. With 150 live buffers the
        // first 30 turn into writes, and with none the step allocates whatever was drawn.
        unsigned choice = random() % 100;
        if (live.empty() || (choice < 30 && live.size() < 150))
            Allocate();
        else if (choice < 55)
            WriteSomewhere();
        else if (choice < 80)
            ReadSomewhere();
        else {
            int handle = AnyLive();
            FreeBuf(handle);
            live.erase(handle);
        }
    }
};

struct RowStoreModel : StoreTest, testing::WithParamInterface<Scenario> {};

TEST_P(RowStoreModel, EveryByteReadIsTheByteLastWritten)
{
    const Scenario &s = GetParam();
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(s.pages);
    // A result of -1 does not end the run: without expanded memory the store still serves kind 2
    // from its file.
    ASSERT_EQ(InitBuf(s.kinds == 2 ? STORE_FILE : STORE_EMS), s.pages > 21 ? 0 : -1);
    long ownedKB = EmsFreeKB();
    ModelRun run(s, 20261222);
    for (int step = 0; step < 6000; step++) {
        ASSERT_NO_FATAL_FAILURE(run.Step()) << "step " << step;
        // A full comparison now and then finds damage to buffers that the random reads have not
        // touched.
        if (step % 500 == 499) {
            ASSERT_NO_FATAL_FAILURE(run.CheckAll()) << "step " << step;
        }
    }
    ASSERT_NO_FATAL_FAILURE(run.CheckAll());
    for (const auto &entry : run.live)
        FreeBuf(entry.first);
    EXPECT_EQ(EmsFreeKB(), ownedKB) << "every page given back to the budget";
    // These counts prove that the scenario reached the places it is meant to test. With 4096
    // pages, 4075 are left to the store, ample for 150 buffers of two pages, so nothing is claimed
    // about the file there.
    if (s.pages > 21 && s.kinds != 2) {
        EXPECT_GT(run.placesSeen[PLACE_EMS], 0);
    }
    if (s.pages < 4096 || s.kinds != 1) {
        EXPECT_GT(run.placesSeen[PLACE_FILE], 0);
    }
    EXPECT_EQ(LogText(), s.pages > 0 || s.kinds == 2 ? "" : "Expanded memory not installed");
}

// The 21 is the number of pages left to the manager. The other 60 hold 30 whole buffers, far fewer
// than the 150 a run may have live, so later ones must go to the file.
INSTANTIATE_TEST_SUITE_P(Places, RowStoreModel,
    testing::Values(Scenario{"ExpandedMemory", 4096, 1}, Scenario{"NoExpandedMemory", 0, 1},
                    Scenario{"ExpandedMemoryRunsOut", 21 + 60, 1},
                    Scenario{"BufferFile", 4096, 2}, Scenario{"EveryKind", 21 + 200, 3},
                    Scenario{"EveryKindRunsOut", 21 + 60, 3}),
    [](const testing::TestParamInfo<Scenario> &info) { return std::string(info.param.name); });

}  // namespace
