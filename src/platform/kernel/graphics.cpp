#include "platform/kernel/graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/display/display.h"
#include "platform/kernel/font.h"
#include "platform/os/os.h"

namespace {

// Absolute screen coordinates: a caller's int plus the viewport origin, so the sum
// cannot overflow.
typedef long long Coord;

struct Box {
    Coord left, top, right, bottom;         // both corners belong; empty when left > right
};

const int USER_DRIVER = 11;                 // the number installuserdriver hands out
const int modeWidths[5] = {320, 640, 640, 800, 1024};
const int modeHeights[5] = {200, 400, 480, 600, 768};
const Coord MAX_RADIUS = Coord(1) << 24;    // keeps the shape arithmetic in range

// The sixteen colours of the card's start-up palette and its grey ramp; the rest black.
constexpr uint8_t defaultPalette[32][3] = {
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0},
    {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21},
    {63, 21, 63}, {63, 63, 21}, {63, 63, 63}, {0, 0, 0}, {5, 5, 5}, {8, 8, 8}, {11, 11, 11},
    {14, 14, 14}, {17, 17, 17}, {20, 20, 20}, {24, 24, 24}, {28, 28, 28}, {32, 32, 32},
    {36, 36, 36}, {40, 40, 40}, {45, 45, 45}, {50, 50, 50}, {56, 56, 56}, {63, 63, 63}};

constexpr std::array<uint8_t, 256 * 3> DefaultPalette()
{
    std::array<uint8_t, 256 * 3> registers = {};
    for (int i = 0; i < 32; ++i)
        for (int c = 0; c < 3; ++c)
            registers[size_t(3 * i + c)] = defaultPalette[i][c];
    return registers;
}

struct Graphics {
    std::vector<uint8_t> pixels;            // width x height palette indices, row by row
    int width = 0, height = 0, mode = -1;
    std::array<uint8_t, 256 * 3> palette = DefaultPalette();
    int result = grOk;

    std::string driverName;
    int (*detect)() = nullptr;
    std::string loadedDriver;               // the driver file the driver accepted
    std::string refusedDriver;              // the one it refused, with its result
    int refusedResult = grOk;

    int colour = 15, fillPattern = SOLID_FILL, fillColour = 15;
    int thickness = NORM_WIDTH, writeMode = COPY_PUT;
    int viewLeft = 0, viewTop = 0, viewRight = -1, viewBottom = -1;
    bool clip = true;
    int x = 0, y = 0;                       // current position, relative to the viewport
    int font = DEFAULT_FONT, charSize = 1;
};

Graphics graphics;

bool Active()
{
    return !graphics.pixels.empty();
}

Box Intersect(Box a, Box b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Box ScreenBox()
{
    return {0, 0, graphics.width - 1, graphics.height - 1};
}

Box ViewBox()
{
    return Intersect({graphics.viewLeft, graphics.viewTop, graphics.viewRight, graphics.viewBottom},
                     ScreenBox());
}

Box ClipBox()
{
    return graphics.clip ? ViewBox() : ScreenBox();
}

Coord AbsX(int x)
{
    return Coord(x) + graphics.viewLeft;
}

Coord AbsY(int y)
{
    return Coord(y) + graphics.viewTop;
}

uint8_t *Row(Coord y)
{
    return &graphics.pixels[size_t(y) * size_t(graphics.width)];
}

// Eight bytes at a time: the exclusive-or of image rows is as hot as their copy.
void XorBytes(uint8_t *target, const uint8_t *source, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, target + i, 8);
        std::memcpy(&b, source + i, 8);
        a ^= b;
        std::memcpy(target + i, &a, 8);
    }
    for (; i < count; ++i)
        target[i] ^= source[i];
}

// A few pixels set one by one: the strokes of a letter and the sides of a frame, where a
// call of memset costs more than the pixels (and GCC would turn the loop into that call).
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void SetFew(uint8_t *pixels, size_t count, uint8_t colour)
{
    for (size_t i = 0; i < count; ++i)
        pixels[i] = colour;
}

// One row of pixels from x0 to x1, cut to the clip box.
void Span(const Box &clip, Coord y, Coord x0, Coord x1, uint8_t colour, int mode)
{
    if (y < clip.top || y > clip.bottom)
        return;
    x0 = std::max(x0, clip.left);
    x1 = std::min(x1, clip.right);
    if (x0 > x1)
        return;
    uint8_t *row = Row(y);
    if (mode == XOR_PUT)
        for (Coord x = x0; x <= x1; ++x)
            row[x] ^= colour;
    else if (x1 - x0 < 16)
        SetFew(row + x0, size_t(x1 - x0 + 1), colour);
    else
        std::memset(row + x0, colour, size_t(x1 - x0 + 1));
}

void Plot(const Box &clip, Coord x, Coord y, uint8_t colour, int mode)
{
    Span(clip, y, x, x, colour, mode);
}

// The pixels from x0 to x1 of the rows from top to bottom, cut to the clip box: a few
// pixels of many rows (a frame's sides, a line straight down), where a call of Span a
// row would cost more than the pixels.
void Columns(const Box &clip, Coord top, Coord bottom, Coord x0, Coord x1, uint8_t colour,
             int mode)
{
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom);
    x0 = std::max(x0, clip.left);
    x1 = std::min(x1, clip.right);
    if (top > bottom || x0 > x1)
        return;
    size_t pitch = size_t(graphics.width), count = size_t(x1 - x0 + 1);
    uint8_t *row = Row(top) + x0;
    for (Coord y = top; y <= bottom; ++y, row += pitch)
        if (mode == XOR_PUT)
            for (size_t i = 0; i < count; ++i)
                row[i] ^= colour;
        else if (count <= 3) {              // a thick side: three pixels a row
            row[0] = colour;
            row[count / 2] = colour;
            row[count - 1] = colour;
        } else
            SetFew(row, count, colour);
}

// Both ends belong to the line. The minor coordinate of step i is the rounded exact
// value, so the steps can start where the clip box begins.
void ThinLine(const Box &clip, Coord x1, Coord y1, Coord x2, Coord y2, uint8_t colour, int mode)
{
    Coord dx = x2 - x1, dy = y2 - y1;
    Coord adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    bool xMajor = adx >= ady;
    Coord n = xMajor ? adx : ady, m = xMajor ? ady : adx;
    Coord start = xMajor ? x1 : y1;
    int step = xMajor ? sx : sy;
    Coord lo = xMajor ? clip.left : clip.top, hi = xMajor ? clip.right : clip.bottom;
    Coord first = step > 0 ? std::max<Coord>(0, lo - start) : std::max<Coord>(0, start - hi);
    Coord last = step > 0 ? std::min(n, hi - start) : std::min(n, start - lo);
    if (first > last)
        return;
    if (m == 0) {                           // straight across or down: one span or column
        Coord a = start + step * first, b = start + step * last;
        if (xMajor)
            Span(clip, y1, std::min(a, b), std::max(a, b), colour, mode);
        else
            Columns(clip, std::min(a, b), std::max(a, b), x1, x1, colour, mode);
        return;
    }
    // minor = (2 i m + n) / 2n, rounded down: divided once at the first step, then the
    // remainder grows by 2m a step and passes 2n at most once (0 < m <= n).
    __int128 twoN = 2 * __int128(n), atFirst = __int128(2) * first * m + n;
    Coord minor = Coord(atFirst / twoN), rest = Coord(atFirst % twoN);
    Coord twoM = 2 * m, limit = Coord(twoN);
    for (Coord i = first; i <= last; ++i) {
        Coord x = xMajor ? x1 + sx * i : x1 + sx * minor;
        Coord y = xMajor ? y1 + sy * minor : y1 + sy * i;
        Plot(clip, x, y, colour, mode);
        rest += twoM;
        if (rest >= limit) {
            rest -= limit;
            ++minor;
        }
    }
}

// A thick line is three thin ones side by side across its main direction; they share
// no pixel, so exclusive-or works on it as on a thin one.
void Line(const Box &clip, Coord x1, Coord y1, Coord x2, Coord y2, uint8_t colour, int mode,
          int thickness)
{
    if (thickness != THICK_WIDTH) {
        ThinLine(clip, x1, y1, x2, y2, colour, mode);
        return;
    }
    bool xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    for (int o = -1; o <= 1; ++o) {
        if (xMajor)
            ThinLine(clip, x1, y1 + o, x2, y2 + o, colour, mode);
        else
            ThinLine(clip, x1 + o, y1, x2 + o, y2, colour, mode);
    }
}

// The outline of a rectangle, half pixels either side of its edges, each pixel once.
void Frame(const Box &clip, Box r, uint8_t colour, int mode, int half)
{
    Coord top = std::max(r.top - half, clip.top), bottom = std::min(r.bottom + half, clip.bottom);
    bool sidesMeet = r.right - half <= r.left + half + 1;
    for (Coord y = top; y <= bottom; ++y) {
        bool edgeRow = y <= r.top + half || y >= r.bottom - half;
        if (!edgeRow && !sidesMeet) {       // the rows between the edges: the two sides
            Coord last = std::min(r.bottom - half - 1, bottom);
            Columns(clip, y, last, r.left - half, r.left + half, colour, mode);
            Columns(clip, y, last, r.right - half, r.right + half, colour, mode);
            y = last;
            continue;
        }
        Span(clip, y, r.left - half, r.right + half, colour, mode);
    }
}

void Fill(const Box &clip, Box r, uint8_t colour)
{
    Coord top = std::max(r.top, clip.top), bottom = std::min(r.bottom, clip.bottom);
    for (Coord y = top; y <= bottom; ++y)
        Span(clip, y, r.left, r.right, colour, COPY_PUT);
}

Box Normalised(Coord left, Coord top, Coord right, Coord bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
}

// Ellipses are the pixels (dx, dy) with (dx/(rx+1/2))^2 + (dy/(ry+1/2))^2 <= 1; a row's
// half width is the largest such dx, -1 outside. For a circle this is dx^2 + dy^2 <=
// r^2 + r, the pixels the midpoint algorithm keeps inside.
struct Ellipse {
    Coord rx, ry;
};

bool InEllipse(Ellipse e, Coord dx, Coord dy)
{
    __int128 a = 2 * e.rx + 1, b = 2 * e.ry + 1;
    return 4 * __int128(dx) * dx * b * b + 4 * __int128(dy) * dy * a * a <= a * a * b * b;
}

Coord HalfWidth(Ellipse e, Coord dy)
{
    if (e.rx < 0 || dy < -e.ry || dy > e.ry)
        return -1;
    double t = double(dy) / (double(e.ry) + 0.5);
    Coord w = Coord((double(e.rx) + 0.5) * std::sqrt(std::max(0.0, 1.0 - t * t)));
    while (w > 0 && !InEllipse(e, w, dy))
        --w;
    while (InEllipse(e, w + 1, dy))
        ++w;
    return w;
}

Ellipse Radii(int rx, int ry)
{
    return {std::min<Coord>(std::llabs(rx), MAX_RADIUS), std::min<Coord>(std::llabs(ry), MAX_RADIUS)};
}

// Pixels of an ellipse with a neighbour (left, right, above, below) outside it are its
// outline; the rest is its inside. Either may be skipped with a negative colour.
void EllipseShape(const Box &clip, Coord cx, Coord cy, Ellipse e, int outline, int inside)
{
    Coord top = std::max(cy - e.ry, clip.top), bottom = std::min(cy + e.ry, clip.bottom);
    for (Coord y = top; y <= bottom; ++y) {
        Coord dy = y - cy;
        Coord h = HalfWidth(e, dy);
        Coord k = std::min({h - 1, HalfWidth(e, dy - 1), HalfWidth(e, dy + 1)});
        if (inside >= 0 && k >= 0)
            Span(clip, y, cx - k, cx + k, uint8_t(inside), COPY_PUT);
        if (outline < 0)
            continue;
        if (k < 0) {
            Span(clip, y, cx - h, cx + h, uint8_t(outline), COPY_PUT);
        } else {
            Span(clip, y, cx - h, cx - k - 1, uint8_t(outline), COPY_PUT);
            Span(clip, y, cx + k + 1, cx + h, uint8_t(outline), COPY_PUT);
        }
    }
}

// A thick circle: the ring of the circles of radius r+1 and r-2, three pixels across.
void Ring(const Box &clip, Coord cx, Coord cy, Coord r, uint8_t colour)
{
    Ellipse outer = {r + 1, r + 1}, inner = {r - 2, r - 2};
    Coord top = std::max(cy - outer.ry, clip.top), bottom = std::min(cy + outer.ry, clip.bottom);
    for (Coord y = top; y <= bottom; ++y) {
        Coord h = HalfWidth(outer, y - cy), k = r >= 2 ? HalfWidth(inner, y - cy) : -1;
        if (k < 0) {
            Span(clip, y, cx - h, cx + h, colour, COPY_PUT);
        } else {
            Span(clip, y, cx - h, cx - k - 1, colour, COPY_PUT);
            Span(clip, y, cx + k + 1, cx + h, colour, COPY_PUT);
        }
    }
}

// Angles in degrees counter-clockwise from the right, as on the ellipse's circle.
struct Wedge {
    double start, span;
    bool full;
};

Wedge MakeWedge(int startAngle, int endAngle)
{
    long s = ((long(startAngle) % 360) + 360) % 360;
    long d = long(endAngle) - long(startAngle);
    bool full = d >= 360 || d <= -360 || (d % 360 == 0 && d != 0);
    return {double(s), double(((d % 360) + 360) % 360), full};
}

bool InWedge(const Wedge &w, Ellipse e, Coord dx, Coord dy)
{
    if (w.full || (dx == 0 && dy == 0))
        return true;
    const double eps = 1e-9;
    double a = std::atan2(-double(dy) * (double(e.rx) + 0.5), double(dx) * (double(e.ry) + 0.5));
    double degrees = a * 180.0 / M_PI;
    double rel = std::fmod(degrees - w.start + 720.0, 360.0);
    return rel <= w.span + eps || rel >= 360.0 - eps;
}

// The pie slice of an ellipse: the inside in the fill colour, its outline (the arc and
// both radii) in the drawing colour.
void Pie(const Box &clip, Coord cx, Coord cy, Ellipse e, Wedge w, uint8_t outline,
         uint8_t inside)
{
    Box area = Intersect({cx - e.rx, cy - e.ry, cx + e.rx, cy + e.ry}, clip);
    if (area.left > area.right || area.top > area.bottom)
        return;
    // The slice's pixels over the area and a border of one pixel around it.
    Coord cols = area.right - area.left + 3, rows = area.bottom - area.top + 3;
    std::vector<uint8_t> in(size_t(cols * rows), 0);
    for (Coord r = 0; r < rows; ++r) {
        Coord dy = area.top - 1 + r - cy;
        Coord h = HalfWidth(e, dy);
        for (Coord c = 0; c < cols; ++c) {
            Coord dx = area.left - 1 + c - cx;
            in[size_t(r * cols + c)] = (dx >= -h && dx <= h && h >= 0 && InWedge(w, e, dx, dy));
        }
    }
    for (Coord r = 1; r < rows - 1; ++r) {
        uint8_t *row = Row(area.top - 1 + r);
        for (Coord c = 1; c < cols - 1; ++c) {
            const uint8_t *p = &in[size_t(r * cols + c)];
            if (!*p)
                continue;
            bool edge = !p[-1] || !p[1] || !p[-cols] || !p[cols];
            row[area.left - 1 + c] = edge ? outline : inside;
        }
    }
}

int FillColour()
{
    return graphics.fillPattern == EMPTY_FILL ? 0 : graphics.fillColour;
}

uint8_t Clamp6(int value)
{
    return uint8_t(value < 0 ? 0 : (value > 63 ? 63 : value));
}

void GraphDefaults()
{
    graphics.colour = 15;
    graphics.fillPattern = SOLID_FILL;
    graphics.fillColour = 15;
    graphics.thickness = NORM_WIDTH;
    graphics.writeMode = COPY_PUT;
    graphics.viewLeft = graphics.viewTop = 0;
    graphics.viewRight = graphics.width - 1;
    graphics.viewBottom = graphics.height - 1;
    graphics.clip = true;
    graphics.x = graphics.y = 0;
    graphics.font = DEFAULT_FONT;
    graphics.charSize = 1;
}

bool EnterMode(int mode)
{
    if (mode < 0 || mode > 4 || !DriverEnterMode(mode, modeWidths[mode], modeHeights[mode])) {
        graphics.result = grInvalidMode;
        return false;
    }
    graphics.width = modeWidths[mode];
    graphics.height = modeHeights[mode];
    graphics.mode = mode;
    graphics.pixels.assign(size_t(graphics.width) * size_t(graphics.height), 0);
    DriverSetScreen(graphics.pixels.data(), graphics.palette.data());
    GraphDefaults();
    graphics.result = grOk;
    DriverPaletteChanged();
    DriverFrameChanged();
    return true;
}

// The driver file is read once; later mode changes only ask the driver for the mode.
bool LoadDriverFile(const char *directory)
{
    std::string file = directory ? directory : "";
    if (!file.empty() && file.back() != '/')
        file += '/';
    file = PlatformFindNoCase(file + graphics.driverName + ".bgi");
    if (file == graphics.loadedDriver)
        return true;
    // A refused file is not read again (nor its errors printed again) when the caller
    // tries another mode.
    if (file == graphics.refusedDriver) {
        graphics.result = graphics.refusedResult;
        return false;
    }
    if (!DriverLoad(file)) {
        std::error_code error;
        graphics.result = std::filesystem::exists(file, error) ? grInvalidDriver : grFileNotFound;
        graphics.refusedDriver = file;
        graphics.refusedResult = graphics.result;
        return false;
    }
    graphics.refusedDriver.clear();
    graphics.loadedDriver = file;
    return true;
}

// Text goes through these while FontStrokes runs: copy mode, normal lines.
Box textClip;
Coord textX, textY;
uint8_t textColour;

void TextSegment(int x1, int y1, int x2, int y2)
{
    if (y1 == y2)                           // every stroke of the pixel font
        Span(textClip, textY + y1, textX + std::min(x1, x2), textX + std::max(x1, x2),
             textColour, COPY_PUT);
    else
        ThinLine(textClip, textX + x1, textY + y1, textX + x2, textY + y2, textColour, COPY_PUT);
}

void DrawText(int x, int y, const char *text)
{
    textClip = ClipBox();
    textX = AbsX(x);
    textY = AbsY(y);
    textColour = uint8_t(graphics.colour);
    FontStrokes(graphics.font, graphics.charSize, text, TextSegment);
    DriverFrameChanged();
}

} // namespace

void ResetGraphics(void)
{
    DriverSetScreen(nullptr, nullptr);
    graphics = Graphics();
    ResetFonts();
}

int installuserdriver(const char *name, int (*detect)(void))
{
    if (!name || !*name) {
        graphics.result = grError;
        return grError;
    }
    graphics.driverName = name;
    graphics.detect = detect;
    return USER_DRIVER;
}

void initgraph(int *driver, int *mode, const char *driverPath)
{
    if (!driver || !mode) {
        graphics.result = grError;
        return;
    }
    if (*driver != DETECT && *driver != USER_DRIVER) {
        graphics.result = grInvalidDriver;
        return;
    }
    if (graphics.driverName.empty()) {
        graphics.result = grNotDetected;
        return;
    }
    if (!LoadDriverFile(driverPath))
        return;
    int wanted = *driver == DETECT ? (graphics.detect ? graphics.detect() : 0) : *mode;
    if (!EnterMode(wanted))
        return;
    *driver = USER_DRIVER;
    *mode = wanted;
}

bool GraphicsOpenMode(int mode)
{
    return EnterMode(mode);
}

int graphresult(void)
{
    int result = graphics.result;
    graphics.result = grOk;
    return result;
}

int getgraphmode(void)
{
    return graphics.mode;
}

int getmaxx(void)
{
    return graphics.width - 1;
}

int getmaxy(void)
{
    return graphics.height - 1;
}

void closegraph(void)
{
    bool open = Active();
    DriverSetScreen(nullptr, nullptr);
    std::vector<uint8_t>().swap(graphics.pixels);
    graphics.width = graphics.height = 0;
    graphics.mode = -1;
    graphics.loadedDriver.clear();
    graphics.refusedDriver.clear();
    if (open)
        DriverLeaveGraphics();
}

void restorecrtmode(void)
{
    DriverLeaveGraphics();
}

// Register values beyond the card's six bits are clamped: a brightened colour that
// overshoots stays bright instead of wrapping to dark.
void setrgbpalette(int reg, int red, int green, int blue)
{
    if (reg < 0 || reg > 255)
        return;
    graphics.palette[3 * reg] = Clamp6(red);
    graphics.palette[3 * reg + 1] = Clamp6(green);
    graphics.palette[3 * reg + 2] = Clamp6(blue);
    DriverPaletteChanged();
}

void setpaletteblock(const uint8_t *rgb, int n)
{
    if (!rgb || n <= 0)
        return;
    n = std::min(n, 256);
    // Through a whole table of the program's own, which the compiler cuts to six bits
    // in a few vector steps: an image's palette is loaded with every redraw of its view.
    uint8_t table[256 * 3] = {};
    std::memcpy(table, rgb, size_t(3 * n));
    for (uint8_t &value : table)
        value = std::min<uint8_t>(value, 63);
    std::memcpy(graphics.palette.data(), table, size_t(3 * n));
    DriverPaletteChanged();
}

void getpaletteentry(int reg, uint8_t rgb[3])
{
    if (reg < 0 || reg > 255) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    std::memcpy(rgb, &graphics.palette[3 * reg], 3);
}

void setcolor(int colour)
{
    graphics.colour = colour & 0xFF;
}

int getcolor(void)
{
    return graphics.colour;
}

void setfillstyle(int pattern, int colour)
{
    graphics.fillPattern = pattern == EMPTY_FILL ? EMPTY_FILL : SOLID_FILL;
    graphics.fillColour = colour & 0xFF;
}

void setlinestyle(int style, unsigned pattern, int thickness)
{
    (void)style;
    (void)pattern;
    if (thickness != NORM_WIDTH && thickness != THICK_WIDTH) {
        graphics.result = grError;
        return;
    }
    graphics.thickness = thickness;
}

void setwritemode(int mode)
{
    graphics.writeMode = mode == XOR_PUT ? XOR_PUT : COPY_PUT;
}

void moveto(int x, int y)
{
    graphics.x = x;
    graphics.y = y;
}

int getx(void)
{
    return graphics.x;
}

int gety(void)
{
    return graphics.y;
}

void line(int x1, int y1, int x2, int y2)
{
    if (!Active())
        return;
    Line(ClipBox(), AbsX(x1), AbsY(y1), AbsX(x2), AbsY(y2), uint8_t(graphics.colour),
         graphics.writeMode, graphics.thickness);
    DriverFrameChanged();
}

void linerel(int dx, int dy)
{
    int x = int(std::clamp<Coord>(Coord(graphics.x) + dx, INT32_MIN, INT32_MAX));
    int y = int(std::clamp<Coord>(Coord(graphics.y) + dy, INT32_MIN, INT32_MAX));
    line(graphics.x, graphics.y, x, y);
    moveto(x, y);
}

void rectangle(int left, int top, int right, int bottom)
{
    if (!Active())
        return;
    Box r = Normalised(AbsX(left), AbsY(top), AbsX(right), AbsY(bottom));
    Frame(ClipBox(), r, uint8_t(graphics.colour), graphics.writeMode,
          graphics.thickness == THICK_WIDTH ? 1 : 0);
    DriverFrameChanged();
}

void circle(int x, int y, int radius)
{
    if (!Active())
        return;
    Coord r = Radii(radius, radius).rx;
    if (graphics.thickness == THICK_WIDTH)
        Ring(ClipBox(), AbsX(x), AbsY(y), r, uint8_t(graphics.colour));
    else
        EllipseShape(ClipBox(), AbsX(x), AbsY(y), {r, r}, graphics.colour, -1);
    DriverFrameChanged();
}

void bar(int left, int top, int right, int bottom)
{
    if (!Active())
        return;
    Fill(ClipBox(), Normalised(AbsX(left), AbsY(top), AbsX(right), AbsY(bottom)),
         uint8_t(FillColour()));
    DriverFrameChanged();
}

void fillellipse(int x, int y, int xradius, int yradius)
{
    if (!Active())
        return;
    EllipseShape(ClipBox(), AbsX(x), AbsY(y), Radii(xradius, yradius), graphics.colour,
                 FillColour());
    DriverFrameChanged();
}

void sector(int x, int y, int startAngle, int endAngle, int xradius, int yradius)
{
    if (!Active())
        return;
    Ellipse e = Radii(xradius, yradius);
    Pie(ClipBox(), AbsX(x), AbsY(y), e, MakeWedge(startAngle, endAngle),
        uint8_t(graphics.colour), uint8_t(FillColour()));
    DriverFrameChanged();
}

void putpixel(int x, int y, int colour)
{
    if (!Active())
        return;
    Plot(ClipBox(), AbsX(x), AbsY(y), uint8_t(colour), COPY_PUT);
    DriverFrameChanged();
}

unsigned getpixel(int x, int y)
{
    Coord ax = AbsX(x), ay = AbsY(y);
    if (!Active() || ax < 0 || ay < 0 || ax >= graphics.width || ay >= graphics.height)
        return 0;
    return Row(ay)[ax];
}

// A viewport may reach past the screen; drawing is cut to the part on the screen, and
// coordinates stay relative to the corner given.
void setviewport(int left, int top, int right, int bottom, int clip)
{
    if (left > right || top > bottom) {
        graphics.result = grError;
        return;
    }
    graphics.viewLeft = left;
    graphics.viewTop = top;
    graphics.viewRight = right;
    graphics.viewBottom = bottom;
    graphics.clip = clip != 0;
    moveto(0, 0);
}

void clearviewport(void)
{
    moveto(0, 0);
    if (!Active())
        return;
    Box view = ViewBox();
    Fill(view, view, 0);
    DriverFrameChanged();
}

void cleardevice(void)
{
    moveto(0, 0);
    if (!Active())
        return;
    std::memset(graphics.pixels.data(), 0, graphics.pixels.size());
    DriverFrameChanged();
}

// Blocks need their sides in the 16-bit header words; larger ones have no size.
unsigned imagesize(int left, int top, int right, int bottom)
{
    Box r = Normalised(left, top, right, bottom);
    Coord w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    if (w > 65536 || h > 65536 || 4 + w * h > Coord(UINT32_MAX))
        return 0;
    return unsigned(4 + w * h);
}

// Pixels off the screen read as 0.
void getimage(int left, int top, int right, int bottom, void *bitmap)
{
    if (!bitmap || imagesize(left, top, right, bottom) == 0)
        return;
    Box r = Normalised(AbsX(left), AbsY(top), AbsX(right), AbsY(bottom));
    Coord w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    uint8_t *out = static_cast<uint8_t *>(bitmap);
    out[0] = uint8_t(w - 1);
    out[1] = uint8_t((w - 1) >> 8);
    out[2] = uint8_t(h - 1);
    out[3] = uint8_t((h - 1) >> 8);
    out += 4;
    Box screen = ScreenBox();
    Coord x0 = std::max(r.left, screen.left), x1 = std::min(r.right, screen.right);
    for (Coord y = r.top; y <= r.bottom; ++y, out += w) {
        if (y < screen.top || y > screen.bottom || x0 > x1) {
            std::memset(out, 0, size_t(w));
            continue;
        }
        std::memset(out, 0, size_t(x0 - r.left));
        std::memcpy(out + (x0 - r.left), Row(y) + x0, size_t(x1 - x0 + 1));
        std::memset(out + (x1 - r.left + 1), 0, size_t(r.right - x1));
    }
}

void putimage(int left, int top, const void *bitmap, int op)
{
    if (!Active() || !bitmap)
        return;
    const uint8_t *in = static_cast<const uint8_t *>(bitmap);
    Coord w = Coord(in[0] | in[1] << 8) + 1, h = Coord(in[2] | in[3] << 8) + 1;
    in += 4;
    Box clip = ClipBox();
    Coord x = AbsX(left), y = AbsY(top);
    Box r = Intersect({x, y, x + w - 1, y + h - 1}, clip);
    if (r.left > r.right || r.top > r.bottom)
        return;
    size_t count = size_t(r.right - r.left + 1);
    for (Coord row = r.top; row <= r.bottom; ++row) {
        const uint8_t *source = in + size_t(row - y) * size_t(w) + size_t(r.left - x);
        uint8_t *target = Row(row) + r.left;
        if (op == XOR_PUT)
            XorBytes(target, source, count);
        else
            std::memcpy(target, source, count);
    }
    DriverFrameChanged();
}

uint8_t *lockscreen(int left, int top, int width, int height, int *pitch)
{
    if (!Active() || width <= 0 || height <= 0)
        return nullptr;
    Coord x = AbsX(left), y = AbsY(top);
    Box r = {x, y, x + width - 1, y + height - 1};
    Box inside = Intersect(Intersect(r, ClipBox()), ScreenBox());
    if (inside.left != r.left || inside.top != r.top || inside.right != r.right ||
        inside.bottom != r.bottom)
        return nullptr;
    *pitch = int(graphics.width);
    return Row(y) + x;
}

void unlockscreen(void)
{
    if (Active())
        DriverFrameChanged();
}

void settextstyle(int font, int direction, int charSize)
{
    (void)direction;
    if (!FontKnown(font)) {
        graphics.result = grError;
        return;
    }
    graphics.font = font;
    graphics.charSize = std::clamp(charSize, 1, 10);
}

void gettextstyle(int *font, int *charSize)
{
    *font = graphics.font;
    *charSize = graphics.charSize;
}

int textwidth(const char *text)
{
    return text ? FontTextWidth(graphics.font, graphics.charSize, text) : 0;
}

int textheight(const char *text)
{
    (void)text;
    return FontTextHeight(graphics.font, graphics.charSize);
}

int textriseabove(void)
{
    return FontRiseAbove(graphics.font, graphics.charSize);
}

int textdropbelow(void)
{
    return FontDropBelow(graphics.font, graphics.charSize);
}

void outtext(const char *text)
{
    if (!text)
        return;
    if (Active())
        DrawText(graphics.x, graphics.y, text);
    graphics.x = int(std::min<Coord>(Coord(graphics.x) + textwidth(text), INT32_MAX));
}

void outtextxy(int x, int y, const char *text)
{
    if (text && Active())
        DrawText(x, y, text);
}

const uint8_t *GraphicsPixels(void)
{
    return Active() ? graphics.pixels.data() : nullptr;
}

const uint8_t *GraphicsPalette(void)
{
    return graphics.palette.data();
}
