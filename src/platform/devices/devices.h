// The emulated devices of the PC: the expanded-memory manager, the keyboard's
// type-ahead buffer and the mouse driver's counters. They hold state only; the display
// drivers feed them and the platform's input calls read them. Nothing here calls
// another room.
#pragma once
#include <cstdint>
#include <string>

// --- Expanded memory ---
// The manager: functions 40h to 46h and a map for reading only (5Fh) with the manager's
// status codes, a pool of 16 KB logical pages and a 64 KB page frame of four physical
// pages in which mapped pages really appear.

// The function numbers, passed in AH.
enum EmmFunction : uint8_t {
    EMM_GET_STATUS = 0x40,
    EMM_GET_PAGE_FRAME = 0x41,              // the frame's segment in BX
    EMM_GET_PAGE_COUNTS = 0x42,             // unallocated pages in BX, total in DX
    EMM_ALLOCATE_PAGES = 0x43,              // BX pages; the handle in DX
    EMM_MAP_PAGE = 0x44,                    // physical page in AL, logical in BX, handle DX
    EMM_DEALLOCATE_PAGES = 0x45,            // handle in DX
    EMM_GET_VERSION = 0x46,                 // BCD in AL
    // This manager's own: as 44h, for a caller that only reads through the physical
    // page until it maps it again; what is written through it anyway is lost.
    EMM_MAP_PAGE_TO_READ = 0x5F,
};

// The manager's status codes, returned in AH.
enum EmmCode : uint8_t {
    EMM_OK = 0x00,
    EMM_SOFTWARE = 0x80,
    EMM_BAD_HANDLE = 0x83,
    EMM_BAD_FUNCTION = 0x84,
    EMM_NO_HANDLES = 0x85,
    EMM_TOO_MANY_PAGES = 0x87,              // more than the pool holds
    EMM_NOT_ENOUGH_FREE = 0x88,             // more than is unallocated
    EMM_ZERO_PAGES = 0x89,
    EMM_LOGICAL_RANGE = 0x8A,
    EMM_PHYSICAL_RANGE = 0x8B,
};

struct EmmRegisters {
    uint16_t ax, bx, dx;
};

constexpr int EMM_PAGE_BYTES = 16384;
constexpr int EMM_PHYSICAL_PAGES = 4;
constexpr int EMM_DEFAULT_PAGES = 16384;    // 256 MB
constexpr int EMM_MAX_PAGES = 0xFFFF;       // what BX can report

bool EmmInstalled();                        // the manager's device name test
void EmmCall(EmmRegisters &regs);           // function in AH; status in AH on return

constexpr uint16_t EmmAx(EmmFunction function, uint8_t al = 0)
{
    return uint16_t(function << 8 | al);
}
uint8_t *EmmPageFrame();                    // the frame's address (four pages)
// This manager's own, for a reader: where the bytes of a logical page can be read now
// without mapping it (its physical page when the frame shows it, else its storage,
// where a handle's pages follow each other; zeros for a page never mapped). Good until the next manager call; EMM_OK or the code
// a mapping would give.
uint8_t EmmPeekPage(uint16_t handle, uint16_t page, const uint8_t **bytes);
// The same for `count` pages from `page` on, read as one piece from their storage, where
// they follow each other: *bytes null (and EMM_OK) when the frame shows one of them, for
// a reader that then looks each page up.
uint8_t EmmPeekPages(uint16_t handle, uint16_t page, uint16_t count, const uint8_t **bytes);
// For tests: pages in the pool, 0 = absent; a negative count reads LUMORAMA_EMS_PAGES
// again on the next use. Releases every allocation and empties the frame.
void ResetEmm(int pages);

// For tests and benchmarks.
long EmmCallCount();                        // manager calls since ResetEmm
int EmmMappedPage(int physical);            // logical page shown there, or -1
long EmmCommittedPages();                   // pages that hold storage

// --- Keyboard ---
// A BIOS-style type-ahead buffer of (character, scan code) pairs, and the translation
// of window key events and script key names into such pairs.
uint8_t PcScanCodeForChar(uint8_t character);   // plausible US-layout scan code
bool KeyPairForName(const std::string &name, uint8_t *character, uint8_t *scanCode);
enum SdlKeyResult { SDL_KEY_TEXT = 0, SDL_KEY_PAIR = 1, SDL_KEY_INTERRUPT = 2 };
// A key-down event of the window: a pair, the interrupt (Ctrl+C, Ctrl+Break), or
// SDL_KEY_TEXT for keys whose character comes with the text-input event.
SdlKeyResult SdlKeyPair(int32_t sym, uint16_t mod, uint8_t *character, uint8_t *scanCode);
// The characters of a text-input event (UTF-8) as pairs; returns how many were queued.
int QueueTextInput(const char *utf8);
bool QueueKeyPair(uint8_t character, uint8_t scanCode);  // false when the buffer is full
bool KeysWaiting();
bool TakeKeyPair(uint16_t *key);        // the oldest pair (scan code << 8 | character)
void ResetKeyboard();

// --- Mouse ---
// Motion counters since the last read, and the buttons as in the DOS mask: 1 left (the
// script's button), 2 right, 4 middle.
void MouseAddCounts(int dx, int dy);
void MouseSetButton(bool down, int mask = 1);
// A window delivers a quick click as a press and a release in one batch of events;
// the latch keeps the press for the next read so that the click is not lost.
void MouseLatchPress(int mask = 1);
// The debouncing of a click: on adds the buttons held down whose press the program has
// read already to those that read as up until they are released; a new press (of one
// of them or another button) reads at once. Off shows the buttons as they are.
void MouseIgnoreHeld(bool on);
void MouseSetTarget(int x, int y);      // headless "move X Y"
bool MouseWaiting();                    // motion, a press or a button change not read yet
void MouseClearCounts();                // the driver's reset
// The reads of the mouse driver; each returns whether it found something new.
bool MouseReadButtons(int *buttons);
bool MouseReadMotion(int *dx, int *dy);
// The automation driver's "move X Y" asks the input layer, when the motion is read,
// which counts bring the program's pointer to screen position (x, y).
typedef void (*PointerCountsFunction)(int x, int y, int *dx, int *dy);
void PlatformSetPointerCounts(PointerCountsFunction function);
void ResetMouse();

// --- Mouse wheel ---
// Notches turned and not read yet, with the modifier held while they were turned: dx to
// the right, dy towards the user. Notches of another modifier queue behind them.
enum WheelModifier { WHEEL_PLAIN = 0, WHEEL_SHIFT = 1, WHEEL_CTRL = 2 };
void MouseAddWheel(int dx, int dy, int modifier = WHEEL_PLAIN);
// The oldest run of notches of one modifier; false when none is waiting.
bool MouseReadWheel(int *dx, int *dy, int *modifier);
// Whether notches came in since the last call (the driver's test before it sleeps).
bool MouseTakeWheelArrival();

// --- Dropped files ---
// The paths of files dropped on the window, oldest first. The queue holds
// DROP_QUEUE paths; more dropped at once are forgotten. It holds more than a list of
// files takes, so a drop that overflows it is always one the program says is too many.
constexpr int DROP_QUEUE = 256;
void QueueDroppedFile(const std::string &path);
bool DroppedFilesWaiting();
bool TakeDroppedFile(std::string *path);
// Whether paths came in since the last call (the driver's test before it sleeps).
bool TakeDropArrival();
void ResetDroppedFiles();

// Direct input, for tests.
void PlatformQueueKey(uint8_t character, uint8_t scanCode);
void PlatformQueueMouse(int dx, int dy, int buttons);  // adds motion, sets the buttons
