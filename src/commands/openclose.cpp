#include "commands/openclose.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/screen.h"
#include "base/settings.h"
#include "commands/adjust.h"
#include "commands/navigation.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/filelist.h"
#include "store/images.h"
#include "ui/beep.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/colour.h"
#include "view/loader.h"
#include "view/view.h"

// The names Open took into the table, owned here; a closed entry's name goes with it.
// A table larger than the design's grows as names come.
static char *fixedOpened[MAX_IMAGES];
static char **openedNames = fixedOpened;
static int openedCount, openedRoom = MAX_IMAGES;

void ResetOpenClose()
{
    for (int i = 0; i < openedCount; i++)
        std::free(openedNames[i]);
    if (openedNames != fixedOpened)
        std::free(openedNames);
    openedNames = fixedOpened;
    openedCount = 0;
    openedRoom = MAX_IMAGES;
}

// Room for one more kept name; false when no memory can be had for it.
static bool RoomToKeep()
{
    if (openedCount < openedRoom)
        return true;
    int room = openedRoom * 2;
    bool fixed = openedNames == fixedOpened;
    auto grown = static_cast<char **>(std::realloc(fixed ? nullptr : openedNames,
                                                    size_t(room) * sizeof *openedNames));
    if (!grown)
        return false;
    if (fixed)
        std::memcpy(grown, fixedOpened, sizeof fixedOpened);
    openedNames = grown;
    openedRoom = room;
    return true;
}

// Every kept name is in the table; RoomToKeep made room for it.
static void KeepName(char *name)
{
    if (openedCount < openedRoom)
        openedNames[openedCount++] = name;
}

static void ReleaseName(char *name)
{
    for (int i = 0; i < openedCount; i++) {
        if (openedNames[i] == name) {
            std::free(name);
            openedNames[i] = openedNames[--openedCount];
            return;
        }
    }
}

static void ShowCount(const char *format, int count)
{
    char text[32];
    std::snprintf(text, sizeof text, format, count);
    ShowMessage(text);
}

static void ShowFreeMemory()
{
    char text[48];
    std::snprintf(text, sizeof text, "Core avail %ldK", PlatformFreeMemoryKB());
    ShowMessage(text);
}

// Dialog cancelled or name refused: the current image gets its own palette back.
static int CancelOpen()
{
    ImageRecord *record = CurrentRecord();
    // None when the first file of the start-up could not be decoded: nothing is shown.
    if (record && greyMode)
        LoadGreyPalette(record);
    else if (record)
        LoadImagePalette(record, 6);
    ClearDialog();
    DrawViewOrReport(record, pendingDx, pendingDy);
    return 0;
}

static void FreeNames(char **list, int from, int n)
{
    for (int i = from; i < n; i++)
        std::free(list[i]);
}

// The names one command lists: settings.fileLimit of them and an end mark, in fixed
// (MAX_FILES + 1 entries) when they fit; none when no memory can be had.
static char **NewList(char **fixed)
{
    if (settings.fileLimit <= MAX_FILES) {
        std::memset(fixed, 0, (MAX_FILES + 1) * sizeof *fixed);
        return fixed;
    }
    return static_cast<char **>(std::calloc(size_t(settings.fileLimit) + 1, sizeof *fixed));
}

static void FreeList(char **list, char **fixed)
{
    if (list != fixed)
        std::free(list);
}

// The matches of a pattern; when memory ran out while listing, the names listed so far.
static int ListPattern(const char *pattern, char **list)
{
    int n = ExpandPattern(pattern, list, 0);
    if (n >= 0)
        return n;
    n = 0;
    while (n < settings.fileLimit && list[n])
        n++;
    return n;
}

// Takes the listed names into the table; only the first is decoded. Returns 1 when
// names were taken, 0 when the first could not be decoded (nothing is taken then).
static int AddNames(char **list, int n)
{
    ImageTable &t = imageTable;
    bool loaded = false;
    for (int i = 0; i < n; i++) {
        if (IsNameOpen(list[i])) {
            std::free(list[i]);
            continue;
        }
        if (t.count >= t.capacity || !RoomToKeep()) {   // the table is full: stop as on Escape
            FreeNames(list, i, n);
            break;
        }
        ImageRecord *record = nullptr;
        if (i == 0) {
            record = LoadGif(list[0], 0);
            if (!record) {
                ReportError();
                PlatformDelay(500);
                ShowMessage("Close image(s)");
                PlatformDelay(500);
                cleardevice();
                DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy);
                DrawPanel();
                FreeNames(list, 0, n);
                return 0;
            }
        }
        KeepName(list[i]);
        AddImage(list[i], record);
        if (i == 0) {
            t.current = t.count - 1;
            ShowFreeMemory();
            loaded = true;
        }
        if (KeyAvailable() && ReadKey() == KEY_ESCAPE) {
            FreeNames(list, i + 1, n);
            break;
        }
    }
    ShowCurrentTitle();                     // with the picture, before its tones
    Beep(BEEP_SUCCESS);
    if (loaded) {
        DrawPanel();
        ShowCount("%d Image(s)", t.count);
    } else {
        cleardevice();
        DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy);
        if (!settings.fullScreen) {
            DrawPanel();
            ShowMessage("Already opened");
        }
    }
    return 1;
}

// A single name for the list: a copy, or none when it is refused (said on the message
// line: not an existing GIF file, already in the table, no memory for the copy).
static char *TakeName(const char *name)
{
    if (!IsGifFile(name)) {
        lastError = ERR_NONE;               // "Not found" is the report, not "Cannot open"
        ShowMessage("Not found");
        return nullptr;
    }
    if (IsNameOpen(name)) {
        ShowMessage("Duplicated");
        return nullptr;
    }
    char *copy = strdup(name);
    if (!copy) {
        ShowMessage("Out of memory");
        Beep(BEEP_ERROR);
    }
    return copy;
}

// A typed name arrives folded to lower case, as the DOS names this dialog takes were
// case-blind: where the name does not exist as typed, each part of its path is looked
// up without regard to case. The name as typed when nothing matches.
static std::string ExistingNameNoCase(const char *typed)
{
    std::string name = typed, found;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        size_t end = slash == std::string::npos ? name.size() : slash;
        found += name.substr(start, end - start);
        if (end > start)
            found = PlatformFindNoCase(found);
        if (slash == std::string::npos)
            break;
        found += '/';
        start = slash + 1;
    }
    return found;
}

int Open()
{
    if (diskFull) {
        ShowMessage("Disk is full");
        Beep(BEEP_ERROR);
        return 0;
    }
    if (imageTable.backgroundIndex >= 0)
        FinishAutoload();
    LoadInterfaceColours();
    char input[LONG_NAME_BUFFER] = "";
    bool longNames = settings.longNames;
    if (PromptText((screenWidth / 100) * 70, "file : ", input, longNames ? PROMPT_LONG : PROMPT_EDIT,
                   longNames ? LONG_NAME_BUFFER : PROMPT_BUFFER) == 0)
        return CancelOpen();

    char name[LONG_NAME_BUFFER];
    const char *word = input;
    while (std::isspace(static_cast<unsigned char>(*word)))
        word++;
    size_t length = 0;
    while (word[length] && !std::isspace(static_cast<unsigned char>(word[length])))
        length++;
    std::memcpy(name, word, length);
    name[length] = 0;

    char *fixed[MAX_FILES + 1];
    char **list = NewList(fixed);
    if (!list) {
        ShowMessage("Out of memory");
        Beep(BEEP_ERROR);
        return CancelOpen();
    }
    int n;
    if (std::strchr(name, '*')) {
        n = ListPattern(name, list);
        if (n == 0) {
            FreeList(list, fixed);
            ShowMessage("Cannot open");
            PlatformDelay(200);
            return CancelOpen();
        }
    } else {
        list[0] = TakeName(ExistingNameNoCase(name).c_str());
        if (!list[0]) {
            FreeList(list, fixed);
            return CancelOpen();
        }
        n = 1;
    }
    int taken = AddNames(list, n);
    FreeList(list, fixed);
    return taken;
}

// Files dropped on the window, taken as names typed into Open one after another: each
// is refused as a typed name is, with its message, and those taken are added together,
// the first of them decoded and made current.
int OpenDropped()
{
    std::string path;
    if (diskFull) {
        while (PlatformTakeDroppedFile(path)) {
        }
        ShowMessage("Disk is full");
        Beep(BEEP_ERROR);
        return 0;
    }
    if (imageTable.backgroundIndex >= 0)
        FinishAutoload();
    char *fixed[MAX_FILES + 1];
    char **list = NewList(fixed);
    int n = 0;
    bool tooMany = false;
    while (PlatformTakeDroppedFile(path)) {
        if (!list || n == settings.fileLimit) {     // more than a pattern may bring: forgotten
            tooMany = true;
            continue;
        }
        if (char *name = TakeName(path.c_str()))
            list[n++] = name;
    }
    // Said as the command line says it.
    if (tooMany) {
        char text[40];
        std::snprintf(text, sizeof text, "Too many files (> %d)", settings.fileLimit);
        ShowMessage(text);
        PlatformDelay(500);
    }
    int taken = n > 0 ? AddNames(list, n) : 0;
    FreeList(list, fixed);
    return taken;
}

// The next entry from i on that is not Unloadable; -1 when none is left.
static int NextShowable(int i)
{
    for (int tries = 0; tries < imageTable.count; tries++) {
        if (imageTable.states[i] != Unloadable)
            return i;
        i = (i + 1) % imageTable.count;
    }
    return -1;
}

// A Loaded entry for LoadOnDemand to fall back on; the entry itself when there is none.
static int FallbackFor(int i)
{
    for (int k = 0; k < imageTable.count; k++)
        if (imageTable.states[k] == Loaded)
            return k;
    return i;
}

// Shows the current entry or, when it cannot be shown, the next one that can.
// ENTRY_PASSED when no entry can be shown, ENTRY_FAILED when the redraw failed.
static EntryShown ShowAfterClose()
{
    ImageTable &t = imageTable;
    for (;;) {
        int i = NextShowable(t.current);
        if (i < 0)
            return ENTRY_PASSED;
        t.current = i;
        if (t.states[i] == Loaded) {
            cleardevice();
            bool drawn = DrawViewOrReport(t.records[i], pendingDx, pendingDy);
            return drawn ? ENTRY_SHOWN : ENTRY_FAILED;
        }
        t.previous = FallbackFor(i);
        if (LoadOnDemand(i)) {
            t.current = i;
            Beep(BEEP_SUCCESS);
            return ENTRY_SHOWN;
        }
        t.states[i] = Unloadable;
        t.current = i;
    }
}

bool Close()
{
    ImageTable &t = imageTable;
    if (t.backgroundIndex >= 0)             // the pending load must land under its own entry
        FinishAutoload();
    if (t.count == 0)
        return true;
    ImageRecord *closed = t.states[t.current] == Loaded ? t.records[t.current] : nullptr;
    char *name = t.names[t.current];
    RemoveImage(t.current);
    if (closed)
        ReleaseImage(closed);
    ReleaseName(name);
    if (t.count == 0)
        return true;
    EntryShown shown = ShowAfterClose();
    if (shown == ENTRY_PASSED) {
        Beep(BEEP_ERROR);
        ShowMessage("No more image!");
        PlatformDelay(2000);
        return true;
    }
    if (shown == ENTRY_FAILED)
        return false;
    DrawPanel();
    ShowCount("%d image(s)", t.count);
    ResetAdjustment();
    return false;
}

bool CloseEntry(int index)
{
    ImageTable &t = imageTable;
    if (index == t.current)
        return Close();
    if (t.backgroundIndex >= 0)
        FinishAutoload();
    if (index < 0 || index >= t.count)
        return false;
    ImageRecord *closed = t.states[index] == Loaded ? t.records[index] : nullptr;
    char *name = t.names[index];
    int current = t.current;
    RemoveImage(index);
    // The entry shown stays current (the table's own rule moves it only for the last).
    t.current = index < current ? current - 1 : current;
    if (closed)
        ReleaseImage(closed);
    ReleaseName(name);
    if (index < t.previous)
        t.previous--;
    else if (index == t.previous || t.previous >= t.count)
        t.previous = t.current;
    ShowCount("%d image(s)", t.count);
    return false;
}

void Restore()
{
    greyMode = false;
    cleardevice();
    DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy);
    DrawPanel();
    ResetAdjustment();
}
