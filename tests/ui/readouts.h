// Readout pictures: colour i is (i, 255 - i, 7), so the colour readout of a click on the
// picture ("c (r,g,b)" on the message line) names the index under the pointer.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"

inline TestGif ReadoutGif(int width, int height, int (*index)(int x, int y))
{
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.bitsPerPixel = 8;
    for (int i = 0; i < 256; i++)
        gif.colours.insert(gif.colours.end(), {uint8_t(i), uint8_t(255 - i), 7});
    gif.pixel = index;
    return gif;
}

inline int Column(int x, int) { return x % 256; }
inline int Row(int, int y) { return y % 256; }

// The index a trace event (without its time) reads out, or -1 for another event.
inline int ReadoutIndex(const std::string &event)
{
    int c, red, green, blue;
    char end;
    if (std::sscanf(event.c_str(), "message %d (%d,%d,%d%c", &c, &red, &green, &blue, &end) ==
            5 && end == ')' && green == 255 - red && blue == 7)
        return red;
    return -1;
}

// The index of every readout of a run, in order.
inline std::vector<int> Readouts(const RunResult &r)
{
    std::vector<int> indices;
    for (const std::string &event : r.trace)
        if (int index = ReadoutIndex(event); index >= 0)
            indices.push_back(index);
    return indices;
}

// The same from the text of a trace file, whose lines begin with the time.
inline std::vector<int> Readouts(const std::string &traceText)
{
    std::vector<int> indices;
    std::istringstream in(traceText);
    for (std::string line; std::getline(in, line);) {
        size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        if (int index = ReadoutIndex(line.substr(space + 1)); index >= 0)
            indices.push_back(index);
    }
    return indices;
}
