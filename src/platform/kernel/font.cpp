#include "platform/kernel/font.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/kernel/graphics.h"
#include "platform/kernel/pixelfont.h"

// The build embeds the text of the Hershey .jhf files, NUL-terminated.
extern const unsigned char fontDataSmall[];
extern const unsigned char fontDataGothic[];

namespace {

const int FIRST_CHAR = 32;
const int GLYPHS = 96;                      // ASCII 32 .. 127
const int8_t PEN_UP = -128;

struct StrokeGlyph {
    bool defined = false;
    int8_t left = 0, right = 0;             // advance = right - left
    uint32_t start = 0, count = 0;          // point pairs in StrokeFont::points
};

struct StrokeFont {
    bool parsed = false;
    StrokeGlyph glyphs[GLYPHS];
    std::vector<int8_t> points;             // x, y pairs; (PEN_UP, PEN_UP) lifts the pen
    int capTop = -12, baseline = 9;         // of the capital H
    int top = -12, bottom = 9;              // of all strokes of the font
};

StrokeFont smallFont, gothicFont;

// Pixels per thousand font units, sizes 1 .. 10. The small font is the interface font:
// its sizes 1 and 2 (320x200), 4 (640 wide), 5 (800) and 6 (1024) are cut so that the
// widest menu label, "1024x768", fits its button; the glyphs are a little condensed
// there so the capitals get as many rows as the buttons allow. The gothic font is for
// titles and grows evenly.
struct Scale {
    int x, y;
};
const Scale smallScales[10] = {{110, 100}, {130, 110}, {220, 250}, {318, 300}, {410, 450},
                               {535, 600}, {680, 750}, {840, 920}, {1000, 1100}, {1200, 1300}};
const Scale gothicScales[10] = {{400, 400}, {550, 550}, {750, 750}, {900, 900}, {1050, 1050},
                                {1200, 1200}, {1400, 1400}, {1600, 1600}, {1800, 1800},
                                {2000, 2000}};

int FloorDiv(long a, long b)
{
    long q = a / b;
    return int((a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q);
}

// Reads n characters of a record; records may be wrapped over several lines.
bool ReadChars(const unsigned char *&p, char *out, int n)
{
    for (int i = 0; i < n;) {
        if (*p == 0)
            return false;
        if (*p == '\n' || *p == '\r') {
            ++p;
            continue;
        }
        out[i++] = char(*p++);
    }
    return true;
}

int FieldValue(const char *field, int n, bool *ok)
{
    int value = 0;
    bool digits = false;
    for (int i = 0; i < n; ++i) {
        if (field[i] >= '0' && field[i] <= '9') {
            value = value * 10 + (field[i] - '0');
            digits = true;
        } else if (field[i] != ' ' || digits) {
            *ok = false;
        }
    }
    *ok = *ok && digits;
    return value;
}

// The highest and the lowest row of points start .. start + count - 1; false when all
// of them lift the pen.
bool RowRange(const StrokeFont &font, size_t start, size_t count, int *top, int *bottom)
{
    bool any = false;
    for (size_t i = start; i < start + count; ++i) {
        if (font.points[2 * i] == PEN_UP)
            continue;
        int y = font.points[2 * i + 1];
        *top = any ? std::min(*top, y) : y;
        *bottom = any ? std::max(*bottom, y) : y;
        any = true;
    }
    return any;
}

// A record: 5-character glyph number, 3-character count of coordinate pairs, then the
// pairs as letters offset from 'R'. The first pair is the left and right bound; " R"
// lifts the pen. Glyphs come in ASCII order from the space on.
void ParseFont(StrokeFont &font, const unsigned char *text)
{
    font.parsed = true;
    const unsigned char *p = text;
    for (int g = 0; g < GLYPHS; ++g) {
        while (*p == '\n' || *p == '\r')
            ++p;
        char head[8];
        if (!ReadChars(p, head, 8))
            break;
        bool ok = true;
        FieldValue(head, 5, &ok);
        int pairs = FieldValue(head + 5, 3, &ok);
        if (!ok || pairs < 1)
            break;
        std::vector<char> body(size_t(pairs) * 2);
        if (!ReadChars(p, body.data(), pairs * 2))
            break;
        StrokeGlyph &glyph = font.glyphs[g];
        glyph.left = int8_t(body[0] - 'R');
        glyph.right = int8_t(body[1] - 'R');
        glyph.start = uint32_t(font.points.size() / 2);
        for (int i = 1; i < pairs; ++i) {
            char a = body[2 * i], b = body[2 * i + 1];
            bool up = a == ' ' && b == 'R';
            font.points.push_back(up ? PEN_UP : int8_t(a - 'R'));
            font.points.push_back(up ? PEN_UP : int8_t(b - 'R'));
        }
        glyph.count = uint32_t(pairs - 1);
        glyph.defined = glyph.right >= glyph.left;
    }

    int top, bottom;
    const StrokeGlyph &h = font.glyphs['H' - FIRST_CHAR];
    if (RowRange(font, h.start, h.count, &top, &bottom) && top < bottom) {
        font.capTop = top;
        font.baseline = bottom;
    }
    font.top = font.capTop;
    font.bottom = font.baseline;
    if (RowRange(font, 0, font.points.size() / 2, &top, &bottom)) {
        font.top = std::min(font.top, top);
        font.bottom = std::max(font.bottom, bottom);
    }
}

const StrokeFont &FontFor(int font)
{
    StrokeFont &f = font == GOTHIC_FONT ? gothicFont : smallFont;
    if (!f.parsed)
        ParseFont(f, font == GOTHIC_FONT ? fontDataGothic : fontDataSmall);
    return f;
}

Scale ScaleFor(int font, int size)
{
    size = size < 1 ? 1 : (size > 10 ? 10 : size);
    return font == GOTHIC_FONT ? gothicScales[size - 1] : smallScales[size - 1];
}

// Characters the font lacks are drawn as a question mark.
const StrokeGlyph &GlyphFor(const StrokeFont &font, char c)
{
    int index = int((unsigned char)c) - FIRST_CHAR;
    if (index < 0 || index >= GLYPHS || !font.glyphs[index].defined)
        index = '?' - FIRST_CHAR;
    return font.glyphs[index];
}

// Columns are floored, and a text is one column wider than its floored advance, so
// that every stroke stays inside it even where a glyph touches its right bound; rows
// are rounded.
int Column(long units, Scale s)
{
    return FloorDiv(units * s.x, 1000);
}

int Row(long units, Scale s)
{
    return FloorDiv(units * s.y + 500, 1000);
}

} // namespace

void FontLoad(int font, const unsigned char *jhfText)
{
    StrokeFont &f = font == GOTHIC_FONT ? gothicFont : smallFont;
    f = StrokeFont();
    ParseFont(f, jhfText);
}

void ResetFonts()
{
    smallFont = StrokeFont();
    gothicFont = StrokeFont();
}

// Where the stroked capitals of the interface font would be lower than the pixel font's,
// its strokes run together: the pixel font, drawn for that height, stands in.
bool FontIsPixel(int font, int size)
{
    if (font == GOTHIC_FONT)
        return false;
    const StrokeFont &f = FontFor(font);
    return Row(f.baseline - f.capTop, ScaleFor(font, size)) + 1 < PIXEL_FONT_HEIGHT;
}

bool FontKnown(int font)
{
    return font == DEFAULT_FONT || font == SMALL_FONT || font == GOTHIC_FONT;
}

int FontTextWidth(int font, int size, const char *text)
{
    if (FontIsPixel(font, size))
        return PixelTextWidth(text);
    const StrokeFont &f = FontFor(font);
    long units = 0;
    for (const char *c = text; *c; ++c) {
        const StrokeGlyph &g = GlyphFor(f, *c);
        units += g.right - g.left;
    }
    return units > 0 ? Column(units, ScaleFor(font, size)) + 1 : 0;
}

int FontTextHeight(int font, int size)
{
    if (FontIsPixel(font, size))
        return PIXEL_FONT_HEIGHT;
    const StrokeFont &f = FontFor(font);
    return Row(f.baseline - f.capTop, ScaleFor(font, size)) + 1;
}

int FontRiseAbove(int font, int size)
{
    if (FontIsPixel(font, size))
        return 0;
    const StrokeFont &f = FontFor(font);
    return -Row(f.top - f.capTop, ScaleFor(font, size));
}

int FontDropBelow(int font, int size)
{
    if (FontIsPixel(font, size))
        return PIXEL_FONT_DROP;
    const StrokeFont &f = FontFor(font);
    Scale s = ScaleFor(font, size);
    return Row(f.bottom - f.capTop, s) - Row(f.baseline - f.capTop, s);
}

void FontStrokes(int font, int size, const char *text, StrokeSegmentFunction segment)
{
    if (FontIsPixel(font, size))
        return PixelStrokes(text, segment);
    const StrokeFont &f = FontFor(font);
    Scale s = ScaleFor(font, size);
    long pen = 0;
    for (const char *c = text; *c; ++c) {
        const StrokeGlyph &g = GlyphFor(f, *c);
        int strokePoints = 0, lastX = 0, lastY = 0;
        for (uint32_t i = 0; i <= g.count; ++i) {
            const int8_t *point = i < g.count ? &f.points[2 * (g.start + i)] : nullptr;
            if (!point || point[0] == PEN_UP) {
                if (strokePoints == 1)
                    segment(lastX, lastY, lastX, lastY);
                strokePoints = 0;
                continue;
            }
            int x = Column(pen + point[0] - g.left, s);
            int y = Row(point[1] - f.capTop, s);
            if (strokePoints > 0)
                segment(lastX, lastY, x, y);
            lastX = x;
            lastY = y;
            ++strokePoints;
        }
        pen += g.right - g.left;
    }
}
