// The SDL library behind the window driver, and the X library under it, found at run
// time.
#include "platform/display/sdl.h"

#include <dlfcn.h>

SdlLibrary sdl;
XLibrary xlib;

static const char *const LIBRARY = "libSDL2-2.0.so.0";
static const char *const X_LIBRARY = "libX11.so.6";

enum Need { OPTIONAL, REQUIRED };

// One function of a table into *table, through lookup; the name of the first required
// one missing goes to missing.
#define FIND_ONE(name, need)                                                               \
    table->name = reinterpret_cast<decltype(table->name)>(lookup(library, #name));         \
    if (!table->name && need == REQUIRED && missing.empty())                               \
        missing = #name;

bool FindSdlFunctions(void *(*lookup)(void *library, const char *name), void *library,
                      SdlLibrary *table, std::string *failure)
{
    std::string missing;
    SDL_FUNCTIONS(FIND_ONE)
    if (!missing.empty())
        *failure = "SDL lacks " + missing;
    return missing.empty();
}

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
    // The library stays loaded: a failed start leaves it for the exit, as SDL's own
    // threads may still run in it.
    if (!FindSdlFunctions(dlsym, library, &found, failure))
        return false;
    sdl = found;
    return true;
}

bool FindXlib()
{
    if (xlib.XSetIOErrorHandler)
        return true;
    void *library = dlopen(X_LIBRARY, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        return false;
    XLibrary found, *table = &found;
    auto lookup = dlsym;
    std::string missing;
    XLIB_FUNCTIONS(FIND_ONE)
    if (missing.empty())
        xlib = found;
    return missing.empty();
}

static void SayNothing(const char *, int, const char *, int, const char *, ...)
{
}

bool QuietAlsa()
{
    static int quiet = -1;
    if (quiet >= 0)
        return quiet == 1;
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    // The library stays loaded: SDL's ALSA back end opens the same one.
    void *library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    auto set = library ? reinterpret_cast<int (*)(Handler)>(
                             dlsym(library, "snd_lib_error_set_handler"))
                       : nullptr;
    quiet = set && set(SayNothing) == 0;
    return quiet == 1;
}
