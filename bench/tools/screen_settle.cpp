// Start to final picture of a program on an X server: starts the command, grabs the
// root window through shared memory as fast as it can, and once the screen has changed
// and then stayed the same for SETTLE_MS, prints the milliseconds from the start to its
// last change and ends the command.
//
//   screen_settle SETTLE_MS TIMEOUT_MS COMMAND [ARG ...]
//
// Prints "LAST FIRST": the times in milliseconds of the last change and of the first,
// or "timeout" (status 1) when the screen never settled. GRAB_GAP_US in the environment
// puts a pause between grabs: back to back, the grabs keep the X server busy and every
// client's requests wait behind them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static double Millis(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: screen_settle SETTLE_MS TIMEOUT_MS COMMAND [ARG ...]\n");
        return 2;
    }
    double settle = std::atof(argv[1]), timeout = std::atof(argv[2]);
    Display *display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "screen_settle: no X display with shared memory\n");
        return 2;
    }
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XShmSegmentInfo shm = {};
    XImage *image = XShmCreateImage(display, DefaultVisual(display, screen),
                                    unsigned(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                    &shm, unsigned(width), unsigned(height));
    shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display, &shm);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    size_t bytes = size_t(image->bytes_per_line) * height;
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    std::vector<char> last(image->data, image->data + bytes);

    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    double changed = -1, first = -1;
    int status = 1;
    const char *gapText = std::getenv("GRAB_GAP_US");
    useconds_t gap = gapText ? useconds_t(std::atoi(gapText)) : 0;
    while (Millis(start) < timeout) {
        if (gap)
            usleep(gap);
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        double now = Millis(start);
        if (std::memcmp(last.data(), image->data, bytes) != 0) {
            std::memcpy(last.data(), image->data, bytes);
            changed = now;
            first = first < 0 ? now : first;
        } else if (changed >= 0 && now - changed >= settle) {
            std::printf("%.1f %.1f\n", changed, first);
            status = 0;
            break;
        }
    }
    if (status != 0)
        std::printf("timeout\n");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return status;
}
