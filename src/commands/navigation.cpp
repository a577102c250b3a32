#include "commands/navigation.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/settings.h"
#include "commands/adjust.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "ui/beep.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/loader.h"
#include "view/view.h"

const char *ShownName(int index)
{
    if (index < 0 || index >= imageTable.count || !imageTable.names[index])
        return "";
    const char *name = imageTable.names[index];
    const char *slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// A marked entry says so in the title, where the user looks for the name.
void ShowCurrentTitle()
{
    const ImageTable &t = imageTable;
    if (t.count == 0) {
        PlatformSetTitle(nullptr);
        return;
    }
    std::string title = ShownName(t.current);
    if (t.current < t.count && t.marked[t.current])
        title += " [marked]";
    PlatformSetTitle(title.c_str());
}

static void ShowImageNumber(int index)
{
    char text[32];
    std::snprintf(text, sizeof text, "image %d", index + 1);
    ShowMessage(text);
}

static int NextIndex(int i) { return (i + 1) % imageTable.count; }
static int PreviousIndex(int i) { return i == 0 ? imageTable.count - 1 : i - 1; }

static void RedrawCurrent();

// Draws a decoded entry from the row store and makes it current.
static void ShowLoadedEntry(int i)
{
    imageTable.current = i;
    cleardevice();
    ShowImageNumber(i);
    DrawViewOrReport(imageTable.records[i], pendingDx, pendingDy);
    ResetAdjustment();
    DrawPanel();
}

// Decodes a not-yet-loaded entry in the foreground, after any background load; a
// failure is reported and the previous entry comes back.
int LoadOnDemand(int index)
{
    ImageTable &t = imageTable;
    if (index < 0 || index >= t.count)
        return 0;
    if (t.backgroundIndex >= 0)
        FinishAutoload();
    if (ImageRecord *record = LoadGif(t.names[index], 0)) {
        t.states[index] = Loaded;
        t.records[index] = record;
        char text[40];
        std::snprintf(text, sizeof text, "Core avail %ldK", PlatformFreeMemoryKB());
        ShowMessage(text);
        return 1;
    }
    ReportError();
    PlatformDelay(2500);
    cleardevice();
    DrawViewOrReport(t.previous < t.count ? t.records[t.previous] : nullptr, 0, 0);
    t.current = t.previous;
    DrawPanel();
    if (diskFull)
        for (int i = 0; i < t.count; i++)
            if (t.states[i] == NotLoaded)
                t.states[i] = Unloadable;
    return 0;
}

// After LoadOnDemand drew entry i while decoding it.
static void ShowDecodedEntry(int i)
{
    imageTable.current = i;
    DrawPanel();
    ShowImageNumber(i);
    Beep(BEEP_SUCCESS);
    ResetAdjustment();
}

// The first entry from i on in the given direction that is not Unloadable, so that an
// entry after a broken one is decoded when it is reached; -1 when there is none.
static int FindShowable(int i, int (*step)(int))
{
    for (int tries = 0; tries < imageTable.count; tries++, i = step(i))
        if (imageTable.states[i] != Unloadable)
            return i;
    return -1;
}

// The entry shown by a failed search stays on the screen and current.
static void KeepShown(int shown)
{
    if (imageTable.states[imageTable.current] != Loaded)
        imageTable.current = shown;
}

// Shows entry i when it can: ENTRY_FAILED when its decoding failed (it is Unloadable
// now), ENTRY_PASSED when it was Unloadable already. An entry that is Loaded already is
// drawn rather than decoded again.
static EntryShown TryEntry(int i)
{
    if (i == imageTable.backgroundIndex)
        FinishAutoload();
    if (imageTable.states[i] == Loaded) {
        ShowLoadedEntry(i);
        return ENTRY_SHOWN;
    }
    if (imageTable.states[i] != NotLoaded)
        return ENTRY_PASSED;
    if (LoadOnDemand(i)) {
        ShowDecodedEntry(i);
        return ENTRY_SHOWN;
    }
    imageTable.states[i] = Unloadable;
    return ENTRY_FAILED;
}

// Shows entry i, or after a failure the following ones, until one can be shown.
static void StepForward(int i, int shown)
{
    while (!diskFull) {
        EntryShown result = TryEntry(i);
        if (result == ENTRY_SHOWN)
            return;
        if (result == ENTRY_FAILED && lastError != 0)
            break;
        i = NextIndex(i);
        if (i == 0)
            break;
        if (KeyAvailable() && ReadKey() == KEY_ESCAPE)
            break;
    }
    KeepShown(shown);
}

// As StepForward, backward; entry 0 is not tried, errors and keys do not stop it.
static void StepBackward(int i, int shown)
{
    while (!diskFull) {
        if (TryEntry(i) == ENTRY_SHOWN)
            return;
        if (i <= 1)
            break;
        i--;
    }
    KeepShown(shown);
}

static void Step(int (*step)(int), void (*retry)(int, int))
{
    ImageTable &t = imageTable;
    if (t.count <= 1) {
        ShowMessage("Only one image");
        return;
    }
    int shown = t.current;
    int i = step(t.current);
    t.current = i;
    if (i == t.backgroundIndex)
        FinishAutoload();
    if (t.states[i] == Unloadable)
        i = FindShowable(i, step);
    if (i < 0) {
        t.current = shown;
        return;
    }
    if (t.states[i] == NotLoaded) {
        t.current = i;
        retry(i, shown);
        return;
    }
    ShowLoadedEntry(i);
}

// Entry i shown as the chosen one (the overview's): decoded when it is not yet; when it
// cannot be shown the current one comes back, and an entry refused before beeps.
void ShowEntry(int i)
{
    ImageTable &t = imageTable;
    if (i < 0 || i >= t.count)
        return;
    t.previous = t.current;
    EntryShown result = TryEntry(i);
    if (result == ENTRY_SHOWN)
        return;
    KeepShown(t.previous);
    if (result == ENTRY_PASSED) {
        RedrawCurrent();
        Beep(BEEP_ERROR);
    }
}

void Next() { Step(NextIndex, StepForward); }
void Previous() { Step(PreviousIndex, StepBackward); }

static void RedrawCurrent()
{
    cleardevice();
    if (DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy))
        DrawPanel();
}

// Runs through the names on the message line until one is chosen or Escape.
static void ChooseByName()
{
    ImageTable &t = imageTable;
    ShowMessage("Press ENTER ...");
    PlatformDelay(500);
    int i = t.current;
    bool forward = true;
    KeyCode key = 0;
    for (;;) {
        i = forward ? NextIndex(i) : PreviousIndex(i);
        ShowMessage(ShownName(i));
        PlatformDelay(800);
        if (KeyAvailable())
            key = ReadKey();
        int x, y;
        if (key == KEY_ENTER || PointerButtons(&x, &y, 1) != 0) {
            if (t.states[i] == NotLoaded && i == t.backgroundIndex)
                FinishAutoload();
            if (t.states[i] == Loaded) {
                t.current = i;
                break;
            }
            if (t.states[i] == NotLoaded) {
                if (LoadOnDemand(i)) {
                    t.current = i;
                    DrawPanel();
                    ShowImageNumber(i);
                    return;
                }
                break;
            }
            continue;                       // Unloadable: the next one in turn
        }
        if (key == KEY_LEFT)
            forward = false;
        else if (key == KEY_RIGHT)
            forward = true;
        else if (key == KEY_ESCAPE)
            return;
    }
    RedrawCurrent();
}

void Select()
{
    if (imageTable.count == 0)
        return;
    if (imageTable.count == 1)
        ShowMessage("Only one image");
    else
        ChooseByName();
    ResetAdjustment();
}

// One picture of the show that is in the row store; false ends the show.
static bool ShowSlide(int &i)
{
    ImageTable &t = imageTable;
    cleardevice();
    if (!DrawViewOrReport(t.records[i], pendingDx, pendingDy))
        return false;
    t.previous = t.current;
    t.current = i;
    ShowCurrentTitle();
    int x, y;
    if (PointerButtons(&x, &y, 1) != 0)
        return false;
    i++;
    if (i == t.count) {
        Beep(BEEP_SUCCESS);
        i = 0;
    }
    PlatformDelay(settings.slideDelaySeconds * 1000);
    return true;
}

// A picture decoded on its way to the screen; false ends the show.
static bool DecodeSlide(int &i)
{
    ImageTable &t = imageTable;
    if (diskFull)
        return false;
    if (LoadOnDemand(i)) {
        DrawPanel();
        ShowImageNumber(i);
        t.previous = t.current;
        t.current = i;
        i = NextIndex(i);
        return true;
    }
    t.states[i] = Unloadable;
    if (lastError == ERR_WRITE || KeyAvailable() || i == 0)
        return false;
    i = NextIndex(i);
    return true;
}

// current moves only when a picture is on the screen, so an early Escape leaves the
// image that is shown current.
void ShowEm()
{
    ImageTable &t = imageTable;
    if (t.count <= 1) {
        ShowMessage("Only one image");
        return;
    }
    int i = NextIndex(t.current);
    int passedOver = 0;
    for (;;) {
        if (KeyAvailable() && ReadKey() == KEY_ESCAPE)
            break;
        if (i == t.backgroundIndex)
            FinishAutoload();
        if (t.states[i] == Unloadable) {
            if (++passedOver > t.count)     // nothing left to show
                break;
            i = NextIndex(i);
            continue;
        }
        passedOver = 0;
        bool goOn = t.states[i] == Loaded ? ShowSlide(i) : DecodeSlide(i);
        if (!goOn)
            break;
    }
    Beep(BEEP_SUCCESS);
    DrawPanel();
}

void Delay()
{
    settings.slideDelaySeconds = uint8_t(settings.slideDelaySeconds + 1) % 10;
    char text[32];
    std::snprintf(text, sizeof text, "Delay %d secs", settings.slideDelaySeconds);
    ShowMessage(text);
}

static int FirstNotLoaded()
{
    for (int i = 0; i < imageTable.count; i++)
        if (imageTable.states[i] == NotLoaded)
            return i;
    return -1;
}

static void NotLoadedToUnloadable()
{
    for (int i = 0; i < imageTable.count; i++)
        if (imageTable.states[i] == NotLoaded)
            imageTable.states[i] = Unloadable;
}

int AutoloadStep()
{
    ImageTable &t = imageTable;
    if (!settings.autoload)
        return 0;
    // Entry 0 is never loaded in the background, so 0 means no load is pending either.
    if (t.backgroundIndex <= 0)
        t.backgroundIndex = FirstNotLoaded();
    if (t.backgroundIndex <= 0) {           // nothing after entry 0 is waiting
        settings.autoload = false;
        t.backgroundIndex = -1;
        return 0;
    }
    ShowMessage("Autoloading ...");
    // A code left from before would read as a failure of this load.
    uint8_t earlierError = lastError;
    lastError = 0;
    ImageRecord *record = LoadGif(t.names[t.backgroundIndex], 1);
    if (!record) {
        ShowMessage("");
        if (lastError != 0) {
            settings.autoload = false;
            t.backgroundIndex = -1;
        } else if (LoaderIdle()) {
            // Refused without a code (interlaced): it would be refused at every call.
            t.states[t.backgroundIndex] = Unloadable;
            t.backgroundIndex = -1;
            lastError = earlierError;
        } else {
            lastError = earlierError;
        }
        if (diskFull)
            NotLoadedToUnloadable();
        return 0;
    }
    lastError = earlierError;
    t.records[t.backgroundIndex] = record;
    t.states[t.backgroundIndex] = Loaded;
    ShowMessage(ShownName(t.backgroundIndex));
    PlatformDelay(1000);
    t.backgroundIndex = -1;
    return 1;
}

// Only a load that is under way is finished; none is started here.
int FinishAutoload()
{
    while (imageTable.backgroundIndex > 0 && !LoaderIdle() && settings.autoload &&
           AutoloadStep() == 0) {
    }
    imageTable.backgroundIndex = -1;
    return 1;
}

void ToggleAutoload()
{
    if (settings.autoload) {
        ShowMessage("Finishing off ...");
        PlatformDelay(1000);
        FinishAutoload();
        ShowMessage("Autoload OFF");
        settings.autoload = false;
    } else {
        ShowMessage("Autoload ON");
        settings.autoload = true;
    }
}
