// The keyboard: a BIOS-style type-ahead buffer of (character, scan code) pairs, and the
// translation of window key events and script key names into such pairs.
#include <SDL2/SDL_keycode.h>

#include <cctype>
#include <cstring>

#include "platform/devices/devices.h"

// Turns keys into pairs of character and PC scan code and holds them in a ring until the program
// takes them. KeyPairForName (script names) and SdlKeyPair (window keys) only translate; their
// caller passes the pair on. QueueTextInput translates typed text and queues it itself.
// QueueKeyPair fills the ring that TakeKeyPair empties, oldest pair first, and ResetKeyboard
// clears it.
enum { TYPE_AHEAD = 256 };

static uint16_t typeAhead[TYPE_AHEAD];  // scan code << 8 | character
// Head is the index of the oldest pair. The write position is derived from the count, which also
// tells a full ring from an empty one.
static int typeAheadHead, typeAheadCount;

// PC scan codes of the letters a .. z.
static const uint8_t letterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

// The other printable characters of a US keyboard, shifted or not.
static const struct { char character; uint8_t scanCode; } symbolScanCodes[] = {
    {'1', 2}, {'!', 2}, {'2', 3}, {'@', 3}, {'3', 4}, {'#', 4}, {'4', 5}, {'$', 5},
    {'5', 6}, {'%', 6}, {'6', 7}, {'^', 7}, {'7', 8}, {'&', 8}, {'8', 9}, {'*', 9},
    {'9', 10}, {'(', 10}, {'0', 11}, {')', 11}, {'-', 12}, {'_', 12}, {'=', 13},
    {'+', 13}, {'[', 26}, {'{', 26}, {']', 27}, {'}', 27}, {';', 39}, {':', 39},
    {'\'', 40}, {'"', 40}, {'`', 41}, {'~', 41}, {'\\', 43}, {'|', 43}, {',', 51},
    {'<', 51}, {'.', 52}, {'>', 52}, {'/', 53}, {'?', 53}, {' ', 57},
    {8, 14}, {9, 15}, {13, 28}, {27, 1},
};

// Keys with a name in the script, and the keys of the window that give these pairs.
struct NamedKey { const char *name; SDL_Keycode sym; uint8_t character, scanCode; };
// SDLK_UNKNOWN marks a row found only by name, a null name one found only by key.
static const NamedKey namedKeys[] = {
    {"ESC", SDLK_ESCAPE, 27, 1},     {"ENTER", SDLK_RETURN, 13, 28},
    {"BACKSPACE", SDLK_BACKSPACE, 8, 14}, {"TAB", SDLK_TAB, 9, 15},
    {"SPACE", SDLK_UNKNOWN, 32, 57}, {"CTRL+SPACE", SDLK_UNKNOWN, 0, 57},
    {"DEL", SDLK_DELETE, 0, 83},
    {"INS", SDLK_INSERT, 0, 82},     {"HOME", SDLK_HOME, 0, 71},
    {"END", SDLK_END, 0, 79},        {"PGUP", SDLK_PAGEUP, 0, 73},
    {"PGDN", SDLK_PAGEDOWN, 0, 81},  {"UP", SDLK_UP, 0, 72},
    {"DOWN", SDLK_DOWN, 0, 80},      {"LEFT", SDLK_LEFT, 0, 75},
    {"RIGHT", SDLK_RIGHT, 0, 77},    {"F1", SDLK_F1, 0, 59},
    {"F2", SDLK_F2, 0, 60},          {"F3", SDLK_F3, 0, 61},
    {"F4", SDLK_F4, 0, 62},          {"F5", SDLK_F5, 0, 63},
    {"F6", SDLK_F6, 0, 64},          {"F7", SDLK_F7, 0, 65},
    {"F8", SDLK_F8, 0, 66},          {"F9", SDLK_F9, 0, 67},
    {"F10", SDLK_F10, 0, 68},        {nullptr, SDLK_KP_ENTER, 13, 28},
};

// The keypad without Num Lock: the cursor keys printed on it.
static const struct { SDL_Keycode sym; uint8_t scanCode; } keypadKeys[] = {
    {SDLK_KP_7, 71}, {SDLK_KP_8, 72}, {SDLK_KP_9, 73}, {SDLK_KP_4, 75}, {SDLK_KP_6, 77},
    {SDLK_KP_1, 79}, {SDLK_KP_2, 80}, {SDLK_KP_3, 81}, {SDLK_KP_0, 82}, {SDLK_KP_PERIOD, 83},
};

uint8_t PcScanCodeForChar(uint8_t character)
{
    int lower = std::tolower(character);
    // Both cases share a key: 'A' becomes 'a', index 0, scan code 30.
    if (lower >= 'a' && lower <= 'z')
        return letterScanCodes[lower - 'a'];
    if (character >= 1 && character <= 26)
        return letterScanCodes[character - 1];
    for (const auto &symbol : symbolScanCodes)
        if (uint8_t(symbol.character) == character)
            return symbol.scanCode;
    // No such key, as for the Latin-1 letters; QueueTextInput still queues these, with scan code
    // 0.
    return 0;
}

static bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool KeyPairForName(const std::string &name, uint8_t *character, uint8_t *scanCode)
{
    // Taken before the name is put in upper case, so "a" gives 97 and "A" gives 65, both with scan
    // code 30.
    if (name.size() == 1) {
        *character = uint8_t(name[0]);
        *scanCode = PcScanCodeForChar(*character);
        return true;
    }
    std::string upper = name;
    for (char &c : upper)
        c = char(std::toupper(uint8_t(c)));
    for (const NamedKey &key : namedKeys)
        if (key.name && upper == key.name) {
            *character = key.character;
            *scanCode = key.scanCode;
            return true;
        }
    // CTRL+C gives character 3 and scan code 46. The size test comes first because upper[5] must
    // exist.
    if (upper.size() == 6 && IsLetter(upper[5])) {
        uint8_t scan = letterScanCodes[upper[5] - 'A'];
        if (upper.compare(0, 5, "CTRL+") == 0) {
            *character = uint8_t(upper[5] - 'A' + 1);
            *scanCode = scan;
            return true;
        }
    }
    if (upper.size() == 5 && IsLetter(upper[4]) && upper.compare(0, 4, "ALT+") == 0) {
        *character = 0;
        *scanCode = letterScanCodes[upper[4] - 'A'];
        return true;
    }
    return false;
}

// Writes the pair only when it returns SDL_KEY_PAIR. A plain letter ends as SDL_KEY_TEXT, since
// SDL delivers its character in a separate text event.
SdlKeyResult SdlKeyPair(int32_t sym, uint16_t mod, uint8_t *character, uint8_t *scanCode)
{
    bool ctrl = mod & KMOD_CTRL;
    // AltGr (reported as the mode key) types characters; it is not Alt.
    bool alt = (mod & KMOD_ALT) && !(mod & KMOD_MODE);
    // Must come before the letters below, which would turn Ctrl+C into the ordinary pair (3, 46).
    if (ctrl && (sym == SDLK_c || sym == SDLK_PAUSE || sym == SDLK_CANCEL))
        return SDL_KEY_INTERRUPT;
    // Without the SDLK_UNKNOWN test, an unidentified key would match the SPACE row. Modifiers
    // don't matter here: Ctrl+Home gives the same pair as Home.
    for (const NamedKey &key : namedKeys)
        if (key.sym != SDLK_UNKNOWN && key.sym == sym) {
            *character = key.character;
            *scanCode = key.scanCode;
            return SDL_KEY_PAIR;
        }
    // Ctrl+Space has no character: the Space key's scan code alone, as on the PC.
    if (ctrl && sym == SDLK_SPACE) {
        *character = 0;
        *scanCode = 57;
        return SDL_KEY_PAIR;
    }
    for (const auto &key : keypadKeys)
        if (key.sym == sym && !(mod & KMOD_NUM)) {
            *character = 0;
            *scanCode = key.scanCode;
            return SDL_KEY_PAIR;
        }
    // Ctrl wins over Alt: Ctrl+A gives (1, 30), Alt+A gives (0, 30), and both held give (1, 30).
    if (sym >= SDLK_a && sym <= SDLK_z && (ctrl || alt)) {
        *character = ctrl ? uint8_t(sym - SDLK_a + 1) : 0;
        *scanCode = letterScanCodes[sym - SDLK_a];
        return SDL_KEY_PAIR;
    }
    return SDL_KEY_TEXT;
}

bool QueueKeyPair(uint8_t character, uint8_t scanCode)
{
    // A full ring refuses the new pair and keeps the older ones.
    if (typeAheadCount == TYPE_AHEAD)
        return false;
    // With head 250 and count 10 the pair goes to slot 260 % 256 = 4.
    typeAhead[(typeAheadHead + typeAheadCount) % TYPE_AHEAD] = uint16_t(scanCode << 8 | character);
    typeAheadCount++;
    return true;
}

// Returns how many characters entered the ring, which may be fewer than the text holds.
int QueueTextInput(const char *utf8)
{
    int queued = 0;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(utf8);
    while (*p) {
        unsigned code = *p++;
        if (code >= 0x80 && code < 0xC0)
            continue;                   // a stray continuation byte
        int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        // Strips the length bits of the lead byte: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        code &= more ? 0x3F >> more : 0x7F;
        // Stops at the first byte that doesn't continue the sequence, the terminating zero
        // included, so a cut-off character never runs past the end; more then stays above 0 and
        // the character is dropped.
        for (; more && (*p & 0xC0) == 0x80; more--)
            code = code << 6 | (*p++ & 0x3F);
        // Characters of Latin-1 keep their byte; the rest has no place in a PC character.
        if (more || code < 32 || code == 127 || code > 255)
            continue;
        queued += QueueKeyPair(uint8_t(code), PcScanCodeForChar(uint8_t(code)));
    }
    return queued;
}

bool KeysWaiting()
{
    return typeAheadCount > 0;
}

void ResetKeyboard()
{
    // The old pairs stay in the array, but a count of 0 hides them.
    typeAheadHead = typeAheadCount = 0;
}

// On an empty ring it returns false at once and leaves *key untouched.
bool TakeKeyPair(uint16_t *key)
{
    if (typeAheadCount == 0)
        return false;
    *key = typeAhead[typeAheadHead];
    typeAheadHead = (typeAheadHead + 1) % TYPE_AHEAD;
    typeAheadCount--;
    return true;
}

void PlatformQueueKey(uint8_t character, uint8_t scanCode)
{
    // The result is ignored, so a pair that finds the ring full is lost silently.
    QueueKeyPair(character, scanCode);
}
