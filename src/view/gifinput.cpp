/*
 * Feeds giflib from a caller's buffer through a read callback, and keeps enough count to tell the
 * file offset of the next unread byte. The GifInput is giflib's user data, so it and its buffer
 * must stay in place until CloseGifInput. Seeking moves the descriptor and discards the buffered
 * bytes together.
 */
#include "view/gifinput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"

static int ReadInput(GifFileType *gif, GifByteType *bytes, int count)
{
    GifInput &in = *static_cast<GifInput *>(gif->UserData);
    int done = 0;
    while (done < count) {
        // A request may span refills: with 30 bytes left and 100 wanted, 30 are copied, the buffer
        // is filled again and 70 follow.
        if (in.next == in.end) {
            ssize_t got = read(in.fd, in.buffer, size_t(in.size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;                      // giflib reports the short read
            // Moved only after a successful read, so at the end of the file the position stays
            // right.
            in.base += in.end;
            in.next = 0;
            in.end = int(got);
        }
        int take = std::min(count - done, in.end - in.next);
        std::memcpy(bytes + done, in.buffer + in.next, size_t(take));
        in.next += take;
        done += take;
    }
    return done;
}

GifFileType *OpenGifInput(GifInput &in, const char *name, uint8_t *buffer, int size)
{
    in = GifInput();
    in.buffer = buffer;
    in.size = size;
    in.fd = PlatformOpenRegular(name, O_RDONLY);
    if (in.fd < 0)
        return nullptr;
    int error = 0;
    // DGifOpen already reads the file's header through ReadInput, so the descriptor and buffer are
    // set before it.
    GifFileType *gif = DGifOpen(&in, ReadInput, &error);
    if (!gif) {
        close(in.fd);
        in = GifInput();
    }
    return gif;
}

void CloseGifInput(GifInput &in, GifFileType *&gif)
{
    int error = 0;
    if (gif)
        DGifCloseFile(gif, &error);
    gif = nullptr;
    // giflib has only the callback, so the descriptor is closed here.
    if (in.fd >= 0)
        close(in.fd);
    in = GifInput();
}

int64_t GifInputPosition(const GifInput &in)
{
    return in.base + in.next;
}

bool SeekGifInput(GifInput &in, int64_t offset)
{
    if (lseek(in.fd, off_t(offset), SEEK_SET) != off_t(offset))
        return false;
    in.base = offset;
    // An empty buffer forces a read at the next request, and adding an end of 0 leaves base at the
    // offset.
    in.next = in.end = 0;
    return true;
}

bool SkipSubBlocks(GifFileType *gif, GifByteType *data)
{
    // giflib sets data to null at the block that ends the extension.
    while (data)
        if (DGifGetExtensionNext(gif, &data) != GIF_OK)
            return false;
    return true;
}

bool SkipExtension(GifFileType *gif)
{
    int code = 0;
    GifByteType *data = nullptr;
    return DGifGetExtension(gif, &code, &data) == GIF_OK && SkipSubBlocks(gif, data);
}

int InterlacedRow(int n, int height)
{
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
        // Rows in this pass, rounded up: height 10 gives 2, 1, 2 and 5. For n = 4 the first two
        // passes take off 3, and the remaining 1 gives row 2 + 1 * 4 = 6.
        int rows = height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
        if (n < rows)
            return start[pass] + n * step[pass];
        n -= rows;
    }
    // An n past the image gives its last row.
    return height - 1;
}
