// The viewer in its window, worked as a desktop user works it, under a virtual X server:
// the host pointer leaves the window freely and the cross is where the host pointer is,
// at every scale and size of the window; the wheel scrolls and zooms; files dropped on
// the window open; the window manager's close ends the run as Exit does; a window
// smaller than the mode shows the whole screen scaled down. Skipped without Xvfb,
// xdotool or ImageMagick's import.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/xwindow.h"
#include "ui/readouts.h"

namespace {

// --- An X client of the test's own: a window manager's close, a file manager's drop ---

// The Xlib calls it makes, from the library loaded at run time: the tests do not link it.
#define X_CALLS(X) \
    X(XOpenDisplay) X(XCloseDisplay) X(XInternAtom) X(XDefaultRootWindow) \
    X(XCreateSimpleWindow) X(XDestroyWindow) X(XSetSelectionOwner) X(XSendEvent) \
    X(XFlush) X(XPending) X(XNextEvent) X(XChangeProperty) X(XGetWindowProperty) X(XFree)

struct XCalls {
#define X_POINTER(name) decltype(&::name) name = nullptr;
    X_CALLS(X_POINTER)
#undef X_POINTER
};

bool LoadX(XCalls &x)
{
    void *library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
#define X_FIND(name) \
    if (!(x.name = reinterpret_cast<decltype(x.name)>(dlsym(library, #name)))) \
        return false;
    X_CALLS(X_FIND)
#undef X_FIND
    return true;
}

// A connection to the server of DISPLAY, closed at the end of the scope.
struct XClient {
    XCalls x;
    Display *display = nullptr;

    bool Open() { return LoadX(x) && (display = x.XOpenDisplay(nullptr)) != nullptr; }
    ~XClient()
    {
        if (display)
            x.XCloseDisplay(display);
    }
    Atom Intern(const char *name) { return x.XInternAtom(display, name, False); }

    void Message(Window to, Atom type, std::initializer_list<long> data)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = to;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        int i = 0;
        for (long value : data)
            event.xclient.data.l[i++] = value;
        x.XSendEvent(display, to, False, NoEventMask, &event);
        x.XFlush(display);
    }

    // The next event that wanted says is the one, within 20 s.
    bool Await(XEvent &event, const std::function<bool(const XEvent &)> &wanted)
    {
        return WaitUntil([&] {
            while (x.XPending(display) > 0) {
                x.XNextEvent(display, &event);
                if (wanted(event))
                    return true;
            }
            return false;
        });
    }
};

Window WindowId(const std::string &id)
{
    return Window(std::strtoul(id.c_str(), nullptr, 10));
}

// What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
bool CloseAsTheWindowManagerDoes(const std::string &id)
{
    XClient client;
    if (!client.Open())
        return false;
    client.Message(WindowId(id), client.Intern("WM_PROTOCOLS"),
                   {long(client.Intern("WM_DELETE_WINDOW")), CurrentTime});
    return true;
}

// A file URI as a file manager writes it: bytes outside the unreserved ones escaped.
std::string FileUri(const std::string &path)
{
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

// A file manager's drag of files onto the window at root position (x, y), by the XDND
// protocol: the window says it takes drops, then enter, a position, the window's
// status, the drop, the list of file URIs handed over as the selection, and the
// window's end of it. "" when done, else the step that failed.
std::string DropFiles(const std::string &id, int x, int y, const std::vector<std::string> &paths)
{
    XClient client;
    if (!client.Open())
        return "no connection to the X server";
    XCalls &X = client.x;
    Display *display = client.display;
    Window target = WindowId(id);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (X.XGetWindowProperty(display, target, client.Intern("XdndAware"), 0, 1, False, XA_ATOM,
                             &type, &format, &count, &after, &data) != Success ||
        count == 0) {
        if (data)
            X.XFree(data);
        return "the window takes no drops (no XdndAware)";
    }
    long version = std::min(5L, reinterpret_cast<long *>(data)[0]);
    X.XFree(data);

    Window source = X.XCreateSimpleWindow(display, X.XDefaultRootWindow(display), 0, 0, 1, 1,
                                          0, 0, 0);
    Atom selection = client.Intern("XdndSelection"), uriList = client.Intern("text/uri-list");
    Atom status = client.Intern("XdndStatus"), finished = client.Intern("XdndFinished");
    X.XSetSelectionOwner(display, selection, source, CurrentTime);
    client.Message(target, client.Intern("XdndEnter"),
                   {long(source), version << 24, long(uriList), 0, 0});
    client.Message(target, client.Intern("XdndPosition"),
                   {long(source), 0, long(x) << 16 | y, CurrentTime,
                    long(client.Intern("XdndActionCopy"))});
    XEvent event;
    std::string failure;
    if (!client.Await(event, [&](const XEvent &e) {
            return e.type == ClientMessage && e.xclient.message_type == status;
        }))
        failure = "no status after the position";
    else if (!(event.xclient.data.l[1] & 1))
        failure = "the window refuses the drop";
    if (failure.empty()) {
        client.Message(target, client.Intern("XdndDrop"), {long(source), 0, CurrentTime});
        if (!client.Await(event, [](const XEvent &e) { return e.type == SelectionRequest; }))
            failure = "the window did not ask for the files";
    }
    if (failure.empty()) {
        XSelectionRequestEvent request = event.xselectionrequest;
        std::string list;
        for (const std::string &path : paths)
            list += FileUri(path) + "\r\n";
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == uriList) {
            X.XChangeProperty(display, request.requestor, request.property, uriList, 8,
                              PropModeReplace,
                              reinterpret_cast<const unsigned char *>(list.data()),
                              int(list.size()));
            reply.xselection.property = request.property;
        }
        X.XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        X.XFlush(display);
        if (!client.Await(event, [&](const XEvent &e) {
                return e.type == ClientMessage && e.xclient.message_type == finished;
            }))
            failure = "the window did not finish the drop";
    }
    X.XDestroyWindow(display, source);
    X.XFlush(display);
    return failure;
}

// --- The screen ---

const uint8_t *Pixel(const Rgb &image, int x, int y)
{
    return &image.data[(size_t(y) * image.width + x) * 3];
}

bool Inside(const Rgb &image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// Where the host pointer is on the screen.
void HostPointer(int *x, int *y)
{
    std::istringstream in(Capture("xdotool getmouselocation --shell"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("X=", 0) == 0) *x = std::atoi(line.c_str() + 2);
        if (line.rfind("Y=", 0) == 0) *y = std::atoi(line.c_str() + 2);
    }
}

// Where the 640 x 480 screen shows in a window of this size, relative to the window: at
// the largest whole scale that fits, or scaled down to fit; centred.
struct Shown { int left, top, width, height; };

Shown ShownIn(const WindowGeometry &g)
{
    int scale = std::min(g.width / 640, g.height / 480);
    int width = 640 * scale, height = 480 * scale;
    if (scale == 0 && g.width * 480 <= g.height * 640)
        width = g.width, height = 480 * g.width / 640;
    else if (scale == 0)
        height = g.height, width = 640 * g.height / 480;
    return {(g.width - width) / 2, (g.height - height) / 2, width, height};
}

// The cross drawn over black within radius of (x, y) on the screen: the columns and
// rows its two lines cross in. A line holds the most of the lit pixels of its rows (or
// columns); the cross of a screen scaled down is fainter, but lit all the same.
struct Cross {
    bool found = false;
    int left = 0, right = -1, top = 0, bottom = -1;
    bool operator==(const Cross &) const = default;
};

Cross CrossNear(const Rgb &shot, int x, int y, int radius)
{
    int side = 2 * radius + 1;
    std::vector<int> rows(size_t(side), 0), columns(size_t(side), 0);
    for (int dy = -radius; dy <= radius; dy++)
        for (int dx = -radius; dx <= radius; dx++)
            if (Inside(shot, x + dx, y + dy) && shot.Sum(x + dx, y + dy) > 0) {
                rows[size_t(dy + radius)]++;
                columns[size_t(dx + radius)]++;
            }
    auto line = [](const std::vector<int> &counts, int *first, int *last) {
        int most = *std::max_element(counts.begin(), counts.end());
        *first = 0, *last = -1;
        for (int i = 0; most >= 4 && i < int(counts.size()); i++)
            if (2 * counts[size_t(i)] > most) {
                *first = *last < 0 ? i : *first;
                *last = i;
            }
        return *last >= 0;
    };
    Cross cross;
    cross.found = line(rows, &cross.top, &cross.bottom) &&
                  line(columns, &cross.left, &cross.right);
    cross.left += x - radius, cross.right += x - radius;
    cross.top += y - radius, cross.bottom += y - radius;
    return cross;
}

// The cross near (x, y) once two shots in a row show it in the same place.
Cross SettledCross(int x, int y, int radius)
{
    Cross last;
    Rgb shot;
    ShotUntil(shot, [&](const Rgb &image) {
        Cross cross = CrossNear(image, x, y, radius);
        bool settled = cross.found && cross == last;
        last = cross;
        return settled;
    });
    return last;
}

// The screen once two shots in a row are the same.
Rgb SettledScreen()
{
    Rgb last, shot;
    ShotUntil(shot, [&](const Rgb &image) {
        bool same = last.width == image.width && last.data == image.data;
        last = image;
        return same;
    });
    return shot;
}

// (x, y) lies on the middle of the cross, or a pixel beside it.
::testing::AssertionResult OnTheCross(const Cross &cross, int x, int y)
{
    if (cross.found && cross.left - 1 <= x && x <= cross.right + 1 && cross.top - 1 <= y &&
        y <= cross.bottom + 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << x << ", " << y << ") is not on the cross "
           << (cross.found ? "" : "(none found) ") << "at columns " << cross.left << ".."
           << cross.right << ", rows " << cross.top << ".." << cross.bottom;
}

std::string Number(int n)
{
    return std::to_string(n);
}

// --- The runs ---

class WindowHabits : public XWindowTest {
protected:

    // The viewer in a window on a new screen of this size, showing file (named in the
    // title), its window focused; the window's id, "" when it did not show.
    std::string Show(ViewerProcess &viewer, const std::string &file,
                     const std::string &screen = "1600x1200x24")
    {
        if (!StartServer(screen))
            return "";
        viewer = StartViewer(dir, {"-q", file}, "", WindowOptions());
        std::string name = file.substr(file.rfind('/') + 1);
        if (!WaitForTraceLine(viewer, "title " + name + " - Lumorama", 30000)) {
            RunResult r = FinishViewer(viewer, 1000);
            ADD_FAILURE() << "no title\n" << TraceText(r);
            return "";
        }
        std::string id = FindXWindow(name + " - Lumorama");
        if (id.empty())
            ADD_FAILURE() << "no window";
        else
            Capture("xdotool windowfocus --sync " + id);
        return id;
    }

    // The window at the screen's top left corner, of this size.
    static WindowGeometry Resize(const std::string &id, int width, int height)
    {
        Capture("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id + " " +
                Number(width) + " " + Number(height));
        return XWindowGeometry(id);
    }

    // The host pointer onto the middle of the program's screen pixel (x, y).
    static void PointAt(const std::string &id, int x, int y)
    {
        WindowGeometry g = XWindowGeometry(id);
        Shown s = ShownIn(g);
        int wx = s.left + (2 * x + 1) * s.width / 1280, wy = s.top + (2 * y + 1) * s.height / 960;
        Capture("xdotool mousemove --window " + id + " " + Number(wx) + " " + Number(wy));
    }

    // Readouts in the trace once it has count of them, or after 20 s.
    std::vector<int> AwaitReadouts(size_t count)
    {
        std::vector<int> found;
        WaitUntil([&] {
            found = Readouts(ReadFile(dir + "/trace.txt"));
            return found.size() >= count;
        });
        return found;
    }

    // Ends the run with Escape and, once it asks, yes; its result.
    static RunResult Quit(ViewerProcess &viewer)
    {
        Capture("xdotool key Escape");
        if (WaitForTraceLine(viewer, "message Exit, sure?", 20000))
            Capture("xdotool key y");
        return FinishViewer(viewer, 30000);
    }
};

// The host pointer put out of the focused window stays where it was put, and the cross
// waits at the edge of the picture it left by.
TEST_F(WindowHabits, TheHostPointerLeavesTheWindowAndTheCrossStaysAtTheEdge)
{
    ViewerProcess viewer;
    std::string id = Show(viewer, SampleGif("hat.gif"));
    ASSERT_FALSE(id.empty());
    for (WindowGeometry size : {WindowGeometry{0, 0, 1280, 960}, WindowGeometry{0, 0, 1400, 1100}}) {
        WindowGeometry g = Resize(id, size.width, size.height);
        SCOPED_TRACE(Number(g.width) + " x " + Number(g.height));
        Shown s = ShownIn(g);
        // Over black, on the screen's pixel (300, 300), then out below the window.
        PointAt(id, 300, 300);
        int x = g.x + s.left + 601 * s.width / 1280, y = g.y + s.top + 601 * s.height / 960;
        EXPECT_TRUE(OnTheCross(SettledCross(x, y, 40), x, y));
        // Once the cross is at the edge, the program has taken the move: the host pointer
        // is still where it was put.
        int below = g.y + g.height + 50;
        Capture("xdotool mousemove " + Number(x) + " " + Number(below));
        int edge = g.y + s.top + s.height - 1;
        EXPECT_TRUE(OnTheCross(SettledCross(x, edge, 40), x, edge));
        int hx = -1, hy = -1;
        HostPointer(&hx, &hy);
        EXPECT_EQ(hx, x);
        EXPECT_EQ(hy, below);
        EXPECT_EQ(Capture("xdotool getwindowfocus"), id + "\n") << "the window keeps the focus";
    }
    RunResult r = Quit(viewer);
    EXPECT_EQ(r.status, 0) << TraceText(r);
}

// The cross is where the host pointer is, within a pixel, at scales 3, 2 and 1 and in
// windows smaller than the mode, with the picture centred in the window or not.
TEST_F(WindowHabits, TheCrossIsWhereTheHostPointerIs)
{
    ViewerProcess viewer;
    std::string id = Show(viewer, SampleGif("hat.gif"), "2000x1500x24");
    ASSERT_FALSE(id.empty());
    // Spots over black, as parts of the picture's width and height.
    const double spots[][2] = {{0.301, 0.472}, {0.553, 0.621}, {0.712, 0.853}};
    for (WindowGeometry size : {WindowGeometry{0, 0, 1920, 1440}, WindowGeometry{0, 0, 1400, 1100},
                          WindowGeometry{0, 0, 700, 600}, WindowGeometry{0, 0, 480, 360},
                          WindowGeometry{0, 0, 500, 480}}) {
        WindowGeometry g = Resize(id, size.width, size.height);
        ASSERT_EQ(g.width, size.width);
        SCOPED_TRACE(Number(g.width) + " x " + Number(g.height));
        Shown s = ShownIn(g);
        int radius = 8 * std::max(1, s.width / 640) + 3;
        for (const auto &spot : spots) {
            int wx = s.left + int(spot[0] * s.width), wy = s.top + int(spot[1] * s.height);
            Capture("xdotool mousemove --window " + id + " " + Number(wx) + " " + Number(wy));
            EXPECT_TRUE(OnTheCross(SettledCross(g.x + wx, g.y + wy, radius), g.x + wx, g.y + wy));
        }
    }
    RunResult r = Quit(viewer);
    EXPECT_EQ(r.status, 0) << TraceText(r);
}

// A notch of the wheel moves the picture a tenth of the view as on the desktop: towards
// the user it shows what lies below, with Shift what lies to the right, tilted left what
// lies to the left; with Ctrl a notch away from the user zooms in as + does, towards the
// user out as - does. The readout at the view's top left names the origin's column plus
// the row before the origin's.
TEST_F(WindowHabits, TheWheelScrollsAndWithCtrlZooms)
{
    ASSERT_TRUE(WriteTestGif(dir + "/large.gif",
                             ReadoutGif(3000, 2000, [](int x, int y) { return (x + y) % 256; })));
    ViewerProcess viewer;
    std::string id = Show(viewer, dir + "/large.gif");
    ASSERT_FALSE(id.empty());
    const int down = 459 / 10, across = 512 / 10;
    const struct {
        const char *turn;                       // xdotool's
        int readout;
    } turns[] = {
        {"click --repeat 2 5", 2 * down - 1},
        {"keydown shift click --repeat 3 5 keyup shift", 3 * across + 2 * down - 1},
        {"click 4", 3 * across + down - 1},
        {"click 6", 2 * across + down - 1},
    };
    std::vector<int> expected;
    for (const auto &turn : turns) {
        // Each part of a turn once the screen has settled, and the click once the part is
        // taken: the screen changed, or a line of the trace came.
        std::istringstream parts(turn.turn);
        for (std::string part; std::getline(parts, part, '|');) {
            Rgb before = SettledScreen(), after;
            size_t traced = ReadFile(dir + "/trace.txt").size();
            Capture("xdotool " + part);
            EXPECT_TRUE(ShotUntil(after, [&](const Rgb &shot) {
                return shot.data != before.data || ReadFile(dir + "/trace.txt").size() > traced;
            })) << part << ": not taken";
        }
        PointAt(id, 3, 19);
        Capture("xdotool click 1");
        expected.push_back(turn.readout);
        EXPECT_EQ(AwaitReadouts(expected.size()), expected) << turn.turn;
    }
    // With Ctrl: two notches away from the user, then one towards the user, each part
    // sent once the one before it has been taken.
    for (const char *part : {"keydown ctrl click --repeat 2 4 keyup ctrl",
                             "keydown ctrl click 5 keyup ctrl"}) {
        Rgb before = SettledScreen(), after;
        size_t traced = ReadFile(dir + "/trace.txt").size();
        Capture(std::string("xdotool ") + part);
        EXPECT_TRUE(ShotUntil(after, [&](const Rgb &shot) {
            return shot.data != before.data || ReadFile(dir + "/trace.txt").size() > traced;
        })) << part << ": not taken";
    }
    RunResult r = Quit(viewer);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    int in = TraceFind(r, "message Zoom at 2");
    int further = in < 0 ? -1 : TraceFind(r, "message Zoom at 3", in);
    EXPECT_GE(further, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "message Zoom at 2", further < 0 ? 0 : further), 0) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "message 35 %"), -1) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "beep 1"), -1) << TraceText(r);
}

// Files dropped on the window are taken as names typed into Open: a file that is no
// GIF is refused, the GIF file is added and shown. Their URIs come escaped.
TEST_F(WindowHabits, FilesDroppedOnTheWindowOpen)
{
    mkdir((dir + "/more").c_str(), 0755);
    ASSERT_TRUE(WriteTestGif(dir + "/more/b_2.gif", TestGif()));
    WriteFile(dir + "/more/notes.txt", "not a picture\n");
    ViewerProcess viewer;
    std::string id = Show(viewer, SampleGif("hat.gif"));
    ASSERT_FALSE(id.empty());
    WindowGeometry g = XWindowGeometry(id);
    EXPECT_EQ(DropFiles(id, g.x + 200, g.y + 200,
                        {dir + "/more/notes.txt", dir + "/more/b_2.gif"}),
              "");
    EXPECT_TRUE(WaitForTraceLine(viewer, "title b_2.gif - Lumorama", 20000));
    RunResult r = Quit(viewer);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    int at = TraceFind(r, "message Not found");
    EXPECT_GE(at, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "message 2 Image(s)", at), 0) << TraceText(r);
}

// The window manager's close (WM_DELETE_WINDOW) is the Exit command: no question, no
// "Interrupted!", status 0 and no log left behind.
TEST_F(WindowHabits, TheWindowManagersCloseEndsTheRunAsExitDoes)
{
    ViewerProcess viewer;
    std::string id = Show(viewer, SampleGif("hat.gif"));
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(CloseAsTheWindowManagerDoes(id));
    RunResult r = FinishViewer(viewer, 30000);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "exit 0"), 0) << TraceText(r);
    EXPECT_EQ(TraceFind(r, "message Exit, sure?"), -1) << TraceText(r);
    EXPECT_EQ(r.out, "") << TraceText(r);
    EXPECT_EQ(r.err, "") << TraceText(r);
    EXPECT_FALSE(FileExists(dir + "/lumorama.log"));
}

// A window smaller than the mode shows the whole screen scaled down and centred, each
// pixel the mean of the screen's pixels it covers: at half the size exactly the mean of
// each two by two, in a square window the picture's colours between those it covers
// and black above and below.
TEST_F(WindowHabits, AWindowSmallerThanTheModeShowsTheWholeScreenScaledDown)
{
    ViewerProcess viewer;
    std::string id = Show(viewer, SampleGif("hat.gif"));
    ASSERT_FALSE(id.empty());
    // The cross out of the way at the screen's corner, a message on the message line.
    Capture("xdotool mousemove 1599 1199 key k");
    ASSERT_TRUE(WaitForTraceLine(viewer, "message Color", 20000));
    WindowGeometry g = Resize(id, 1280, 960);
    // The screen's pixel (x, y) from the window at scale 2, once it is settled.
    Rgb reference, previous;
    ASSERT_TRUE(ShotUntil(reference, [&](const Rgb &shot) {
        bool same = previous.width == shot.width && previous.data == shot.data;
        previous = shot;
        return same;
    }));
    auto mode = [&](int x, int y, int c) { return int(Pixel(reference, 2 * x, 2 * y)[c]); };

    g = Resize(id, 320, 240);
    long wrong = -1;
    Rgb shot;
    ShotUntil(shot, [&](const Rgb &image) {
        wrong = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++)
                for (int c = 0; c < 3; c++) {
                    int sum = mode(2 * x, 2 * y, c) + mode(2 * x + 1, 2 * y, c) +
                              mode(2 * x, 2 * y + 1, c) + mode(2 * x + 1, 2 * y + 1, c);
                    wrong += std::abs(Pixel(image, x, y)[c] - (sum + 2) / 4) > 1;
                }
        return wrong == 0;
    });
    EXPECT_EQ(wrong, 0) << "at half the size";

    g = Resize(id, 400, 400);
    Shown s = ShownIn(g);
    ASSERT_EQ(s.width, 400);
    ASSERT_EQ(s.top, 50);
    ShotUntil(shot, [&](const Rgb &image) {
        wrong = 0;
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 400; x++) {
                int row = y - s.top;
                if (row < 0 || row >= s.height) {
                    wrong += image.Sum(x, y) != 0;
                    continue;
                }
                // The screen's pixels this one covers, in part or whole.
                int x0 = x * 640 / 400, x1 = ((x + 1) * 640 + 399) / 400;
                int y0 = row * 480 / 300, y1 = ((row + 1) * 480 + 299) / 300;
                for (int c = 0; c < 3; c++) {
                    int low = 255, high = 0;
                    for (int my = y0; my < y1; my++)
                        for (int mx = x0; mx < x1; mx++) {
                            low = std::min(low, mode(mx, my, c));
                            high = std::max(high, mode(mx, my, c));
                        }
                    int got = Pixel(image, x, y)[c];
                    wrong += got < low || got > high;
                }
            }
        return wrong == 0;
    });
    EXPECT_EQ(wrong, 0) << "in a square window";
    RunResult r = Quit(viewer);
    EXPECT_EQ(r.status, 0) << TraceText(r);
}

}  // namespace
