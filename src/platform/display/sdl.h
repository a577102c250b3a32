// SDL, opened by the window thread as the window starts: a run that never opens a
// window (headless, or one that ends before) does not load it and the forty libraries
// it brings, and a run in a window loads them beside its first decoding instead of
// before the program starts.
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <string>

#define SDL_FUNCTIONS(X) \
    X(SDL_CloseAudioDevice) \
    X(SDL_CreateRGBSurfaceWithFormat) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_DisableScreenSaver) \
    X(SDL_FillRect) \
    X(SDL_FreeSurface) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetQueuedAudioSize) \
    X(SDL_GetTicks) \
    X(SDL_GetWindowBordersSize) \
    X(SDL_GetWindowDisplayIndex) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowSurface) \
    X(SDL_GetWindowWMInfo) \
    X(SDL_HideWindow) \
    X(SDL_InitSubSystem) \
    X(SDL_LockSurface) \
    X(SDL_MapRGB) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
    X(SDL_PumpEvents) \
    X(SDL_PushEvent) \
    X(SDL_QueueAudio) \
    X(SDL_QuitSubSystem) \
    X(SDL_RaiseWindow) \
    X(SDL_SetHint) \
    X(SDL_SetRelativeMouseMode) \
    X(SDL_SetWindowMinimumSize) \
    X(SDL_SetWindowPosition) \
    X(SDL_SetWindowSize) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowWindow) \
    X(SDL_StartTextInput) \
    X(SDL_StopTextInput) \
    X(SDL_TLSCleanup) \
    X(SDL_UnlockSurface) \
    X(SDL_UpdateWindowSurfaceRects) \
    X(SDL_UpperBlit) \
    X(SDL_WaitEventTimeout) \
    X(SDL_WasInit)

struct SdlLibrary {
#define SDL_POINTER(name) decltype(&::name) name = nullptr;
    SDL_FUNCTIONS(SDL_POINTER)
#undef SDL_POINTER
};

extern SdlLibrary sdl;

// Opens the library and finds its functions (once); false with the reason.
bool OpenSdl(std::string *failure);
