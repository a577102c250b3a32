// Resize samples pixels along the rows, turns the result a quarter turn, samples along
// the former columns and turns it back, streaming rows between the row store, four
// working files and the output GIF. Each phase reports its time in seconds.
#include "commands/resize.h"

#include <fcntl.h>
#include <gif_lib.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "base/screen.h"
#include "base/settings.h"
#include "commands/adjust.h"
#include "commands/flips.h"
#include "commands/save.h"
#include "commands/workfile.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/beep.h"
#include "ui/dialog.h"
#include "ui/dosname.h"
#include "ui/message.h"
#include "view/colour.h"
#include "view/view.h"

int CommonDivisor(int a, int b)
{
    int smaller = int16_t(a) < int16_t(b) ? int16_t(a) : int16_t(b);
    for (int i = smaller - 1; i >= 2; i--)
        if (a % i == 0 && b % i == 0)
            return i;
    return 1;
}

int RowWrite(RowWriter &writer, int fd, const uint8_t *bytes, int n)
{
    if (n > ROW_WRITER_BYTES) {
        if (RowFlush(writer, fd) < 0 || !WriteAll(fd, bytes, size_t(n)))
            return -1;
        return n;
    }
    if (writer.fill + n > ROW_WRITER_BYTES && RowFlush(writer, fd) < 0)
        return -1;
    std::memcpy(writer.buffer + writer.fill, bytes, size_t(n));
    writer.fill += n;
    return n;
}

int RowFlush(RowWriter &writer, int fd)
{
    int fill = writer.fill;
    writer.fill = 0;
    return fill == 0 || WriteAll(fd, writer.buffer, size_t(fill)) ? 0 : -1;
}

// The reduced ratio target / source, halved until every product of an output index
// and the source side stays below 65536.
SampleRatio SpeedRatio(int source, int target)
{
    int g = CommonDivisor(source, target);
    SampleRatio r = {unsigned(target / g), unsigned(source / g)};
    while (uint32_t(target) * r.denominator > 65535u) {
        r.numerator /= 2;
        r.denominator /= 2;
    }
    if (r.numerator == 0)
        r.numerator = 1;
    return r;
}

// The halved ratio can point past the last source pixel: that pixel is taken then.
void SampleIndices(int source, int target, char option, uint16_t *indices)
{
    SampleRatio r = SpeedRatio(source, target);
    for (int k = 0; k < target; k++) {
        unsigned i;
        if (option == 'p')
            i = unsigned(uint32_t(source) * uint32_t(k) / uint32_t(target));
        else
            i = uint16_t(uint16_t(k * r.denominator) / r.numerator);
        indices[k] = uint16_t(i < unsigned(source) ? i : unsigned(source - 1));
    }
}

// --- ResizeGif ---

// Everything a run holds open; a failed run lets go of all of it before it returns.
struct ResizeRun {
    GifOutput output;
    WorkFile data[4];
    RowWriter writer;
    uint8_t block[BLOCK_CAPACITY];
    uint8_t input[MAX_IMAGE_SIDE], row[MAX_IMAGE_SIDE];
    uint16_t columns[MAX_IMAGE_SIDE], rows[MAX_IMAGE_SIDE];
    long start, total;
};

static ResizeRun run;

static void CleanUp()
{
    AbandonGifOutput(run.output);
    for (WorkFile &file : run.data)
        RemoveWorkFile(file);
    run.writer.fill = 0;
}

static int Fail(int code)
{
    if (code)
        lastError = uint8_t(code);
    CleanUp();
    return -1;
}

// Shows the seconds of the phase that ends now, or with total set the sum of all.
static void ShowPhase(const char *format, bool total = false)
{
    long now = PlatformSeconds();
    int seconds = int16_t(now - run.start);
    run.total += seconds;
    run.start = now;
    char text[40];
    std::snprintf(text, sizeof text, format, total ? int16_t(run.total) : seconds);
    ShowMessage(text);
}

static void Sample(const uint8_t *in, uint8_t *out, const uint16_t *indices, int n)
{
    for (int k = 0; k < n; k++)
        out[k] = in[indices[k]];
}

// The image's rows, each scaled to width pixels, into data1.
static int HorizontalPass(const ImageRecord *record, int width)
{
    int fd = run.data[0].fd;
    for (int k = 0; k < record->blockCount; k++) {
        int rows = RowsInBlock(record->width, record->height, k);
        int bytes = rows * record->width;
        if (ReadBuf(record->blocks[k], run.block, 0, unsigned(bytes)) != bytes)
            return Fail(ERR_READ);
        for (int r = 0; r < rows; r++) {
            Sample(run.block + r * record->width, run.row, run.columns, width);
            if (RowWrite(run.writer, fd, run.row, width) < 0)
                return Fail(ERR_WRITE);
        }
        PlatformCheckInterrupt();
    }
    return RowFlush(run.writer, fd) < 0 ? Fail(ERR_WRITE) : 0;
}

// The turned rows (the former columns, sourceRows long), each scaled to height pixels,
// from data2 into data3.
static int VerticalPass(int width, int sourceRows, int height)
{
    int in = run.data[1].fd, out = run.data[2].fd;
    for (int k = 0; k < width; k++) {
        if (!ReadAll(in, run.input, size_t(sourceRows)))
            return Fail(ERR_READ);
        Sample(run.input, run.row, run.rows, height);
        if (RowWrite(run.writer, out, run.row, height) < 0)
            return Fail(ERR_WRITE);
        if (k % 256 == 0)
            PlatformCheckInterrupt();
    }
    return RowFlush(run.writer, out) < 0 ? Fail(ERR_WRITE) : 0;
}

// The finished rows of data4 into the GIF, as many whole rows a call as a block holds.
static int OutputPass(int width, int height)
{
    int fd = run.data[3].fd;
    int band = BLOCK_CAPACITY / width;
    for (int y = 0; y < height; y += band) {
        int rows = height - y < band ? height - y : band;
        if (!ReadAll(fd, run.block, size_t(rows) * width))
            return Fail(ERR_READ);
        if (EGifPutLine(run.output.gif, run.block, rows * width) != GIF_OK)
            return Fail(ERR_WRITE);
        PlatformCheckInterrupt();
    }
    return 0;
}

static int Turn(WorkFile &from, WorkFile &to, int width, int height, int direction)
{
    if (!Rewind(from))
        return Fail(ERR_READ);
    if (RotateFile(width, height, from.fd, to.fd, STORE_EMS, direction) < 0)
        return Fail(0);
    ShowPhase("Rotate %ds");
    RemoveWorkFile(from);
    return Rewind(to) ? 0 : Fail(ERR_READ);
}

static int OpenWorkFiles()
{
    static const char *const stems[4] = {"data1", "data2", "data3", "data4"};
    std::string directory = WorkDirectory();
    for (int i = 0; i < 4; i++)
        if (!CreateWorkFile(run.data[i], directory, stems[i], "tmp"))
            return Fail(ERR_OPEN);
    return 0;
}

int ResizeGif(const char *source, const char *output, const ImageRecord *record, int width,
              int height, char option)
{
    CleanUp();
    if (width > MAX_IMAGE_SIDE) {
        ShowMessage("X too big!");
        PlatformDelay(100);
        return -1;
    }
    if (height > MAX_IMAGE_SIDE) {
        ShowMessage("Y too big!");
        return -1;
    }
    if (!record || width < 1 || height < 1)
        return -1;
    GifFileType *in = OpenGifCopy(source, run.output, output);
    if (!in)
        return -1;
    SampleIndices(record->width, width, option, run.columns);
    SampleIndices(record->height, height, option, run.rows);
    if (CopyGifHeader(in, run.output, record, width, height) < 0)
        return Fail(0);
    run.start = PlatformSeconds();
    run.total = 0;
    if (OpenWorkFiles() < 0 || HorizontalPass(record, width) < 0)
        return -1;
    ShowPhase("Horz scale %ds");
    if (Turn(run.data[0], run.data[1], width, record->height, COUNTER_CLOCKWISE) < 0)
        return -1;
    if (VerticalPass(width, record->height, height) < 0)
        return -1;
    ShowPhase("Vert scale %ds");
    RemoveWorkFile(run.data[1]);
    if (Turn(run.data[2], run.data[3], height, width, CLOCKWISE) < 0)
        return -1;
    if (OutputPass(width, height) < 0)
        return -1;
    RemoveWorkFile(run.data[3]);
    ShowPhase("Total %ds", true);
    return CloseGifOutput(run.output);
}

// --- The command ---

// A whole number of the entry, read as "%d" reads it but without its overflow: a number
// too large for a long reads as the largest (or smallest) one and so stays out of range.
static bool ReadSize(const char **text, long *value)
{
    char *end = nullptr;
    *value = std::strtol(*text, &end, 10);
    if (end == *text)
        return false;
    *text = end;
    return true;
}

// After the sizes: the name (the next word) and the first letter of the word after it,
// as "%s%1s" would read them into name's size.
static void ReadNameAndOption(const char *rest, char *name, size_t size, char letter[2])
{
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (blank(*rest))
        rest++;
    size_t n = 0;
    for (; rest[n] && !blank(rest[n]) && n + 1 < size; n++)
        name[n] = rest[n];
    name[n] = 0;
    rest += n;
    while (blank(*rest))
        rest++;
    letter[0] = *rest;
    letter[1] = 0;
}

static void ShowInBox(int width, const char *text)
{
    char entry[PROMPT_BUFFER] = "";
    PromptText(width, text, entry, PROMPT_SHOW);
}

void Resize()
{
    if (diskFull) {
        ShowMessage("Disk is full!");
        return;
    }
    ImageRecord *record = CurrentRecord();
    if (!record) {
        Beep(BEEP_ERROR);
        return;
    }
    LoadInterfaceColours();
    int box = screenWidth * 70 / 100;
    bool longNames = settings.longNames;
    char entry[LONG_NAME_BUFFER + 16] = "";
    if (PromptText(box, "Width Height OutFile [S/P] ?  ", entry,
                   longNames ? PROMPT_LONG : PROMPT_EDIT,
                   longNames ? int(sizeof entry) : RESIZE_ENTRY) == 0)
        return CloseDialogAndRedraw(record);
    const char *rest = entry;
    long width = 0, height = 0;
    char name[sizeof entry] = "", letter[2] = "";
    bool sized = ReadSize(&rest, &width) && ReadSize(&rest, &height);
    if (sized)
        ReadNameAndOption(rest, name, sizeof name, letter);
    char text[LONG_NAME_BUFFER + 160];     // a whole long name fits
    if (!sized || width < RESIZE_MIN || width > MAX_IMAGE_SIDE || height < RESIZE_MIN ||
        height > MAX_IMAGE_SIDE) {
        std::snprintf(text, sizeof text, "Size should be in <10, 10>..<%d, %d>", MAX_IMAGE_SIDE,
                      MAX_IMAGE_SIDE);
        ShowInBox(box, text);
        return CloseDialogAndRedraw(record);
    }
    char option = std::tolower(static_cast<unsigned char>(letter[0])) == 'p' ? 'p' : 's';
    if (!TypedNameValid(name, text, sizeof text)) {
        ShowInBox(box, text);
        return CloseDialogAndRedraw(record);
    }
    ShowInBox(box, option == 'p' ? "Use PRECISION priority option ..." : "Use SPEED priority option ...");
    PlatformDelay(1000);
    std::snprintf(text, sizeof text, "Making file %s W = %ld, H = %ld Option = %c ...", name,
                  width, height, option);
    ShowInBox(box, text);
    if (ResizeGif(imageTable.names[imageTable.current], name, record, int(width), int(height),
                  option) == -1)
        ShowMessage(ErrorText());
    ShowInBox(box, "Use OPEN to load this image");
    PlatformDelay(2000);
    CloseDialogAndRedraw(record);
}
