// The user's marks and the user's key handler: Ctrl+X and a key run
// key-handler in the user's folder with the key's name, the marked names (or the
// current one) on its input; afterwards the pictures it changed are read again and
// those it removed are closed.
#include "commands/keyhandler.h"

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors.h"
#include "commands/navigation.h"
#include "commands/openclose.h"
#include "commands/thumbnails.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/marks.h"
#include "store/names.h"
#include "ui/beep.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/loader.h"

void MarkCommand()
{
    ShowMessage(ToggleMark(imageTable.current) ? "Marked" : "Unmarked");
    ShowCurrentTitle();
}

// --- The key's name, as X names keys (what handlers written for nsxiv expect) ---

struct ScanName {
    uint8_t scanCode;
    const char *name;
};

// Character 0 with these scan codes.
static const ScanName extendedNames[] = {
    {59, "F1"},     {60, "F2"},    {61, "F3"},    {62, "F4"},     {63, "F5"},
    {64, "F6"},     {65, "F7"},    {66, "F8"},    {67, "F9"},     {68, "F10"},
    {71, "Home"},   {72, "Up"},    {73, "Prior"}, {75, "Left"},   {77, "Right"},
    {79, "End"},    {80, "Down"},  {81, "Next"},  {82, "Insert"}, {83, "Delete"},
    {57, "C-space"},
};

// Control characters typed by their own keys, told from Ctrl+letter by the scan code.
static const ScanName controlKeys[] = {
    {28, "Return"}, {14, "BackSpace"}, {15, "Tab"}, {1, "Escape"},
};

static const char *const symbolNames[][2] = {
    {" ", "space"},       {"!", "exclam"},      {"\"", "quotedbl"},    {"#", "numbersign"},
    {"$", "dollar"},      {"%", "percent"},     {"&", "ampersand"},    {"'", "apostrophe"},
    {"(", "parenleft"},   {")", "parenright"},  {"*", "asterisk"},     {"+", "plus"},
    {",", "comma"},       {"-", "minus"},       {".", "period"},       {"/", "slash"},
    {":", "colon"},       {";", "semicolon"},   {"<", "less"},         {"=", "equal"},
    {">", "greater"},     {"?", "question"},    {"@", "at"},           {"[", "bracketleft"},
    {"\\", "backslash"},  {"]", "bracketright"}, {"^", "asciicircum"}, {"_", "underscore"},
    {"`", "grave"},       {"{", "braceleft"},   {"|", "bar"},          {"}", "braceright"},
    {"~", "asciitilde"},
};

static const char *ScanCodeName(const ScanName *table, size_t count, uint8_t scanCode)
{
    for (size_t i = 0; i < count; i++)
        if (table[i].scanCode == scanCode)
            return table[i].name;
    return nullptr;
}

static char LetterOfScanCode(uint8_t scanCode)
{
    for (char c = 'a'; c <= 'z'; c++)
        if (PcScanCodeForChar(uint8_t(c)) == scanCode)
            return c;
    return 0;
}

std::string KeyName(uint16_t pair)
{
    uint8_t c = uint8_t(pair & 0xFF), scanCode = uint8_t(pair >> 8);
    if (c == 0) {
        if (const char *name = ScanCodeName(extendedNames, std::size(extendedNames), scanCode))
            return name;
        char letter = LetterOfScanCode(scanCode);
        return letter ? std::string("M-") + letter : "";
    }
    if (c < 32) {
        const char *own = ScanCodeName(controlKeys, std::size(controlKeys), scanCode);
        if (own && (c == 13 || c == 8 || c == 9 || c == 27))
            return own;
        return c <= 26 ? std::string("C-") + char('a' + c - 1) : "";
    }
    for (const auto &symbol : symbolNames)
        if (symbol[0][0] == char(c))
            return symbol[1];
    if (c < 128)
        return c == 127 ? "" : std::string(1, char(c));
    // Latin-1 in UTF-8.
    return std::string{char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
}

// --- Running the handler ---

// The entries the handler is given: the marked ones, or the current one.
static std::vector<int> NamedEntries()
{
    std::vector<int> entries;
    for (int i = 0; i < imageTable.count; i++)
        if (imageTable.marked[i])
            entries.push_back(i);
    if (entries.empty() && imageTable.current < imageTable.count)
        entries.push_back(imageTable.current);
    return entries;
}

// Waits for the handler, drawing nothing; a close or an interrupt stops it, and the
// caller's next poll takes them. False when it was stopped.
static bool WaitForHandler(ProgramRun *run)
{
    while (!PlatformWaitProgram(run, 100)) {
        if (!PlatformInterruptPending() && !PlatformCloseRequested())
            PlatformPollAside(run->waitedMs);
        if (PlatformInterruptPending() || PlatformCloseRequested()) {
            PlatformStopProgram(run);
            return false;
        }
    }
    return true;
}

static bool StartHandler(const std::vector<int> &entries, const std::string &key, ProgramRun *run)
{
    std::string folder = PlatformUserConfigDirectory();
    if (folder.empty()) {
        ShowMessage("No key-handler (no HOME)");
        return false;
    }
    std::string input;
    for (int i : entries)
        input += std::string(imageTable.names[i]) + NameSeparator();
    std::string path = folder + "/key-handler";
    if (PlatformStartProgram(path.c_str(), key.c_str(), input, run))
        return true;
    if (errno == ENOENT) {
        ShowMessage("No key-handler");
    } else {
        std::string text = "key-handler: " + std::string(PlatformFileErrorText(errno));
        ShowMessage(text.c_str());
    }
    return false;
}

// The current entry's file changed: it is read again and shown, or closed as Close
// does when it is no picture now (after the loader's own report). True when the loop
// ends.
static bool ReadCurrentAgain()
{
    ImageTable &t = imageTable;
    int i = t.current;
    UnloadImage(i);
    lastError = ERR_NONE;
    cleardevice();
    if (ImageRecord *record = LoadGif(t.names[i], 0)) {
        t.records[i] = record;
        t.states[i] = Loaded;
        DrawPanel();
        return false;
    }
    ReportError();
    PlatformDelay(2500);
    return Close();
}

// After the handler: entries whose files are gone are closed, those whose files changed
// are read again (the current one at once, the others when they are shown).
static bool TakeChanges(const std::vector<int> &entries, const std::vector<FileStamp> &before)
{
    ImageTable &t = imageTable;
    if (t.backgroundIndex >= 0)
        FinishAutoload();
    bool currentChanged = false;
    for (size_t k = entries.size(); k-- > 0;) {
        int i = entries[k];
        FileStamp now = PlatformFileStamp(t.names[i]);
        if (now == before[k])
            continue;
        ForgetThumb(t.names[i]);
        if (!now.exists) {
            if (CloseEntry(i))
                return true;
            continue;
        }
        if (i == t.current) {
            currentChanged = true;
        } else if (t.states[i] != NotLoaded) {
            UnloadImage(i);
        }
    }
    return currentChanged && ReadCurrentAgain();
}

bool KeyHandlerCommand()
{
    ShowMessage("Ctrl+X -");
    uint16_t pair = ReadKeyPair();
    std::string key = KeyName(pair);
    ShowMessage("");
    if (key == "Escape")
        return false;
    if (key.empty() || imageTable.count == 0) {
        Beep(BEEP_ERROR);
        return false;
    }
    std::vector<int> entries = NamedEntries();
    std::vector<FileStamp> before;
    for (int i : entries)
        before.push_back(PlatformFileStamp(imageTable.names[i]));
    ProgramRun run;
    ShowMessage("Running key-handler ...");
    if (!StartHandler(entries, key, &run)) {
        Beep(BEEP_ERROR);
        return false;
    }
    if (!WaitForHandler(&run))
        return false;
    ShowMessage("");
    if (run.status != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "key-handler failed (status %d)", run.status);
        ShowMessage(text);
        Beep(BEEP_ERROR);
    }
    // A failing handler may still have changed files.
    return TakeChanges(entries, before);
}
