// Writes sample GIF images for trying the viewer: make_samples DIR
//
// Each sample keeps at most 250 distinct colours, so that the viewer's colour table
// compression leaves the low palette registers to the panel and the message line.
// The kinds differ: a photo-like gradient, line art on paper, a small picture and one
// larger than every screen, which needs scrolling.
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

struct Colour {
    int r, g, b;
};

struct Sample {
    const char *name;
    int width, height;
    int bits;                                   // colour table of 2^bits entries
    int colours;                                // entries used; the rest repeat entry 0
    Colour (*colour)(int i, int colours);
    int (*pixel)(int x, int y, int w, int h, int colours);
};

static int Clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

static Colour Mix(Colour a, Colour b, double t)
{
    return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

// A fixed per-pixel jitter: the grain of a photograph, the same on every run.
static double Grain(int x, int y)
{
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0 - 0.5;
}

// Sunset: a sky ramp, a sun, hills and a sea, in four bands of the table.
constexpr int SKY = 120, SUN = 40, SEA = 60, HILL = 20;

static Colour SunsetColour(int i, int)
{
    if (i < SKY)
        return i < SKY / 2 ? Mix({20, 24, 90}, {200, 80, 120}, i / double(SKY / 2))
                           : Mix({200, 80, 120}, {255, 190, 90}, (i - SKY / 2) / double(SKY / 2));
    i -= SKY;
    if (i < SUN)
        return Mix({255, 200, 80}, {255, 252, 230}, i / double(SUN - 1));
    i -= SUN;
    if (i < SEA)
        return Mix({10, 20, 60}, {240, 150, 90}, i / double(SEA - 1));
    i -= SEA;
    return Mix({30, 10, 40}, {90, 40, 80}, i / double(HILL - 1));
}

static int Sunset(int x, int y, int w, int h, int)
{
    int horizon = h * 62 / 100;
    double sunX = w * 0.62, sunY = horizon - h * 0.06, sunR = h * 0.09;
    double grain = Grain(x, y) * 3;
    double hill = horizon - h * (0.08 + 0.05 * std::sin(x / (w / 5.0)) + 0.03 * std::sin(x / 23.0));
    if (y < horizon && y > hill && x < w * 0.5 - (horizon - y) * 0.8)
        return SKY + SUN + SEA + Clamp(int((y - hill) / (horizon - hill) * HILL + grain), 0, HILL - 1);
    if (y < horizon) {
        double d = std::hypot(x - sunX, y - sunY);
        if (d < sunR)
            return SKY + Clamp(int((1 - d / sunR) * SUN + grain), 0, SUN - 1);
        double glow = std::exp(-d / (h * 0.25)) * 25;
        return Clamp(int(double(y) / horizon * SKY + glow + grain), 0, SKY - 1);
    }
    // The sea mirrors the sky, brighter in the sun's path, rippled.
    double depth = double(y - horizon) / (h - horizon);
    double path = std::exp(-std::pow((x - sunX) / (w * 0.06 * (1 + 2 * depth)), 2));
    double ripple = 0.5 + 0.5 * std::sin(y * 1.7 + std::sin(x / 11.0) * 2);
    double v = (1 - depth) * 0.45 + path * ripple * 0.55;
    return SKY + SUN + Clamp(int(v * SEA + grain), 0, SEA - 1);
}

// Line art: ink on paper, a few pens.
static Colour InkColour(int i, int)
{
    static const Colour pens[] = {{250, 246, 232}, {20, 20, 30},  {200, 40, 40},
                                  {30, 90, 190},   {30, 140, 70}, {210, 200, 180}};
    return pens[i % 6];
}

static bool OnCurve(double distance, double width)
{
    return std::fabs(distance) < width;
}

static int LineArt(int x, int y, int w, int h, int)
{
    double cx = w / 2.0, cy = h / 2.0, dx = x - cx, dy = y - cy;
    double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    double size = h * 0.42;
    // A rose of six petals; the width follows the curve's slope so the line stays whole.
    double slope = 3 * size * std::sin(3 * a) / std::max(r, 1.0);
    if (OnCurve(r - size * std::fabs(std::cos(3 * a)), 1.2 * std::hypot(1.0, slope)))
        return 2;
    if (OnCurve(r - size * 0.55, 1.0) || OnCurve(r - size, 1.0))  // two circles
        return 1;
    for (int k = 0; k < 12; k++) {                                // spokes
        double t = k * M_PI / 6;
        if (r < size && OnCurve(dx * std::sin(t) - dy * std::cos(t), 0.7) &&
            dx * std::cos(t) + dy * std::sin(t) > 0)
            return 3;
    }
    if (OnCurve(std::fmod(double(y), 40.0), 0.6) && (x / 4) % 2 == 0)  // dotted rules
        return 5;
    if ((x < 20 || x >= w - 20 || y < 20 || y >= h - 20) &&            // a border
        (OnCurve(x - 10, 1) || OnCurve(w - 11 - x, 1) || OnCurve(y - 10, 1) || OnCurve(h - 11 - y, 1)))
        return 4;
    return 0;
}

// A small picture: a toy house under a sky, 32 colours.
static Colour ToyColour(int i, int)
{
    static const Colour base[] = {{110, 170, 230}, {250, 250, 250}, {190, 60, 40},  {230, 200, 140},
                                  {90, 60, 40},    {60, 150, 60},   {250, 220, 40}, {40, 40, 60}};
    Colour c = base[i % 8];
    double shade = 1.0 - (i / 8) * 0.15;
    return {int(c.r * shade), int(c.g * shade), int(c.b * shade)};
}

static int Toy(int x, int y, int w, int h, int)
{
    int shade = y * 4 / h;                      // four shades, darker towards the foot
    int kind = 0;
    if (std::hypot(x - w * 0.82, y - h * 0.2) < h * 0.1)
        kind = 6;                                               // sun
    else if (y > h * 0.78)
        kind = 5;                                               // grass
    else if (x > w * 0.3 && x < w * 0.62 && y > h * 0.45) {
        kind = 3;                                               // wall
        if (x > w * 0.42 && x < w * 0.5 && y > h * 0.58)
            kind = 4;                                           // door
        else if (x > w * 0.34 && x < w * 0.4 && y > h * 0.5 && y < h * 0.6)
            kind = 1;                                           // window
    } else if (y > h * 0.2 && y <= h * 0.45 &&
               std::fabs(x - w * 0.46) < (y - h * 0.2) * 0.75 + 2)
        kind = 2;                                               // roof
    else if (x > w * 0.1 && x < w * 0.16 && y > h * 0.5)
        kind = 7;                                               // post
    return kind + 8 * shade;
}

// A large map-like picture, bigger than the largest screen: a grid of tiles with
// contour rings, so that scrolling shows where one is.
static Colour MapColour(int i, int colours)
{
    double t = double(i) / (colours - 1);
    if (t < 0.3)
        return Mix({20, 50, 120}, {70, 140, 200}, t / 0.3);                 // water
    if (t < 0.6)
        return Mix({60, 140, 60}, {200, 190, 100}, (t - 0.3) / 0.3);        // lowland
    if (t < 0.9)
        return Mix({150, 110, 70}, {240, 240, 240}, (t - 0.6) / 0.3);       // hills
    return Mix({40, 40, 40}, {120, 20, 20}, (t - 0.9) / 0.1);               // grid ink
}

static int Map(int x, int y, int w, int h, int colours)
{
    int ink = colours * 9 / 10;
    if (x % 200 == 0 || y % 200 == 0)
        return ink + (x / 200 + y / 200) % (colours - ink);
    double height = std::sin(x / 170.0) * std::cos(y / 130.0) + 0.6 * std::sin((x + 2 * y) / 310.0) +
                    0.3 * std::cos(std::hypot(x - w / 2.0, y - h / 2.0) / 60.0);
    double v = (height + 1.9) / 3.8;
    int level = Clamp(int(v * ink), 0, ink - 1);
    if (level % 12 == 0 && level > ink * 3 / 10)
        return ink;                                             // contour line
    return level;
}

static const Sample samples[] = {
    {"sunset.gif", 640, 480, 8, SKY + SUN + SEA + HILL, SunsetColour, Sunset},
    {"lineart.gif", 800, 600, 3, 6, InkColour, LineArt},
    {"toy.gif", 160, 100, 5, 32, ToyColour, Toy},
    {"map.gif", 2000, 1500, 8, 200, MapColour, Map},
};

static bool Write(const std::string &path, const Sample &s)
{
    int error = 0;
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    EGifSetGifVersion(gif, false);
    int n = 1 << s.bits;
    ColorMapObject *map = GifMakeMapObject(n, nullptr);
    for (int i = 0; i < n; i++) {
        Colour c = s.colour(i < s.colours ? i : 0, s.colours);
        map->Colors[i] = {GifByteType(Clamp(c.r, 0, 255)), GifByteType(Clamp(c.g, 0, 255)),
                          GifByteType(Clamp(c.b, 0, 255))};
    }
    bool ok = EGifPutScreenDesc(gif, s.width, s.height, s.bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, s.width, s.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(s.width);
    for (int y = 0; ok && y < s.height; y++) {
        for (int x = 0; x < s.width; x++)
            row[x] = GifPixelType(Clamp(s.pixel(x, y, s.width, s.height, s.colours), 0, s.colours - 1));
        ok = EGifPutLine(gif, row.data(), s.width) == GIF_OK;
    }
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples DIR\n");
        return 1;
    }
    std::string dir = argv[1];
    for (const Sample &s : samples)
        if (!Write(dir + "/" + s.name, s)) {
            std::fprintf(stderr, "make_samples: cannot write %s/%s\n", dir.c_str(), s.name);
            return 1;
        }
    return 0;
}
