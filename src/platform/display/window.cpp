// The window driver: one SDL window that shows the framebuffer through the palette,
// its keyboard, mouse, wheel, drop and close events, and tones as square waves.
//
// Two threads share the work, and this is their contract.
//
// Who owns what. The window thread makes every SDL call (and so every Xlib call under
// them) and owns `video`: it starts SDL's video, makes the window, presents the frames
// handed to it, plays the tones and reads the events. The program's thread owns `win`:
// it copies its framebuffer into the exchange, posts requests and takes the input the
// window thread hands back; its one SDL call is SDL_PushEvent, made only to wake the
// window thread on a video driver other than X11. A picture therefore decodes while
// SDL and the window are still starting, and a present never holds up the drawing.
// Everything else they share is the exchange, under its lock (status is atomic too,
// for the drawing calls that glance at it). Neither thread blocks with the lock held,
// and the window thread calls no SDL function with it held, as an X error handler,
// which runs inside an SDL call, takes it. An event goes over with what only the window
// thread knows: the program's screen position under the host pointer (the picture's
// place and size in the window are the window thread's), the modifier held with the
// wheel, and a dropped file's path copied out of SDL's string, which is freed there.
//
// Which calls block. The program's thread sleeps only on its eventfd (wakeFd), beside
// the one the interrupt signals make readable when it waits for input: while it
// waits for input, for a request it needs carried out (a mode switch, leaving graphics,
// the frame shown before a tone), and at the exit for the window thread's end, at most
// SHUTDOWN_WAIT_MS. The window thread sleeps on its eventfd (threadWakeFd) and the X
// connection together, or in SDL_WaitEventTimeout on other video drivers, or on its
// eventfd alone while no window is shown or the video is gone. What SDL does beneath
// it (waiting for the X server's answers, closing the audio device) may hold it up too,
// so the program's thread waits for it only where it must, and at the exit not for long.
//
// Why no wake-up is lost. Each side first records under the lock what the other is to
// find (a request posted, how the window thread is about to sleep, input, a request
// carried out, the video status, the thread's end), and signals after. An eventfd stays
// readable until its reader clears it, so a signal that comes between the reader's last
// look and its sleep ends the sleep at once. The window thread records how it will
// sleep before its last look at the requests, so a request posted after that look
// signals what it sleeps on. Xlib may have read events off the X connection already (a
// present ends in XSync, which reads what the server sent meanwhile), and poll would
// not see those: the window thread asks Xlib for them before it sleeps on the
// connection.
//
// When the video goes. The window thread that finds its video gone (SDL could not
// start, the X connection broke, the window was destroyed from outside) records why
// and wakes the program's thread, which reports it at its next drawing call or poll and
// ends the run through its shutdown path; the window thread makes no more video calls
// (or, where Xlib leaves it no way back, parks for good: see XConnectionLost).
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/devices.h"
#include "platform/display/driver.h"
#include "platform/display/sdl.h"
#include "platform/os/os.h"

// 17 ms a frame: at most 60 presents a second. An audio device that has played
// nothing for a while is closed again: its thread would otherwise wake many times a
// second while the program idles. Where the window manager does not tell the size of
// its decorations, this much room is left for them.
// At the exit the window thread is given this long to close the window and the audio
// device; the process ends right after, so one that takes longer is left to it.
// The user may make the window as small as this part of the mode each way; the whole
// screen then shows scaled down.
enum { FRAME_MS = 17, AUDIO_RATE = 22050, TONE_VOLUME = 3000, AUDIO_LINGER_MS = 2000,
       DECORATION_TOP = 32, DECORATION_EDGE = 4, EXIT_NO_WINDOW = EXIT_FAILURE_255, EXIT_LOST_WINDOW = EXIT_OK,
       SHUTDOWN_WAIT_MS = 2000, SMALLEST_PART = 4 };

// --- Between the threads ---

enum RequestKind { REQUEST_MODE, REQUEST_LEAVE, REQUEST_TITLE, REQUEST_FRAME, REQUEST_TONE,
                   REQUEST_QUIT };
struct Request {
    RequestKind kind = REQUEST_FRAME;
    int a = 0, b = 0;                   // mode: width, height; tone: hz, ms
    std::string text;                   // title
};

// An event for the program: keys, text, the pointer, buttons, the wheel, a dropped file,
// a close.
struct Input {
    SDL_Event event = {};
    int x = 0, y = 0;                   // motion, buttons: the position on the program's
                                        // screen; wheel: notches right, towards the user
    int modifier = 0;                   // wheel: a WheelModifier
    std::string path;                   // a dropped file
};

// FAILED: the window could not be made; LOST: it was there and is gone.
enum VideoStatus { VIDEO_STARTING, VIDEO_UP, VIDEO_FAILED, VIDEO_LOST };
// The window thread sleeps in poll on its eventfd and the X connection (on X11), or in
// SDL_WaitEventTimeout (on other video drivers), where a pushed event wakes it.
enum ThreadWait { WAIT_NONE, WAIT_POLL, WAIT_SDL };
// PARKED: the thread stays inside Xlib for good (see XConnectionLost) and is never joined.
enum ThreadState { THREAD_RUNNING, THREAD_ENDED, THREAD_PARKED };

// Everything here is under lock, but status, which the program's thread reads at every
// drawing call.
struct Exchange {
    std::mutex lock;
    std::deque<Request> requests;
    unsigned long posted = 0, done = 0; // requests posted and carried out, in order
    unsigned long awaited = 0;          // the request the program waits for
    bool modeEntered = false;           // the outcome of the last mode request
    std::vector<uint8_t> frame;         // the latest framebuffer handed over
    uint8_t framePalette[768] = {};
    int frameWidth = 0, frameHeight = 0;
    bool framePending = false;
    std::vector<Input> input;           // for the program, in order
    std::atomic<int> status{VIDEO_STARTING};
    std::string failure;
    ThreadWait threadWaits = WAIT_NONE; // how the window thread waits now
    ThreadState threadState = THREAD_RUNNING;
    bool wakePosted = false;
    int wakeFd = -1;                    // readable: input, requests done or a failure
    int threadWakeFd = -1;              // readable: a request for the window thread
};

// Never destroyed: a window thread that outlives the exit's wait may still use it while
// the process ends.
static Exchange &exchange = *new Exchange;

// --- The program's side ---

struct WindowState {
    std::thread thread;
    bool started = false;               // the window thread runs
    bool failureShown = false;
    bool entered = false;               // a mode is on, not left
    int width = 0, height = 0;
    bool dirty = false;
    long drawingSince = 0;              // the start of the drawing that goes on now
    long lastChange = 0;
    long lastPresent = 0;
    bool swallowText = false;           // the key went in as a pair; drop its text
    unsigned long lastFrame = 0;        // the request of the frame handed over last
};

static WindowState win;

static long Millis()
{
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool WindowOpen()
{
    return win.started && win.entered;
}

static void CannotOpen(const char *reason)
{
    if (!win.failureShown)
        std::fprintf(stderr, "lumorama: cannot open the window: %s\n", reason);
    win.failureShown = true;
}

// The window is gone: the failure is reported once, and the program ends at its next
// poll through its own shutdown path, with status 255 when the window could not be
// made after all and 0 (as an interrupt) when it was lost while the program ran.
// Nothing is drawn to the window any more.
static void LoseWindow(const std::string &message, int status)
{
    if (!win.failureShown)
        DriverReportFailure(status, message.c_str());
    win.failureShown = true;
    win.entered = false;
}

static bool Set(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// Without a display SDL may still find a video driver (a console's), whose window
// nobody sees; the program then fails at the start instead. A driver chosen with
// SDL_VIDEODRIVER is taken as the user's choice.
static bool DisplayToOpen()
{
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("SDL_VIDEODRIVER");
}

// An eventfd: Signal makes it readable (a full counter has wake-ups enough waiting),
// Wait sleeps until it is or ms pass (-1: no limit, a signal ends it too) and clears it.
static void Signal(int fd)
{
    uint64_t one = 1;
    if (write(fd, &one, sizeof one) < 0) {
    }
}

static void Wait(int fd, int ms)
{
    pollfd p = {fd, POLLIN, 0};
    uint64_t count;
    if (poll(&p, 1, ms) > 0 && read(fd, &count, sizeof count) < 0) {
    }
}

static void WakeProgram()
{
    Signal(exchange.wakeFd);
}

// The window could not be made after all (SDL found no display it can show) or was
// lost; true once that is so.
static bool VideoFailed()
{
    int status = exchange.status.load();
    if (!win.started || (status != VIDEO_FAILED && status != VIDEO_LOST))
        return false;
    if (!win.failureShown) {
        std::string reason;
        {
            std::lock_guard<std::mutex> hold(exchange.lock);
            reason = exchange.failure;
        }
        bool lost = status == VIDEO_LOST;
        LoseWindow((lost ? "the window was lost: " : "cannot open the window: ") + reason,
                   lost ? EXIT_LOST_WINDOW : EXIT_NO_WINDOW);
    }
    return true;
}

static void CheckVideo()
{
    VideoFailed();
}

// Queues a request and wakes the window thread; returns its number.
static unsigned long Post(RequestKind kind, int a = 0, int b = 0, const char *text = "")
{
    Request request;
    request.kind = kind;
    request.a = a;
    request.b = b;
    request.text = text;
    ThreadWait wake = WAIT_NONE;
    unsigned long serial;
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        exchange.requests.push_back(std::move(request));
        serial = ++exchange.posted;
        if (!exchange.wakePosted)
            wake = exchange.threadWaits;
        exchange.wakePosted = exchange.wakePosted || wake != WAIT_NONE;
    }
    if (wake == WAIT_POLL) {
        Signal(exchange.threadWakeFd);
    } else if (wake == WAIT_SDL) {
        // SDL_PushEvent is the one SDL call made from this thread: it is meant for
        // waking a thread that waits for events.
        SDL_Event event = {};
        event.type = SDL_USEREVENT;
        sdl.SDL_PushEvent(&event);
    }
    return serial;
}

// Waits for the window thread to carry out request serial; false when the window
// failed instead.
static bool WaitDone(unsigned long serial)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(exchange.lock);
            if (exchange.done >= serial)
                return true;
            exchange.awaited = serial;
        }
        if (VideoFailed())
            return false;
        Wait(exchange.wakeFd, -1);
    }
}

static void VideoThread();

// The compose table of the program's own saves the start the parse of the system's, and
// that was measured where libX11 reads it: SDL's X11 video. SDL 2 tries X11 before
// Wayland, so with DISPLAY set it takes X11 (XWayland on a Wayland desktop), unless
// SDL_VIDEODRIVER chooses another.
static bool VideoThroughX11()
{
    const char *choice = std::getenv("SDL_VIDEODRIVER");
    if (choice && *choice)
        return strcasecmp(choice, "x11") == 0;
    return Set("DISPLAY");
}

static bool StartThread()
{
    exchange.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    exchange.threadWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (exchange.wakeFd < 0 || exchange.threadWakeFd < 0) {
        int error = errno;
        if (exchange.wakeFd >= 0)
            close(exchange.wakeFd);
        if (exchange.threadWakeFd >= 0)
            close(exchange.threadWakeFd);
        exchange.wakeFd = exchange.threadWakeFd = -1;
        errno = error;
        return false;
    }
    exchange.status = VIDEO_STARTING;
    if (VideoThroughX11())
        UseOwnComposeTable();           // while this is the only thread
    // The signals are the program's thread's to take: its waits end for them.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    PlatformAddInterruptSignals(&blocked);
    sigaddset(&blocked, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    win.thread = std::thread(VideoThread);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    win.started = true;
    return true;
}

// The copy of the framebuffer the window thread presents next; returns the request's
// number, 0 when there is no frame of the mode.
static unsigned long PostFrame()
{
    const uint8_t *pixels = DriverPixels(), *palette = DriverPalette();
    if (!pixels || !palette || DriverModeWidth() != win.width ||
        DriverModeHeight() != win.height)
        return 0;
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        exchange.frame.assign(pixels, pixels + size_t(win.width) * win.height);
        std::memcpy(exchange.framePalette, palette, 768);
        exchange.frameWidth = win.width;
        exchange.frameHeight = win.height;
        exchange.framePending = true;
    }
    unsigned long serial = Post(REQUEST_FRAME);
    win.lastFrame = serial;
    win.dirty = false;
    win.lastPresent = Millis();
    return serial;
}

bool WindowEnterMode(int width, int height)
{
    if (!win.started) {
        if (win.failureShown)           // told once; another mode finds no display either
            return false;
        if (!DisplayToOpen()) {
            CannotOpen("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
            return false;
        }
        if (!StartThread()) {
            CannotOpen(std::strerror(errno));
            return false;
        }
    }
    if (VideoFailed())
        return false;
    bool first = win.width == 0;
    unsigned long serial = Post(REQUEST_MODE, width, height);
    // The first window is made while the program goes on; a later mode is known at once.
    if (!first) {
        if (!WaitDone(serial))
            return false;
        std::lock_guard<std::mutex> hold(exchange.lock);
        if (!exchange.modeEntered) {
            CannotOpen(exchange.failure.c_str());
            return false;
        }
    }
    win.width = width;
    win.height = height;
    win.entered = true;
    // The first present comes a frame later, or at the first tone, with what was drawn
    // by then: the mode's black alone is not worth a whole frame's transfer.
    win.dirty = false;
    win.lastPresent = Millis();
    return true;
}

void WindowLeave()
{
    if (!win.started || !win.entered)
        return;
    CheckVideo();
    WaitDone(Post(REQUEST_LEAVE));
    win.entered = false;
}

void WindowSetTitle(const char *title)
{
    // Before the window thread runs, the request waits for it.
    Post(REQUEST_TITLE, 0, 0, title);
}

// Long drawing without input polls (a foreground decode) still shows as it goes, at
// the frame rate. Short drawing after a pause (a message, the panel, the pointer's
// cross) is not shown half done: it goes to the screen whole at the next poll or wait.
void WindowFrameChanged()
{
    CheckVideo();
    long now = Millis();
    if (!win.dirty || now - win.lastChange >= FRAME_MS)
        win.drawingSince = now;
    win.lastChange = now;
    win.dirty = true;
    if (WindowOpen() && now - win.drawingSince >= FRAME_MS && now - win.lastPresent >= FRAME_MS)
        PostFrame();
}

static void HandleKey(const SDL_KeyboardEvent &key)
{
    uint8_t character = 0, scanCode = 0;
    switch (SdlKeyPair(key.keysym.sym, key.keysym.mod, &character, &scanCode)) {
    case SDL_KEY_PAIR:
        QueueKeyPair(character, scanCode);
        win.swallowText = true;
        break;
    case SDL_KEY_INTERRUPT:
        RaiseInterrupt();
        win.swallowText = true;
        break;
    case SDL_KEY_TEXT:
        win.swallowText = false;
        break;
    }
}

// The mask covers every button, as a DOS mouse driver's does.
int DosButtonMask(int sdlButton)
{
    return sdlButton == SDL_BUTTON_LEFT ? 1 : sdlButton == SDL_BUTTON_RIGHT ? 2
         : sdlButton == SDL_BUTTON_MIDDLE ? 4 : 0;
}

// An input event the window thread handed over. The program's pointer goes where the
// host pointer is: the mouse driver's counts are made, when the program reads them,
// to bring it to that position.
static void HandleInput(const Input &input)
{
    const SDL_Event &event = input.event;
    switch (event.type) {
    case SDL_QUIT:
    case SDL_WINDOWEVENT:               // the window was closed: the Exit command
        DriverRequestClose();
        break;
    case SDL_KEYDOWN:
        HandleKey(event.key);
        break;
    case SDL_TEXTINPUT:
        if (!win.swallowText)
            QueueTextInput(event.text.text);
        win.swallowText = false;
        break;
    case SDL_MOUSEMOTION:
        MouseSetTarget(input.x, input.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (int mask = DosButtonMask(event.button.button)) {
            MouseSetTarget(input.x, input.y);
            MouseSetButton(event.type == SDL_MOUSEBUTTONDOWN, mask);
            if (event.type == SDL_MOUSEBUTTONDOWN)
                MouseLatchPress(mask);
        }
        break;
    case SDL_MOUSEWHEEL:
        MouseAddWheel(input.x, input.y, input.modifier);
        break;
    case SDL_DROPFILE:
        QueueDroppedFile(input.path);
        break;
    }
}

static void TakeInput()
{
    std::vector<Input> input;
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        input.swap(exchange.input);
    }
    for (const Input &event : input)
        HandleInput(event);
}

static bool PresentDue()
{
    return win.dirty && WindowOpen() && Millis() - win.lastPresent >= FRAME_MS;
}

void WindowPoll()
{
    CheckVideo();
    TakeInput();
    if (PresentDue())
        PostFrame();
}

void WindowSleep(int ms)
{
    CheckVideo();
    // What was drawn shows before the program sleeps, or in time for the next frame.
    if (win.dirty && WindowOpen()) {
        long since = Millis() - win.lastPresent;
        if (since >= FRAME_MS)
            PostFrame();
        else if (ms > int(FRAME_MS - since))
            ms = int(FRAME_MS - since);
    }
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        if (!exchange.input.empty())
            return;
    }
    // Input, a failure of the window or a signal ends the wait early.
    if (PlatformSleepUnlessInterrupted(exchange.wakeFd, ms > 0 ? ms : 0))
        Wait(exchange.wakeFd, 0);
}

void WindowTone(int hz, int ms)
{
    CheckVideo();
    if (!win.started)
        return;
    // What was drawn before the tone is on the screen when the tone starts, without
    // waiting for its frame, and the pause that follows begins once it is. The tone
    // itself goes on its way: the audio device may still be opening.
    if (win.dirty && WindowOpen())
        PostFrame();
    Post(REQUEST_TONE, hz, ms);
    WaitDone(win.lastFrame);
}

// Waits at most ms for the window thread to end or park; true when it has ended.
static bool ThreadEnded(int ms)
{
    long deadline = Millis() + ms;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(exchange.lock);
            if (exchange.threadState != THREAD_RUNNING)
                return exchange.threadState == THREAD_ENDED;
        }
        long left = deadline - Millis();
        if (left <= 0)
            return false;
        Wait(exchange.wakeFd, int(left));
    }
}

// At the exit: the window thread closes the window and the audio device and ends.
// SDL_Quit is left out on purpose: it unloads the X and sound libraries, whose own
// leftovers would then show up as leaks no tool can name; the process ends right
// after anyway. A thread that does not end in time (an X server that does not answer)
// or never will (parked) is left behind with the exchange, its eventfds and the
// environment it may still read, for the process's end.
void WindowShutdown()
{
    if (win.started) {
        Post(REQUEST_QUIT);
        if (!ThreadEnded(SHUTDOWN_WAIT_MS)) {
            win.thread.detach();
            win = WindowState();
            return;
        }
        win.thread.join();
        close(exchange.wakeFd);
        close(exchange.threadWakeFd);
        ResetComposeTable();
    }
    win = WindowState();
    std::lock_guard<std::mutex> hold(exchange.lock);
    exchange.requests.clear();
    exchange.posted = exchange.done = exchange.awaited = 0;
    exchange.modeEntered = false;
    exchange.frame.clear();
    exchange.framePending = false;
    exchange.input.clear();
    exchange.status = VIDEO_STARTING;
    exchange.failure.clear();
    exchange.threadWaits = WAIT_NONE;
    exchange.threadState = THREAD_RUNNING;
    exchange.wakePosted = false;
    exchange.wakeFd = exchange.threadWakeFd = -1;
}

// --- The window thread's side ---

// The picture goes to the window's own surface (shared-memory images on X11): nothing
// to set up beyond the window, and a present converts and sends only the rows that
// changed since the last one.
struct VideoState {
    SDL_Window *window = nullptr;
    SDL_Surface *surface = nullptr;     // the window's; fetched again after a resize
    SDL_Surface *staging = nullptr;     // 32-bit copy for surfaces of other depths
    int width = 0, height = 0;          // the mode's size
    // Where the picture sits in the window, and its size there: the mode times scale,
    // or (scale 0) scaled down to fit a window smaller than the mode.
    int scale = 1, left = 0, top = 0;
    int shownWidth = 0, shownHeight = 0;
    std::vector<int> shrunkColumns;     // scaled down: the first mode column of each
    std::vector<uint32_t> sums;         // ... and the colour sums of a row of them
    std::vector<uint8_t> frame;         // the latest frame taken over
    uint8_t palette[768] = {};
    bool haveFrame = false;
    bool saverLater = false;            // the screen saver is still to be kept off
    int xfd = -1;                       // the X connection, on X11
    Display *display = nullptr;         // ... as Xlib has it, and the window's id there
    Window xwindow = 0;
    bool exitHandled = false;           // the connection has our IO exit handler
    bool lost = false;                  // the video is gone: no more calls to it
    std::vector<uint8_t> shownPixels;   // the framebuffer as last presented
    uint8_t shownPalette[768] = {};
    bool repaintAll = true;
    bool shown = false;
    bool audioFailed = false;
    int modifiers = KMOD_NONE;          // the keys' modifiers as the events have come
    bool closeHanded = false;           // the last event handed over was a close
    SDL_AudioDeviceID audio = 0;
    Uint32 audioUntil = 0;              // when the last queued tone ends
    std::string title = "Lumorama";
};

// Never destroyed, like the exchange.
static VideoState &video = *new VideoState;

// The window thread finds its video gone: it records why, once, and wakes the program.
// Called from X's error handlers too, inside an SDL call: the thread holds no lock then.
static void LoseVideo(const std::string &reason)
{
    if (video.lost)
        return;
    video.lost = true;
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        exchange.failure = reason;
        exchange.status = VIDEO_LOST;
    }
    WakeProgram();
}

// A failed start leaves the status as it is once the video was lost on the way.
static void SetStartStatus(VideoStatus status, const std::string &failure)
{
    std::lock_guard<std::mutex> hold(exchange.lock);
    if (exchange.status == VIDEO_LOST)
        return;
    exchange.failure = failure;
    exchange.status = status;
}

// --- What Xlib would otherwise end the process for ---
// Xlib's default handlers print a line and call exit on the window thread, while the
// program's thread goes on with its working files. These end only the video; the
// program then ends through its shutdown path. Every X error counts, as with the
// default: SDL catches those it expects with handlers of its own for the while.

static int XRequestFailed(Display *display, XErrorEvent *error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        error->resourceid == video.xwindow && video.xwindow) {
        LoseVideo("it was destroyed from outside");
        return 0;
    }
    char text[256] = "";
    xlib.XGetErrorText(display, error->error_code, text, sizeof text);
    LoseVideo("X error " + std::string(text) + " in request " +
              std::to_string(int(error->request_code)));
    return 0;                           // Xlib goes on; the thread leaves the window alone
}

[[noreturn]] static void ParkThread()
{
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        exchange.threadState = THREAD_PARKED;
    }
    WakeProgram();
    for (;;)
        pause();
}

// The connection broke: the server ended, or it dropped this client (killed from
// outside). Xlib calls exit when this handler returns, unless the connection has an
// exit handler, which newer libX11 versions allow: then it calls that, and when that
// returns too, it leaves the connection alone and every later call on it does nothing,
// so the thread winds down as after any loss. Without one (an older libX11, or the
// connection SDL opens before the window shows it to us) the handler must not return
// at all; nor may it unwind through Xlib and SDL, whose locks it would leave held in
// an unknown state. The thread therefore parks here for good, holding what it holds,
// after telling the program's thread, which never joins it; the process's end ends it.
static int XConnectionLost(Display *display)
{
    LoseVideo("the connection to the X server was lost");
    if (video.exitHandled && display == video.display)
        return 0;
    ParkThread();
}

static void XConnectionEnded(Display *, void *)
{
}

// Our handlers in place of Xlib's, once SDL has loaded it (its X11 video links it, or
// loads it as it starts).
static void WatchX()
{
    static bool watched;
    if (watched || !FindXlib())
        return;
    xlib.XSetErrorHandler(XRequestFailed);
    xlib.XSetIOErrorHandler(XConnectionLost);
    watched = true;
}

// SDL falls back on these when the display named cannot be reached: their windows
// are in memory only.
static bool InvisibleDriver(const char *name)
{
    return !name || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

static bool StartVideo(std::string *failure)
{
    if (!OpenSdl(failure))
        return false;
    WatchX();
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The pointer is never grabbed, not even while a button is held (the X server sends
    // the window the motion of a drag anyway); the close of the window comes once, as a
    // window event, without a quit event of its own.
    sdl.SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    sdl.SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL keeps the screen saver off while its video runs, asking the desktop over
    // D-Bus and waiting for the answer; that waits until the first picture is shown.
    // A choice of the user's in the environment stands.
    video.saverLater = !std::getenv("SDL_VIDEO_ALLOW_SCREENSAVER");
    if (video.saverLater)
        sdl.SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *failure = sdl.SDL_GetError();
        return false;
    }
    // Files dropped on the window are opened; dropped text is not taken.
    sdl.SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    sdl.SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    // On X11 the window's surface as it is (a shared-memory image), not one that SDL
    // puts through an OpenGL texture: that costs a GL context at the start and a
    // texture upload at every present, and without a GPU the GL is a software
    // rasteriser. Other video drivers keep SDL's choice, as some have no surface of
    // their own.
    const char *name = sdl.SDL_GetCurrentVideoDriver();
    if (!Set("SDL_VIDEODRIVER") && InvisibleDriver(name)) {
        sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *failure = "the display cannot be reached";
        return false;
    }
    if (name && std::strcmp(name, "x11") == 0) {
        WatchX();
        sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    return true;
}

// The largest whole scale at which the mode and the window's decorations fit the
// desktop's usable area.
static int ScaleToFit(int width, int height)
{
    int display = video.window ? sdl.SDL_GetWindowDisplayIndex(video.window) : 0;
    SDL_Rect usable;
    if (sdl.SDL_GetDisplayUsableBounds(display > 0 ? display : 0, &usable) != 0)
        return 1;
    int top = DECORATION_TOP, left = DECORATION_EDGE, bottom = DECORATION_EDGE,
        right = DECORATION_EDGE;
    int t = 0, l = 0, b = 0, r = 0;
    if (video.window && sdl.SDL_GetWindowBordersSize(video.window, &t, &l, &b, &r) == 0 &&
        t + l + b + r > 0) {
        top = t, left = l, bottom = b, right = r;
    }
    int across = (usable.w - left - right) / width, down = (usable.h - top - bottom) / height;
    int scale = across < down ? across : down;
    return scale > 1 ? scale : 1;
}

// The first of the mode's count pixels that part `at` of shown parts covers, when
// count pixels are shown in fewer.
static int PartStart(int at, int count, int shown)
{
    return int(long(at) * count / shown);
}

// The picture at the largest whole scale that fits the window, centred; in a window
// smaller than the mode, the whole screen scaled down to fit, centred.
static void Layout()
{
    int w = 0, h = 0;
    sdl.SDL_GetWindowSize(video.window, &w, &h);
    int across = w / video.width, down = h / video.height;
    video.scale = across < down ? across : down;
    if (video.scale >= 1) {
        video.shownWidth = video.width * video.scale;
        video.shownHeight = video.height * video.scale;
    } else if (long(w) * video.height <= long(h) * video.width) {
        video.shownWidth = w;
        video.shownHeight = int(long(video.height) * w / video.width);
    } else {
        video.shownHeight = h;
        video.shownWidth = int(long(video.width) * h / video.height);
    }
    if (video.scale < 1)
        video.scale = 0;
    // A window too small to show a pixel shows none.
    if (video.scale == 0 && video.shownWidth > 0 && video.shownHeight > 0) {
        video.shrunkColumns.resize(size_t(video.shownWidth) + 1);
        for (size_t i = 0; i < video.shrunkColumns.size(); i++)
            video.shrunkColumns[i] = PartStart(int(i), video.width, video.shownWidth);
        video.sums.assign(size_t(video.width) * 3, 0);
    }
    video.left = (w - video.shownWidth) / 2;
    video.top = (h - video.shownHeight) / 2;
    video.surface = nullptr;
    video.repaintAll = true;
}

// The pixel of the mode shown at offset from the picture's edge in the window, kept
// on the screen: a pointer beside the picture or outside the window is at its edge.
static int ModePixel(int offset, int count, int shown)
{
    long pixel = shown <= 0 || offset < 0 ? 0 : long(offset) * count / shown;
    return int(pixel < count ? pixel : count - 1);
}

static void HandleEvent(const SDL_Event &event);

// The picture moved under a host pointer that stayed (a resize, a mode entered): the
// program's pointer goes where the host pointer now is, as when it moves.
static void FollowPointer()
{
    if (sdl.SDL_GetMouseFocus() != video.window)
        return;
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    sdl.SDL_GetMouseState(&motion.motion.x, &motion.motion.y);
    HandleEvent(motion);
}

static bool EnterMode(int width, int height, std::string *failure)
{
    int scale = ScaleToFit(width, height);
    bool created = false;
    if (!video.window) {
        created = true;
        video.window = sdl.SDL_CreateWindow(video.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width * scale, height * scale,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!video.window) {
            *failure = sdl.SDL_GetError();
            return false;
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (sdl.SDL_GetWindowWMInfo(video.window, &info) && info.subsystem == SDL_SYSWM_X11) {
            video.display = info.info.x11.display;
            video.xwindow = info.info.x11.window;
            video.xfd = ConnectionNumber(video.display);
            if (xlib.XSetIOErrorExitHandler) {
                xlib.XSetIOErrorExitHandler(video.display, XConnectionEnded, nullptr);
                video.exitHandled = true;
            }
        }
    }
    video.width = width;
    video.height = height;
    video.shownPixels.assign(size_t(width) * height, 0);
    video.haveFrame = false;
    sdl.SDL_SetWindowMinimumSize(video.window, width / SMALLEST_PART, height / SMALLEST_PART);
    // A new window has its size and place already; asking again would wait for the
    // window manager's answer.
    int w = 0, h = 0;
    sdl.SDL_GetWindowSize(video.window, &w, &h);
    if (!created && (w != width * scale || h != height * scale)) {
        sdl.SDL_SetWindowSize(video.window, width * scale, height * scale);
        sdl.SDL_SetWindowPosition(video.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    sdl.SDL_ShowWindow(video.window);
    sdl.SDL_RaiseWindow(video.window);
    sdl.SDL_StartTextInput();
    // The program draws its own cross where the host pointer is; the host's cursor is
    // hidden over the window only.
    sdl.SDL_ShowCursor(SDL_DISABLE);
    video.shown = true;
    Layout();
    FollowPointer();
    return true;
}

static void Leave()
{
    if (!video.window)
        return;
    sdl.SDL_StopTextInput();
    sdl.SDL_HideWindow(video.window);
    sdl.SDL_PumpEvents();
    video.shown = false;
}

// One row of the mode through the palette, repeated to the scale, into the surface.
// Pixels x0 <= x < x1 of row y.
static void ConvertRow(SDL_Surface *target, int y, const uint8_t *source, const Uint32 *colours,
                       int x0, int x1)
{
    int scale = video.scale;
    uint8_t *first = static_cast<uint8_t *>(target->pixels) + size_t(video.top + y * scale) *
                     target->pitch + size_t(video.left + x0 * scale) * 4;
    Uint32 *out = reinterpret_cast<Uint32 *>(first);
    if (scale == 2) {                       // the common scale, without the inner loop
        for (int x = x0; x < x1; x++, out += 2)
            out[0] = out[1] = colours[source[x]];
    } else {
        for (int x = x0; x < x1; x++)
            for (int i = 0; i < scale; i++)
                *out++ = colours[source[x]];
    }
    for (int i = 1; i < scale; i++)
        std::memcpy(first + size_t(i) * target->pitch, first, size_t(x1 - x0) * scale * 4);
}

// The new surface's pages are made at once, in one call: page by page as the first
// present writes them, their faults cost it several milliseconds more.
static void Populate(SDL_Surface *surface)
{
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t first = uintptr_t(surface->pixels) & ~(page - 1);
    uintptr_t end = uintptr_t(surface->pixels) + size_t(surface->pitch) * surface->h;
    madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
}

// The surface to draw into, 32 bits a pixel: the window's, or the staging copy.
static SDL_Surface *DrawingSurface()
{
    if (!video.surface) {
        video.surface = sdl.SDL_GetWindowSurface(video.window);
        if (!video.surface)
            return nullptr;
        Populate(video.surface);
        if (video.staging)
            sdl.SDL_FreeSurface(video.staging);
        video.staging = nullptr;
        if (video.surface->format->BytesPerPixel != 4)
            video.staging = sdl.SDL_CreateRGBSurfaceWithFormat(0, video.surface->w, video.surface->h,
                                                           32, SDL_PIXELFORMAT_XRGB8888);
    }
    return video.staging ? video.staging : video.surface;
}

// The mode's rows first to last, averaged into the rows of the picture scaled down that
// they fall in: each pixel shown is the mean colour of the mode's pixels it covers.
// Returns the band of the window's rows drawn.
static SDL_Rect ShrinkRows(SDL_Surface *target, int first, int last, const uint8_t *rgb)
{
    int count = video.height, shown = video.shownHeight;
    // The rows shown that the first and the last row of the mode fall in.
    int top = int((long(first + 1) * shown - 1) / count);
    int bottom = int((long(last + 1) * shown - 1) / count);
    const SDL_PixelFormat *format = target->format;
    uint32_t *sums = video.sums.data();
    for (int row = top; row <= bottom; row++) {
        int y0 = PartStart(row, count, shown), y1 = PartStart(row + 1, count, shown);
        std::fill(video.sums.begin(), video.sums.end(), 0);
        for (int y = y0; y < y1; y++) {
            const uint8_t *source = video.frame.data() + size_t(y) * video.width;
            for (int x = 0; x < video.width; x++) {
                const uint8_t *colour = rgb + 3 * source[x];
                sums[3 * x] += colour[0];
                sums[3 * x + 1] += colour[1];
                sums[3 * x + 2] += colour[2];
            }
        }
        Uint32 *out = reinterpret_cast<Uint32 *>(static_cast<uint8_t *>(target->pixels) +
                                                 size_t(video.top + row) * target->pitch) +
                      video.left;
        for (int column = 0; column < video.shownWidth; column++) {
            int x0 = video.shrunkColumns[size_t(column)], x1 = video.shrunkColumns[size_t(column) + 1];
            uint32_t channel[3] = {0, 0, 0};
            for (int x = x0; x < x1; x++)
                for (int c = 0; c < 3; c++)
                    channel[c] += sums[3 * x + c];
            uint32_t n = uint32_t((x1 - x0) * (y1 - y0));
            uint32_t r = (channel[0] + n / 2) / n, g = (channel[1] + n / 2) / n,
                     b = (channel[2] + n / 2) / n;
            out[column] = (r >> format->Rloss) << format->Rshift |
                          (g >> format->Gloss) << format->Gshift |
                          (b >> format->Bloss) << format->Bshift | format->Amask;
        }
    }
    return {0, video.top + top, target->w, bottom - top + 1};
}

// Black around the picture; the picture's own rows are all converted anyway.
static void FillMargins(SDL_Surface *target)
{
    int w = video.shownWidth, h = video.shownHeight;
    SDL_Rect margins[4] = {{0, 0, target->w, video.top},
                           {0, video.top + h, target->w, target->h - video.top - h},
                           {0, video.top, video.left, h},
                           {video.left + w, video.top, target->w - video.left - w, h}};
    Uint32 black = sdl.SDL_MapRGB(target->format, 0, 0, 0);
    for (const SDL_Rect &margin : margins)
        if (margin.w > 0 && margin.h > 0)
            sdl.SDL_FillRect(target, &margin, black);
}

// The latest frame on the screen: the rows that changed since the last present, or all
// of them after a palette change, a resize or an exposure.
static void Present()
{
    if (!video.window || !video.shown || !video.haveFrame || video.lost)
        return;
    SDL_Surface *target = DrawingSurface();
    if (!target || video.shownWidth <= 0 || video.shownHeight <= 0 ||
        target->w < video.left + video.shownWidth || target->h < video.top + video.shownHeight)
        return;
    const uint8_t *palette = video.palette;
    Uint32 colours[256];
    uint8_t rgb[768];
    for (int i = 0; i < 256; i++) {
        Uint8 r = palette[3 * i] & 63, g = palette[3 * i + 1] & 63, b = palette[3 * i + 2] & 63;
        rgb[3 * i] = Uint8(r * 255 / 63);
        rgb[3 * i + 1] = Uint8(g * 255 / 63);
        rgb[3 * i + 2] = Uint8(b * 255 / 63);
        colours[i] = sdl.SDL_MapRGB(target->format, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
    // A palette change recolours the whole screen at once, as on the card.
    bool all = video.repaintAll || std::memcmp(video.shownPalette, palette, 768) != 0;
    if (SDL_MUSTLOCK(target) && sdl.SDL_LockSurface(target) != 0)
        return;
    if (video.repaintAll)
        FillMargins(target);
    int firstRow = video.height, lastRow = -1;
    for (int y = 0; y < video.height; y++) {
        const uint8_t *source = video.frame.data() + size_t(y) * video.width;
        uint8_t *shown = video.shownPixels.data() + size_t(y) * video.width;
        if (!all && std::memcmp(shown, source, size_t(video.width)) == 0)
            continue;
        // Only the changed part of the row is converted (a frame of an animation
        // changes the view's columns, not the panel's).
        int x0 = 0, x1 = video.width;
        while (!all && shown[x0] == source[x0])
            x0++;
        while (!all && shown[x1 - 1] == source[x1 - 1])
            x1--;
        std::memcpy(shown + x0, source + x0, size_t(x1 - x0));
        if (video.scale > 0)
            ConvertRow(target, y, source, colours, x0, x1);
        firstRow = y < firstRow ? y : firstRow;
        lastRow = y;
    }
    SDL_Rect band = {0, video.top + firstRow * video.scale, target->w,
                     (lastRow - firstRow + 1) * video.scale};
    if (video.scale == 0 && lastRow >= 0)
        band = ShrinkRows(target, firstRow, lastRow, rgb);
    if (SDL_MUSTLOCK(target))
        sdl.SDL_UnlockSurface(target);
    std::memcpy(video.shownPalette, palette, 768);
    if (video.repaintAll)
        band = {0, 0, target->w, target->h};
    if (video.staging)
        sdl.SDL_UpperBlit(video.staging, &band, video.surface, &band);
    if (lastRow >= 0 || video.repaintAll)
        sdl.SDL_UpdateWindowSurfaceRects(video.window, &band, 1);
    video.repaintAll = false;
}

// Takes over the frame handed in, when it is one of the mode on now.
static void TakeFrame()
{
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        if (!exchange.framePending)
            return;
        exchange.framePending = false;
        if (exchange.frameWidth != video.width || exchange.frameHeight != video.height)
            return;
        video.frame.swap(exchange.frame);
        std::memcpy(video.palette, exchange.framePalette, 768);
    }
    video.haveFrame = true;
    Present();
}

static bool OpenAudio()
{
    if (video.audio || video.audioFailed)
        return video.audio != 0;
    QuietAlsa();                        // no words from ALSA where there is no sound card
    SDL_AudioSpec want = {};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    if (sdl.SDL_WasInit(SDL_INIT_AUDIO) || sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        video.audio = sdl.SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    video.audioFailed = video.audio == 0;
    if (video.audio)
        sdl.SDL_PauseAudioDevice(video.audio, 0);
    return video.audio != 0;
}

static void Tone(int hz, int ms)
{
    if (hz <= 0 || ms <= 0 || !OpenAudio())
        return;
    std::vector<Sint16> wave(size_t(AUDIO_RATE) * ms / 1000);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] = (i * 2 * hz / AUDIO_RATE) % 2 ? TONE_VOLUME : -TONE_VOLUME;
    sdl.SDL_QueueAudio(video.audio, wave.data(), Uint32(wave.size() * sizeof(Sint16)));
    video.audioUntil = sdl.SDL_GetTicks() + Uint32(ms);
}

// The device goes once its last tone has played and a while has passed without one.
static void CloseIdleAudio()
{
    if (video.audio && sdl.SDL_GetQueuedAudioSize(video.audio) == 0 &&
        int(sdl.SDL_GetTicks() - video.audioUntil) >= AUDIO_LINGER_MS) {
        sdl.SDL_CloseAudioDevice(video.audio);
        video.audio = 0;
    }
}

// How long the thread may wait for events: until the audio device is due to close.
static int WaitLimit()
{
    if (!video.audio)
        return -1;
    int close = int(video.audioUntil + AUDIO_LINGER_MS - sdl.SDL_GetTicks()) + 1;
    return close > 0 ? close : 0;
}

// A lost window is left as it is: a call on it would only fail again.
static void CloseVideo()
{
    if (video.audio)
        sdl.SDL_CloseAudioDevice(video.audio);
    if (video.staging)
        sdl.SDL_FreeSurface(video.staging);
    if (video.window && !video.lost)
        sdl.SDL_DestroyWindow(video.window);
    video = VideoState();
}

// Carries out one request; false for the last one.
static bool Carry(const Request &request)
{
    switch (request.kind) {
    case REQUEST_MODE: {
        std::string failure;
        bool first = !video.window;
        bool entered = EnterMode(request.a, request.b, &failure);
        // Without its first window the run cannot go on.
        if (!entered && first)
            SetStartStatus(VIDEO_FAILED, failure);
        std::lock_guard<std::mutex> hold(exchange.lock);
        exchange.modeEntered = entered;
        if (!entered && exchange.status != VIDEO_LOST)
            exchange.failure = failure;
        break;
    }
    case REQUEST_LEAVE:
        Leave();
        break;
    case REQUEST_TITLE:
        video.title = request.text;
        if (video.window)
            sdl.SDL_SetWindowTitle(video.window, request.text.c_str());
        break;
    case REQUEST_FRAME:
        TakeFrame();
        break;
    case REQUEST_TONE:
        Tone(request.a, request.b);
        break;
    case REQUEST_QUIT:
        CloseVideo();
        return false;
    }
    return true;
}

// The program's screen position under the window position (x, y).
static void PointerInput(Input &input, int x, int y)
{
    input.x = ModePixel(x - video.left, video.width, video.shownWidth);
    input.y = ModePixel(y - video.top, video.height, video.shownHeight);
}

// Notches right and towards the user (SDL counts up away from the user, and says when
// the system turned the wheel's sense around), with the modifier held: Ctrl before
// Shift.
static bool WheelInput(Input &input, const SDL_MouseWheelEvent &wheel)
{
    int sense = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    input.x = sense * wheel.x;
    input.y = -sense * wheel.y;
    input.modifier = video.modifiers & KMOD_CTRL ? WHEEL_CTRL
                   : video.modifiers & KMOD_SHIFT ? WHEEL_SHIFT : WHEEL_PLAIN;
    return input.x != 0 || input.y != 0;
}

// SDL's copy of a dropped name is freed here, by the thread that got it.
static bool DropInput(Input &input, const SDL_DropEvent &drop)
{
    if (drop.file)
        input.path = drop.file;
    sdl.SDL_free(drop.file);
    input.event.drop.file = nullptr;
    return !input.path.empty() && drop.type == SDL_DROPFILE;
}

// A window event is the thread's own; input goes to the program.
static void HandleEvent(const SDL_Event &event)
{
    Input input;
    input.event = event;
    bool close = false;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Layout();
            FollowPointer();
        } else if (event.window.event != SDL_WINDOWEVENT_CLOSE) {
            video.repaintAll = true;
        }
        if (event.window.event != SDL_WINDOWEVENT_CLOSE)
            return;
        close = true;
        break;
    case SDL_QUIT:
        // An SDL older than its hint still follows the close of its last window with a
        // quit of its own: one close, not two.
        if (video.closeHanded)
            return;
        close = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        video.modifiers = event.key.keysym.mod;
        if (event.type == SDL_KEYUP)
            return;
        break;
    case SDL_TEXTINPUT:
        break;
    case SDL_MOUSEMOTION:
        PointerInput(input, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        PointerInput(input, event.button.x, event.button.y);
        break;
    case SDL_MOUSEWHEEL:
        if (!WheelInput(input, event.wheel))
            return;
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        if (!DropInput(input, event.drop))
            return;
        break;
    default:
        return;
    }
    video.closeHanded = close;
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        // Only the latest position of a run of motion counts.
        std::vector<Input> &queue = exchange.input;
        if (event.type == SDL_MOUSEMOTION && !queue.empty() &&
            queue.back().event.type == SDL_MOUSEMOTION)
            queue.back() = std::move(input);
        else
            queue.push_back(std::move(input));
    }
    WakeProgram();
}

static void ReadEvents()
{
    SDL_Event event;
    while (!video.lost && sdl.SDL_PollEvent(&event))
        HandleEvent(event);
    if (video.repaintAll)
        Present();
}

// Events that came in since ReadEvents took them all: Xlib may have read some off the
// connection in a present's XSync, where poll does not see them, and SDL's queue may
// hold some of its own making.
static bool EventsWaiting()
{
    return sdl.SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
           (video.display && xlib.XPending && xlib.XPending(video.display) > 0);
}

// Sleeps until there is a request or an event (or the audio device is due to close).
// On X11 the thread polls the X connection itself, beside its eventfd: a request then
// wakes it without a round trip through the X server. A hidden or lost window has no
// events to wait for.
static void WaitForWork(int limit)
{
    bool events = video.shown && !video.lost;
    ThreadWait how = events && video.xfd < 0 ? WAIT_SDL : WAIT_POLL;
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        if (!exchange.requests.empty())
            return;
        exchange.threadWaits = how;
    }
    if (how == WAIT_SDL) {
        SDL_Event event;
        if (sdl.SDL_WaitEventTimeout(&event, limit))
            HandleEvent(event);
    } else if (!events) {
        Wait(exchange.threadWakeFd, limit);
    } else if (EventsWaiting()) {
        // Taken at once, at the next pass.
    } else {
        pollfd fds[2] = {{exchange.threadWakeFd, POLLIN, 0}, {video.xfd, POLLIN, 0}};
        if (poll(fds, 2, limit) > 0 && fds[0].revents)
            Wait(exchange.threadWakeFd, 0);
    }
    std::lock_guard<std::mutex> hold(exchange.lock);
    exchange.threadWaits = WAIT_NONE;
}

static void VideoThread()
{
    std::string failure;
    bool up = StartVideo(&failure);
    SetStartStatus(up ? VIDEO_UP : VIDEO_FAILED, failure);
    WakeProgram();
    for (bool running = true; running;) {
        std::deque<Request> batch;
        {
            std::lock_guard<std::mutex> hold(exchange.lock);
            batch.swap(exchange.requests);
            exchange.wakePosted = false;
        }
        for (const Request &request : batch) {
            // Without video every request is done at once (the exit closes what there
            // is); the program ends at its next call.
            running = (up && !video.lost) || request.kind == REQUEST_QUIT ? Carry(request)
                                                                           : true;
            if (!running)
                break;                  // the exit: nothing follows it
            bool awaited;
            {
                std::lock_guard<std::mutex> hold(exchange.lock);
                awaited = ++exchange.done == exchange.awaited;
            }
            if (awaited)
                WakeProgram();
        }
        if (!running)
            break;
        if (up && !video.lost) {
            if (video.saverLater && video.haveFrame) {
                video.saverLater = false;
                sdl.SDL_DisableScreenSaver();
            }
            ReadEvents();
            CloseIdleAudio();
            WaitForWork(WaitLimit());
        } else {
            WaitForWork(-1);
        }
    }
    // SDL keeps an error buffer for every thread that calls it; this thread is not one
    // of SDL's own, so its buffer goes here (when SDL could be loaded at all).
    if (sdl.SDL_TLSCleanup)
        sdl.SDL_TLSCleanup();
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        exchange.threadState = THREAD_ENDED;
    }
    WakeProgram();
}

#if defined(__SANITIZE_ADDRESS__)
// SDL's session-bus connection keeps a buffer libdbus never frees.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// ... and says nothing of it at the end, so the program's own messages stand alone.
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}
#endif
