// The start-up file picker: a list of the names to mark and load, an animated figure
// and a window of short stories read from stories.rc beside the program.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int STORY_RECORD = 71;            // byte 0 unused, then a line ended by a zero
constexpr int MAX_STORY_RECORDS = 2048;     // the rest of a longer file is not read
constexpr uint8_t STORY_BREAK = '@';        // byte 1 of a record that starts a story

// The stories file as the picker reads it: whole records, and the record read next.
struct StoryFile {
    bool open;
    int count;
    int next;
    uint8_t records[MAX_STORY_RECORDS][STORY_RECORD];
};

// Lets the user mark names of the list and load them: the marked names move, in list
// order, to the front and count becomes their number (the other names are freed).
// Escape frees them all and sets count to 0.
void RunFilePicker(char **names, int *count);
// One step of the figure and the story window, the figure centred at (x, y).
void PickerTick(int x, int y, StoryFile *stories);
// The part of name after its last '/', folded to lower case, cut to the buffer.
void ShortName(const char *name, char *buffer, size_t size);

// The stories file: reads the whole records of path (at most MAX_STORY_RECORDS); false,
// with the file closed, when path is no regular file that can be read.
bool OpenStories(StoryFile *stories, const char *path);
// Reads the next record into text (70 characters at most); false at the end of the file.
bool ReadStory(StoryFile *stories, char text[STORY_RECORD]);
void NextStory(StoryFile *stories);         // key n: the next record with the at sign
void PreviousStory(StoryFile *stories);     // key b: back to the story before

void ResetPicker();
