// SDL, opened by the window thread as the window starts: a run that never opens a
// window (headless, or one that ends before) does not load it and the forty libraries
// it brings, and a run in a window loads them beside its first decoding instead of
// before the program starts.
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <string>

// Every function the window driver calls, and whether a run can do without it: an
// optional one (newer than the oldest SDL 2 the driver runs on) is a null pointer where
// the library lacks it, and the driver looks before it calls.
#define SDL_FUNCTIONS(X) \
    X(SDL_CloseAudioDevice, REQUIRED) \
    X(SDL_CreateRGBSurfaceWithFormat, REQUIRED) \
    X(SDL_CreateWindow, REQUIRED) \
    X(SDL_DestroyWindow, REQUIRED) \
    X(SDL_DisableScreenSaver, REQUIRED) \
    X(SDL_EventState, REQUIRED) \
    X(SDL_FillRect, REQUIRED) \
    X(SDL_FreeSurface, REQUIRED) \
    X(SDL_free, REQUIRED) \
    X(SDL_GetCurrentVideoDriver, REQUIRED) \
    X(SDL_GetDisplayUsableBounds, REQUIRED) \
    X(SDL_GetError, REQUIRED) \
    X(SDL_GetMouseFocus, REQUIRED) \
    X(SDL_GetMouseState, REQUIRED) \
    X(SDL_GetQueuedAudioSize, REQUIRED) \
    X(SDL_GetTicks, REQUIRED) \
    X(SDL_GetWindowBordersSize, REQUIRED) \
    X(SDL_GetWindowDisplayIndex, REQUIRED) \
    X(SDL_GetWindowSize, REQUIRED) \
    X(SDL_GetWindowSurface, REQUIRED) \
    X(SDL_GetWindowWMInfo, REQUIRED) \
    X(SDL_HasEvents, REQUIRED) \
    X(SDL_HideWindow, REQUIRED) \
    X(SDL_InitSubSystem, REQUIRED) \
    X(SDL_LockSurface, REQUIRED) \
    X(SDL_MapRGB, REQUIRED) \
    X(SDL_OpenAudioDevice, REQUIRED) \
    X(SDL_PauseAudioDevice, REQUIRED) \
    X(SDL_PollEvent, REQUIRED) \
    X(SDL_PumpEvents, REQUIRED) \
    X(SDL_PushEvent, REQUIRED) \
    X(SDL_QueueAudio, REQUIRED) \
    X(SDL_QuitSubSystem, REQUIRED) \
    X(SDL_RaiseWindow, REQUIRED) \
    X(SDL_SetHint, REQUIRED) \
    X(SDL_SetWindowMinimumSize, REQUIRED) \
    X(SDL_SetWindowPosition, REQUIRED) \
    X(SDL_SetWindowSize, REQUIRED) \
    X(SDL_SetWindowTitle, REQUIRED) \
    X(SDL_ShowCursor, REQUIRED) \
    X(SDL_ShowWindow, REQUIRED) \
    X(SDL_StartTextInput, REQUIRED) \
    X(SDL_StopTextInput, REQUIRED) \
    X(SDL_TLSCleanup, OPTIONAL) \
    X(SDL_UnlockSurface, REQUIRED) \
    X(SDL_UpdateWindowSurfaceRects, REQUIRED) \
    X(SDL_UpperBlit, REQUIRED) \
    X(SDL_WaitEventTimeout, REQUIRED) \
    X(SDL_WasInit, REQUIRED)

struct SdlLibrary {
#define SDL_POINTER(name, need) decltype(&::name) name = nullptr;
    SDL_FUNCTIONS(SDL_POINTER)
#undef SDL_POINTER
};

extern SdlLibrary sdl;

// Opens the library and finds its functions (once); false with the reason.
bool OpenSdl(std::string *failure);

// Finds the table's functions through lookup (dlsym on the library opened); false, with
// "SDL lacks NAME" for the first required one missing, when the library cannot serve.
bool FindSdlFunctions(void *(*lookup)(void *library, const char *name), void *library,
                      SdlLibrary *table, std::string *failure);

// The X library SDL uses on X11, for what SDL leaves to Xlib's defaults: its handlers of
// a failed request and of a lost connection (both end the process) and the test for
// events that Xlib has read from the connection but nobody has taken yet. The exit
// handler is newer than some libX11 versions.
#define XLIB_FUNCTIONS(X) \
    X(XGetErrorText, REQUIRED) \
    X(XPending, REQUIRED) \
    X(XSetErrorHandler, REQUIRED) \
    X(XSetIOErrorExitHandler, OPTIONAL) \
    X(XSetIOErrorHandler, REQUIRED)

struct XLibrary {
#define XLIB_POINTER(name, need) decltype(&::name) name = nullptr;
    XLIB_FUNCTIONS(XLIB_POINTER)
#undef XLIB_POINTER
};

extern XLibrary xlib;

// Finds the functions in the libX11 that is loaded already (SDL's), without loading one;
// false when none is loaded or it lacks a required function.
bool FindXlib();

// On a machine without a sound card, ALSA (SDL's audio back end there) writes its
// complaints to the standard error when a device opens. The viewer plays its tones as
// silence then, so ALSA's own error handler is set to one that says nothing (in the
// libasound that SDL loads, which this loads first); the process's standard error is
// left alone, for the program's thread may write to it at any time. False when there is
// no ALSA to quiet.
bool QuietAlsa();
