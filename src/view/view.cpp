#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/adjust.h"
#include "effects/pieces.h"
#include "platform/kernel/graphics.h"
#include "startup/errors.h"
#include "startup/settings.h"
#include "startup/video.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/dosname.h"
#include "ui/input.h"
#include "ui/message.h"
#include "view/colour.h"

float zoomFactor = 1.0f;
int16_t scrollX, scrollY;
uint16_t viewLeft, viewTop, viewWidth, viewLastRow, titleHeight;
uint8_t clearView;
int16_t pendingDx, pendingDy;

constexpr int FRAME_MARGIN = 2;
constexpr int MAX_ROW = 4096;               // wider than any screen

static uint8_t blockBuffer[BLOCK_CAPACITY];
// Image blocks for putimage: a 4-byte header, then the pixels.
static uint8_t pictureBuffer[4 + BLOCK_CAPACITY];
static uint8_t rowPicture[4 + MAX_ROW];

void ResetView()
{
    zoomFactor = 1.0f;
    scrollX = scrollY = 0;
    viewLeft = viewTop = viewWidth = viewLastRow = titleHeight = 0;
    clearView = 0;
    pendingDx = pendingDy = 0;
}

void ResetScroll()
{
    scrollX = scrollY = 0;
}

int TitleHeight()
{
    return int(screenHeight * 3.5 / 100);
}

int LargestViewWidth()
{
    return int(screenWidth * 0.8);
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

static void DrawColourStrip(int w, const ImageRecord *record)
{
    int colours = std::max<int>(record->colours, 1);
    int stripe = int(double(w - 2) / colours + 1);
    int x = 3;
    int end = viewWidth + 3;
    for (int i = record->paletteBase; i < record->paletteBase + colours && x < end; i++) {
        setcolor(i);
        for (int s = 0; s < stripe && x < end; s++, x++)
            line(x, 3, x, FRAME_MARGIN + titleHeight - 1);
    }
}

static void DrawTitle(int w, int h, const char *name, const ImageRecord *record, int width)
{
    char text[320];
    std::snprintf(text, sizeof text, "%s [%dx%d] %d colours", name ? name : "", w, h,
                  int(record->colours));
    ToLowerInPlace(text);
    int textWidth = textwidth(text);
    if (textWidth > width) {
        long keep = long(std::strlen(text)) * width / textWidth - 1;
        text[std::max(keep, 0L)] = 0;
    }
    setcolor(brightestColour);
    outtextxy(FRAME_MARGIN + 10, FRAME_MARGIN + (titleHeight - textheight(text)) / 2, text);
}

int DrawViewFrame(int w, int h, const char *name, const ImageRecord *record)
{
    // A picture of less than one pixel still gets a view of one.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (settings.fullScreen) {
        viewLeft = viewTop = 0;
        viewWidth = uint16_t(w >= screenWidth ? screenWidth - 1 : w);
        viewLastRow = uint16_t(h >= screenHeight ? screenHeight - 1 : h);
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

static void ClearViewArea()
{
    setviewport(0, 0, viewWidth + 10, screenHeight - 1, 1);
    clearviewport();
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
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
};

// Magnification 1: the block's rows below the scroll position in one putimage.
static void DrawBlockRows(const uint8_t *pixels, int rows, int width, DrawState &d)
{
    int first = 0;
    while (first < rows && --d.skip > 0)
        first++;
    int n = rows - first;
    if (n <= 0)
        return;
    int height = std::min(n, viewLastRow - d.screenRow + 1);
    uint8_t *out = pictureBuffer + 4;
    for (int r = 0; r < height; r++)
        std::memcpy(out + r * viewWidth, pixels + (first + r) * width + scrollX, viewWidth);
    SetPictureHeader(pictureBuffer, viewWidth, height);
    putimage(viewLeft, viewTop + d.screenRow, pictureBuffer, COPY_PUT);
    d.screenRow += n;
}

static void DrawZoomedRows(const uint8_t *pixels, int rows, int width, int f, DrawState &d)
{
    uint8_t *out = rowPicture + 4;
    for (int r = 0; r < rows && d.screenRow < viewLastRow; r++) {
        if (--d.skip > 0)
            continue;
        if (f == 0 && r % 2 != 0)
            continue;
        BuildRow(pixels + r * width, width, f, out);
        SetPictureHeader(rowPicture, viewWidth, 1);
        for (int k = 0; k < std::max(f, 1); k++, d.screenRow++)
            if (d.screenRow < viewLastRow)
                putimage(viewLeft, viewTop + d.screenRow, rowPicture, COPY_PUT);
    }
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
    int width = record->width, height = record->height;
    double zoom = zoomFactor;
    DrawViewFrame(int(width * zoom), int(height * zoom), record->name, record);
    scrollY = Clamp16(long(scrollY) + dy);
    scrollX = Clamp16(long(scrollX) + dx);
    ClampScroll(width, height, zoom);

    int f = zoom < 1 ? 0 : int(zoom);
    DrawState d = {scrollY, 0};
    for (int k = 0; k < record->blockCount && d.screenRow < viewLastRow; k++) {
        int rows = RowsInBlock(width, height, k);
        int bytes = rows * width;
        if (rows <= 0 || ReadBuf(record->blocks[k], blockBuffer, 0, unsigned(bytes)) != bytes) {
            lastError = ERR_READ;
            return -1;
        }
        if (f == 1)
            DrawBlockRows(blockBuffer, rows, width, d);
        else
            DrawZoomedRows(blockBuffer, rows, width, f, d);
    }
    pictureChanged = true;
    return 0;
}

int ZoomKey(int key)
{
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
    char text[32];
    if (zoomFactor > 0.5f)
        std::snprintf(text, sizeof text, "Zoom at %d", int(zoomFactor));
    else
        std::snprintf(text, sizeof text, "Zoom at 0.5");
    ShowMessage(text);
    clearView = 1;
    if (DrawView(CurrentRecord(), pendingDx, pendingDy) == -1)
        ShowMessage(ErrorText());
    return 0;
}
