// Arbitrary bytes through the GIF loader, in the foreground and in the background, into
// a real row store in its buffer file. Every load must end in a record or a refusal, and
// nothing of it may stay in the store once the record is released. Then the animation
// path: the loader storing a multi-image file's composed first frame, and the frame
// engine playing the file on its schedule, stepping back and quantising its colours.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/video.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "view/animation.h"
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

// Every canvas pixel is an entry of the palette or clear, and the engine holds what it says.
void CheckCanvas(const Animation &a)
{
    const uint8_t *canvas = AnimationCanvas(a);
    if (!canvas || a.paletteCount < 1 || a.paletteCount > 256 || a.width < 1 || a.height < 1 ||
        a.width > MAX_IMAGE_SIDE || a.height > MAX_IMAGE_SIDE)
        std::abort();
    for (size_t i = 0; i < size_t(a.width) * a.height; i++)
        if (canvas[i] >= a.paletteCount && canvas[i] != a.behind)
            std::abort();
    if (a.current >= a.frameCount || AnimationBytesHeld(a) > (size_t(64) << 20))
        std::abort();
}

// Two loops on the schedule (a frame of the file at each due time, then a lag of many
// loops at once), a step back, the last frame and the first.
void Play(Animation &a)
{
    CheckCanvas(a);
    AnimationSchedule schedule;
    AnimationStartSchedule(schedule, a, 0);
    for (int i = 0; i < 2 * a.frameCount + 2 && i < 200 && !AnimationOver(a); i++) {
        long due = AnimationNextDueMs(schedule, a);
        if (due <= 0 && i > 0)
            std::abort();                   // the schedule must move on
        AnimationAdvance(a, schedule, due);
        CheckCanvas(a);
    }
    AnimationAdvance(a, schedule, AnimationNextDueMs(schedule, a) + 100 * a.loopMs + 7);
    CheckCanvas(a);
    if (a.frameCount > 0) {
        AnimationShowFrame(a, a.frameCount - 1);
        AnimationShowFrame(a, std::max(a.current - 1, 0));
        CheckCanvas(a);
    }
    AnimationFirstFrame(a);
    AnimationNextFrame(a);
    CheckCanvas(a);
}

void AnimationPath()
{
    settings.animate = true;
    ImageRecord *record = LoadGif(inputFile.c_str(), 0);
    Animation *played = LoaderTakeAnimation(record);
    if (played && (!record || record->width != played->width || record->height != played->height))
        std::abort();
    Check(record);
    settings.animate = false;
    if (played) {
        Play(*played);
        AnimationClose(*played);
        delete played;
    }
    // Few registers: the colours of different tables are quantised.
    Animation few;
    if (AnimationOpen(few, inputFile.c_str(), 7)) {
        if (!few.exactColours && few.paletteCount > 7)
            std::abort();
        Play(few);
    }
    AnimationClose(few);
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
    AnimationPath();
    return 0;
}
