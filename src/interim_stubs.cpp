// Interim weak definitions so that every subsystem links while the others are being
// written. A real definition anywhere replaces the weak one. This file goes away once
// every name below has its owner.
#include <cstdio>
#include <cstdlib>
#include "startup/settings.h"
#include "startup/filelist.h"
#include "startup/video.h"
#include "startup/shutdown.h"
#include "startup/startup.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/emm.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "store/emsaccess.h"
#include "view/colour.h"
#include "view/view.h"
#include "view/loader.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/loop.h"
#include "commands/navigation.h"
#include "commands/openclose.h"

// The weak mark only yields to a definition with the same mangled name, so the parameter types
// here must match the headers exactly; a differing signature would be a separate overload. A weak
// definition also satisfies a reference, so the linker does not fetch a member from a static
// library just to replace it.
#define W __attribute__((weak))

// startup
// settings: defined in startup/settings.cpp (a weak object with a destructor would be destroyed twice)
W void ResetSettings() { settings = Settings(); }
W uint8_t lastError;
// A const object at namespace scope has internal linkage by default in C++, and a weak symbol must
// be external, hence the extern on a definition.
extern W const char *const errorTexts[8] = {"", "Out of memory", "Alloc. fail", "Write fail",
                                     "Read fail", "Cannot open", "Too large", "Misc. error"};
W bool diskFull;
W const char *programPath = "lumorama";
W FileList fileList;
// Only the count is cleared; whatever the entries hold stays in place.
W void ResetFileList() { fileList.count = 0; }
W void ParseOption(const char *) {}
W void PrintUsage(const char *) {}
// Hands back the count it was given, which tells the caller that no names were added to the list.
W int ExpandPattern(const char *, char **, int count) { return count; }
W bool IsGifFile(const char *) { return false; }
W bool IsNameOpen(const char *) { return false; }
W int BuildFileList(int, char **, int) { return 0; }
W void SortFileList() {}
W Resolution resolutionTable[5] = {{"320x200", 320, 200, 1}, {"640x400", 640, 400, 4},
    {"640x480", 640, 480, 4}, {"800x600", 800, 600, 5}, {"1024x768", 1024, 768, 6}};
W uint16_t screenWidth = 640, screenHeight = 480;
W uint8_t textCharSize = 4;
// Needs extern for the same reason as errorTexts: the elements are const, so the array would
// otherwise be local to this translation unit.
extern W const uint8_t interfaceColours[6][3] = {{0, 0, 0}, {45, 45, 45}, {63, 0, 0}, {5, 40, 5},
                                          {0, 0, 40}, {50, 50, 0}};
W void OpenGraphics(const char *) {}
W bool SwitchResolution(int, int) { return false; }
W void LoadInterfaceColours() {}
W void SetInterfaceTextStyle() {}
W void RestoreTextMode() {}
W void CloseGraphics() {}
W bool GraphicsOpen() { return false; }
W void ResolutionCommand(int) {}
W void ResetVideo() {}
W FILE *logStream;
W void OpenLog() {}
W void CopyLogToOutput() {}
W void ShutdownProgram() {}
W void InstallSignalHandlers() {}
W void RunCommandShell() {}
W int RunProgram(int, char **) { return 0; }

// platform
W int installuserdriver(const char *, int (*)(void)) { return 0; }
W void initgraph(int *, int *, const char *) {}
// Reports success although initgraph does nothing, so a caller that checks the result carries on.
W int graphresult(void) { return grOk; }
W int getgraphmode(void) { return 0; }
// The highest coordinates, not the sizes: 639 and 479 match the 640 x 480 that screenWidth and
// screenHeight start with.
W int getmaxx(void) { return 639; }
W int getmaxy(void) { return 479; }
W void closegraph(void) {}
W void restorecrtmode(void) {}
W void setrgbpalette(int, int, int, int) {}
W void setpaletteblock(const uint8_t *, int) {}
// Fills in black so that the caller does not go on with uninitialised bytes.
W void getpaletteentry(int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0; }
W void setcolor(int) {}
W int getcolor(void) { return 0; }
W void setfillstyle(int, int) {}
W void setlinestyle(int, unsigned, int) {}
W void setwritemode(int) {}
W void moveto(int, int) {}
W int getx(void) { return 0; }
W int gety(void) { return 0; }
W void line(int, int, int, int) {}
W void linerel(int, int) {}
W void rectangle(int, int, int, int) {}
W void circle(int, int, int) {}
W void bar(int, int, int, int) {}
W void fillellipse(int, int, int, int) {}
W void sector(int, int, int, int, int, int) {}
W void putpixel(int, int, int) {}
W unsigned getpixel(int, int) { return 0; }
W void setviewport(int, int, int, int, int) {}
W void clearviewport(void) {}
W void cleardevice(void) {}
// Four bytes of header and one byte a pixel, with both corners included. A tile from (0, 0) to
// (199, 199) takes 4 + 200 * 200 = 40004 bytes, which is TILE_BLOCK.
W unsigned imagesize(int l, int t, int r, int b) { return 4u + unsigned(r - l + 1) * unsigned(b - t + 1); }
// The block is left as it was, so a caller must not take its contents for screen pixels.
W void getimage(int, int, int, int, void *) {}
W void putimage(int, int, const void *, int) {}
W void settextstyle(int, int, int) {}
W int textwidth(const char *) { return 0; }
W int textheight(const char *) { return 0; }
W void outtext(const char *) {}
W void outtextxy(int, int, const char *) {}
W const uint8_t *GraphicsPixels(void) { return nullptr; }
W const uint8_t *GraphicsPalette(void) { return nullptr; }
W void ResetGraphics(void) {}
W bool PlatformKeyAvailable() { return false; }
// The character 27 is Escape, here with scan code 0; a caller that reads without asking
// PlatformKeyAvailable first gets Escape at once and does not block.
W uint16_t PlatformReadKey() { return 27; }
W bool PlatformMouseReset() { return false; }
W int PlatformMouseButtons() { return 0; }
W void PlatformMouseMotion(int *dx, int *dy) { *dx = *dy = 0; }
W void PlatformSetPointerCounts(PointerCountsFunction) {}
// The clock stands at 0 here and in PlatformMillis, so any elapsed time worked out as a difference
// is 0.
W long PlatformSeconds() { return 0; }
W long PlatformMillis() { return 0; }
W void PlatformDelay(int) {}
W void PlatformTone(int, int) {}
// Always 0, so RunRandomSwaps would pick cell (0, 0) for both tiles of a swap.
W int PlatformRand() { return 0; }
W long PlatformFreeMemoryKB() { return 0; }
W int PlatformRunShell() { return -2; }
W void PlatformInstallSignals(void (*)(), void (*)(const char *)) {}
W void PlatformCheckInterrupt() {}
W FindResult PlatformFindFiles(const char *, std::vector<std::string> &) { return FIND_NONE; }
W bool PlatformIsDirectory(const char *) { return false; }
W std::string PlatformFindNoCase(const std::string &path) { return path; }
W std::string PlatformExecutableDirectory() { return "."; }
W void PlatformTrace(const char *, ...) {}
// Unlike its empty neighbours this one acts: std::exit ends the process after running the exit
// handlers and static destructors, and does not return to the caller.
W void PlatformExit(int status) { std::exit(status); }
W void PlatformUseHeadless(const char *) {}
W void PlatformQueueKey(uint8_t, uint8_t) {}
W void PlatformQueueMouse(int, int, int) {}
W void ResetPlatform() {}
W bool EmmInstalled() { return false; }
// The status goes into AH, so 0x8000 is EMM_SOFTWARE with AL cleared. It agrees with EmmInstalled
// returning false; BX and DX keep what the caller put there.
W void EmmCall(EmmRegisters &regs) { regs.ax = 0x8000; }
W uint8_t *EmmPageFrame() { return nullptr; }
W void ResetEmm(int) {}

// store
W int RowsPerBlock(int width, int height) { int r = 32736 / width; return r < height ? r : height; }
// Rounds up so that a partly filled last block counts. For 640 x 480, RowsPerBlock gives 32736 /
// 640 = 51 rows, and (480 + 50) / 51 is 10 blocks. A width above 32736 gives 0 rows a block, and
// the test then returns 0 in place of dividing by zero. The width itself must not be 0.
W int BlockCount(int width, int height) { int r = RowsPerBlock(width, height); return r ? (height + r - 1) / r : 0; }
// Blocks count from 0 and all but the last are full. With 51 rows a block and a height of 480,
// block 9 has 480 - 459 = 21 rows. k must stay below BlockCount: k = 10 would give -30.
W int RowsInBlock(int width, int height, int k) { int r = RowsPerBlock(width, height); int left = height - k * r; return left < r ? left : r; }
W ImageTable imageTable;
// The -1 is stored after the assignment, which would otherwise overwrite it with the fresh table's
// value.
W void ResetImageTable() { imageTable = ImageTable(); imageTable.backgroundIndex = -1; }
W ImageRecord *CurrentRecord() { return nullptr; }
W void AddImage(char *, ImageRecord *) {}
W void RemoveImage(int) {}
W void ReleaseImage(ImageRecord *) {}
W int InitBuf(int) { return -1; }
W int AllocBuf(unsigned, int) { return -1; }
W int WriteBuf(int, const void *, uint32_t, unsigned) { return -1; }
// Returns -1 without touching the destination, so the result has to be checked before the bytes
// are used.
W int ReadBuf(int, void *, uint32_t, unsigned) { return -1; }
W void FreeBuf(int) {}
W void CloseBuf() {}
W long EmsFreeKB() { return 0; }
W bool EmsInUse() { return false; }
W int BufferPlaceOf(int) { return 0; }
W const char *BufferFileName() { return ""; }
W int emsStatus;
W int EmsInstalled() { return 0; }
W int EmsFreePages() { return -1; }
W uint8_t *EmsAlloc(int) { return nullptr; }
W int EmsMapPages(uint16_t, uint16_t, uint16_t, uint16_t) { return 1; }
W int EmsFree() { return 1; }
W const char *EmsErrorText(int) { return nullptr; }
W int EmsStatusForCode(int) { return 15; }
W void ResetEmsAccess() {}

// view
W uint8_t colourTranslation[256];
W uint8_t brightestColour, darkestColour, penColour, lightBackground;
// Scales 0..255 to 0..63 and drops the fraction: 128 becomes 31, 254 becomes 62, and only 255
// reaches 63. The product is computed as int, so it does not overflow a byte.
W uint8_t To6Bit(uint8_t v) { return uint8_t(v * 63 / 255); }
W int PrepareColourTable(ImageRecord *) { return 0; }
W int LoadImagePalette(const ImageRecord *, int) { return 0; }
W void LoadGreyPalette(const ImageRecord *) {}
W void SetDacBlock(const uint8_t *, int) {}
W void ResetColourState() {}
// Starts at 1, not at the zero that the neighbouring view variables get, since a factor of 0 would
// reduce any size multiplied by it to nothing.
W float zoomFactor = 1.0f;
W int16_t scrollX, scrollY;
// While these are 0, TileSize yields tiles of 0 x 0 pixels and RunRandomSwaps leaves the screen
// alone.
W uint16_t viewLeft, viewTop, viewWidth, viewLastRow, titleHeight;
W uint8_t clearView;
W int16_t pendingDx, pendingDy;
// Computed in floating point and cut to whole rows: a screen 480 high gives 16.8, so 16.
W int TitleHeight() { return int(screenHeight * 3.5 / 100); }
W int LargestViewWidth() { return int(screenWidth * 0.8); }
W int DrawViewFrame(int, int, const char *, const ImageRecord *) { return 0; }
W int DrawView(ImageRecord *, int, int) { return 0; }
W int ZoomKey(int) { return 0; }
W void ResetScroll() { scrollX = scrollY = 0; }
W void ResetView() {}
// Sets lastError as well as returning null, so a caller that reports the failure finds a reason
// there.
W ImageRecord *LoadGif(const char *, int) { lastError = ERR_OPEN; return nullptr; }
W bool LoaderIdle() { return true; }
W void ResetLoader() {}

// ui
W KeyCode lastKey;
W bool mousePresent;
W bool KeyAvailable() { return false; }
W KeyCode ReadKey() { return KEY_ESCAPE; }
W KeyCode TranslateKey(uint8_t, uint8_t) { return 0; }
W void SetupPointer(int, int, int) {}
W void ReadPointer(int *x, int *y) { *x = *y = 0; }
W int PointerButtons(int *x, int *y, int) { *x = *y = 0; return 0; }
W void DrawPointerCross(int, int) {}
W void SetWriteMode(int) {}
W int WaitForInput(int *, int *, int) { return -1; }
// None of the four results is written, so the values the caller put there beforehand stand.
W void SelectArea(int *, int *, int *, int *) {}
W bool InsideView(int, int) { return false; }
W void ShowPointerCoordinates(int, int) {}
W void ResetInput() {}
W MenuItem menuTable[MENU_ITEMS];
W int16_t panelLeft, panelTop, panelWidth, panelHeight;
W void LayoutPanel() {}
W void DrawPanel() {}
W void DrawButton(int, int, bool) {}
// The output pointers are not written; only the -1 tells the caller that they hold nothing new.
W int ButtonAt(int, int, int *, int *) { return -1; }
W int CommandForKey(int, int *, int *) { return -1; }
W void ShowMessage(const char *) {}
// Ends the buffer at its first character, so the caller reads an empty string and not leftovers.
// The buffer needs room for at least one character.
W int PromptText(int, const char *, char *buffer, int) { buffer[0] = 0; return 0; }
W void ClearDialog() {}
W void SetDialogRect(int, int, int, int) {}
W bool IsValidDosName(const char *) { return false; }
W char *ToLowerInPlace(char *text) { return text; }
W void Beep(int) {}
W void FillBar(int, int, int, int) {}
W void OutTextCentred(int, int, int, const char *) {}
W void DrawTextCursor(int, int, int) {}
W void RunCommandLoop() {}
W int LoadOnDemand(int) { return 0; }
W void ResetCommandLoop() {}

// commands
W void Next() {}
W void Previous() {}
W void Select() {}
W void ShowEm() {}
W void Delay() {}
W int AutoloadStep() { return 0; }
W int FinishAutoload() { return 1; }
W void ToggleAutoload() {}
W const char *ShownName(int) { return ""; }
W int Open() { return 0; }
W bool Close() { return true; }
W void Restore() {}

// platform inside
#include "platform/driver.h"
// driverConfig has its one definition in platform/driver.cpp: a weak copy of an object
// with a destructor would be constructed and destroyed twice.
W bool DriverLoad(const std::string &) { return false; }
W bool DriverEnterMode(int, int, int) { return true; }
W void DriverLeaveGraphics() {}
W void DriverFrameChanged() {}
W void DriverPaletteChanged() {}
