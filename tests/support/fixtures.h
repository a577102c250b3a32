// Small GIF files made for tests, and reading snapshots back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TestGif {
    int width = 16, height = 16;
    int bitsPerPixel = 4;                       // colour table of 2^bits entries
    std::vector<uint8_t> colours;               // rgb triples; missing ones are a grey ramp
    std::function<int(int x, int y)> pixel;     // default: (x + y) mod colours
    bool interlaced = false;                    // rows stored by the four passes
    bool globalTable = true;
    std::vector<uint8_t> localColours;          // non-empty: a local table of the image
    bool comment = false;                       // a comment extension before the image
};

bool WriteTestGif(const std::string &path, const TestGif &gif);
// A 256-colour grey-ramp picture with the pixels given.
bool WritePixelGif(const std::string &path, int width, int height,
                   const std::function<int(int x, int y)> &pixel);

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;                // colour indices
    std::vector<uint8_t> palette;               // 256 x 3, as in the file
};
bool ReadGifPicture(const std::string &path, Picture &picture);

// A screenshot read from binary PPM (as `import ... ppm:-` prints it), 8 bits a channel.
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> data;
    int Sum(int x, int y) const
    {
        const uint8_t *p = &data[(size_t(y) * width + x) * 3];
        return p[0] + p[1] + p[2];
    }
};
bool ReadPpm(const std::string &text, Rgb &image);
