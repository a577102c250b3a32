// Key codes, the pointer that the program moves itself, and the waits built on them.
#pragma once
#include <cstdint>

typedef int16_t KeyCode;
enum : int16_t {
    KEY_CTRL_D = 4, KEY_CTRL_R = 18, KEY_CTRL_S = 19,  // control characters, as typed
    KEY_F1 = 230, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10,
    KEY_LEFT = 256, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_DELETE, KEY_INSERT,
    KEY_BACKSPACE, KEY_ESCAPE, KEY_HOME, KEY_END, KEY_PAGE_UP, KEY_PAGE_DOWN,
    KEY_CTRL_SPACE,                         // character 0 with the Space key's scan code
    KEY_CTRL_N = 14, KEY_CTRL_P = 16, KEY_CTRL_X = 24,  // control characters, as typed
    // No keys: the command loop's wait ends with these for the mouse wheel and for
    // files dropped on the window.
    KEY_WHEEL = 300, KEY_DROP,
};

// The notches that ended the loop's wait with KEY_WHEEL: dx to the right, dy towards
// the user, and the modifier held (WHEEL_PLAIN, WHEEL_SHIFT, WHEEL_CTRL).
struct WheelTurn {
    int dx = 0, dy = 0, modifier = 0;
};
extern WheelTurn lastWheel;

extern KeyCode lastKey;
extern bool mousePresent;

// Both take a close of the window, which waits at the next poll for keys: the program
// leaves as the Exit command does (the shutdown path, status 0) and they do not return.
bool KeyAvailable();
KeyCode ReadKey();
uint16_t ReadKeyPair();                     // untranslated: scan code << 8 | character
KeyCode TranslateKey(uint8_t character, uint8_t scanCode);  // a whole key at once
void SetupPointer(int width, int height, int sensitivity);
void ReadPointer(int *x, int *y);
int PointerButtons(int *x, int *y, int button);
void DrawPointerCross(int x, int y);
void SetWriteMode(int mode);
// The wait for a click or a key. It pauses INPUT_SETTLE_MS first, runs the idle work
// while nothing happens, and pauses INPUT_AFTER_MS at the end so that one press is not
// read twice.
constexpr int INPUT_SETTLE_MS = 83;
constexpr int INPUT_AFTER_MS = 250;
constexpr int IDLE_STILL_SECONDS = 5;       // the pointer still for more than this
int WaitForInput(int *x, int *y, int button);
// The command loop's wait: WaitForInput that also ends on the wheel (lastKey KEY_WHEEL,
// the notches in lastWheel) and on dropped files (KEY_DROP; the paths wait in the
// platform's queue), both without the closing pause. Other waits leave them waiting.
int WaitForCommandInput(int *x, int *y);

// The idle work the wait runs, handed in by its owner: everyPass on every pass without a
// key, whenStill once the pointer has been still for more than IDLE_STILL_SECONDS.
// Either may be null.
typedef void (*IdleWork)();
void SetIdleWork(IdleWork everyPass, IdleWork whenStill);
// Work of the command loop's wait alone (the animation's playback): beforeWait once as
// the wait begins, before its settling pause, and everyPass on every pass without a key,
// before the other idle work. The loop's polling without a mouse, which does not settle,
// runs everyPass itself.
void SetCommandIdleWork(IdleWork beforeWait, IdleWork everyPass);
// Idle work that draws takes the wait's pointer cross off the screen and puts it back.
void HidePointerCross();
void ShowPointerCross();
// The rubber band from a first corner to the second: the release of a drag or a second
// click. A key before either corner ends it with lastKey set; it returns with the button up.
void SelectArea(int *x1, int *y1, int *x2, int *y2);
bool InsideView(int x, int y);
void ShowPointerCoordinates(int x, int y);
void ResetInput();
