// The playback of an animated file in the view, over its stored first frame.
//
// One animation is open at a time, the current image's. The stored image of an animated
// file is its first frame composed at the canvas size in the animation's one palette
// (the loader makes it so while the animate setting is on; without it the first key
// stores it so), so the canvas is shown through the same registers, compressed table,
// adjustment and grey palette as the stored picture. An image whose stored pixels are
// not that first frame (flipped, turned) is still.
//
// Frames are due on the schedule of the engine: a frame late by a command does not move
// the later ones. Pausing, and the pieces or a lens holding the playback, start the
// schedule again from the frame on the screen when it goes on.
//
// Going to another image and coming back restores what the user left: an animation
// paused (or stepped) on a frame comes back paused on that frame, one playing plays.
#include "view/playback.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "base/settings.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/beep.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/animation.h"
#include "view/loader.h"
#include "view/view.h"

// On the virtual clock each pass of the wait costs a few milliseconds of polls; a frame
// due within this is waited for, so that it comes at its time exactly.
constexpr int LAST_STRETCH_MS = 4;
constexpr int LONGEST_NAP_MS = 1000;

// What tells one stored image from another: a record released and another made may
// share its address, but not its name and layout as well.
struct ImageKey {
    const ImageRecord *record = nullptr;
    const char *name = nullptr;
    const ColourMap *colourMap = nullptr;
    uint16_t width = 0, height = 0;
    int16_t firstBlock = 0;

    bool operator==(const ImageKey &) const = default;
};

struct Playback {
    ImageKey image;                         // the image looked at last
    ImageRecord *record = nullptr;          // its record, while an animation is open
    Animation *animation = nullptr;         // open for that record
    bool playing = false;
    bool paused = false;                    // the user paused it or stepped to a frame
    bool restart = false;                   // the schedule starts again when it goes on
    unsigned long drawsSeen = 0;            // viewDrawCount when a frame was last drawn
    bool held = false;                      // a lens is on the view until its next redraw
    unsigned long heldAt = 0;
    AnimationSchedule schedule;
    uint8_t registers[256] = {};            // palette entry -> the record's register
};

static Playback playback;
PlaybackHooks playbackHooks;

// What the user left on images gone away from: playing, or paused on a frame.
struct LeftState {
    ImageKey image;
    bool playing;
    int frame;                              // from 0, when paused
};

static LeftState leftStates[MAX_IMAGES];
static int leftCount;

static ImageKey KeyOf(const ImageRecord *record)
{
    ImageKey key;
    if (!record)
        return key;
    key.record = record;
    key.name = record->name;
    key.colourMap = record->colourMap;
    key.width = record->width;
    key.height = record->height;
    key.firstBlock = record->blockCount > 0 ? record->blocks[0] : 0;
    return key;
}

static void Detach()
{
    DeleteAnimation(playback.animation);
    playback.record = nullptr;
    playback.playing = false;
    playback.paused = false;
    playback.restart = false;
    playback.held = false;
}

void ResetPlayback()
{
    Detach();
    playback = Playback();
    leftCount = 0;
}

static bool InTable(const ImageKey &key)
{
    const ImageTable &t = imageTable;
    for (int i = 0; i < t.count; i++)
        if (t.states[i] == Loaded && KeyOf(t.records[i]) == key)
            return true;
    return false;
}

// The entries of images no longer in the table go, so that a record made later at the
// same place is not taken for them.
static void ForgetClosedImages()
{
    for (int i = leftCount - 1; i >= 0; i--)
        if (!InTable(leftStates[i].image))
            leftStates[i] = leftStates[--leftCount];
}

static LeftState *LeftOn(const ImageKey &key)
{
    for (int i = 0; i < leftCount; i++)
        if (leftStates[i].image == key)
            return &leftStates[i];
    return nullptr;
}

static void ForgetLeft(const ImageKey &key)
{
    if (LeftState *left = LeftOn(key))
        *left = leftStates[--leftCount];
}

// As the user goes away from the image: what it shows is kept for coming back.
static void RememberLeft()
{
    ForgetLeft(playback.image);
    Animation *a = playback.animation;
    if (!a || !(playback.playing || playback.paused) || !playback.image.record)
        return;
    if (leftCount == MAX_IMAGES)
        ForgetClosedImages();
    if (leftCount == MAX_IMAGES)
        leftStates[0] = leftStates[--leftCount];
    leftStates[leftCount++] = {playback.image, playback.playing, std::max(a->current, 0)};
}

// The register of every palette entry: the loader stored the palette through the
// colour table step, which keeps each distinct colour once; false when one of them is
// not in the record's table (its picture came from elsewhere).
static bool MapRegisters(const ImageRecord *record, const Animation &a, uint8_t *registers)
{
    if (!record->colourMap)
        return false;
    const auto &rgb = record->colourMap->rgb;
    int base = record->paletteBase, end = std::min(256, base + int(record->colours));
    std::memset(registers, 0, 256);
    for (int i = 0; i < a.paletteCount; i++) {
        int j = record->compressed ? base : i;
        if (record->compressed)
            while (j < end && std::memcmp(rgb[j], a.palette[i], 3) != 0)
                j++;
        if (j >= end || std::memcmp(rgb[j], a.palette[i], 3) != 0)
            return false;
        registers[i] = uint8_t(j);
    }
    return true;
}

// The stored pixels are the frame on the canvas, through the registers.
static bool StoredIsCanvas(const ImageRecord *record, const Animation &a, const uint8_t *registers)
{
    if (record->width != a.width || record->height != a.height)
        return false;
    int width = record->width, height = record->height;
    if (record->blockCount != BlockCount(width, height))
        return false;
    static uint8_t block[BLOCK_CAPACITY];
    const uint8_t *canvas = AnimationCanvas(a);
    int perBlock = RowsPerBlock(width, height);
    for (int k = 0; k < record->blockCount; k++) {
        int bytes = RowsInBlock(width, height, k) * width;
        if (ReadBuf(record->blocks[k], block, 0, unsigned(bytes)) != bytes)
            return false;
        const uint8_t *rows = canvas + size_t(k) * perBlock * width;
        for (int i = 0; i < bytes; i++)
            if (block[i] != registers[rows[i]])
                return false;
    }
    return true;
}

static Animation *OpenFor(const ImageRecord *record, const char *name)
{
    if (Animation *kept = LoaderTakeAnimation(record))
        return kept;
    if (record->still)
        return nullptr;                     // its file was read whole already
    return NewAnimation(name, AnimationColourLimit(), nullptr);
}

// Without the animate setting the stored image of a multi-image file is its first image
// as the file has it; the first key asks for its frames, and from then on the composed
// first frame is the stored image. The view keeps its zoom and scroll position.
static ImageRecord *StoreComposedFrame(ImageRecord *record)
{
    ImageTable &t = imageTable;
    if (t.backgroundIndex >= 0 || !LoaderIdle())
        if (playbackHooks.finishAutoload)
            playbackHooks.finishAutoload();
    ImageRecord *composed = LoadComposedFrame(t.names[t.current]);
    if (!composed)
        return nullptr;
    t.records[t.current] = composed;
    ReleaseImage(record);
    clearView = 1;                          // the canvas may be larger than the first image
    DrawViewOrReport(composed, 0, 0);
    clearView = 0;
    return composed;
}

// Opens the animation of the current image, which must show its first frame; false
// for a still image. forKey: a key asked for it.
static bool Attach(bool forKey)
{
    Detach();
    ImageRecord *record = CurrentRecord();
    playback.image = KeyOf(record);
    ForgetClosedImages();
    if (!record || record->edited)
        return false;
    const char *name = imageTable.names[imageTable.current];
    Animation *animation = OpenFor(record, name);
    if (!animation)
        return false;
    bool same = MapRegisters(record, *animation, playback.registers) &&
                StoredIsCanvas(record, *animation, playback.registers);
    if (!same && forKey && !settings.animate) {
        DeleteAnimation(animation);
        record = StoreComposedFrame(record);
        if (!record) {
            ShowMessage(lastError ? ErrorText() : "");  // the key's error beep follows
            return false;
        }
        playback.image = KeyOf(record);
        animation = OpenFor(record, name);
        same = animation && MapRegisters(record, *animation, playback.registers) &&
               StoredIsCanvas(record, *animation, playback.registers);
    }
    if (!same) {
        DeleteAnimation(animation);
        return false;
    }
    playback.animation = animation;
    playback.record = record;
    playback.drawsSeen = viewDrawCount;
    return true;
}

static void DrawFrame()
{
    Animation &a = *playback.animation;
    if (a.current < 0)
        return;                             // no frame of the file could be read
    HidePointerCross();
    DrawViewFromRows(playback.record, AnimationCanvas(a), playback.registers);
    ShowPointerCross();
    playback.drawsSeen = viewDrawCount;
    pictureChanged = true;                  // floating pieces take up what is under them
    PlatformTrace("frame %d", a.current + 1);
}

// The frame on the canvas is shown from now, and the ones after it follow on time.
static void StartSchedule()
{
    DrawFrame();
    AnimationStartSchedule(playback.schedule, *playback.animation, PlatformMillis());
    playback.restart = false;
}

// The frame list ended under the user (the file was cut short, or changed): said on
// the message line, with `shown` before the text when given.
static bool TellShrunk(const Animation &a, int before, const char *shown = "")
{
    if (a.frameCount >= before)
        return false;
    char text[80];
    if (*shown)
        std::snprintf(text, sizeof text, "%s, frame %d cannot be read", shown, a.frameCount + 1);
    else
        std::snprintf(text, sizeof text, "Frame %d cannot be read", a.frameCount + 1);
    ShowMessage(text);
    return true;
}

// Another image is shown: what the user left on it comes back; with the animate
// setting, an animation left alone plays from frame 1.
static void Arrive()
{
    RememberLeft();
    Detach();
    playback.image = KeyOf(CurrentRecord());
    ForgetClosedImages();
    LeftState left{};
    bool wasLeft = false;
    if (LeftState *l = LeftOn(playback.image)) {
        left = *l;
        wasLeft = true;
        ForgetLeft(playback.image);
    }
    if (!(wasLeft || settings.animate) || !Attach(false))
        return;
    Animation &a = *playback.animation;
    if (wasLeft && !left.playing) {
        int before = a.frameCount;
        AnimationShowFrame(a, std::min(left.frame, a.frameCount - 1));
        playback.paused = true;
        DrawFrame();
        TellShrunk(a, before);
        return;
    }
    playback.playing = true;
    StartSchedule();
}

// The current image's animation, opened for a key when it is not open yet.
static Animation *Current(bool forKey)
{
    if (!(KeyOf(CurrentRecord()) == playback.image))
        Arrive();
    if (forKey && !playback.animation)
        Attach(true);
    return playback.animation;
}

static bool Held()
{
    if (playback.held && viewDrawCount == playback.heldAt)
        return true;
    playback.held = false;
    return playbackHooks.piecesAfloat && playbackHooks.piecesAfloat();
}

void PlaybackIdle()
{
    if (!(KeyOf(CurrentRecord()) == playback.image))
        Arrive();
    if (!playback.animation)
        return;
    if (Held()) {
        playback.restart = true;
        return;
    }
    Animation &a = *playback.animation;
    // A command drew the stored first frame over the frame shown (a zoom, a scroll):
    // the frame comes back, playing or paused (playing, the one due by now).
    bool redrawn = viewDrawCount != playback.drawsSeen;
    if (!playback.playing) {
        if (redrawn)
            DrawFrame();
        return;
    }
    if (playback.restart) {
        StartSchedule();
        redrawn = false;
    }
    long now = PlatformMillis();
    long due = AnimationNextDueMs(playback.schedule, a);
    if (due > now && due - now <= LAST_STRETCH_MS) {
        PlatformDelay(int(due - now));
        now = PlatformMillis();
    }
    int before = a.frameCount;
    if (AnimationAdvance(a, playback.schedule, now) || redrawn)
        DrawFrame();
    TellShrunk(a, before);
    if (AnimationOver(a)) {
        playback.playing = false;           // it stays on its last frame
        return;
    }
    long left = AnimationNextDueMs(playback.schedule, a) - PlatformMillis();
    PlatformIdleFor(int(std::clamp(left, 0L, long(LONGEST_NAP_MS))));
}

void PlaybackRefresh()
{
    if (playback.animation && KeyOf(CurrentRecord()) == playback.image && !Held() &&
        viewDrawCount != playback.drawsSeen)
        DrawFrame();
}

void PlaybackToggle()
{
    Animation *a = Current(true);
    if (!a) {
        Beep(BEEP_ERROR);
        return;
    }
    if (playback.playing) {
        playback.playing = false;
        playback.paused = true;
        return;
    }
    int before = a->frameCount;
    if (AnimationOver(*a))
        AnimationFirstFrame(*a);            // a play that ended starts again
    TellShrunk(*a, before);
    if (a->frameCount < 1) {
        Beep(BEEP_ERROR);
        return;
    }
    playback.playing = true;
    playback.paused = false;
    playback.held = false;                  // the frames go over a lens
    if (Held())
        playback.restart = true;
    else
        StartSchedule();
}

static void StepFrame(int direction)
{
    Animation *a = Current(true);
    if (!a || AnimationFrameCount(*a) < 1) {
        Beep(BEEP_ERROR);
        return;
    }
    playback.playing = false;
    playback.paused = true;
    int n = AnimationFrameCount(*a);
    int index = ((std::max(a->current, 0) + direction) % n + n) % n;
    AnimationShowFrame(*a, index);
    playback.held = false;
    DrawFrame();
    char text[40];
    std::snprintf(text, sizeof text, "Frame %d/%d", a->current + 1, AnimationFrameCount(*a));
    if (!TellShrunk(*a, n, text))
        ShowMessage(text);
}

void PlaybackNextFrame()
{
    StepFrame(+1);
}

void PlaybackPreviousFrame()
{
    StepFrame(-1);
}

void PlaybackStoredImageChanged(ImageRecord *record)
{
    if (!record)
        return;
    // The record's own mark: it goes with the record, whatever the table's size.
    record->edited = 1;
    ForgetLeft(KeyOf(record));
    if (playback.record == record || playback.image.record == record) {
        Detach();
        playback.image = KeyOf(record);
    }
}

void PlaybackHoldUntilRedraw()
{
    playback.held = true;
    playback.heldAt = viewDrawCount;
}
