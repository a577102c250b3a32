// The start-up file picker: a list of the names to mark and load, an animated figure
// and a window of short stories read from stories.rc beside the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int STORY_RECORD = 71;            // byte 0 unused, then a line ended by a zero
constexpr uint8_t STORY_BREAK = '@';        // byte 1 of a record that starts a story

// The stories file as the picker reads it: open while the picker runs, read a record at
// a time, so a file of any length is read to its end.
struct StoryFile {
    bool open = false;
    FILE *file = nullptr;
    long count = 0;                         // whole records; a piece at the end is none
    long next = 0;                          // the record read next
};

// Lets the user mark names of the list and load them: the marked names move, in list
// order, to the front and count becomes their number (the other names are freed).
// Escape frees them all and sets count to 0.
void RunFilePicker(char **names, int *count);
// One step of the figure and the story window, the figure centred at (x, y).
void PickerTick(int x, int y, StoryFile *stories);
// The part of name after its last '/', folded to lower case, cut to the buffer.
void ShortName(const char *name, char *buffer, size_t size);

// The stories file: opens path and counts its whole records; false, with nothing open,
// when path is no regular file that can be read.
bool OpenStories(StoryFile *stories, const char *path);
void CloseStories(StoryFile *stories);
// Reads the next record into text (70 characters at most); false at the end of the file.
bool ReadStory(StoryFile *stories, char text[STORY_RECORD]);
void NextStory(StoryFile *stories);         // key n: the next record with the at sign
void PreviousStory(StoryFile *stories);     // key b: back to the story before

void ResetPicker();
