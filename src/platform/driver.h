// Inside the platform layer: the display driver behind the graphics kernel. The kernel
// owns the framebuffer and the palette registers; the driver shows them (window) or
// keeps them in memory (headless), and supplies input, the clock and the trace.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DriverConfig {
    std::string backend = "window";     // "window" or "headless"
    bool modes[5] = {true, true, true, true, true};
    std::string tracePath, scriptPath, snapshotDir;
    bool virtualClock = true;
    bool mouse = true;
};

extern DriverConfig driverConfig;

// Reads a driver file; false when it cannot be read or names an unknown backend.
bool DriverLoad(const std::string &path);
// Enters mode (0..4) of width x height; false when the card cannot show it.
// Writes "mode N WxH" to the trace.
bool DriverEnterMode(int mode, int width, int height);
void DriverLeaveGraphics();             // closegraph / restorecrtmode: hide the window
void DriverFrameChanged();              // the kernel drew something
void DriverPaletteChanged();            // the kernel loaded palette registers

// --- Between the units of the platform layer ---

// Parses driver-file text into config; on failure false with a message in error.
bool DriverParse(const std::string &text, DriverConfig &config, std::string &error);
// The whole of a regular file within TEXT_FILE_LIMIT; false with the reason in error
// when it cannot be read (a directory, a FIFO or a device among them).
bool ReadTextFile(const std::string &path, std::string &text, std::string &error);
bool DriverLoaded();                    // a driver file (or the test override) is in force
bool DriverHeadless();
bool DriverVirtualClock();              // headless with the virtual clock
int DriverModeWidth();                  // size of the mode entered last (0 before)
int DriverModeHeight();
void DriverCloseTrace();                // at the exit and between tests
// Forgets the loaded driver and the PlatformUseHeadless override (tests).
void DriverResetConfig();
// ResetPlatform's part: forgets a loaded driver file but keeps the override.
void DriverReset();

// One input poll: runs a pending interrupt, the script commands that are due, the
// window's events and a due present.
void DriverPoll();
// A poll found no input: the virtual clock moves on 1 ms; the real clock sleeps a
// little once polls keep finding nothing.
void DriverIdle();
void DriverNoteInput();                 // a poll found input: stop idling
// Blocks at most ms: wakes at once for window events, a due present, the next script
// command (real clock) and the next whole second of the clock.
void DriverWait(int ms);
bool MouseWaiting();                    // motion, a press or a button change not read yet

// The virtual clock of the headless driver.
long VirtualMillis();
void AdvanceVirtualClock(long ms);      // runs the script commands met on the way

// The script of the headless driver.
enum ScriptKind { SCRIPT_KEY, SCRIPT_MOVE, SCRIPT_MOUSE, SCRIPT_DOWN, SCRIPT_UP,
                  SCRIPT_SNAP, SCRIPT_CLOSE };
struct ScriptCommand {
    long time = 0;                      // clock time at which it takes effect
    ScriptKind kind = SCRIPT_KEY;
    int a = 0, b = 0;                   // key: character, scan code; move/mouse: x, y
    std::string name;                   // snap
};
// Parses script text; on failure false with "line N: ..." in error.
bool ParseScript(const std::string &text, std::vector<ScriptCommand> &commands,
                 long *endTime, std::string &error);
// Reads the script and starts it (clock 0); the running script stays on failure.
bool LoadScript(const std::string &path, std::string &error);
void RunDueScript(long now);            // commands whose time has come, in order
// A poll found no input: once the script is used up (its last wait over, typed-ahead
// keys read), the run closes as when the window is closed.
void CheckScriptEnd(long now);
bool HaveScript();
// The clock time of the next thing the script does (a command, or its end), or -1.
long NextScriptMillis();
void ResetHeadless();
// Writes pixels (width x height) with 256 6-bit palette registers as a GIF87a file of
// 8-bit colours; false (errno set, nothing left behind) on failure.
bool WriteScreenGif(const std::string &path, const uint8_t *pixels, const uint8_t *palette,
                    int width, int height);
bool WriteSnapshot(const std::string &path);   // the kernel's screen
void TakeSnapshot(const std::string &name);  // SNAPSHOTS/NAME.gif and "snap NAME"

// Key names and translation into BIOS (character, scan code) pairs.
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
void ResetKeyboard();

// Mouse state fed by the drivers.
void MouseAddCounts(int dx, int dy);
// Buttons as in the DOS mask: 1 left (the script's button), 2 right, 4 middle.
void MouseSetButton(bool down, int mask = 1);
void MouseLatchPress(int mask = 1);
void MouseSetTarget(int x, int y);      // headless "move X Y"
void ResetMouse();

// The interrupt path, raised by the drivers (close, window closed, Ctrl+C).
void RaiseInterrupt();
void ResetServices();
// The run's log for the fatal path: its descriptor, and its name when it is the named
// log (deleted there when empty); -1 when there is none.
void SetFatalLog(int fd, const char *name);

// The window driver (SDL2).
bool WindowEnterMode(int width, int height);
void WindowLeave();
void WindowFrameChanged();
void WindowPoll();                      // events, and a present when one is due
void WindowSleep(int ms);               // waits for an event at most ms
void WindowTone(int hz, int ms);        // queues the square wave (silence without audio)
void WindowSetTitle(const char *title);
int DosButtonMask(int sdlButton);       // an SDL button's bit in the mouse mask, or 0
void WindowShutdown();                  // at the exit: closes the window and the audio
bool WindowOpen();
