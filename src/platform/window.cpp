// The window driver: one SDL window that shows the framebuffer through the palette,
// its keyboard and mouse events, and tones as square waves.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/graphics.h"
#include "platform/platform.h"

// 17 ms a frame: at most 60 presents a second. An audio device that has played
// nothing for a while is closed again: its thread would otherwise wake many times a
// second while the program idles. Where the window manager does not tell the size of
// its decorations, this much room is left for them.
enum { FRAME_MS = 17, AUDIO_RATE = 22050, TONE_VOLUME = 3000, AUDIO_LINGER_MS = 2000,
       DECORATION_TOP = 32, DECORATION_EDGE = 4 };

// The picture goes to the window's own surface (shared-memory images on X11): nothing
// to set up beyond the window, and a present converts and sends only the rows that
// changed since the last one.
struct WindowState {
    bool videoUp = false;
    bool failureShown = false;
    SDL_Window *window = nullptr;
    SDL_Surface *surface = nullptr;     // the window's; fetched again after a resize
    SDL_Surface *staging = nullptr;     // 32-bit copy for surfaces of other depths
    int width = 0, height = 0;          // the mode's size
    int scale = 1, left = 0, top = 0;   // where the picture sits in the window
    std::vector<uint8_t> shownPixels;   // the framebuffer as last presented
    uint8_t shownPalette[768] = {};
    bool repaintAll = true;
    bool shown = false;
    bool presented = false;             // something has been presented since the mode
    bool dirty = false;
    Uint32 drawingSince = 0;            // the start of the drawing that goes on now
    Uint32 lastChange = 0;
    Uint32 lastPresent = 0;
    bool swallowText = false;           // the key went in as a pair; drop its text
    bool audioFailed = false;
    SDL_AudioDeviceID audio = 0;
    Uint32 audioUntil = 0;              // when the last queued tone ends
    std::string title = "Lumorama";
};

static WindowState win;

bool WindowOpen()
{
    return win.window && win.shown;
}

static void CannotOpen(const char *reason)
{
    if (!win.failureShown)
        std::fprintf(stderr, "lumorama: cannot open the window: %s\n", reason);
    win.failureShown = true;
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

// SDL falls back on these when the display named cannot be reached: their windows
// are in memory only.
static bool InvisibleDriver(const char *video)
{
    return !video || std::strcmp(video, "offscreen") == 0 || std::strcmp(video, "dummy") == 0;
}

// The largest whole scale at which the mode and the window's decorations fit the
// desktop's usable area.
static int ScaleToFit(int width, int height)
{
    int display = win.window ? SDL_GetWindowDisplayIndex(win.window) : 0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display > 0 ? display : 0, &usable) != 0)
        return 1;
    int top = DECORATION_TOP, left = DECORATION_EDGE, bottom = DECORATION_EDGE,
        right = DECORATION_EDGE;
    int t = 0, l = 0, b = 0, r = 0;
    if (win.window && SDL_GetWindowBordersSize(win.window, &t, &l, &b, &r) == 0 &&
        t + l + b + r > 0) {
        top = t, left = l, bottom = b, right = r;
    }
    int across = (usable.w - left - right) / width, down = (usable.h - top - bottom) / height;
    int scale = across < down ? across : down;
    return scale > 1 ? scale : 1;
}

// The picture at the largest whole scale that fits the window, centred.
static void Layout()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(win.window, &w, &h);
    int across = w / win.width, down = h / win.height;
    win.scale = across < down ? across : down;
    if (win.scale < 1)
        win.scale = 1;
    win.left = (w - win.width * win.scale) / 2;
    win.top = (h - win.height * win.scale) / 2;
    win.surface = nullptr;
    win.repaintAll = true;
    win.dirty = true;
}

static bool CreateWindow(int width, int height, bool *created)
{
    *created = false;
    if (win.window)
        return true;
    *created = true;
    win.window = SDL_CreateWindow(win.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    return win.window != nullptr;
}

bool WindowEnterMode(int width, int height)
{
    if (!win.videoUp) {
        if (win.failureShown)           // told once; another mode finds no display either
            return false;
        if (!DisplayToOpen()) {
            CannotOpen("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
            return false;
        }
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            CannotOpen(SDL_GetError());
            return false;
        }
        // On X11 the window's surface as it is (a shared-memory image), not one that
        // SDL puts through an OpenGL texture: that costs a GL context at the start and
        // a texture upload at every present, and without a GPU the GL is a software
        // rasteriser. Other video drivers keep SDL's choice, as some have no surface
        // of their own.
        const char *video = SDL_GetCurrentVideoDriver();
        if (!Set("SDL_VIDEODRIVER") && InvisibleDriver(video)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            CannotOpen("the display cannot be reached");
            return false;
        }
        if (video && std::strcmp(video, "x11") == 0)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        win.videoUp = true;
    }
    int scale = ScaleToFit(width, height);
    bool created;
    if (!CreateWindow(width * scale, height * scale, &created)) {
        CannotOpen(SDL_GetError());
        return false;
    }
    win.width = width;
    win.height = height;
    win.shownPixels.assign(size_t(width) * height, 0);
    SDL_SetWindowMinimumSize(win.window, width, height);
    // A new window has its size and place already; asking again would wait for the
    // window manager's answer.
    int w = 0, h = 0;
    SDL_GetWindowSize(win.window, &w, &h);
    if (!created && (w != width * scale || h != height * scale)) {
        SDL_SetWindowSize(win.window, width * scale, height * scale);
        SDL_SetWindowPosition(win.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_ShowWindow(win.window);
    SDL_RaiseWindow(win.window);
    SDL_StartTextInput();
    Layout();
    // The first present comes a frame later, or at the first tone, with what was drawn
    // by then: the mode's black alone is not worth a whole frame's transfer.
    win.shown = true;
    win.presented = false;
    win.lastPresent = SDL_GetTicks();
    return true;
}

void WindowLeave()
{
    if (!win.window)
        return;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_StopTextInput();
    SDL_HideWindow(win.window);
    SDL_PumpEvents();
    win.shown = false;
}

void WindowSetTitle(const char *title)
{
    win.title = title;
    if (win.window)
        SDL_SetWindowTitle(win.window, title);
}

static void Present();

// Long drawing without input polls (a foreground decode) still shows as it goes, at
// the frame rate. Short drawing after a pause (a message, the panel, the pointer's
// cross) is not shown half done: it goes to the screen whole at the next poll or wait.
void WindowFrameChanged()
{
    Uint32 now = SDL_GetTicks();
    if (!win.dirty || now - win.lastChange >= FRAME_MS)
        win.drawingSince = now;
    win.lastChange = now;
    win.dirty = true;
    if (WindowOpen() && now - win.drawingSince >= FRAME_MS && now - win.lastPresent >= FRAME_MS)
        Present();
}

// One row of the mode through the palette, repeated to the scale, into the surface.
static void ConvertRow(SDL_Surface *target, int y, const uint8_t *source, const Uint32 *colours)
{
    int scale = win.scale;
    uint8_t *first = static_cast<uint8_t *>(target->pixels) + size_t(win.top + y * scale) *
                     target->pitch + size_t(win.left) * 4;
    Uint32 *out = reinterpret_cast<Uint32 *>(first);
    for (int x = 0; x < win.width; x++)
        for (int i = 0; i < scale; i++)
            *out++ = colours[source[x]];
    for (int i = 1; i < scale; i++)
        std::memcpy(first + size_t(i) * target->pitch, first, size_t(win.width) * scale * 4);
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
    if (!win.surface) {
        win.surface = SDL_GetWindowSurface(win.window);
        if (!win.surface)
            return nullptr;
        Populate(win.surface);
        if (win.staging)
            SDL_FreeSurface(win.staging);
        win.staging = nullptr;
        if (win.surface->format->BytesPerPixel != 4)
            win.staging = SDL_CreateRGBSurfaceWithFormat(0, win.surface->w, win.surface->h, 32,
                                                         SDL_PIXELFORMAT_XRGB8888);
    }
    return win.staging ? win.staging : win.surface;
}

// Black around the picture; the picture's own rows are all converted anyway.
static void FillMargins(SDL_Surface *target)
{
    int w = win.width * win.scale, h = win.height * win.scale;
    SDL_Rect margins[4] = {{0, 0, target->w, win.top},
                           {0, win.top + h, target->w, target->h - win.top - h},
                           {0, win.top, win.left, h},
                           {win.left + w, win.top, target->w - win.left - w, h}};
    Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    for (const SDL_Rect &margin : margins)
        if (margin.w > 0 && margin.h > 0)
            SDL_FillRect(target, &margin, black);
}

static void Present()
{
    const uint8_t *pixels = GraphicsPixels(), *palette = GraphicsPalette();
    // The kernel's framebuffer must be the mode the window was made for.
    if (!pixels || !palette || getmaxx() + 1 != win.width || getmaxy() + 1 != win.height)
        return;
    SDL_Surface *target = DrawingSurface();
    if (!target || target->w < win.width * win.scale || target->h < win.height * win.scale)
        return;
    Uint32 colours[256];
    for (int i = 0; i < 256; i++) {
        Uint8 r = palette[3 * i] & 63, g = palette[3 * i + 1] & 63, b = palette[3 * i + 2] & 63;
        colours[i] = SDL_MapRGB(target->format, Uint8(r * 255 / 63), Uint8(g * 255 / 63),
                                Uint8(b * 255 / 63));
    }
    // A palette change recolours the whole screen at once, as on the card.
    bool all = win.repaintAll || std::memcmp(win.shownPalette, palette, 768) != 0;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return;
    if (win.repaintAll)
        FillMargins(target);
    int firstRow = win.height, lastRow = -1;
    for (int y = 0; y < win.height; y++) {
        const uint8_t *source = pixels + size_t(y) * win.width;
        uint8_t *shown = win.shownPixels.data() + size_t(y) * win.width;
        if (!all && std::memcmp(shown, source, size_t(win.width)) == 0)
            continue;
        std::memcpy(shown, source, size_t(win.width));
        ConvertRow(target, y, source, colours);
        firstRow = y < firstRow ? y : firstRow;
        lastRow = y;
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    std::memcpy(win.shownPalette, palette, 768);
    SDL_Rect band = {0, win.top + firstRow * win.scale, target->w,
                     (lastRow - firstRow + 1) * win.scale};
    if (win.repaintAll)
        band = {0, 0, target->w, target->h};
    if (win.staging)
        SDL_BlitSurface(win.staging, &band, win.surface, &band);
    if (lastRow >= 0 || win.repaintAll)
        SDL_UpdateWindowSurfaceRects(win.window, &band, 1);
    win.repaintAll = false;
    win.presented = true;
    win.dirty = false;
    win.lastPresent = SDL_GetTicks();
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

static void HandleEvent(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_QUIT:
        RaiseInterrupt();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            RaiseInterrupt();
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            SDL_SetRelativeMouseMode(SDL_TRUE);
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            SDL_SetRelativeMouseMode(SDL_FALSE);
        else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            Layout();
        else {
            win.repaintAll = true;
            win.dirty = true;
        }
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
        MouseAddCounts(event.motion.xrel, event.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (int mask = DosButtonMask(event.button.button)) {
            MouseSetButton(event.type == SDL_MOUSEBUTTONDOWN, mask);
            if (event.type == SDL_MOUSEBUTTONDOWN)
                MouseLatchPress(mask);
        }
        break;
    }
}

static bool PresentDue()
{
    return win.dirty && WindowOpen() && SDL_GetTicks() - win.lastPresent >= FRAME_MS;
}

void WindowPoll()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleEvent(event);
    if (PresentDue())
        Present();
}

static void CloseIdleAudio();

void WindowSleep(int ms)
{
    // What was drawn shows before the program sleeps, or in time for the next frame.
    if (win.dirty && WindowOpen()) {
        Uint32 since = SDL_GetTicks() - win.lastPresent;
        if (since >= FRAME_MS)
            Present();
        else if (ms > int(FRAME_MS - since))
            ms = int(FRAME_MS - since);
    }
    CloseIdleAudio();
    if (win.audio) {
        int close = int(win.audioUntil + AUDIO_LINGER_MS - SDL_GetTicks()) + 1;
        ms = close > 0 && close < ms ? close : ms;
    }
    SDL_WaitEventTimeout(nullptr, ms > 0 ? ms : 0);
}

static bool OpenAudio()
{
    if (win.audio || win.audioFailed)
        return win.audio != 0;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On a machine without a sound card the audio libraries complain on stderr; the
    // viewer then simply plays its tones as silence, so their words are kept away.
    int savedStderr = dup(2);
    int quiet = open("/dev/null", O_WRONLY);
    if (savedStderr >= 0 && quiet >= 0)
        dup2(quiet, 2);
    SDL_AudioSpec want = {};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        win.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (savedStderr >= 0 && quiet >= 0)
        dup2(savedStderr, 2);
    if (quiet >= 0)
        close(quiet);
    if (savedStderr >= 0)
        close(savedStderr);
    win.audioFailed = win.audio == 0;
    if (win.audio)
        SDL_PauseAudioDevice(win.audio, 0);
    return win.audio != 0;
}

// The device goes once its last tone has played and a while has passed without one.
static void CloseIdleAudio()
{
    if (win.audio && SDL_GetQueuedAudioSize(win.audio) == 0 &&
        int(SDL_GetTicks() - win.audioUntil) >= AUDIO_LINGER_MS) {
        SDL_CloseAudioDevice(win.audio);
        win.audio = 0;
    }
}

void WindowTone(int hz, int ms)
{
    // What was drawn before the tone is on the screen when the tone starts; the
    // mode's first picture does not wait for its frame.
    if (PresentDue() || (win.dirty && WindowOpen() && !win.presented))
        Present();
    if (hz <= 0 || ms <= 0 || !OpenAudio())
        return;
    std::vector<Sint16> wave(size_t(AUDIO_RATE) * ms / 1000);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] = (i * 2 * hz / AUDIO_RATE) % 2 ? TONE_VOLUME : -TONE_VOLUME;
    SDL_QueueAudio(win.audio, wave.data(), Uint32(wave.size() * sizeof(Sint16)));
    win.audioUntil = SDL_GetTicks() + Uint32(ms);
}

// At the exit: the window and the audio device are closed. SDL_Quit is left out on
// purpose: it unloads the X and sound libraries, whose own leftovers would then show
// up as leaks no tool can name; the process ends right after anyway.
void WindowShutdown()
{
    if (win.audio)
        SDL_CloseAudioDevice(win.audio);
    if (win.staging)
        SDL_FreeSurface(win.staging);
    if (win.window)
        SDL_DestroyWindow(win.window);
    win = WindowState();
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
