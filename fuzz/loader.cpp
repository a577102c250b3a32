// Arbitrary bytes through the GIF loader, in the foreground and in the background, into
// a real row store in its buffer file. Every load must end in a record or a refusal, and
// nothing of it may stay in the store once the record is released.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "startup/settings.h"
#include "startup/video.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "view/loader.h"

namespace {

std::string inputFile;

void Cleanup()
{
    CloseBuf();
    std::remove(inputFile.c_str());
}

void Setup()
{
    inputFile = "/tmp/lumorama-fuzz-" + std::to_string(getpid()) + ".gif";
    PlatformUseHeadless(nullptr);
    if (!GraphicsOpenMode(2) || InitBuf(STORE_FILE) != 0) {
        std::fprintf(stderr, "fuzz setup failed\n");
        std::abort();
    }
    screenWidth = uint16_t(getmaxx() + 1);
    screenHeight = uint16_t(getmaxy() + 1);
    settings.storageKind = STORE_FILE;
    std::atexit(Cleanup);
}

void ExpectEmptyStore()
{
    for (int h = 1; h < BUF_HANDLES; h++)
        if (BufferPlaceOf(h) != PLACE_FREE) {
            std::fprintf(stderr, "buffer %d left in the row store\n", h);
            std::abort();
        }
}

void Check(ImageRecord *record)
{
    if (!LoaderIdle()) {
        std::fprintf(stderr, "the loader did not come back to idle\n");
        std::abort();
    }
    if (record) {
        if (record->blockCount != BlockCount(record->width, record->height))
            std::abort();
        ReleaseImage(record);
    }
    ExpectEmptyStore();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (Setup(), true);
    (void)ready;
    FILE *file = std::fopen(inputFile.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size) {
        std::fprintf(stderr, "cannot write %s\n", inputFile.c_str());
        std::abort();
    }
    std::fclose(file);

    Check(LoadGif(inputFile.c_str(), 0));

    ImageRecord *record = LoadGif(inputFile.c_str(), 1);
    // A background load takes one call for the header and one for each of at most
    // MAX_BLOCKS blocks.
    for (int calls = 1; !record && !LoaderIdle(); calls++) {
        if (calls > MAX_BLOCKS + 1) {
            std::fprintf(stderr, "background load did not finish\n");
            std::abort();
        }
        record = LoadGif(inputFile.c_str(), 1);
    }
    Check(record);
    return 0;
}
