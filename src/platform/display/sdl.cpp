// The SDL library behind the window driver, found at run time.
#include "platform/display/sdl.h"

#include <dlfcn.h>

SdlLibrary sdl;

static const char *const LIBRARY = "libSDL2-2.0.so.0";

bool OpenSdl(std::string *failure)
{
    if (sdl.SDL_InitSubSystem)
        return true;
    void *library = dlopen(LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        *failure = std::string("cannot load SDL: ") + dlerror();
        return false;
    }
    SdlLibrary found;
    bool whole = true;
#define SDL_FIND(name)                                                                     \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, #name));           \
    if (!found.name && whole) {                                                            \
        *failure = std::string("SDL lacks ") + #name;                                      \
        whole = false;                                                                     \
    }
    SDL_FUNCTIONS(SDL_FIND)
#undef SDL_FIND
    // The library stays loaded: a failed start leaves it for the exit, as SDL's own
    // threads may still run in it.
    if (whole)
        sdl = found;
    return whole;
}
