// Saving the current image and dumping the view area to GIF files, and the parts of
// GIF output that the resize shares: the output colour table and the header copy.
#pragma once
#include <cstdint>
#include <string>

#include "commands/workfile.h"

struct ImageRecord;
struct GifFileType;

enum OutputMode { MODE_SAVE = 0, MODE_DUMP = 1 };

extern bool dumpMode;                       // Ctrl+D: the Save command dumps the view
extern int dumpCounter;                     // the number of the last dump

// A GIF being written: under a working name beside the target until it is complete.
struct GifOutput {
    GifFileType *gif = nullptr;
    WorkFile file;
    std::string target;
};

// 768 bytes (256 RGB triples) from the record's colours with the adjustment applied,
// or none with lastError 1. The caller frees it.
uint8_t *OutputColourMap(const ImageRecord *record);
// A GIF87a encoder writing beside target; false (lastError 5) when it cannot be made.
bool OpenGifOutput(GifOutput &output, const char *target);
// Finishes the file and puts it in the target's place; -1 (lastError 3) on failure.
int CloseGifOutput(GifOutput &output);
void AbandonGifOutput(GifOutput &output);   // the target stays as it was
// Writes a logical screen of width x height with the source's colour resolution and
// background and the record's adjusted colour table, copies the first sub-block of each
// extension before the source's first image but its application extensions, which it
// leaves out, and describes a width x height image at 0,0. The first image's graphic
// control block goes just before it, its transparent index the register that the
// written pixels hold where that image is transparent, or none. Closes the source.
// 0, or -1.
int CopyGifHeader(GifFileType *source, GifOutput &output, const ImageRecord *record,
                  int width, int height);
// The bits per pixel of the colour table: the source's, raised until the image's
// registers fit.
int OutputBits(int sourceBits, int registers);

// The source GIF (a regular file only) opened for reading and the output to target
// begun; nullptr, with lastError set and nothing left open, when either fails.
GifFileType *OpenGifCopy(const char *source, GifOutput &output, const char *target);
int SaveGif(const ImageRecord *record, const char *source, const char *output, int mode);
int CaptureView(GifFileType *output, int width, int height);
// The dialog box goes, the image's own palette (or the grey one) comes back and the
// view is drawn again.
void CloseDialogAndRedraw(ImageRecord *record);
void Save();                                // the menu command, and the dump
void ResetSave();
