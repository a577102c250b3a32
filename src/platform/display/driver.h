// Inside the display room: between the driver dispatch, the headless driver and the
// window driver. The rest of the program and the other rooms use display.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/display.h"

struct DriverConfig {
    std::string backend = "window";     // "window" or "headless"
    bool modes[5] = {true, true, true, true, true};
    std::string tracePath, scriptPath, snapshotDir;
    bool virtualClock = true;
    bool mouse = true;
};

extern DriverConfig driverConfig;

// --- Between the units of the platform layer ---

// Parses driver-file text into config; on failure false with a message in error.
bool DriverParse(const std::string &text, DriverConfig &config, std::string &error);
bool DriverLoaded();                    // a driver file (or the test override) is in force
bool DriverHeadless();
bool DriverVirtualClock();              // headless with the virtual clock
int DriverModeWidth();                  // size of the mode entered last (0 before)
int DriverModeHeight();
void DriverCloseTrace();
// The text of a trace line with its control characters and backslashes escaped.
std::string TraceEscape(const std::string &text);                // at the exit and between tests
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
// command (real clock), an interrupt signal and, with onSeconds, the next whole second
// of the clock.
void DriverWait(int ms, bool onSeconds = false);

// The virtual clock of the headless driver.
long VirtualMillis();
// Runs the script commands met on the way; a close met on the way ends the advance at
// its own time.
void AdvanceVirtualClock(long ms);

// The script of the headless driver.
enum ScriptKind { SCRIPT_KEY, SCRIPT_MOVE, SCRIPT_MOUSE, SCRIPT_DOWN, SCRIPT_UP,
                  SCRIPT_SNAP, SCRIPT_CLOSE, SCRIPT_WHEEL, SCRIPT_DROP };
struct ScriptCommand {
    long time = 0;                      // clock time at which it takes effect
    ScriptKind kind = SCRIPT_KEY;
    int a = 0, b = 0;                   // key: character, scan code; move/mouse/wheel: x, y
    int modifier = 0;                   // wheel: a WheelModifier
    std::string name;                   // snap: the name; drop: the path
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

// A request to close the window, from the window's close button or the script's
// "close": the first is kept for the program to take (PlatformCloseRequested); one
// that comes while an earlier one waits raises the keyboard interrupt.
void DriverRequestClose();

// The frames of PlatformFrameStep start counting again (ResetPlatform's part).
void ResetFramePacing();

// A failure of the display: the message goes to the standard error stream once, and
// the program's next poll ends the run through its shutdown path with status.
void DriverReportFailure(int status, const char *message);
// The kernel's screen as DriverSetScreen gave it (nullptr when there is none).
const uint8_t *DriverPixels();
const uint8_t *DriverPalette();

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
