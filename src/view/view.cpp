#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "base/screen.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/dosname.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/colour.h"
#include "view/fit.h"

float zoomFactor = 1.0f;
int16_t scrollX, scrollY;
uint8_t clearView;
bool pictureChanged;
int16_t pendingDx, pendingDy;
unsigned long viewDrawCount;

constexpr int FRAME_MARGIN = 2;
constexpr int MAX_ROW = 4096;               // wider than any screen

static uint8_t blockBuffer[BLOCK_CAPACITY];
// Image blocks for putimage: a 4-byte header, then the pixels.
static uint8_t pictureBuffer[4 + BLOCK_CAPACITY];
static uint8_t rowPicture[4 + MAX_ROW];

// Rows in memory that the picture comes from instead of the row store (a frame of an
// animation), each pixel through map.
struct RowSource {
    const uint8_t *pixels = nullptr;        // width x height, row after row
    const uint8_t *map = nullptr;
};
static RowSource rowSource;

// Copies `rows` rows of `columns` pixels through the map; in memory they lie `stride`
// apart, and they go `pitch` apart.
static void CopyMappedRows(uint8_t *out, int pitch, const uint8_t *in, int columns, int stride,
                           int rows)
{
    const uint8_t *map = rowSource.map;
    for (int y = 0; y < rows; y++, in += stride, out += pitch)
        for (int x = 0; x < columns; x++)
            out[x] = map[in[x]];
}

void ResetView()
{
    zoomFactor = 1.0f;
    scrollX = scrollY = 0;
    viewLeft = viewTop = viewWidth = viewLastRow = titleHeight = 0;
    clearView = 0;
    pendingDx = pendingDy = 0;
    viewDrawCount = 0;
    rowSource = RowSource();
    ResetFit();
}

void ResetScroll()
{
    scrollX = scrollY = 0;
}

int TitleHeight()
{
    return int(screenHeight * 3.5 / 100);
}

// The small screen's panel is made wide enough for its labels and may start left of
// 82 percent: the view then ends two columns before it.
int LargestViewWidth()
{
    int largest = int(screenWidth * 0.8);
    return panelWidth > 0 ? std::min(largest, panelLeft - 2 * FRAME_MARGIN - 2) : largest;
}

static void SetPictureHeader(uint8_t *picture, int width, int height)
{
    uint16_t w = uint16_t(width - 1), h = uint16_t(height - 1);
    std::memcpy(picture, &w, 2);
    std::memcpy(picture + 2, &h, 2);
}

// Draws width pixels as a picture one row high.
void DrawPixelRow(int x, int y, const uint8_t *pixels, int width)
{
    width = std::min(width, MAX_ROW);
    SetPictureHeader(rowPicture, width, 1);
    std::memcpy(rowPicture + 4, pixels, size_t(width));
    putimage(x, y, rowPicture, COPY_PUT);
}

// One row of the strip: stripe pixels of each colour from the palette base on.
static void StripRow(uint8_t *out, int columns, int stripe, int base)
{
    int colour = base, left = stripe;
    for (int x = 0; x < columns; x++) {
        out[x] = uint8_t(colour);
        if (--left == 0) {
            colour++;
            left = stripe;
        }
    }
}

// Stripe-width vertical lines one pixel wide in each colour from the palette base on,
// from x = 3 until the view width. They are written straight into the screen, or where
// the clip cuts them, drawn as one picture of the same pixels where it fits the picture
// buffer, since a line costs a division for every pixel; frames are drawn in copy mode,
// like the picture.
static void DrawColourStrip(int w, const ImageRecord *record)
{
    int colours = std::max<int>(record->colours, 1);
    int stripe = int(double(w - 2) / colours + 1);
    int columns = std::min<int>(viewWidth, stripe > 0 ? colours * stripe : 0);
    int top = 3, bottom = FRAME_MARGIN + titleHeight - 1;
    int rows = std::abs(bottom - top) + 1;
    if (columns <= 0)
        return;
    int pitch = 0;
    uint8_t *out = lockscreen(3, std::min(top, bottom), columns, rows, &pitch);
    if (out) {
        StripRow(out, columns, stripe, record->paletteBase);
        for (int y = 1; y < rows; y++)
            std::memcpy(out + size_t(y) * size_t(pitch), out, size_t(columns));
        unlockscreen();
        return;
    }
    if (columns * rows > BLOCK_CAPACITY) {
        for (int x = 0; x < columns; x++) {
            setcolor(record->paletteBase + x / stripe);
            line(3 + x, top, 3 + x, bottom);
        }
        return;
    }
    out = pictureBuffer + 4;
    StripRow(out, columns, stripe, record->paletteBase);
    for (int y = 1; y < rows; y++)
        std::memcpy(out + y * columns, out, size_t(columns));
    SetPictureHeader(pictureBuffer, columns, rows);
    putimage(3, std::min(top, bottom), pictureBuffer, COPY_PUT);
}

static void DrawTitle(int w, int h, const char *name, const ImageRecord *record, int width)
{
    char text[320];
    std::snprintf(text, sizeof text, "%s [%dx%d] %d colours", name ? name : "", w, h,
                  int(record->colours));
    ToLowerInPlace(text);
    // The title ends before the frame's right line (three pixels wide on the wide
    // screens) with whole characters, and no stroke reaches over the frame.
    int half = screenWidth > 320 ? 1 : 0;
    int left = FRAME_MARGIN + 1 + half, top = FRAME_MARGIN + 1 + half;
    int right = FRAME_MARGIN + width + 1 - half - 1;
    int x = FRAME_MARGIN + 10, y = FRAME_MARGIN + (titleHeight - textheight(text)) / 2;
    size_t length = std::strlen(text);
    while (length > 0 && x + textwidth(text) - 1 > right)
        text[--length] = 0;
    setcolor(brightestColour);
    setviewport(left, top, right, FRAME_MARGIN + titleHeight - 1 - half, 1);
    outtextxy(x - left, y - top, text);
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
}

int DrawViewFrame(int w, int h, const char *name, const ImageRecord *record)
{
    // A picture of less than one pixel still gets a view of one.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (settings.fullScreen) {
        viewLeft = viewTop = 0;
        viewWidth = uint16_t(w >= screenWidth ? screenWidth - 1 : w);
        // The view's last row is its last row drawn: the picture's, or the screen's.
        viewLastRow = uint16_t(h >= screenHeight ? screenHeight - 1 : h - 1);
        return 1;
    }
    titleHeight = uint16_t(TitleHeight());
    setlinestyle(SOLID_LINE, 0, screenWidth > 320 ? THICK_WIDTH : NORM_WIDTH);
    viewLeft = FRAME_MARGIN + 1;
    viewTop = uint16_t(FRAME_MARGIN + titleHeight + 1);
    setcolor(lightBackground ? darkestColour : brightestColour);
    int titleW = w, titleH = h;
    if (h + viewTop > screenHeight)
        h = screenHeight - viewTop - 2;
    // Never wider than the picture: a wider view would show bytes past its rows.
    w = std::min(w, LargestViewWidth());
    viewWidth = uint16_t(w);
    viewLastRow = uint16_t(std::max(h - 1, 0));
    int right = FRAME_MARGIN + w + 1;
    rectangle(FRAME_MARGIN, FRAME_MARGIN, right, FRAME_MARGIN + h + titleHeight + 1);
    rectangle(FRAME_MARGIN, FRAME_MARGIN, right, FRAME_MARGIN + titleHeight);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    if (record) {
        DrawColourStrip(w, record);
        DrawTitle(titleW, titleH, name, record, w);
    }
    return 0;
}

static void ClearRect(int left, int top, int right, int bottom)
{
    if (left > right || top > bottom)
        return;
    setviewport(left, top, right, bottom, 1);
    clearviewport();
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
}

static void ClearViewArea()
{
    ClearRect(0, 0, viewWidth + 10, screenHeight - 1);
}

static int16_t Clamp16(long value)
{
    return int16_t(std::clamp(value, 0L, 32767L));
}

// Keeps the view inside the magnified picture.
static void ClampScroll(int width, int height, double zoom)
{
    long zw = long(width * zoom), zh = long(height * zoom);
    if (scrollY * zoom + viewLastRow > zh)
        scrollY = Clamp16(long((height * zoom - viewLastRow) / zoom));
    if (scrollX * zoom + viewWidth > zw)
        scrollX = Clamp16(long((width * zoom - viewWidth) / zoom));
}

// One screen row from an image row: each pixel repeated f times, or every second pixel
// when f is 0 (magnification 0.5).
static void BuildRow(const uint8_t *row, int width, int f, uint8_t *out)
{
    int x = scrollX;
    if (f == 0) {
        for (int i = 0; i < viewWidth; i++, x += 2)
            out[i] = row[std::min(x, width - 1)];
        return;
    }
    for (int i = 0; i < viewWidth; x++) {
        uint8_t p = row[std::min(x, width - 1)];
        for (int k = 0; k < f && i < viewWidth; k++)
            out[i++] = p;
    }
}

// The skip counter starts at scrollY and is counted down before it is tested, so only
// scrollY - 1 rows are passed over: the view starts one row short of the scroll origin
// (row 99 for an origin of 100, row 0 for 0 and 1). The clamp of ClampScroll and every
// position the scroll commands reach are counted that way, so the top row of the image
// stays reachable and the last one shows at the bottom scroll position.
struct DrawState {
    int skip;                               // counts down the rows scrolled past
    int screenRow;
    uint8_t *screen;                        // the view's pixels, or null: through putimage
    int pitch;
};

// The view's columns of `height` rows from offset of a block, into out, pitch apart:
// from memory when the block's rows are there.
static bool CopyBlockRows(uint8_t *out, int pitch, int handle, const uint8_t *memory,
                          uint32_t offset, int width, int height)
{
    if (memory) {
        CopyMappedRows(out, pitch, memory + offset, viewWidth, width, height);
        return true;
    }
    return ReadBufRows(handle, out, unsigned(pitch), offset, viewWidth, unsigned(width),
                       unsigned(height)) == height * viewWidth;
}

// Magnification 1: the block's rows below the scroll position. Only the view's columns
// of the rows that show are read, straight into the screen; where the screen cannot be
// written directly, into a picture for putimage.
static bool DrawBlockRows(int handle, const uint8_t *memory, int rows, int width, DrawState &d)
{
    int first = 0;
    while (first < rows && --d.skip > 0)
        first++;
    int n = rows - first;
    if (n <= 0)
        return true;
    int height = std::min(n, viewLastRow - d.screenRow + 1);
    uint32_t offset = uint32_t(first) * uint32_t(width) + uint32_t(scrollX);
    if (d.screen) {
        if (!CopyBlockRows(d.screen + size_t(d.screenRow) * size_t(d.pitch), d.pitch, handle,
                           memory, offset, width, height))
            return false;
    } else {
        if (!CopyBlockRows(pictureBuffer + 4, viewWidth, handle, memory, offset, width, height))
            return false;
        SetPictureHeader(pictureBuffer, viewWidth, height);
        putimage(viewLeft, viewTop + d.screenRow, pictureBuffer, COPY_PUT);
    }
    d.screenRow += n;
    return true;
}

static void DrawZoomedRows(const uint8_t *pixels, int rows, int width, int f, DrawState &d)
{
    uint8_t *out = rowPicture + 4;
    for (int r = 0; r < rows && d.screenRow <= viewLastRow; r++) {
        if (--d.skip > 0)
            continue;
        if (f == 0 && r % 2 != 0)
            continue;
        BuildRow(pixels + r * width, width, f, out);
        SetPictureHeader(rowPicture, viewWidth, 1);
        for (int k = 0; k < std::max(f, 1); k++, d.screenRow++)
            if (d.screenRow <= viewLastRow)
                putimage(viewLeft, viewTop + d.screenRow, rowPicture, COPY_PUT);
    }
}

static bool DrawZoomedBlock(int handle, const uint8_t *memory, int rows, int width, int f,
                            DrawState &d)
{
    int bytes = rows * width;
    if (memory)
        CopyMappedRows(blockBuffer, bytes, memory, bytes, bytes, 1);
    else if (ReadBuf(handle, blockBuffer, 0, unsigned(bytes)) != bytes)
        return false;
    DrawZoomedRows(blockBuffer, rows, width, f, d);
    return true;
}

// The blocks with rows in view, one after another down the view from screen row 0 to the
// view's last row, which is a row of the view (a block of one row can start on it);
// false, with lastError set, when a block cannot be read.
static bool DrawBlocks(const ImageRecord *record, int f, DrawState &d)
{
    int width = record->width, height = record->height;
    int perBlock = RowsPerBlock(width, height);
    for (int k = 0; k < record->blockCount && d.screenRow <= viewLastRow; k++) {
        int rows = std::max(0, std::min(perBlock, height - k * perBlock));   // RowsInBlock
        if (rows > 0 && d.skip > rows) {
            d.skip -= rows;                 // every row scrolled past: the block is not read
            continue;
        }
        const uint8_t *memory =
            rowSource.pixels ? rowSource.pixels + size_t(k) * perBlock * width : nullptr;
        bool drawn = rows > 0 && (f == 1 ? DrawBlockRows(record->blocks[k], memory, rows, width, d)
                                         : DrawZoomedBlock(record->blocks[k], memory, rows, width,
                                                           f, d));
        if (!drawn) {
            lastError = ERR_READ;
            return false;
        }
    }
    return true;
}

// The visible part of the picture at the zoom and scroll position of the view; false,
// with lastError set, when a block cannot be read.
static bool DrawPicture(const ImageRecord *record)
{
    int f = zoomFactor < 1 ? 0 : int(zoomFactor);
    DrawState d = {scrollY, 0, nullptr, 0};
    if (f == 1)                             // the whole view at once, drawn as it is read
        d.screen = lockscreen(viewLeft, viewTop, viewWidth, viewLastRow + 1, &d.pitch);
    bool drawn = DrawBlocks(record, f, d);
    if (d.screen)
        unlockscreen();
    return drawn;
}

// --- The fitted view ---

static uint8_t fittedPixels[1024 * 768];    // the reduced picture, up to the largest screen

static FitSize FittedSize(const ImageRecord *record)
{
    if (settings.fullScreen)
        return FitSizeFor(record->width, record->height, screenWidth, screenHeight);
    int top = FRAME_MARGIN + TitleHeight() + 1;
    return FitSizeFor(record->width, record->height, LargestViewWidth(), screenHeight - top - 2);
}

// An enlargement is the zoomed drawing at its factor from the top-left corner; the zoom
// and scroll position of the steps stay for the return from fitting.
static bool DrawFittedPicture(const ImageRecord *record, const FitSize &s)
{
    if (s.factor > 0) {
        float zoom = zoomFactor;
        int16_t x = scrollX, y = scrollY;
        zoomFactor = float(s.factor);
        scrollX = scrollY = 0;
        bool drawn = DrawPicture(record);
        zoomFactor = zoom;
        scrollX = x;
        scrollY = y;
        return drawn;
    }
    if (s.width * s.height > int(sizeof fittedPixels) ||
        !ReducePicture(record, rowSource.pixels, rowSource.map, fittedPixels, s.width, s.height)) {
        lastError = ERR_READ;
        return false;
    }
    int pitch = 0;
    uint8_t *screen = lockscreen(viewLeft, viewTop, s.width, s.height, &pitch);
    for (int y = 0; y < s.height; y++) {
        const uint8_t *row = fittedPixels + size_t(y) * size_t(s.width);
        if (screen)
            std::memcpy(screen + size_t(y) * size_t(pitch), row, size_t(s.width));
        else
            DrawPixelRow(viewLeft, viewTop + y, row, s.width);
    }
    if (screen)
        unlockscreen();
    return true;
}

// The whole picture in the frame at the corner, or on the full screen in the middle.
static bool DrawFitted(const ImageRecord *record)
{
    FitSize s = FittedSize(record);
    DrawViewFrame(s.width, s.height, record->name, record);
    viewWidth = uint16_t(s.width);
    viewLastRow = uint16_t(s.height - 1);
    if (settings.fullScreen) {
        int left = (screenWidth - s.width) / 2, top = (screenHeight - s.height) / 2;
        int right = left + s.width, bottom = top + s.height;
        viewLeft = uint16_t(left);
        viewTop = uint16_t(top);
        ClearRect(0, 0, screenWidth - 1, top - 1);
        ClearRect(0, bottom, screenWidth - 1, screenHeight - 1);
        ClearRect(0, top, left - 1, bottom - 1);
        ClearRect(right, top, screenWidth - 1, bottom - 1);
    }
    return DrawFittedPicture(record, s);
}

int DrawView(ImageRecord *record, int dx, int dy)
{
    if (!record || record->width == 0 || !record->colourMap)
        return 0;
    if (greyMode)
        LoadGreyPalette(record);
    else
        LoadImagePalette(record, record->colours);
    if (clearView)
        ClearViewArea();
    if (Fitting()) {                        // the picture is whole: nothing to scroll
        viewDrawCount++;
        if (!DrawFitted(record))
            return -1;
        pictureChanged = true;
        return 0;
    }
    int width = record->width, height = record->height;
    double zoom = zoomFactor;
    DrawViewFrame(int(width * zoom), int(height * zoom), record->name, record);
    scrollY = Clamp16(long(scrollY) + dy);
    scrollX = Clamp16(long(scrollX) + dx);
    ClampScroll(width, height, zoom);
    viewDrawCount++;
    if (!DrawPicture(record))
        return -1;
    pictureChanged = true;
    return 0;
}

void DrawViewFromRows(const ImageRecord *record, const uint8_t *pixels, const uint8_t *map)
{
    if (!record || record->width == 0 || !pixels || !map)
        return;
    rowSource = {pixels, map};
    if (Fitting())
        DrawFittedPicture(record, FittedSize(record));
    else
        DrawPicture(record);
    rowSource = RowSource();
}

void ShowZoom()
{
    char text[32];
    if (zoomFactor > 0.5f)
        std::snprintf(text, sizeof text, "Zoom at %d", int(zoomFactor));
    else
        std::snprintf(text, sizeof text, "Zoom at 0.5");
    ShowMessage(text);
}

int ZoomKey(int key)
{
    if (LeaveFitting())
        return 0;
    const ImageRecord *record = CurrentRecord();
    if (key == 'U' || key == 'u') {
        if (zoomFactor > 10)
            return 0;
        zoomFactor = zoomFactor == 0.5f ? 1.0f : zoomFactor + 1;
        int width = record ? record->width : 0;
        pendingDx = int16_t(int((width * zoomFactor - viewWidth) / 10 / zoomFactor));
    } else if (key == 'D' || key == 'd') {
        zoomFactor -= 1;
        if (zoomFactor < 1)
            zoomFactor = 0.5f;
    } else if (key == KEY_HOME) {
        ResetScroll();
    }
    ShowZoom();
    RedrawView(pendingDx, pendingDy);
    return 0;
}

void RedrawView(int dx, int dy)
{
    clearView = 1;
    if (DrawView(CurrentRecord(), dx, dy) == -1)
        ShowMessage(ErrorText());
}

bool DrawViewOrReport(ImageRecord *record, int dx, int dy)
{
    if (DrawView(record, dx, dy) != -1)
        return true;
    ReportError();
    return false;
}
