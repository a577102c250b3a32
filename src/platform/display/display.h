// The display drivers, window and headless, and what they supply: the picture of the
// graphics kernel's screen, the input polls of the keyboard and the mouse, the clock
// and pauses, tones, the window's title and the trace of the automation driver.
#pragma once
#include <cstdint>
#include <string>

// --- Input ---
// Every poll runs a pending interrupt (the program's shutdown path, which does not
// return), the script commands that are due, the window's events and a due present.
bool PlatformKeyAvailable();
uint16_t PlatformReadKey();                 // waits; scan code << 8 | character
bool PlatformMouseReset();                  // true when a mouse is present
int PlatformMouseButtons();                 // bit 0: left button
void PlatformMouseMotion(int *dx, int *dy); // counts moved since the last read

// --- Clock and pauses ---
long PlatformSeconds();                     // whole seconds
long PlatformMillis();                      // milliseconds, for the trace and timings
// A pause is a wait: it takes a pending interrupt as the polls do.
void PlatformDelay(int ms);
// A wait that polls for input says, once a pass, how long it may sleep before its own
// clock-driven work is due (0: it has work now); of several calls before the sleep the
// shortest holds. The next poll that finds no input then blocks for at most ms, waking
// at once for input, for the next script command and when the whole seconds of the
// clock move on. Polls without this nap only briefly, so that work that polls for
// Escape is never slowed down.
void PlatformIdleFor(int ms);

// The window's title: "NAME - Lumorama", or "Lumorama" for no name. Written to the
// trace as "title TEXT" when it changes.
void PlatformSetTitle(const char *name);

// Speaker: a tone of hz for ms milliseconds (takes that long).
void PlatformTone(int hz, int ms);

// The trace of the automation driver: one line per event, the clock first.
void PlatformTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A display that failed (a window that could not be made or was lost): the driver
// reports it here instead of ending the run; the program's next wait or poll takes
// it as a failure of graphics, and its shutdown path ends the run with status 255
// after the message. 0 when the display works.
int PlatformDisplayFailure();

// --- For tests ---
// A headless card without a driver file (no script, virtual clock, a mouse), and
// direct input. After PlatformUseHeadless every DriverLoad succeeds with that card,
// whatever file it names; ResetPlatform keeps that choice, its trace path, the signal
// callbacks and the PlatformSetPointerCounts function, and clears the rest: keys,
// mouse, virtual clock (0), generator seed, pending interrupt, a loaded driver file.
// Without a script, a headless wait whose polls find no input for 600 s of virtual
// time in a row (600000 polls) reports a display failure (status 124 at the end)
// rather than spinning on.
void PlatformUseHeadless(const char *tracePath);
void ResetPlatform();

// --- The card, for the graphics kernel ---
// The kernel owns the framebuffer and the palette registers and tells the driver where
// they are; the driver shows them (window) or keeps them for snapshots (headless).
// Reads a driver file; false when it cannot be read or names an unknown backend.
bool DriverLoad(const std::string &path);
// Enters mode (0..4) of width x height; false when the card cannot show it.
// Writes "mode N WxH" to the trace.
bool DriverEnterMode(int mode, int width, int height);
// The kernel's screen: width x height pixels and 256 x 3 registers (nullptr: none).
void DriverSetScreen(const uint8_t *pixels, const uint8_t *palette);
void DriverLeaveGraphics();             // closegraph / restorecrtmode: hide the window
void DriverFrameChanged();              // the kernel drew something
void DriverPaletteChanged();            // the kernel loaded palette registers
