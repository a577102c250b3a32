// The window driver: one SDL window that shows the framebuffer through the palette,
// its keyboard and mouse events, and tones as square waves.
#include <fcntl.h>
#include <unistd.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <vector>

#include "platform/driver.h"
#include "platform/graphics.h"
#include "platform/platform.h"

// 17 ms a frame: at most 60 presents a second.
enum { FRAME_MS = 17, AUDIO_RATE = 22050, TONE_VOLUME = 3000 };

struct WindowState {
    bool videoUp = false;
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int width = 0, height = 0;          // the mode's size
    bool shown = false;
    bool dirty = false;
    Uint32 lastPresent = 0;
    bool swallowText = false;           // the key went in as a pair; drop its text
    bool audioTried = false;
    SDL_AudioDeviceID audio = 0;
};

static WindowState win;

bool WindowOpen()
{
    return win.window && win.shown;
}

// The largest whole scale at which the mode fits the desktop.
static int ScaleToFit(int width, int height)
{
    SDL_Rect desktop;
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0)
        return 1;
    int scale = desktop.w / width < desktop.h / height ? desktop.w / width : desktop.h / height;
    return scale > 1 ? scale : 1;
}

static bool CreateWindow(int width, int height)
{
    if (!win.window) {
        win.window = SDL_CreateWindow("Lumorama", SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN);
        if (!win.window)
            return false;
        win.renderer = SDL_CreateRenderer(win.window, -1, 0);
        if (!win.renderer)
            return false;
    }
    return true;
}

bool WindowEnterMode(int width, int height)
{
    if (!win.videoUp) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "lumorama: cannot open the window: %s\n", SDL_GetError());
            return false;
        }
        win.videoUp = true;
    }
    int scale = ScaleToFit(width, height);
    if (!CreateWindow(width * scale, height * scale)) {
        std::fprintf(stderr, "lumorama: cannot open the window: %s\n", SDL_GetError());
        return false;
    }
    if (!win.texture || width != win.width || height != win.height) {
        if (win.texture)
            SDL_DestroyTexture(win.texture);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!win.texture) {
            std::fprintf(stderr, "lumorama: cannot open the window: %s\n", SDL_GetError());
            return false;
        }
        win.width = width;
        win.height = height;
    }
    SDL_SetWindowSize(win.window, width * scale, height * scale);
    SDL_SetWindowPosition(win.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(win.window);
    SDL_RaiseWindow(win.window);
    SDL_StartTextInput();
    win.shown = true;
    win.dirty = true;
    win.lastPresent = SDL_GetTicks() - FRAME_MS;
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

static void Present();

// Long drawing without input polls (a foreground decode) still shows as it goes, at
// the frame rate.
void WindowFrameChanged()
{
    win.dirty = true;
    if (WindowOpen() && SDL_GetTicks() - win.lastPresent >= FRAME_MS)
        Present();
}

static void Present()
{
    const uint8_t *pixels = GraphicsPixels(), *palette = GraphicsPalette();
    // The kernel's framebuffer must be the mode the window was made for.
    if (!pixels || !palette || getmaxx() + 1 != win.width || getmaxy() + 1 != win.height)
        return;
    Uint32 colours[256];
    for (int i = 0; i < 256; i++) {
        Uint32 r = palette[3 * i] & 63, g = palette[3 * i + 1] & 63, b = palette[3 * i + 2] & 63;
        colours[i] = 0xFF000000u | (r * 255 / 63) << 16 | (g * 255 / 63) << 8 | (b * 255 / 63);
    }
    void *target;
    int pitch;
    if (SDL_LockTexture(win.texture, nullptr, &target, &pitch) != 0)
        return;
    for (int y = 0; y < win.height; y++) {
        Uint32 *row = reinterpret_cast<Uint32 *>(static_cast<uint8_t *>(target) + y * pitch);
        const uint8_t *source = pixels + size_t(y) * win.width;
        for (int x = 0; x < win.width; x++)
            row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(win.texture);
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    SDL_RenderPresent(win.renderer);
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
        else
            win.dirty = true;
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

void WindowPoll()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleEvent(event);
    if (win.dirty && WindowOpen() && SDL_GetTicks() - win.lastPresent >= FRAME_MS)
        Present();
}

void WindowSleep(int ms)
{
    // Wake for an event, or in time for the next frame when one is waiting.
    if (win.dirty && ms > FRAME_MS)
        ms = FRAME_MS;
    SDL_WaitEventTimeout(nullptr, ms);
}

static bool OpenAudio()
{
    if (win.audioTried)
        return win.audio != 0;
    win.audioTried = true;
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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        win.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (savedStderr >= 0 && quiet >= 0)
        dup2(savedStderr, 2);
    if (quiet >= 0)
        close(quiet);
    if (savedStderr >= 0)
        close(savedStderr);
    if (win.audio)
        SDL_PauseAudioDevice(win.audio, 0);
    return win.audio != 0;
}

void WindowTone(int hz, int ms)
{
    if (hz <= 0 || ms <= 0 || !OpenAudio())
        return;
    std::vector<Sint16> wave(size_t(AUDIO_RATE) * ms / 1000);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] = (i * 2 * hz / AUDIO_RATE) % 2 ? TONE_VOLUME : -TONE_VOLUME;
    SDL_QueueAudio(win.audio, wave.data(), Uint32(wave.size() * sizeof(Sint16)));
}

// At the exit: the window and the audio device are closed. SDL_Quit is left out on
// purpose: it unloads the X and sound libraries, whose own leftovers would then show
// up as leaks no tool can name; the process ends right after anyway.
void WindowShutdown()
{
    if (win.audio)
        SDL_CloseAudioDevice(win.audio);
    if (win.texture)
        SDL_DestroyTexture(win.texture);
    if (win.renderer)
        SDL_DestroyRenderer(win.renderer);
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
#endif
