/*
 * Test support for programs that draw in a real X window: a fixture that owns a temporary
 * directory and an X server, screenshots of the root window, extra key mappings, and a child
 * process read line by line. The server comes first, because starting it sets this process's
 * DISPLAY, which the screenshot command and the Xlib connection then use. A child's output passes
 * through a pipe into a buffer that ReadLine cuts into lines, and Finish reaps the child and
 * closes the pipe.
 */
#include "support/xwindow.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <X11/Xlib.h>

// A skip returns before dir is made, so TearDown has to cope with an empty dir. With screen empty
// no server is started here, and the test calls StartServer itself.
void XWindowTest::SetUp()
{
    for (const char *tool : tools)
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    if (!screen.empty()) {
        ASSERT_TRUE(StartServer(screen));
    }
}

void XWindowTest::TearDown()
{
    x.Stop();
    if (!dir.empty())
        RemoveTree(dir);
}

bool XWindowTest::StartServer(const std::string &size)
{
    if (x.Start(size))
        return true;
    ADD_FAILURE() << "Xvfb did not start";
    return false;
}

// Needs a started server, since x.display is copied into the environment at the time of the call.
RunOptions XWindowTest::WindowOptions() const
{
    RunOptions options;
    options.driverLines = {"backend = window"};
    options.env = {{"DISPLAY", x.display}, {"SDL_AUDIODRIVER", "dummy"}};
    return options;
}

bool Screenshot(Rgb &shot)
{
    return ReadPpm(Capture("import -window root -depth 8 ppm:-"), shot);
}

// At least one shot is taken even with a timeout of 0, because the deadline is tested only after a
// failed try. The last successful capture stays in shot when the check never holds.
bool ShotUntil(Rgb &shot, const std::function<bool(const Rgb &)> &check, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (bool first = true;; first = false) {
        if (!first)
            usleep(100 * 1000);
        if (Screenshot(shot) && check(shot))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

// The Xlib calls MapKeys makes, from the library loaded at run time: the tests do not
// link it.
#define KEYMAP_CALLS(X) \
    X(XOpenDisplay) X(XCloseDisplay) X(XDisplayKeycodes) X(XGetKeyboardMapping) \
    X(XChangeKeyboardMapping) X(XStringToKeysym) X(XKeysymToKeycode) X(XSync) X(XFree)

// One pointer per listed call. decltype does not evaluate its operand, so naming the Xlib
// functions here takes their types without needing them at link time.
struct KeymapCalls {
#define KEYMAP_POINTER(name) decltype(&::name) name = nullptr;
    KEYMAP_CALLS(KEYMAP_POINTER)
#undef KEYMAP_POINTER
};

static bool LoadKeymapCalls(KeymapCalls &x)
{
    // The library is not closed again, as the pointers found in it must stay valid for the caller.
    void *library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
#define KEYMAP_FIND(name) \
    if (!(x.name = reinterpret_cast<decltype(x.name)>(dlsym(library, #name)))) \
        return false;
    KEYMAP_CALLS(KEYMAP_FIND)
#undef KEYMAP_FIND
    return true;
}

// The keysyms onto keycodes no keysym is on, in the open display.
static bool MapOntoSpareKeycodes(KeymapCalls &x, Display *display,
                                 const std::vector<std::string> &keysyms)
{
    int low = 0, high = 0, perCode = 0;
    x.XDisplayKeycodes(display, &low, &high);
    // The map is one flat array with perCode entries for each keycode. With low 8 and perCode 7,
    // keycode 10 owns entries 14 to 20.
    KeySym *map = x.XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
    if (!map)
        return false;
    bool mapped = true;
    int code = low;
    for (const std::string &name : keysyms) {
        KeySym sym = x.XStringToKeysym(name.c_str());
        if (sym == NoSymbol) {
            mapped = false;
            break;
        }
        if (x.XKeysymToKeycode(display, sym) != 0)
            continue;                           // the keymap has it already
        // A keycode is spare only when all its entries are empty, so no existing key is
        // overwritten.
        auto spare = [&](int c) {
            for (int i = 0; i < perCode; i++)
                if (map[(c - low) * perCode + i] != NoSymbol)
                    return false;
            return true;
        };
        while (code <= high && !spare(code))
            code++;
        if (code > high) {
            mapped = false;
            break;
        }
        KeySym syms[2] = {sym, sym};            // the same with Shift
        x.XChangeKeyboardMapping(display, code, 2, syms, 1);
        // Marks the keycode as taken in the local copy, which the server's change does not update.
        // Without this the next keysym would find the same code spare and replace this one.
        map[(code - low) * perCode] = sym;
        x.XSync(display, False);
    }
    x.XFree(map);
    return mapped;
}

bool MapKeys(const std::vector<std::string> &keysyms)
{
    KeymapCalls x;
    if (!LoadKeymapCalls(x))
        return false;
    Display *display = x.XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool mapped = MapOntoSpareKeycodes(x, display, keysyms);
    x.XCloseDisplay(display);
    return mapped;
}

bool KernelDemo::Start(const std::string &dir, const std::vector<std::string> &modes,
                       const std::vector<std::pair<std::string, std::string>> &env)
{
    std::string bin = LUMORAMA_BIN;
    std::string demo = bin.substr(0, bin.rfind('/')) + "/kernel_demo";
    std::vector<std::string> argv = {demo, dir};
    argv.insert(argv.end(), modes.begin(), modes.end());
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // True from Start means only that the fork worked. If execv fails, the child exits with 127,
    // which shows up in Finish.
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        for (const auto &[key, value] : env)
            setenv(key.c_str(), value.c_str(), 1);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // _exit leaves out the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    // The parent must drop its write end, or read would never report end of file after the child
    // ends.
    close(fds[1]);
    out = fds[0];
    return pid > 0;
}

// Text after the newline waits in pending: reading "a\nb" returns "a" and keeps "b" for the next
// call. An empty result can mean a timeout, the end of the output or an empty line.
std::string KernelDemo::ReadLine(int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p = {out, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            return "";
        char buffer[256];
        ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0)
            return "";
        pending.append(buffer, size_t(n));
    }
}

int KernelDemo::Finish(int timeoutMs)
{
    int status = 0;
    bool ended = false;
    // The time is counted in sleeps of 10 ms, so 50 allows five checks before the kill.
    for (int waited = 0; waited < timeoutMs && !ended; waited += 10) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            usleep(10 * 1000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(out);
    pid = -1;
    out = -1;
    if (!ended)
        return -1;
    // A child ended by a signal of its own gives 128 plus the number, so SIGTERM (15) gives 143,
    // while -1 is kept for the kill above.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
