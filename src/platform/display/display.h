// The display drivers, window and headless, and what they supply: the picture of the
// graphics kernel's screen, the input polls of the keyboard and the mouse, the clock
// and pauses, tones, the window's title and the trace of the automation driver.
//
// Calls that may not return: the input polls (PlatformKeyAvailable, PlatformReadKey,
// PlatformMouseButtons, PlatformMouseMotion) and the pauses (PlatformDelay,
// PlatformTone, PlatformFrameStep) take a pending interrupt or a reported display
// failure there, which runs the program's shutdown path. Every other call returns;
// a driver that fails reports it and goes on.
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
// The wheel notches that the polls brought and that were not read yet (this call does
// not poll): the oldest run turned with one modifier held (a WheelModifier: plain,
// Shift or Ctrl), dx to the right and dy towards the user. False when none waits.
bool PlatformMouseWheel(int *dx, int *dy, int *modifier);
// Files dropped on the window, oldest first, as the polls brought them (no poll).
bool PlatformDroppedFilesWaiting();
bool PlatformTakeDroppedFile(std::string &path);    // false when none waits

// Between the naps of a wait on a program the viewer runs: the window's events are
// taken (keys typed meanwhile wait in the type-ahead buffer), what was drawn is shown
// and a pending interrupt runs, as a poll does. The headless driver's virtual clock moves on by the real time that
// passed (elapsedMs), its script's commands due by then run, and its end is taken, so
// that a script can close the window or end while such a program runs.
void PlatformPollAside(long elapsedMs);

// --- Closing ---
// Closing the window (or the script's "close") is a normal end, which the program
// takes at its next wait or poll for keys by leaving as its Exit command does: true
// from the first request on. While it waits to be taken, pauses and frame steps end
// at once and PlatformReadKey returns 0. A second request takes the
// keyboard-interrupt path, as Ctrl+C does.
bool PlatformCloseRequested();

// --- Clock and pauses ---
long PlatformSeconds();                     // whole seconds
long PlatformMillis();                      // milliseconds, for the trace and timings
// A pause is a wait: it takes a pending interrupt as the polls do, and ends early
// when a close of the window waits to be taken.
void PlatformDelay(int ms);
// A wait that polls for input says, once a pass, how long it may sleep before its own
// clock-driven work is due (0: it has work now); of several calls before the sleep the
// shortest holds. The next poll that finds no input then blocks for at most ms, waking
// at once for input, for the next script command and when the whole seconds of the
// clock move on. Polls without this nap only briefly, so that work that polls for
// Escape is never slowed down.
void PlatformIdleFor(int ms);
// The end of one step of an animation that the user watches (a scroll, a slide, a
// swap, the glass, a lens): what the step drew is shown, and the step ends one frame
// after the previous one, so that an animation runs at most one step a frame: on the
// virtual clock 1000/60 ms counted exactly (17, 17, 16, ... ms), on the real clock
// 18 ms, the window's shortest time between two presents and a millisecond more. A
// step that comes later than its frame (the first of an animation, or one whose work
// took longer) starts the count again and lasts one frame from now. The real clock
// sleeps until then, taking window events and presenting; the virtual clock moves on
// to it. A pause: it takes a pending interrupt and ends at once while a close waits.
void PlatformFrameStep();

// The window's title: "NAME - Lumorama", or "Lumorama" for no name. Written to the
// trace as "title TEXT" when it changes.
void PlatformSetTitle(const char *name);

// Speaker: a tone of hz for ms milliseconds (takes that long).
void PlatformTone(int hz, int ms);

// The trace of the automation driver: one line per event, the clock first.
void PlatformTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A display that failed: the driver reports it here instead of ending the run, with
// one line on the standard error stream, and the program's next wait or poll ends the
// run through its shutdown path with this status: 255 for a window that could not be
// made, 0 (as an interrupt ends) for a window lost while the program ran (destroyed
// from outside, its X connection gone), 124 for a headless wait without input. -1
// while the display works.
int PlatformDisplayFailure();

// --- For tests ---
// A headless card without a driver file (no script, virtual clock, a mouse), and
// direct input. After PlatformUseHeadless every DriverLoad succeeds with that card,
// whatever file it names; ResetPlatform keeps that choice, its trace path, the signal
// callbacks and the PlatformSetPointerCounts function, and clears the rest: keys,
// mouse and wheel, dropped files, a close request, the frame count, virtual clock (0),
// generator seed, pending interrupt, a loaded driver file.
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
