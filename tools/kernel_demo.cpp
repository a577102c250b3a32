// A small program of the graphics kernel: draws a fixed picture through the driver
// file DIR/DEMO.bgi, then reports every key as "key CHARACTER SCAN" until Esc; 'm'
// switches to the next mode of the list and draws again, 't' sounds a tone, 'b' paints the screen
// cyan and then draws without polling for input until a file DIR/busy.end exists
// ("busy", then "idle"; the file is removed), 'p'
// waits for a mouse button and reports its mask as "buttons MASK". Used by the window
// driver's test.
//   kernel_demo DIR MODE [MODE ...]
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/kernel/graphics.h"
#include "platform/platform.h"

static int wantedMode;

static int Detect()
{
    return wantedMode;
}

static void Interrupted()
{
    std::printf("interrupted\n");
    std::fflush(stdout);
    closegraph();
    PlatformExit(0);
}

static void Draw()
{
    static const uint8_t colours[16][3] = {
        {0, 0, 0},    {63, 63, 63}, {63, 0, 0},   {0, 63, 0},   {0, 0, 63},   {63, 63, 0},
        {0, 63, 63},  {63, 0, 63},  {32, 32, 32}, {10, 20, 30}, {50, 25, 12}, {1, 2, 3},
        {62, 31, 15}, {20, 40, 60}, {33, 44, 55}, {7, 14, 21},
    };
    for (int i = 0; i < 16; i++)
        setrgbpalette(i, colours[i][0], colours[i][1], colours[i][2]);
    int w = getmaxx() + 1, h = getmaxy() + 1;
    setfillstyle(SOLID_FILL, 8);
    bar(0, 0, w - 1, h - 1);
    for (int i = 0; i < 8; i++) {
        setfillstyle(SOLID_FILL, 2 + i);
        bar(i * w / 8, h - h / 6, (i + 1) * w / 8 - 1, h - 1);
    }
    setcolor(1);
    for (int i = 0; i < 12; i++)
        line(0, i * h / 12, w - 1, h - 1 - i * h / 12);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(5);
    rectangle(w / 10, h / 10, w - w / 10, h / 2);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(6);
    circle(w / 4, h / 3, h / 8);
    setfillstyle(SOLID_FILL, 7);
    fillellipse(w / 2, h / 3, w / 9, h / 10);
    setfillstyle(SOLID_FILL, 3);
    sector(3 * w / 4, h / 3, 30, 300, w / 12, h / 9);
    setcolor(1);
    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    outtextxy(w / 20, h / 2 + h / 20, "Lumorama 1.0 small");
    settextstyle(GOTHIC_FONT, HORIZ_DIR, 2);
    outtextxy(w / 20, h / 2 + h / 7, "Gothic Text");
    // A register loaded after the drawing recolours what it painted.
    setrgbpalette(8, 12, 24, 36);
}

static void DrawBusily()
{
    setrgbpalette(20, 0, 63, 63);
    setfillstyle(SOLID_FILL, 20);
    bar(0, 0, getmaxx(), getmaxy());
    std::printf("busy\n");
    std::fflush(stdout);
    while (access("busy.end", F_OK) != 0)
        putpixel(0, 0, 20);
    unlink("busy.end");
    std::printf("idle\n");
    std::fflush(stdout);
}

static bool Open(int mode)
{
    int driver = DETECT, chosen = 0;
    wantedMode = mode;
    initgraph(&driver, &chosen, nullptr);
    if (graphresult() != grOk)
        return false;
    Draw();
    PlatformDelay(50);
    std::printf("ready %d %d\n", getmaxx() + 1, getmaxy() + 1);
    std::fflush(stdout);
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: kernel_demo DIR MODE [MODE ...]\n");
        return 1;
    }
    PlatformInstallSignals(Interrupted);
    installuserdriver("DEMO", Detect);
    if (!Open(std::atoi(argv[2]))) {
        std::fprintf(stderr, "kernel_demo: no graphics mode\n");
        PlatformExit(1);
    }
    int next = 3;                       // the mode that 'm' switches to
    for (;;) {
        uint16_t key = PlatformReadKey();
        std::printf("key %d %d\n", key & 0xFF, key >> 8);
        std::fflush(stdout);
        if ((key & 0xFF) == 27)
            break;
        if ((key & 0xFF) == 't') {
            PlatformTone(440, 100);
            std::printf("tone\n");
            std::fflush(stdout);
        }
        if ((key & 0xFF) == 'b')
            DrawBusily();
        if ((key & 0xFF) == 'p') {
            int buttons;
            while ((buttons = PlatformMouseButtons()) == 0) {
            }
            std::printf("buttons %d\n", buttons);
            std::fflush(stdout);
        }
        if ((key & 0xFF) == 'm' && next < argc) {
            closegraph();
            if (!Open(std::atoi(argv[next++])))
                PlatformExit(1);
        }
    }
    closegraph();
    PlatformExit(0);
}
