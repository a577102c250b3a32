// Run-time settings from the defaults, the command line and the configuration file.
#pragma once
#include <cstdint>
#include <string>

#include "base/program.h"
#include "base/storage.h"

constexpr int ANIMATION_CACHE_MAX_MB = 4096;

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
    uint8_t storageKind = STORE_EMS;        // a StorageKind: STORE_EMS or STORE_FILE
    std::string bufferDirectory;            // empty: the current directory
    std::string driverName = "SVGA256";
    std::string driverDirectory;
    std::string homeDirectory;
    uint8_t pointerSensitivity = 2;
    bool showCoordinates = true;
    bool interlaced = false;                // decode interlaced files instead of refusing them
    bool animate = false;                   // multi-image files play as they are shown
    bool fit = false;                       // pictures shown whole in the view (the z key)
    int fileLimit = FILES_DEFAULT;          // names the file list and image table hold
    bool longNames = false;                 // dialogs take names as long as the system's
    bool recursive = false;                 // -r: named folders are walked with their subfolders
    int animationCacheMB = 64;              // decoded frames kept, in megabytes (animcache)
    std::string thumbCache;                 // folder the overview keeps thumbnails in; empty: none
};

extern Settings settings;
void ResetSettings();
