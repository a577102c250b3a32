// Image records, their block layout in the row store, and the image table.
#pragma once
#include <cstdint>

#include "store/rowstore.h"

constexpr int MAX_IMAGES = 150;             // entries by default; settings.fileLimit rules
constexpr int MAX_IMAGE_SIDE = 3000;        // the widest and tallest image, in pixels
constexpr int BLOCK_CAPACITY = BUF_CAPACITY;    // a block fills at most one buffer
// The largest square image in blocks of BLOCK_CAPACITY div MAX_IMAGE_SIDE rows: 300 of 10.
constexpr int MAX_BLOCKS = MAX_IMAGE_SIDE / (BLOCK_CAPACITY / MAX_IMAGE_SIDE);

struct ColourMap {
    uint8_t rgb[256][3];                    // 8-bit channels as in the file
};

struct ImageRecord {
    const char *name;                       // the table's text; not owned
    uint8_t paletteBase;
    uint8_t compressed;
    ColourMap *colourMap;
    uint16_t width;
    uint16_t height;
    uint16_t colours;
    uint8_t darkest;
    uint8_t brightest;
    uint16_t blockCount;
    int16_t blocks[MAX_BLOCKS];             // row-store handles in row order; 0 empty
    uint8_t still = 0;                      // its whole file was read: one image, no animation
    uint8_t edited = 0;                     // its stored pixels were changed: it stays still
};

// Block layout: block k holds rows k*R' .. of R' rows each, the last one the rest.
int RowsPerBlock(int width, int height);    // R' = min(BLOCK_CAPACITY div width, height)
int BlockCount(int width, int height);
int RowsInBlock(int width, int height, int k);

enum ImageState : uint8_t { NotLoaded = 0, Loaded = 1, Unloadable = 2 };

// The entries live in tables of `capacity` entries: fixed ones of MAX_IMAGES, or ones
// allocated to a larger settings.fileLimit.
struct ImageTable {
    ImageRecord **records;
    char **names;
    ImageState *states;
    bool *marked;                           // the user's marks, kept with their entries
    int capacity;
    int count;
    int current;
    int previous;
    int backgroundIndex;                    // -1: no background load
};

extern ImageTable imageTable;
// Empties the table and gives it room for settings.fileLimit entries (MAX_IMAGES when
// that much cannot be allocated).
void ResetImageTable();
ImageRecord *CurrentRecord();               // records[current] when Loaded, else none
void AddImage(char *name, ImageRecord *record);     // Loaded with a record, else NotLoaded
void RemoveImage(int index);                // entries above move down; current follows
void ReleaseImage(ImageRecord *record);     // frees its blocks, colour map and itself
void UnloadImage(int index);                // its record released: NotLoaded, to be read again
