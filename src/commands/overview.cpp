/*
 * Shows the image table as a scrolling grid of thumbnails and returns the entry chosen to open.
 * RunOverview fixes the layout, draws the screen and then alternates between WaitOverview, which
 * makes missing thumbnails one at a time while no input waits, and the handlers for keys, presses
 * and the wheel. These change the single static state, mostly through MoveFrame, which redraws two
 * cells or, after a scroll, the whole screen. Pixels are stored as register numbers, so a palette
 * has to be loaded before the cells that use it are drawn.
 */
#include "commands/overview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/screen.h"
#include "commands/navigation.h"
#include "commands/thumbnails.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/marks.h"
#include "ui/beep.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "view/colour.h"
#include "view/quantise.h"
#include "view/view.h"

constexpr int DOUBLE_CLICK_MS = 500;        // a second press on a cell this soon opens it
constexpr int MAX_VISIBLE = 64;             // cells a screen holds at most (30 at every mode)

// Lies above the highest register, 255, which is why the cache holds 16-bit entries.
static constexpr uint16_t UNKNOWN = 0xFFFF;

struct Overview {
    OverviewGrid g;
    int frame;                              // the entry framed
    int firstRow;                           // the grid's row at the top of the screen
    uint8_t palette[256][3];                // of the registers from OVERVIEW_FIRST_REGISTER
    int paletteCount;
    bool shared;                            // the palette is the screen's thumbnails' own
    uint16_t nearest[32 * 32 * 32];         // the register of each 8 x 8 x 8 cube of colours
    int pressedCell;
    long pressedAt;
};

static Overview overview;

// --- The grid ---

OverviewGrid OverviewLayout()
{
    OverviewGrid g;
    ThumbSize(&g.thumbWidth, &g.thumbHeight);
    // The text style must be set before textheight measures with it.
    SetInterfaceTextStyle();
    g.pad = std::max(2, g.thumbWidth / 24);
    g.textHeight = textheight("H") + textdropbelow() + 2;
    g.cellWidth = g.thumbWidth + 2 * g.pad;
    g.cellHeight = g.thumbHeight + g.textHeight + 2 * g.pad;
    int status = g.textHeight + 2;
    g.columns = std::clamp(screenWidth / g.cellWidth, 1, MAX_VISIBLE);
    // Capping the rows by the columns keeps a screen within MAX_VISIBLE cells, the size of
    // ChoosePalette's array: with 6 columns at most 10 rows, 60 cells.
    g.rows = std::clamp((screenHeight - status) / g.cellHeight, 1, MAX_VISIBLE / g.columns);
    // The columns are centred, and the added pad moves from the cell's outer edge to its thumbnail
    // box.
    g.left = (screenWidth - g.columns * g.cellWidth) / 2 + g.pad;
    g.top = g.pad;
    g.statusTop = screenHeight - status;
    return g;
}

// With 6 columns and firstRow 1, entry 14 is in column 2 of grid row 2, so it lies two cell widths
// right of left and one cell height below top. An entry above firstRow gets a position above the
// grid.
void OverviewCellCorner(const OverviewGrid &g, int index, int firstRow, int *x, int *y)
{
    *x = g.left + index % g.columns * g.cellWidth;
    *y = g.top + (index / g.columns - firstRow) * g.cellHeight;
}

static int FirstVisible() { return overview.firstRow * overview.g.columns; }

static int EndVisible()
{
    // One past the last entry on the screen; the table's count cuts a last page that is not full.
    return std::min(imageTable.count, FirstVisible() + overview.g.rows * overview.g.columns);
}

static bool Visible(int index) { return index >= FirstVisible() && index < EndVisible(); }

static const char *PathOf(int index) { return imageTable.names[index]; }

// --- The palette ---

int CubePalette(uint8_t palette[][3])
{
    int n = 0;
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 6; g++)
            for (int b = 0; b < 6; b++) {
                // Steps of 51 run from 0 to 255 exactly, and colour r, g, b lands at index 36r +
                // 6g + b.
                palette[n][0] = uint8_t(r * 51);
                palette[n][1] = uint8_t(g * 51);
                palette[n][2] = uint8_t(b * 51);
                n++;
            }
    // Greys between the cube's six, which photographs have most of.
    for (int i = 1; n < OVERVIEW_REGISTERS; i++) {
        int v = i * 255 / 35;
        if (v % 51 == 0)
            continue;
        palette[n][0] = palette[n][1] = palette[n][2] = uint8_t(v);
        n++;
    }
    return n;
}

int SharedPalette(const Thumb *thumbs, int count, int colours, uint8_t palette[][3])
{
    Histogram h;
    int n = 0;
    // Without a histogram n stays 0, which tells ChoosePalette to fall back on the cube.
    if (OpenHistogram(h)) {
        for (int k = 0; k < count; k++)
            if (thumbs[k].state == THUMB_READY)
                for (int i = 0; i < thumbs[k].width * thumbs[k].height; i++)
                    AddColour(h, thumbs[k].rgb + size_t(i) * 3, 1);
        // When no thumbnail is ready, as when every file is broken or refused, black alone gives
        // PaletteFromCounts a colour to work from.
        const uint8_t black[3] = {0, 0, 0};
        if (h.count == 0)
            AddColour(h, black, 1);
        n = PaletteFromCounts(h, colours, palette);
    }
    CloseHistogram(h);
    return n;
}

static void LoadPalette()
{
    // The interface keeps the registers below OVERVIEW_FIRST_REGISTER, so text, frames and marks
    // look the same whichever thumbnail palette follows.
    LoadInterfaceColours();
    for (int i = 0; i < overview.paletteCount; i++)
        setrgbpalette(OVERVIEW_FIRST_REGISTER + i, To6Bit(overview.palette[i][0]),
                      To6Bit(overview.palette[i][1]), To6Bit(overview.palette[i][2]));
    // The cached registers belong to the palette just replaced; kept, they would give wrong
    // colours.
    std::fill(std::begin(overview.nearest), std::end(overview.nearest), UNKNOWN);
}

// Broken and refused files count as made, so one bad file does not hold the screen on the cube
// palette.
static bool AllVisibleMade()
{
    for (int i = FirstVisible(); i < EndVisible(); i++)
        if (FindThumb(PathOf(i)).state == THUMB_NONE)
            return false;
    return true;
}

// The screen's own palette once all its thumbnails are made, the cube until then.
static void ChoosePalette()
{
    overview.shared = false;
    if (AllVisibleMade()) {
        Thumb thumbs[MAX_VISIBLE];
        int n = 0;
        for (int i = FirstVisible(); i < EndVisible(); i++)
            thumbs[n++] = FindThumb(PathOf(i));
        uint8_t palette[256][3];
        int count = SharedPalette(thumbs, n, OVERVIEW_REGISTERS, palette);
        // The result is copied only when there is one; otherwise shared stays false and the cube
        // is loaded below.
        if (count > 0) {
            std::memcpy(overview.palette, palette, sizeof palette);
            overview.paletteCount = count;
            overview.shared = true;
        }
    }
    if (!overview.shared)
        overview.paletteCount = CubePalette(overview.palette);
    LoadPalette();
}

// Finds the nearest palette colour by squared distance, searching once for each cube of colours
// after a palette load and reading the cache from then on. The palette must hold at least one
// colour.
static uint8_t RegisterFor(const uint8_t *rgb)
{
    // The top five bits of each part form a 15-bit index: 200, 100, 50 gives 25, 12, 6 and so 25 *
    // 1024 + 12 * 32 + 6 = 25990.
    unsigned at = unsigned(rgb[0] >> 3) << 10 | unsigned(rgb[1] >> 3) << 5 | rgb[2] >> 3;
    if (overview.nearest[at] == UNKNOWN) {
        // Setting bit 2 moves the colour searched for into the upper half of its cube: 200 becomes
        // 204, while 100 has the bit already and stays. The first colour met in a cube decides for
        // the others there.
        int r = rgb[0] | 4, g = rgb[1] | 4, b = rgb[2] | 4;
        long best = -1;
        for (int i = 0; i < overview.paletteCount; i++) {
            const uint8_t *c = overview.palette[i];
            long dr = c[0] - r, dg = c[1] - g, db = c[2] - b;
            long d = dr * dr + dg * dg + db * db;
            // The strict comparison leaves a tie with the lower register.
            if (best < 0 || d < best) {
                best = d;
                overview.nearest[at] = uint16_t(OVERVIEW_FIRST_REGISTER + i);
            }
        }
    }
    return uint8_t(overview.nearest[at]);
}

// --- Drawing ---

static void DrawPixels(const Thumb &t, int x, int y)
{
    int pitch = 0;
    // The pixels go straight into screen memory as register numbers, row by row at the pitch
    // handed back. Without a lock the cell stays black.
    uint8_t *screen = lockscreen(x, y, t.width, t.height, &pitch);
    if (!screen)
        return;
    for (int row = 0; row < t.height; row++)
        for (int column = 0; column < t.width; column++)
            screen[size_t(row) * size_t(pitch) + size_t(column)] =
                RegisterFor(t.rgb + (size_t(row) * t.width + column) * 3);
    unlockscreen();
}

// The name after its last '/', cut to fit the width.
static void FittedName(int index, int width, char *text, size_t size)
{
    std::snprintf(text, size, "%s", ShownName(index));
    // Drops one byte at a time from the end; a width too small for any text ends in an empty
    // string.
    for (size_t n = std::strlen(text); n > 0 && textwidth(text) > width; n--)
        text[n - 1] = 0;
}

// Stands in for the picture of any thumbnail that is not ready. The placeholder is inset by a
// quarter on each side: a box 80 wide gets a rectangle from x + 20 to x + 59.
static void DrawMark(const Thumb &t, int x, int y, int w, int h)
{
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    if (t.state == THUMB_NONE) {            // the placeholder until it is made
        setcolor(IC_GREY);
        rectangle(x + w / 4, y + h / 4, x + w - 1 - w / 4, y + h - 1 - h / 4);
        return;
    }
    setcolor(t.state == THUMB_BROKEN ? IC_RED : IC_GREY);
    rectangle(x, y, x + w - 1, y + h - 1);
    if (t.state == THUMB_BROKEN) {          // a cross: it cannot be read
        line(x, y, x + w - 1, y + h - 1);
        line(x + w - 1, y, x, y + h - 1);
    } else {                                // a bar: the file is refused
        setfillstyle(SOLID_FILL, IC_RED);
        bar(x + w / 6, y + h / 2 - h / 12, x + w - 1 - w / 6, y + h / 2 + h / 12);
    }
}

static void DrawCell(int index)
{
    const OverviewGrid &g = overview.g;
    int x, y;
    OverviewCellCorner(g, index, overview.firstRow, &x, &y);
    setfillstyle(SOLID_FILL, IC_BLACK);
    // Clears the whole cell, padding included, so a former frame, mark or placeholder disappears.
    // That is how MoveFrame takes the frame off the old cell.
    bar(x - g.pad, y - g.pad, x + g.thumbWidth + g.pad - 1, y + g.thumbHeight + g.textHeight + g.pad - 1);
    Thumb t = FindThumb(PathOf(index));
    // A thumbnail smaller than its box is centred: 120 wide in a box of 160 starts 20 pixels in.
    if (t.state == THUMB_READY)
        DrawPixels(t, x + (g.thumbWidth - t.width) / 2, y + (g.thumbHeight - t.height) / 2);
    else
        DrawMark(t, x, y, g.thumbWidth, g.thumbHeight);
    bool framed = index == overview.frame;
    char name[256];
    FittedName(index, g.thumbWidth, name, sizeof name);
    SetInterfaceTextStyle();
    setcolor(framed ? IC_YELLOW : IC_GREY);
    outtextxy(x, y + g.thumbHeight + 1, name);
    // Drawn after the picture, so that the green square lies on top of its upper right corner.
    if (imageTable.marked[index]) {
        int side = std::max(4, g.thumbWidth / 8);
        setfillstyle(SOLID_FILL, IC_GREEN);
        bar(x + g.thumbWidth - side, y, x + g.thumbWidth - 1, y + side - 1);
    }
    if (framed) {
        setcolor(IC_YELLOW);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        // Two nested rectangles make a frame two pixels thick. It fits in the padding, which is at
        // least 2, and so never covers the picture.
        for (int k = 1; k <= 2; k++)
            rectangle(x - g.pad + k - 1, y - g.pad + k - 1, x + g.thumbWidth + g.pad - k,
                      y + g.thumbHeight + g.textHeight + g.pad - k);
    }
}

static void DrawStatus()
{
    const OverviewGrid &g = overview.g;
    setfillstyle(SOLID_FILL, IC_BLACK);
    bar(0, g.statusTop, screenWidth - 1, screenHeight - 1);
    ThumbState state = FindThumb(PathOf(overview.frame)).state;
    char text[300];
    std::snprintf(text, sizeof text, "%d/%d %s%s", overview.frame + 1, imageTable.count,
                  ShownName(overview.frame),
                  state == THUMB_BROKEN ? " (cannot be read)"
                  : state == THUMB_REFUSED ? " (interlaced)" : "");
    for (size_t n = std::strlen(text); n > 0 && textwidth(text) > screenWidth - 4; n--)
        text[n - 1] = 0;
    SetInterfaceTextStyle();
    setcolor(IC_GREY);
    outtextxy(2, g.statusTop + 1, text);
}

static void DrawAll()
{
    // Must come first: it may change the registers, and the cells then look up their pixels in the
    // new palette.
    ChoosePalette();
    setfillstyle(SOLID_FILL, IC_BLACK);
    bar(0, 0, screenWidth - 1, screenHeight - 1);
    for (int i = FirstVisible(); i < EndVisible(); i++)
        DrawCell(i);
    DrawStatus();
}

// --- The background work ---

// The next thumbnail to make: the screen's first, then those of the screen below and
// the one above, so that paging finds them; -1 when none waits.
static int NextToMake()
{
    int page = overview.g.rows * overview.g.columns;
    int first = FirstVisible();
    // With 30 cells a page and entry 30 first, the order is 30 to 59, 60 to 89, then 0 to 29. The
    // loop clips each range to the table.
    int ranges[3][2] = {{first, first + page}, {first + page, first + 2 * page},
                        {first - page, first}};
    for (const auto &r : ranges)
        for (int i = std::max(0, r[0]); i < std::min(imageTable.count, r[1]); i++)
            if (FindThumb(PathOf(i)).state == THUMB_NONE)
                return i;
    return -1;
}

// One thumbnail made and drawn, when one waits.
static void MakeOne()
{
    int index = NextToMake();
    if (index < 0)
        return;
    // MakeThumb has to leave a state other than THUMB_NONE, or NextToMake would return the same
    // entry again and again.
    MakeThumb(PathOf(index));
    if (Visible(index)) {
        // The last thumbnail of the screen allows the shared palette, which changes the registers
        // under every cell, so all are drawn again. Before that, its own cell is enough. One made
        // for a neighbouring page draws nothing.
        if (AllVisibleMade())
            DrawAll();
        else
            DrawCell(index);
        if (index == overview.frame)
            DrawStatus();
    }
}

// --- Input ---

enum OverviewInput { INPUT_KEY, INPUT_PRESS, INPUT_WHEEL };

// A key (lastKey), a press of the left button at x, y or wheel notches, while the
// thumbnails are made. The pointer's cross goes before any drawing and comes back.
static OverviewInput WaitOverview(int *x, int *y, int *notches)
{
    int px = 0, py = 0;
    bool held = false;
    if (mousePresent) {
        // A button already down on entry counts as held, so the press that ended the previous wait
        // is not reported twice.
        held = PointerButtons(&px, &py, 1) & 1;
        // In XOR mode a second cross at the same place restores what was under it; each draw at
        // px, py therefore needs its matching erase.
        SetWriteMode(XOR_PUT);
        DrawPointerCross(px, py);
    }
    OverviewInput input = INPUT_KEY;
    for (;;) {
        // Input is looked at before each thumbnail, so a key waits for at most one to be made.
        if (KeyAvailable()) {
            lastKey = ReadKey();
            break;
        }
        if (mousePresent) {
            int nx, ny, dx, dy, modifier;
            bool down = PointerButtons(&nx, &ny, 1) & 1;
            if (nx != px || ny != py) {
                DrawPointerCross(px, py);
                DrawPointerCross(nx, ny);
                px = nx;
                py = ny;
            }
            // Only the change from up to down is a press; holding the button does not repeat it.
            if (down && !held) {
                input = INPUT_PRESS;
                break;
            }
            held = down;
            if (PlatformMouseWheel(&dx, &dy, &modifier)) {
                *notches = dy != 0 ? dy : dx;
                input = INPUT_WHEEL;
                break;
            }
        }
        if (NextToMake() < 0) {
            PlatformIdleFor(1000);
            continue;
        }
        // The cross is erased while XOR is still in force, and only then is copy mode set for the
        // cells. Drawn over instead, it would leave traces at its next erase.
        if (mousePresent) {
            DrawPointerCross(px, py);
            SetWriteMode(COPY_PUT);
        }
        MakeOne();
        if (mousePresent) {
            SetWriteMode(XOR_PUT);
            DrawPointerCross(px, py);
        }
        PlatformIdleFor(0);
    }
    // The caller gets a screen without the cross and in copy mode, ready for MoveFrame to draw on.
    if (mousePresent) {
        DrawPointerCross(px, py);
        SetWriteMode(COPY_PUT);
    }
    *x = px;
    *y = py;
    return input;
}

// The frame to entry index, the grid scrolled to show it.
static void MoveFrame(int index)
{
    OverviewGrid &g = overview.g;
    // Moves past either end stop at the first or last entry: with 50 entries, 6 columns and the
    // frame on 46, Down asks for 52 and gets 49. The table must not be empty.
    index = std::clamp(index, 0, imageTable.count - 1);
    int old = overview.frame;
    // Set before any drawing, because DrawCell compares with it to decide which cell gets the
    // frame.
    overview.frame = index;
    int row = index / g.columns;
    if (row < overview.firstRow || row >= overview.firstRow + g.rows) {
        // Scrolls just far enough: a row above becomes the top one, a row below the bottom one.
        // With 5 rows from row 0, row 7 makes firstRow 3.
        overview.firstRow = row < overview.firstRow ? row : row - g.rows + 1;
        DrawAll();
        return;
    }
    DrawCell(old);
    DrawCell(index);
    DrawStatus();
}

static int CellAt(int x, int y)
{
    const OverviewGrid &g = overview.g;
    // Measured from the outer corner of the first cell, so a press on the padding belongs to its
    // cell too.
    int cx = x - (g.left - g.pad), cy = y - (g.top - g.pad);
    // Negative offsets are refused before dividing, since division rounds towards zero and would
    // place them in the first column or row.
    if (cx < 0 || cy < 0 || cx / g.cellWidth >= g.columns || cy / g.cellHeight >= g.rows)
        return -1;
    int index = FirstVisible() + cy / g.cellHeight * g.columns + cx / g.cellWidth;
    return index < EndVisible() ? index : -1;
}

// A press chooses the cell under it; a second press on it soon after opens it.
static bool Press(int x, int y)
{
    int cell = CellAt(x, y);
    if (cell < 0)
        return false;
    long now = PlatformMillis();
    // The entry is compared, not the place on the screen, so a scroll between the presses cannot
    // pair two different pictures.
    bool twice = cell == overview.pressedCell && now - overview.pressedAt <= DOUBLE_CLICK_MS;
    // Forgetting the cell after a pair makes a third quick press start a new pair.
    overview.pressedCell = twice ? -1 : cell;
    overview.pressedAt = now;
    MoveFrame(cell);
    return twice;
}

// x: the framed picture's mark, the viewer's own.
static void MarkFramed()
{
    ToggleMark(overview.frame);
    DrawCell(overview.frame);
}

// -2: on; -1: back; else the entry to open.
static int TakeKey(KeyCode key)
{
    const OverviewGrid &g = overview.g;
    int page = g.columns * g.rows, f = overview.frame;
    switch (key) {
    case KEY_LEFT: MoveFrame(f - 1); break;
    case KEY_RIGHT: MoveFrame(f + 1); break;
    case KEY_UP: MoveFrame(f - g.columns); break;
    case KEY_DOWN: MoveFrame(f + g.columns); break;
    case KEY_PAGE_UP: MoveFrame(f - page); break;
    case KEY_PAGE_DOWN: MoveFrame(f + page); break;
    case KEY_HOME: MoveFrame(0); break;
    case KEY_END: MoveFrame(imageTable.count - 1); break;
    case KEY_ENTER: return f;
    case KEY_ESCAPE: case 'q': return -1;
    case 'x': MarkFramed(); break;
    default: break;
    }
    return -2;
}

int RunOverview()
{
    if (imageTable.count == 0)
        return -1;
    Overview &o = overview;
    o.g = OverviewLayout();
    o.frame = std::clamp(imageTable.current, 0, imageTable.count - 1);
    // Starts at the top if the current entry fits there, else puts its row at the bottom: entry 40
    // with 6 columns and 5 rows is in row 6, so firstRow is 2.
    o.firstRow = std::max(0, o.frame / o.g.columns - o.g.rows + 1);
    // A press left from an earlier run must not count as the first half of a double one.
    o.pressedCell = -1;
    DrawAll();
    int chosen = -2;
    while (chosen == -2) {
        int x = 0, y = 0, notches = 0;
        // After a double press the frame is already on the pressed cell, so o.frame is the entry
        // to open; a wheel notch moves the frame by a whole row.
        OverviewInput input = WaitOverview(&x, &y, &notches);
        if (input == INPUT_PRESS)
            chosen = Press(x, y) ? o.frame : -2;
        else if (input == INPUT_WHEEL)
            MoveFrame(o.frame + std::clamp(notches, -20, 20) * o.g.columns);
        else
            chosen = TakeKey(lastKey);
    }
    // The key that ended the overview has been used up and must not remain for a later reader of
    // lastKey.
    lastKey = 0;
    return chosen;
}

void OverviewCommand()
{
    if (imageTable.count == 0) {
        Beep(BEEP_ERROR);
        return;
    }
    int chosen = RunOverview();
    cleardevice();
    // Going back and choosing the current picture both draw it again from its record; only another
    // entry goes through ShowEntry.
    if (chosen < 0 || chosen == imageTable.current) {
        DrawViewOrReport(CurrentRecord(), 0, 0);
        DrawPanel();
        return;
    }
    ShowEntry(chosen);
}

void ResetOverview()
{
    // This leaves the register cache at zero rather than UNKNOWN; the DrawAll that starts each run
    // refills it through LoadPalette before a pixel is looked up.
    overview = Overview();
    ResetThumbs();
}
