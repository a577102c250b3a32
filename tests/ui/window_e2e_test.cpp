// The viewer in its window under a virtual X server, worked as a person would: keys,
// the pointer moved onto "Exit" and clicked, and Ctrl+C. Skipped without Xvfb, xdotool
// or ImageMagick's import.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/xwindow.h"

namespace {

// The program's pointer is where the host pointer is: onto "Exit" at (607, 384) of the
// 640 x 480 screen shown at scale from (left, top) of the window, and a click: the
// press is kept for the program with the place it was made at, however soon the button
// comes up.
void ClickOnExit(const std::string &id, int scale, int left = 0, int top = 0)
{
    int x = left + 607 * scale + scale / 2, y = top + 384 * scale + scale / 2;
    Capture("xdotool mousemove --window " + id + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
}

// The window's top left corner on the screen.
void WindowOrigin(const std::string &id, int *left, int *top)
{
    std::istringstream geometry(Capture("xdotool getwindowgeometry --shell " + id));
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("X=", 0) == 0) *left = std::atoi(line.c_str() + 2);
        if (line.rfind("Y=", 0) == 0) *top = std::atoi(line.c_str() + 2);
    }
}

bool OnScreen(const Rgb &image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

bool SamePixel(const Rgb &a, int ax, int ay, const Rgb &b, int bx, int by)
{
    if (!OnScreen(a, ax, ay) || !OnScreen(b, bx, by))
        return false;
    return std::memcmp(&a.data[(size_t(ay) * a.width + ax) * 3],
                       &b.data[(size_t(by) * b.width + bx) * 3], 3) == 0;
}

// Pixels of the 640 x 480 screen shown at scale at (left, top) in shot that differ from
// the same screen shown at scale 2 at (left2, top2) in reference, or black edges that
// are not black.
long Differences(const Rgb &shot, int left, int top, int scale, int windowWidth,
                 int windowHeight, const Rgb &reference, int left2, int top2)
{
    long wrong = 0;
    for (int y = 0; y < 480 * scale; y++)
        for (int x = 0; x < 640 * scale; x++)
            wrong += !SamePixel(shot, left + x, top + y, reference, left2 + x / scale * 2,
                                top2 + y / scale * 2);
    int offsetX = (windowWidth - 640 * scale) / 2, offsetY = (windowHeight - 480 * scale) / 2;
    for (int y = 0; y < windowHeight; y++)
        for (int x = 0; x < windowWidth; x++) {
            bool inside = x >= offsetX && x < offsetX + 640 * scale && y >= offsetY &&
                          y < offsetY + 480 * scale;
            int sx = left - offsetX + x, sy = top - offsetY + y;
            if (!inside)
                wrong += !OnScreen(shot, sx, sy) || shot.Sum(sx, sy) != 0;
        }
    return wrong;
}

class WindowRun : public XWindowTest {
protected:
    WindowRun() { screen = "1600x1200x24"; }

    ViewerProcess Start()
    {
        return StartViewer(dir, {"-q", SampleGif("hat.gif")}, "", WindowOptions());
    }

    // The viewer started and showing its title. A test server that a loaded machine
    // left unreachable when the viewer started is started again, twice at most.
    bool StartShown(ViewerProcess &viewer)
    {
        for (int attempt = 0;; attempt++) {
            viewer = Start();
            if (WaitForTraceLine(viewer, "title hat.gif - Lumorama", 30000))
                return true;
            RunResult r = FinishViewer(viewer, 1000);
            bool unreachable = r.err.find("the display cannot be reached") != std::string::npos;
            if (!unreachable || attempt == 2) {
                ADD_FAILURE() << "no title; status " << r.status << "\n" << TraceText(r);
                return false;
            }
            x.Stop();
            if (!StartServer(screen))
                return false;
        }
    }

    // The window, focused; its title names the file shown.
    std::string Window()
    {
        std::string id = FindXWindow("hat.gif - Lumorama");
        if (!id.empty())
            Capture("xdotool windowfocus --sync " + id);
        return id;
    }
};

TEST_F(WindowRun, KeysWorkAndAClickOnExitEndsTheProgram)
{
    ViewerProcess viewer;
    ASSERT_TRUE(StartShown(viewer));
    std::string id = Window();
    ASSERT_FALSE(id.empty());

    Capture("xdotool key k");
    EXPECT_TRUE(WaitForTraceLine(viewer, "message Color", 20000));
    Capture("xdotool key m");
    EXPECT_TRUE(WaitForTraceLine(viewer, "message Core mem", 20000));
    Capture("xdotool key u");
    EXPECT_TRUE(WaitForTraceLine(viewer, "message Zoom at 2", 20000));

    // 640 x 480 at scale 2 in a 1600 x 1200 screen: the picture and the panel show.
    int left = 0, top = 0;
    WindowOrigin(id, &left, &top);
    Rgb screen;
    ShotUntil(screen, [&](const Rgb &shot) {
        return shot.Sum(left + 2 * 524, top + 2 * 200) > 300 &&
               shot.Sum(left + 2 * 607, top + 2 * 385) > 300 &&
               shot.Sum(left + 2 * 60, top + 2 * 80) > 0 &&
               shot.Sum(left + 2 * 400, top + 2 * 300) == 0;
    });
    ASSERT_TRUE(OnScreen(screen, left + 2 * 607, top + 2 * 385)) << "no screenshot";
    EXPECT_GT(screen.Sum(left + 2 * 524, top + 2 * 200), 300) << "the panel's frame";
    EXPECT_GT(screen.Sum(left + 2 * 607, top + 2 * 385), 300) << "the Exit button";
    EXPECT_GT(screen.Sum(left + 2 * 60, top + 2 * 80), 0) << "the picture";
    EXPECT_EQ(screen.Sum(left + 2 * 400, top + 2 * 300), 0) << "beside the picture";

    ClickOnExit(id, 2);
    RunResult r = FinishViewer(viewer, 30000);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "exit 0"), 0) << TraceText(r);
    EXPECT_EQ(TraceFind(r, "message Exit, sure?"), -1) << TraceText(r);
    EXPECT_EQ(r.out.find("Interrupted!"), std::string::npos) << TraceText(r);
}

// The user resizes the window: the picture takes the largest whole scale that fits,
// centred on black, pixel for pixel the picture at scale 2; the pointer keeps working.
TEST_F(WindowRun, ResizedWindowShowsThePictureWholeCentredAndThePointerWorks)
{
    ViewerProcess viewer;
    ASSERT_TRUE(StartShown(viewer));
    std::string id = Window();
    ASSERT_FALSE(id.empty());
    // The host pointer out of the way: the cross stays at the edge it left by, whatever
    // the window's size.
    Capture("xdotool mousemove 1599 1199");
    // The reference: the window at scale 2 once the panel shows and the picture has
    // stopped changing between two shots.
    int left2 = 0, top2 = 0;
    WindowOrigin(id, &left2, &top2);
    Rgb reference, previous;
    ASSERT_TRUE(ShotUntil(reference, [&](const Rgb &shot) {
        bool settled = shot.Sum(left2 + 2 * 607, top2 + 2 * 385) > 300 &&
                       previous.width == shot.width &&
                       Differences(shot, left2, top2, 2, 1280, 960, previous, left2, top2) == 0;
        previous = shot;
        return settled;
    }));

    struct Size { int width, height, scale; };
    for (Size size : {Size{700, 600, 1}, Size{641, 481, 1}, Size{1400, 1100, 2}}) {
        Capture("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id + " " + std::to_string(size.width) + " " +
                std::to_string(size.height));
        long wrong = -1;
        Rgb shot;
        ShotUntil(shot, [&](const Rgb &image) {
            int left = 0, top = 0;
            WindowOrigin(id, &left, &top);
            wrong = Differences(image, left + (size.width - 640 * size.scale) / 2,
                                top + (size.height - 480 * size.scale) / 2, size.scale,
                                size.width, size.height, reference, left2, top2);
            return wrong == 0;
        });
        EXPECT_EQ(wrong, 0) << size.width << " x " << size.height;
    }
    ClickOnExit(id, 2, (1400 - 1280) / 2, (1100 - 960) / 2);
    RunResult r = FinishViewer(viewer, 30000);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "exit 0"), 0) << TraceText(r);
}

TEST_F(WindowRun, CtrlCTakesTheInterruptPath)
{
    ViewerProcess viewer;
    ASSERT_TRUE(StartShown(viewer));
    // Once the window has the focus, the keys go to it in the order typed: the c comes
    // with Ctrl held.
    ASSERT_FALSE(Window().empty());
    Capture("xdotool key ctrl+c");
    RunResult r = FinishViewer(viewer, 30000);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(r.out, "Interrupted!\n") << TraceText(r);
}

}  // namespace
