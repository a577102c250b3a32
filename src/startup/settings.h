// Run-time settings, error codes and exit statuses shared by every subsystem.
#pragma once
#include <cstdint>
#include <string>

struct Settings {
    int8_t resolutionIndex = -1;            // -1: not chosen yet
    bool resolutionConfigured[5] = {true, true, true, true, true};
    bool compressColourTable = true;
    bool quickStart = false;
    bool fullScreen = false;
    bool startSlideShow = false;
    bool noSort = false;
    bool autoload = true;
    uint8_t slideDelaySeconds = 1;
    bool greeting = true;
    uint8_t storageKind = 2;                // 2 expanded memory, 3 buffer file
    std::string bufferDirectory;            // empty: the current directory
    std::string driverName = "SVGA256";
    std::string driverDirectory;
    std::string homeDirectory;
    uint8_t pointerSensitivity = 2;
    bool showCoordinates = true;
};

extern Settings settings;
void ResetSettings();

enum ErrorCode : uint8_t {
    ERR_NONE = 0,
    ERR_OUT_OF_MEMORY = 1,
    ERR_ALLOC = 2,
    ERR_WRITE = 3,
    ERR_READ = 4,
    ERR_OPEN = 5,
    ERR_TOO_LARGE = 6,
    ERR_MISC = 7,
};

extern uint8_t lastError;                   // an ErrorCode
extern const char *const errorTexts[8];
extern bool diskFull;                       // the row store took no more data

// Exit statuses; -1 of the original is 255 here.
constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 1;               // usage, no GIF files, missing driver, fatal signal
constexpr int EXIT_FAILURE_255 = 255;       // nothing usable, setting errors, no graphics mode

extern const char *programPath;             // argv[0] as given
constexpr const char *VERSION = "1.0";
