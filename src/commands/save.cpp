// Saving writes the whole current image at its zoom factor; the dump writes the view
// area exactly as shown to the next "rama%d.gif". Both copy the header of the image's
// own source file and give the image's colours with the adjustment applied. The logical
// screen of a file written is the size of the image written, the image at 0,0 in it:
// a turned or resized picture inside the source's screen would be cropped by readers.
#include "commands/save.h"

#include <fcntl.h>
#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "base/screen.h"
#include "base/settings.h"
#include "commands/adjust.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/beep.h"
#include "ui/dialog.h"
#include "ui/dosname.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "view/colour.h"
#include "view/gifinput.h"
#include "view/fit.h"
#include "view/view.h"

bool dumpMode;
int dumpCounter;

void ResetSave()
{
    dumpMode = false;
    dumpCounter = 0;
}

uint8_t *OutputColourMap(const ImageRecord *record)
{
    uint8_t *table = static_cast<uint8_t *>(std::malloc(768));
    if (!table) {
        lastError = ERR_OUT_OF_MEMORY;
        return nullptr;
    }
    std::memcpy(table, record->colourMap->rgb, 768);
    int end = record->paletteBase + record->colours;
    for (int i = record->paletteBase; i < end && i < 256; i++)
        AdjustedColour(table + i * 3, table + i * 3);
    return table;
}

int OutputBits(int sourceBits, int registers)
{
    int bits = sourceBits < 1 ? 1 : sourceBits;
    while (bits < 8 && (1 << bits) < registers)
        bits++;
    return bits;
}

// --- The output file ---

static std::string DirectoryOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

static std::string BaseOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool OpenGifOutput(GifOutput &output, const char *target)
{
    AbandonGifOutput(output);
    output.target = target;
    // A working file of this run (the row store's buffer file, say) is no place for a
    // picture: the run would remove it at its end.
    if (PlatformIsWorkingFile(target)) {
        lastError = ERR_OPEN;
        return false;
    }
    if (!CreateWorkFile(output.file, DirectoryOf(target), BaseOf(target).c_str(), "tmp")) {
        lastError = ERR_OPEN;
        return false;
    }
    int error = 0;
    output.gif = EGifOpenFileHandle(output.file.fd, &error);
    if (!output.gif) {
        RemoveWorkFile(output.file);
        lastError = ERR_OPEN;
        return false;
    }
    output.file.fd = -1;                    // giflib owns the descriptor now
    EGifSetGifVersion(output.gif, false);
    return true;
}

void AbandonGifOutput(GifOutput &output)
{
    int error = 0;
    if (output.gif)
        EGifCloseFile(output.gif, &error);
    output.gif = nullptr;
    RemoveWorkFile(output.file);
}

int CloseGifOutput(GifOutput &output)
{
    int error = 0;
    int closed = EGifCloseFile(output.gif, &error);
    output.gif = nullptr;
    if (closed != GIF_OK || !CommitWorkFile(output.file, output.target)) {
        RemoveWorkFile(output.file);
        lastError = ERR_WRITE;
        return -1;
    }
    return 0;
}

// A write that giflib could not make is the disk's: "Write fail". Other giflib
// failures leave the code as it is.
static int GifWriteFailed(GifOutput &output)
{
    int error = output.gif ? output.gif->Error : 0;
    if (error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_DISK_IS_FULL ||
        error == E_GIF_ERR_CLOSE_FAILED)
        lastError = ERR_WRITE;
    return -1;
}

// --- The header copy ---

static int PutScreen(GifFileType *source, GifOutput &output, const ImageRecord *record,
                     int width, int height)
{
    uint8_t *table = OutputColourMap(record);
    if (!table)
        return -1;
    int sourceBits = source->SColorMap ? source->SColorMap->BitsPerPixel : 1;
    int bits = OutputBits(sourceBits, record->paletteBase + record->colours);
    ColorMapObject *map = GifMakeMapObject(1 << bits, nullptr);
    if (!map) {
        std::free(table);
        lastError = ERR_OUT_OF_MEMORY;
        return -1;
    }
    for (int i = 0; i < map->ColorCount; i++)
        map->Colors[i] = {table[i * 3], table[i * 3 + 1], table[i * 3 + 2]};
    std::free(table);
    int result = EGifPutScreenDesc(output.gif, width, height, source->SColorResolution,
                                   source->SBackGroundColor, map);
    GifFreeMapObject(map);
    return result == GIF_OK ? 0 : GifWriteFailed(output);
}

// The graphic control block read before the source's first image, held until that
// image's table is known: its transparent index must name what the written pixels hold.
struct HeldControl {
    bool held = false;
    GraphicsControlBlock block;
};

// The extension's code and its first data sub-block; the other sub-blocks are dropped.
// Two kinds differ. An application extension's first sub-block is only its name, its
// data is in the sub-blocks after it: it is left out, since what it says (the loop
// count of an animation, metadata) is of the source file, not of the one image written.
// A graphic control block is held for the image descriptor.
static int CopyExtension(GifFileType *source, GifOutput &output, HeldControl &control)
{
    int code = 0;
    GifByteType *data = nullptr;
    if (DGifGetExtension(source, &code, &data) != GIF_OK)
        return -1;
    if (code == GRAPHICS_EXT_FUNC_CODE) {
        // A block of another length says nothing giflib can read, and is left out.
        control.held = data && DGifExtensionToGCB(data[0], data + 1, &control.block) == GIF_OK;
    } else if (code != APPLICATION_EXT_FUNC_CODE) {
        bool ok = EGifPutExtensionLeader(output.gif, code) == GIF_OK;
        if (ok && data && data[0] > 0)
            ok = EGifPutExtensionBlock(output.gif, data[0], data + 1) == GIF_OK;
        ok = ok && EGifPutExtensionTrailer(output.gif) == GIF_OK;
        if (!ok)
            return GifWriteFailed(output);
    }
    return SkipSubBlocks(source, data) ? 0 : -1;
}

static bool SameColour(const uint8_t *rgb, const GifColorType &c)
{
    return rgb[0] == c.Red && rgb[1] == c.Green && rgb[2] == c.Blue;
}

// The register of the record's colours [first, end) that holds the colour, or -1.
static int RegisterOf(const ImageRecord *record, int first, int end, const GifColorType &c)
{
    for (int r = first; r < end; r++)
        if (SameColour(record->colourMap->rgb[r], c))
            return r;
    return -1;
}

// Whether the record's colours are those of the table: the loader keeps a table in
// place, or puts each of its distinct colours once in the top registers (compressed).
// The composed frame of an animation whose frames' tables were merged into one
// palette has other colours.
static bool ColoursAreTable(const ImageRecord *record, const ColorMapObject *map, int count)
{
    const auto &rgb = record->colourMap->rgb;
    if (!record->compressed) {
        for (int i = 0; i < count; i++)
            if (!SameColour(rgb[i], map->Colors[i]))
                return false;
        return record->colours == count;
    }
    int first = record->paletteBase, end = std::min(256, first + int(record->colours));
    bool used[256] = {};
    for (int i = 0; i < count; i++) {
        int r = RegisterOf(record, first, end, map->Colors[i]);
        if (r < 0)
            return false;
        used[r] = true;
    }
    for (int r = first; r < end; r++)
        if (!used[r])
            return false;
    return true;
}

// The register that the written pixels hold exactly where the source's first image is
// transparent, or -1 when there is none. Pixels are written as the loader stored them:
// the file's values, or with the table compressed their colour's register, which a
// transparent entry shares with every entry of the same colour.
static int TransparentRegister(const GifFileType *source, const ImageRecord *record, int index)
{
    const ColorMapObject *map = source->Image.ColorMap ? source->Image.ColorMap : source->SColorMap;
    if (index < 0 || !map || !map->Colors || !record->colourMap)
        return -1;
    int count = std::min(map->ColorCount, 256);
    if (index >= count || !ColoursAreTable(record, map, count))
        return -1;
    if (!record->compressed)
        return index;
    int first = record->paletteBase, end = std::min(256, first + int(record->colours));
    int found = RegisterOf(record, first, end, map->Colors[index]);
    for (int i = 0; i < count; i++)
        if (i != index && SameColour(record->colourMap->rgb[found], map->Colors[i]))
            return -1;
    return found;
}

static int PutControl(GifOutput &output, GraphicsControlBlock block, int transparent)
{
    block.TransparentColor = transparent;
    GifByteType bytes[4];
    EGifGCBToExtension(&block, bytes);
    if (EGifPutExtension(output.gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes) != GIF_OK)
        return GifWriteFailed(output);
    return 0;
}

// The rows of the row store are always in display order, and the record's colour map,
// now the global table, describes them: the image goes out without interlacing and
// without the source's local table, filling the screen from its top-left corner.
static int CopyImageDesc(GifFileType *source, GifOutput &output, const ImageRecord *record,
                         const HeldControl &control, int width, int height)
{
    if (DGifGetImageDesc(source) != GIF_OK)
        return -1;
    if (control.held &&
        PutControl(output, control.block,
                   TransparentRegister(source, record, control.block.TransparentColor)) < 0)
        return -1;
    if (EGifPutImageDesc(output.gif, 0, 0, width, height, false, nullptr) != GIF_OK)
        return GifWriteFailed(output);
    return 0;
}

int CopyGifHeader(GifFileType *source, GifOutput &output, const ImageRecord *record,
                  int width, int height)
{
    int error = 0;
    int result = PutScreen(source, output, record, width, height);
    HeldControl control;
    bool described = false;
    while (result == 0 && !described) {
        GifRecordType type;
        if (DGifGetRecordType(source, &type) != GIF_OK) {
            result = -1;
        } else if (type == EXTENSION_RECORD_TYPE) {
            result = CopyExtension(source, output, control);
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            result = CopyImageDesc(source, output, record, control, width, height);
            described = result == 0;
        } else if (type == TERMINATE_RECORD_TYPE) {
            lastError = ERR_MISC;           // the file no longer holds an image
            result = -1;
        }
    }
    if (DGifCloseFile(source, &error) != GIF_OK && result == 0)
        result = -1;
    return result;
}

// --- SaveGif ---

static void ShowProgress(long done, long total)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld%c", long(uint32_t(done) * 100u / uint32_t(total)), '%');
    ShowMessage(text);
}

// Every source pixel repeated zoom times side by side, each row zoom times.
static int PutZoomedRows(GifOutput &output, const uint8_t *pixels, int rows, int width,
                         int zoom, uint8_t *line)
{
    for (int r = 0; r < rows; r++) {
        const uint8_t *row = pixels + r * width;
        uint8_t *out = line;
        for (int x = 0; x < width; x++)
            for (int k = 0; k < zoom; k++)
                *out++ = row[x];
        for (int k = 0; k < zoom; k++)
            if (EGifPutLine(output.gif, line, width * zoom) != GIF_OK)
                return GifWriteFailed(output);
    }
    return 0;
}

static int PutStoredImage(GifOutput &output, const ImageRecord *record, int zoom)
{
    static uint8_t block[BLOCK_CAPACITY];
    uint8_t *line = zoom > 1 ? static_cast<uint8_t *>(std::malloc(size_t(record->width) * zoom))
                             : nullptr;
    if (zoom > 1 && !line) {
        lastError = ERR_OUT_OF_MEMORY;
        return -1;
    }
    int result = 0;
    long done = 0;
    for (int k = 0; k < record->blockCount && result == 0; k++) {
        int rows = RowsInBlock(record->width, record->height, k);
        int bytes = rows * record->width;
        if (ReadBuf(record->blocks[k], block, 0, unsigned(bytes)) != bytes) {
            lastError = ERR_READ;
            result = -1;
            break;
        }
        done += rows;
        if (zoom == 1)
            result = EGifPutLine(output.gif, block, bytes) == GIF_OK ? 0 : GifWriteFailed(output);
        else
            result = PutZoomedRows(output, block, rows, record->width, zoom, line);
        if (result == 0)
            ShowProgress(done, record->height);
    }
    std::free(line);
    return result;
}

int CaptureView(GifFileType *output, int width, int height)
{
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(4 + BLOCK_CAPACITY));
    if (!buffer) {
        lastError = ERR_OUT_OF_MEMORY;
        return 0;
    }
    int band = BLOCK_CAPACITY / width;
    for (int y = 0; y < height; y += band) {
        int rows = height - y < band ? height - y : band;
        getimage(viewLeft, viewTop + y, viewLeft + width - 1, viewTop + y + rows - 1, buffer);
        if (EGifPutLine(output, buffer + 4, width * rows) != GIF_OK) {
            std::free(buffer);
            lastError = ERR_WRITE;
            return 0;
        }
    }
    std::free(buffer);
    return 1;
}

GifFileType *OpenGifCopy(const char *source, GifOutput &output, const char *target)
{
    int error = 0;
    int fd = PlatformOpenRegular(source, O_RDONLY);
    GifFileType *in = fd >= 0 ? DGifOpenFileHandle(fd, &error) : nullptr;  // closes fd on failure
    if (!in) {
        lastError = ERR_OPEN;
        return nullptr;
    }
    if (!OpenGifOutput(output, target)) {
        DGifCloseFile(in, &error);
        return nullptr;
    }
    return in;
}

// The whole factor a save enlarges the picture by: the view's zoom, none below 1, and
// none in a fitted view, which saves the picture at its own size whatever it shows.
static int SavedZoom()
{
    return Fitting() || int(zoomFactor) < 1 ? 1 : int(zoomFactor);
}

int SaveGif(const ImageRecord *record, const char *source, const char *output, int mode)
{
    if (!record)
        return -1;
    int zoom = SavedZoom();
    int width = mode == MODE_DUMP ? viewWidth : record->width * zoom;
    // A dump takes every row the view draws, its last row included, within the screen.
    int height = mode == MODE_DUMP ? std::min(viewLastRow + 1, int(screenHeight) - viewTop)
                                   : record->height * zoom;
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        lastError = ERR_TOO_LARGE;
        return -1;
    }
    GifOutput out;
    GifFileType *in = OpenGifCopy(source, out, output);
    if (!in)
        return -1;
    int result = CopyGifHeader(in, out, record, width, height);
    if (result == 0 && mode == MODE_SAVE)
        result = PutStoredImage(out, record, zoom);
    if (result == 0 && mode == MODE_DUMP && !CaptureView(out.gif, width, height))
        result = GifWriteFailed(out);
    if (result == 0)
        return CloseGifOutput(out);
    AbandonGifOutput(out);
    return -1;
}

// --- The command ---

void CloseDialogAndRedraw(ImageRecord *record)
{
    bool panel = ClearDialog();
    if (greyMode)
        LoadGreyPalette(record);
    else
        LoadImagePalette(record, 6);
    if (DrawView(record, pendingDx, pendingDy) == -1)
        ShowMessage(ErrorText());
    if (panel)
        DrawPanel();
}

// The first word of the entry, up to the first blank.
static void FirstWord(const char *entry, char *word, size_t size)
{
    while (*entry == ' ')
        entry++;
    size_t n = 0;
    while (entry[n] && entry[n] != ' ' && n + 1 < size)
        n++;
    std::memcpy(word, entry, n);
    word[n] = 0;
}

static void PromptInBox(const char *text, char *entry)
{
    PromptText(textwidth(text) + 20, text, entry, PROMPT_SHOW);
}

// The box spans the view, but never so narrow that a whole name cannot be typed: a
// small picture has a small view.
static int NameBoxWidth(const char *prompt)
{
    int wanted = textwidth(prompt) + (PROMPT_BUFFER - 1) * textwidth("x") + 20;
    int width = viewWidth - 20 > wanted ? viewWidth - 20 : wanted;
    return width < screenWidth - 12 ? width : screenWidth - 12;
}

// The dialog of Save: the name typed, or "" when cancelled or refused.
static void AskName(const ImageRecord *record, char *entry, char *name, size_t size)
{
    LoadInterfaceColours();
    bool longNames = settings.longNames;
    if (PromptText(NameBoxWidth("Save to file : "), "Save to file : ", entry,
                   longNames ? PROMPT_LONG : PROMPT_EDIT,
                   longNames ? LONG_NAME_BUFFER : PROMPT_BUFFER) > 0) {
        FirstWord(entry, name, size);
        char text[LONG_NAME_BUFFER + 160];         // a whole long name fits
        if (!TypedNameValid(name, text, sizeof text)) {
            PromptInBox(text, entry);
            name[0] = 0;
            PlatformDelay(500);
        }
    }
    LoadImagePalette(record, record->colours);
}

void Save()
{
    ImageRecord *record = CurrentRecord();
    if (!record) {
        Beep(BEEP_ERROR);
        return;
    }
    char entry[LONG_NAME_BUFFER] = "";
    char name[LONG_NAME_BUFFER + 16] = "";
    int mode = dumpMode ? MODE_DUMP : MODE_SAVE;
    if (mode == MODE_SAVE)
        AskName(record, entry, name, sizeof name);
    else
        std::snprintf(name, sizeof name, "rama%d.gif", ++dumpCounter);
    if (name[0]) {
        int zoom = SavedZoom();
        if (mode == MODE_DUMP) {
            ShowMessage("Dumping ...");
        } else {
            char text[LONG_NAME_BUFFER + 160];     // a whole long name fits
            std::snprintf(text, sizeof text, "Writing file `%s' W = %d, H = %d ...", name,
                          record->width * zoom, record->height * zoom);
            PromptInBox(text, entry);
        }
        if (SaveGif(record, imageTable.names[imageTable.current], name, mode) == -1) {
            ShowMessage(lastError ? ErrorText() : "");
            PlatformDelay(500);
        }
        ShowMessage("");
    }
    if (mode == MODE_DUMP) {
        ShowMessage(name);
        return;
    }
    CloseDialogAndRedraw(record);
}
