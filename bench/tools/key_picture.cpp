// Key to picture shown, for any program's window on an X server: sends a key through
// the XTest extension, as a keyboard would, and grabs a part of the screen through
// shared memory until it has changed and then stayed the same for SETTLE_MS. Prints,
// for every step, the milliseconds from the key to the last change of that part, or
// "timeout" where it did not settle within TIMEOUT_MS.
//
//   key_picture WINDOW KEYSYM STEPS SETTLE_MS TIMEOUT_MS X Y W H
//
// WINDOW (a number, as xdotool gives it) gets the input focus first; KEYSYM is a name
// as xdotool takes it ("n", "Right", "space"); X Y W H is the part of the screen to
// watch, in root window coordinates. Before each key the part must have stayed the same
// for SETTLE_MS. GRAB_GAP_US in the environment is the pause between two grabs (default
// 1000): back to back, the grabs keep the X server busy and the program's own requests
// wait behind them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using Clock = std::chrono::steady_clock;

static double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Grabber {
    Display *display = nullptr;
    Window root = 0;
    XImage *image = nullptr;
    XShmSegmentInfo shm = {};
    int x = 0, y = 0;
    size_t bytes = 0;
    useconds_t gap = 1000;
};

static bool OpenGrabber(Grabber &g, int x, int y, int w, int h)
{
    int screen = DefaultScreen(g.display);
    g.root = RootWindow(g.display, screen);
    g.image = XShmCreateImage(g.display, DefaultVisual(g.display, screen),
                              unsigned(DefaultDepth(g.display, screen)), ZPixmap, nullptr, &g.shm,
                              unsigned(w), unsigned(h));
    if (!g.image)
        return false;
    g.bytes = size_t(g.image->bytes_per_line) * size_t(h);
    g.shm.shmid = shmget(IPC_PRIVATE, g.bytes, IPC_CREAT | 0600);
    g.shm.shmaddr = g.image->data = static_cast<char *>(shmat(g.shm.shmid, nullptr, 0));
    g.shm.readOnly = False;
    XShmAttach(g.display, &g.shm);
    shmctl(g.shm.shmid, IPC_RMID, nullptr);
    g.x = x;
    g.y = y;
    const char *gap = std::getenv("GRAB_GAP_US");
    if (gap)
        g.gap = useconds_t(std::atoi(gap));
    return true;
}

// One grab; true when the part differs from last, which it then becomes.
static bool Changed(Grabber &g, std::vector<char> &last)
{
    if (g.gap)
        usleep(g.gap);
    XShmGetImage(g.display, g.root, g.image, g.x, g.y, AllPlanes);
    if (std::memcmp(last.data(), g.image->data, g.bytes) == 0)
        return false;
    std::memcpy(last.data(), g.image->data, g.bytes);
    return true;
}

// Until the part has stayed the same for settle ms (or timeout ms pass); returns the
// time of its last change after start, -1 when it never changed.
static double Settle(Grabber &g, std::vector<char> &last, Clock::time_point start, double settle,
                     double timeout, bool needChange)
{
    double changed = -1, still = Since(start);
    while (Since(start) < timeout) {
        if (Changed(g, last)) {
            changed = still = Since(start);
        } else if ((!needChange || changed >= 0) && Since(start) - still >= settle) {
            return changed;
        }
    }
    return -2;
}

int main(int argc, char **argv)
{
    if (argc != 10) {
        std::fprintf(stderr, "usage: key_picture WINDOW KEYSYM STEPS SETTLE_MS TIMEOUT_MS "
                             "X Y W H\n");
        return 2;
    }
    Window window = Window(std::strtoul(argv[1], nullptr, 0));
    KeySym sym = XStringToKeysym(argv[2]);
    int steps = std::atoi(argv[3]);
    double settle = std::atof(argv[4]), timeout = std::atof(argv[5]);
    int x = std::atoi(argv[6]), y = std::atoi(argv[7]), w = std::atoi(argv[8]),
        h = std::atoi(argv[9]);
    Grabber g;
    g.display = XOpenDisplay(nullptr);
    int event, error, major, minor;
    if (!g.display || !XShmQueryExtension(g.display) ||
        !XTestQueryExtension(g.display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "key_picture: no X display with shared memory and XTest\n");
        return 2;
    }
    KeyCode code = XKeysymToKeycode(g.display, sym);
    if (sym == NoSymbol || code == 0 || w < 1 || h < 1 || !OpenGrabber(g, x, y, w, h)) {
        std::fprintf(stderr, "key_picture: bad key or part of the screen\n");
        return 2;
    }
    XSetInputFocus(g.display, window, RevertToParent, CurrentTime);
    XSync(g.display, False);
    std::vector<char> last(g.bytes);
    int status = 0;
    for (int step = 0; step < steps; step++) {
        Settle(g, last, Clock::now(), settle, timeout, false);
        Clock::time_point start = Clock::now();
        XTestFakeKeyEvent(g.display, code, True, CurrentTime);
        XTestFakeKeyEvent(g.display, code, False, CurrentTime);
        XFlush(g.display);
        double shown = Settle(g, last, start, settle, timeout, true);
        if (shown < 0) {
            std::printf("timeout\n");
            status = 1;
        } else {
            std::printf("%.1f\n", shown);
        }
        std::fflush(stdout);
    }
    XShmDetach(g.display, &g.shm);
    shmdt(g.shm.shmaddr);
    XCloseDisplay(g.display);
    return status;
}
