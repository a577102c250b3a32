// The start-up file picker: the list box with its cursor and marks, the key lines, the
// figure that moves while the picker waits and the window of stories beside it.
#include "screens/picker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/screen.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/filelist.h"
#include "ui/beep.h"
#include "ui/input.h"

constexpr int SHORT_NAME = 256;             // a base name of the file system, terminated

// Where the picker draws, worked out once from the screen size and the text style.
struct PickerLayout {
    int left, top, right, bottom;           // the list box
    int lineHeight, rows;
    int textWidth, textHeight;              // of the letter L in the picker's style
    int listX, listY;
    int storyLeft, storyTop, storyRight, storyBottom;
    int storyY, storyStep;                  // the first story line and the lines' distance
};

// The list: the names, their marks, the first visible entry and the cursor row. The
// marks of a list longer than the design's take a table of its length.
struct PickerList {
    char **names;
    int count;
    int first;
    int cursor;
    bool *marks;
};

// Kept for the whole run: a second picker goes on where the first one stopped. The
// start values lie long before any clock reading, so the first two calls tick at once.
struct PickerAnimation {
    long lastTick = -1000000;
    long previousCall = -1000000 + 360;
    int blink = 0;
    int storyLine = 0;                      // 0 .. 11
    int innerOffset = -12;
    bool decorated = false;
    char firstLine[STORY_RECORD] = "";      // the text on line 0 of the page shown
};

static PickerLayout layout;
static PickerList list;
static bool fixedMarks[MAX_FILES];
static PickerAnimation animation;
static StoryFile stories;

void ResetPicker()
{
    layout = PickerLayout();
    if (list.marks != fixedMarks)
        std::free(list.marks);
    list = PickerList{nullptr, 0, 0, 0, fixedMarks};
    animation = PickerAnimation();
    CloseStories(&stories);
}

// --- Names ---

void ShortName(const char *name, char *buffer, size_t size)
{
    if (size == 0)
        return;
    const char *slash = std::strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    size_t n = 0;
    for (; base[n] && n + 1 < size; n++)
        buffer[n] = base[n] >= 'A' && base[n] <= 'Z' ? char(base[n] - 'A' + 'a') : base[n];
    buffer[n] = 0;
}

// Writes entry i of the list on its row in colour, cut to the width of the box.
static void WriteName(int i, int colour)
{
    char shown[SHORT_NAME];
    ShortName(list.names[i], shown, SHORT_NAME);
    int room = layout.right - 6 - layout.listX;
    for (size_t n = std::strlen(shown); n > 0 && textwidth(shown) > room; n--)
        shown[n - 1] = 0;
    setcolor(colour);
    outtextxy(layout.listX, layout.listY + (i - list.first) * layout.lineHeight, shown);
}

static int NormalColour(int i)
{
    return list.marks[i] ? IC_RED : IC_GREY;
}

static void DrawList()
{
    for (int i = 0; i < layout.rows && list.first + i < list.count; i++)
        WriteName(list.first + i, NormalColour(list.first + i));
}

static void ClearList()
{
    setfillstyle(SOLID_FILL, IC_BLUE);
    bar(layout.left + 5, layout.top + 5, layout.right - 5, layout.bottom - 5);
}

// --- Stories ---

bool OpenStories(StoryFile *s, const char *path)
{
    CloseStories(s);
    FILE *file = PlatformOpenRegularStream(path);
    if (!file)
        return false;
    long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (size < 0) {
        std::fclose(file);
        return false;
    }
    s->file = file;
    s->count = size / STORY_RECORD;
    s->open = true;
    return true;
}

void CloseStories(StoryFile *s)
{
    if (s->file)
        std::fclose(s->file);
    *s = StoryFile();
}

// Record i of the file; false when it cannot be read whole.
static bool ReadRecord(StoryFile *s, long i, uint8_t record[STORY_RECORD])
{
    if (!s->file || i < 0 || i >= s->count)
        return false;
    return std::fseek(s->file, i * STORY_RECORD, SEEK_SET) == 0 &&
           std::fread(record, 1, STORY_RECORD, s->file) == size_t(STORY_RECORD);
}

bool ReadStory(StoryFile *s, char text[STORY_RECORD])
{
    uint8_t record[STORY_RECORD];
    if (!ReadRecord(s, s->next, record))
        return false;
    s->next++;
    size_t n = 0;
    for (; n < STORY_RECORD - 1 && record[1 + n] != 0; n++)
        text[n] = char(record[1 + n]);
    text[n] = 0;
    return true;
}

static bool IsBreak(StoryFile *s, long i)
{
    uint8_t record[STORY_RECORD];
    return ReadRecord(s, i, record) && record[1] == STORY_BREAK;
}

void NextStory(StoryFile *s)
{
    while (s->next < s->count)
        if (IsBreak(s, s->next++)) {
            s->next--;
            return;
        }
}

// Reads backward from the record before the next one; the second record with the at
// sign is read next, or the first record of the file when the search reaches it.
void PreviousStory(StoryFile *s)
{
    int breaks = 0;
    for (long record = s->next - 1; record >= 0; record--)
        if (IsBreak(s, record) && ++breaks == 2) {
            s->next = record;
            return;
        }
    s->next = 0;
}

// --- The figure and the story window ---

// Story line k, clipped to the inside of the window; a line longer than the window is
// cut at its inner edges.
static void WriteStoryLine(int k, const char *text)
{
    int x = layout.storyLeft + 10, y = layout.storyY + k * layout.storyStep;
    int left = layout.storyLeft + 2, top = layout.storyTop + 2;
    setviewport(left, top, layout.storyRight - 2, layout.storyBottom - 2, 1);
    outtextxy(x - left, y - top, text);
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
}

// The black bar starts two rows below the first line, sparing the welcome text above
// it; the top of that line's capitals and the strokes rising over them would stay, so
// the line is written again in black first.
static void ClearStoryPage()
{
    int colour = getcolor();
    setcolor(IC_BLACK);
    WriteStoryLine(0, animation.firstLine);
    animation.firstLine[0] = 0;
    setcolor(colour);
    setfillstyle(SOLID_FILL, IC_BLACK);
    bar(layout.storyLeft + 2, layout.storyY + 2, layout.storyRight - 2, layout.storyBottom - 2);
}

static void ShowStoryLine(StoryFile *s)
{
    int line = animation.storyLine;
    if (line == 0)
        ClearStoryPage();
    animation.storyLine = (animation.storyLine + 1) % 12;
    if (!s->open)
        return;
    char text[STORY_RECORD];
    if (!ReadStory(s, text)) {
        animation.storyLine = 0;
        s->next = 0;
        return;
    }
    if (text[0] == char(STORY_BREAK)) {
        animation.storyLine = 0;
        return;
    }
    if (line == 0)
        std::memcpy(animation.firstLine, text, sizeof text);
    WriteStoryLine(line, text);
}

void PickerTick(int x, int y, StoryFile *s)
{
    int W = screenWidth, H = screenHeight;
    int rx = W * 8 / 100, ry = H * 5 / 100, px = W * 3 / 100, py = H * 5 / 100;
    if (animation.previousCall > animation.lastTick + 1) {
        int colour = IC_GREY;
        if (++animation.blink == 10) {
            animation.blink = 0;
            colour = IC_RED;
        }
        setcolor(colour);
        ShowStoryLine(s);
        setcolor(colour);
        setfillstyle(SOLID_FILL, colour);
        fillellipse(x, y, rx, ry);
        int p = animation.innerOffset;
        setfillstyle(SOLID_FILL, IC_BLACK);
        fillellipse(x + p, y, px - std::abs(p) / 2, py - std::abs(p) / 3);
        if (p < 0)
            p = p + 2 == 0 ? 12 : p + 2;
        else
            p = p - 2 == 0 ? -12 : p - 2;
        animation.innerOffset = p;
        animation.lastTick = animation.previousCall;
    }
    animation.previousCall = PlatformSeconds();
    if (!animation.decorated) {
        animation.decorated = true;
        setcolor(IC_BLACK);
        setfillstyle(SOLID_FILL, IC_BLUE);
        sector(x + 3 * rx, y - 3 * ry / 2, 180, 360, rx + px / 2, 3 * ry);
    }
    setcolor(IC_GREY);
}

// --- The screen ---

// The small screen's picker writes in the interface font, whose letters are drawn for
// that height; the others one size larger.
static void PickerTextStyle()
{
    settextstyle(SMALL_FONT, HORIZ_DIR, textCharSize + (screenHeight <= 200 ? 0 : 1));
    layout.textWidth = textwidth("L");
    layout.textHeight = textheight("L");
}

static void DrawListBox()
{
    int W = screenWidth, H = screenHeight;
    PickerTextStyle();
    layout.lineHeight = textheight("1") + 2;
    layout.top = H * 5 / 100;
    layout.left = W * 10 / 100;
    layout.bottom = H - H * 5 / 100;
    layout.right = layout.left + textwidth("0000000000000");
    // The pixel font's letters are as wide as its digits: twelve of them, an 8.3 name,
    // fit between the list's margins.
    if (H <= 200)
        layout.right = std::max(layout.right, layout.left + 16 + textwidth("000000000000"));
    layout.rows = (layout.bottom - layout.top - 6) / layout.lineHeight;
    layout.listX = layout.left + 10;
    layout.listY = layout.top + 7;
    setfillstyle(SOLID_FILL, IC_BLUE);
    bar(layout.left - 3, layout.top - 3, layout.right + 3, layout.bottom + 3);
    setcolor(IC_GREY);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    rectangle(layout.left, layout.top, layout.right, layout.bottom);
    setcolor(IC_GREEN);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    rectangle(layout.left + 4, layout.top + 4, layout.right - 4, layout.bottom - 4);
}

// The key lines, the large texts and the story window.
static void DrawTexts()
{
    int W = screenWidth, H = screenHeight;
    int x = layout.right + 3 * layout.textWidth;
    setcolor(IC_GREEN);
    outtextxy(x, layout.top + 2 * layout.textHeight, "Keys: UP  DOWN  ENTER  PgUP  PgDn  HOME  END  ESC");
    outtextxy(x, layout.top + 4 * layout.textHeight, "               A)ll    C)lear    L)oad");

    if (W > 320)
        settextstyle(GOTHIC_FONT, HORIZ_DIR, W > 640 ? 6 : 4);
    else
        settextstyle(SMALL_FONT, HORIZ_DIR, 5);
    int bigX = W > 640 ? W / 3 : W * 2 / 5;
    int bigY = H * 45 / 100 - textheight("L") / 2, bigBottom = bigY + textheight("L");
    outtextxy(bigX, bigY, "A)ll  C)lear  L)oad");

    settextstyle(W > 320 ? GOTHIC_FONT : SMALL_FONT, HORIZ_DIR, W > 640 ? 3 : W > 320 ? 2 : 4);
    int welcomeY = H * 60 / 100 - textheight("L") * 3 / 2;
    layout.storyY = H * 60 / 100;
    PickerTextStyle();
    layout.storyStep = layout.textHeight;
    // What a newcomer needs to reach the pictures, under the large key text.
    int markY = bigBottom + layout.textHeight;
    outtextxy(bigX, markY, "Mark with ENTER or A)ll, then L)oad to view");
    if (H <= 200) {
        // Each line in rows of its own: the window's edge under the line above, the
        // welcome inside it, the story lines under the welcome, capitals and descenders
        // one row apart.
        int line = layout.textHeight + textdropbelow();
        welcomeY = markY + line + 3;
        layout.storyY = welcomeY + 3 + line + 2;
        layout.storyStep = line + 1;
        outtextxy(W * 2 / 5, welcomeY + 3, "Welcome to my lumo world!");
    } else {
        // The story window's top edge runs along this y; the letters sit just below it.
        settextstyle(W > 320 ? GOTHIC_FONT : SMALL_FONT, HORIZ_DIR, W > 640 ? 3 : 2);
        outtextxy(W * 2 / 5, welcomeY + 2, "Welcome to my lumo world!");
        PickerTextStyle();
    }
    layout.storyTop = welcomeY;
    // At 320 x 200 the window would touch the list box's edge: it keeps a pixel clear.
    layout.storyLeft = std::max(W * 32 / 100 - 2 * layout.textWidth, layout.right + 6);
    layout.storyRight = layout.storyLeft + 50 * layout.textWidth;
    layout.storyBottom = layout.bottom;
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    rectangle(layout.storyLeft, layout.storyTop, layout.storyRight, layout.storyBottom);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

// --- The loop ---

static void Leave()
{
    CloseStories(&stories);
    SetInterfaceTextStyle();
    if (list.marks != fixedMarks)
        std::free(list.marks);
    list.marks = fixedMarks;
    list.names = nullptr;
}

// Frees the names past the first keep entries.
static void DropNames(char **names, int keep, int count)
{
    for (int i = keep; i < count; i++) {
        std::free(names[i]);
        names[i] = nullptr;
    }
}

// The marked names, in list order, to the front, the others freed; false when none is
// marked.
static bool LoadMarked(char **names, int *count)
{
    if (std::find(list.marks, list.marks + list.count, true) == list.marks + list.count)
        return false;
    int k = 0;
    for (int i = 0; i < list.count; i++) {
        if (list.marks[i])
            names[k++] = names[i];
        else
            std::free(names[i]);
    }
    for (int i = k; i < list.count; i++)
        names[i] = nullptr;
    *count = k;
    return true;
}

static void Scroll(int first)
{
    ClearList();
    list.first = first;
    DrawList();
}

static void CursorDown()
{
    if (list.first + list.cursor >= list.count - 1)
        return;
    if (list.cursor == layout.rows - 1) {
        Scroll(list.first + 1);
        return;
    }
    WriteName(list.first + list.cursor, NormalColour(list.first + list.cursor));
    list.cursor++;
}

static void CursorUp()
{
    if (list.cursor > 0) {
        WriteName(list.first + list.cursor, NormalColour(list.first + list.cursor));
        list.cursor--;
    } else if (list.first > 0) {
        Scroll(list.first - 1);
    }
}

static void SetAllMarks(bool mark)
{
    for (int i = 0; i < list.count; i++)
        list.marks[i] = mark;
    DrawList();
}

// Acts on one key; true when the picker ends.
static bool PickerKey(KeyCode key, char **names, int *count)
{
    int third = layout.rows / 3;
    switch (key) {
    case 'a': SetAllMarks(true); break;
    case 'c': SetAllMarks(false); break;
    case 'l':
        if (!LoadMarked(names, count)) {
            Beep(BEEP_ERROR);
            break;
        }
        return true;
    case 'n': NextStory(&stories); break;
    case 'b': PreviousStory(&stories); break;
    case KEY_UP: CursorUp(); break;
    case KEY_DOWN: CursorDown(); break;
    case KEY_ENTER:
        list.marks[list.first + list.cursor] = !list.marks[list.first + list.cursor];
        CursorDown();
        break;
    case KEY_HOME:
        if (list.first == 0 && list.cursor == 0) {
            Beep(BEEP_SUCCESS);
            break;
        }
        list.cursor = 0;
        Scroll(0);
        break;
    case KEY_END: {
        if (list.first + layout.rows == list.count) {
            Beep(BEEP_SUCCESS);
            break;
        }
        int first = list.count > layout.rows ? list.count - layout.rows : 0;
        list.cursor = list.count - first - 1;
        Scroll(first);
        break;
    }
    case KEY_PAGE_UP:
        if (list.first - third >= 0) {
            list.first -= third;
            ClearList();
        } else {
            list.cursor = 0;
            Beep(BEEP_SUCCESS);
        }
        DrawList();
        break;
    case KEY_PAGE_DOWN:
        if (list.first + third < list.count) {
            list.first += third;
            ClearList();
        } else {
            list.cursor = list.count - list.first - 1;
            Beep(BEEP_SUCCESS);
        }
        // The cursor stays on a name even where the list ends above it.
        if (list.first + list.cursor > list.count - 1)
            list.cursor = list.count - 1 - list.first;
        DrawList();
        break;
    default:
        Beep(BEEP_ERROR);
        PickerTick(screenWidth / 2, screenHeight / 3, &stories);
        break;
    }
    return false;
}

void RunFilePicker(char **names, int *count)
{
    bool *marks = fixedMarks;
    if (*count > MAX_FILES && !(marks = static_cast<bool *>(std::calloc(size_t(*count), 1))))
        return;                             // no room for the marks: every name is kept
    DrawListBox();
    list.names = names;
    list.count = *count;
    list.marks = marks;
    list.first = list.cursor = 0;
    std::fill(list.marks, list.marks + list.count, false);
    std::string path = PlatformFindNoCase(settings.homeDirectory + "/stories.rc");
    OpenStories(&stories, path.c_str());
    DrawTexts();
    DrawList();

    lastKey = 0;
    for (;;) {
        WriteName(list.first + list.cursor, IC_GREEN);
        // The figure moves with the clock's whole seconds, which end the sleep.
        PlatformIdleFor(1000);
        while (KeyAvailable()) {
            lastKey = ReadKey();
            if (lastKey == KEY_ESCAPE) {
                DropNames(names, 0, *count);
                *count = 0;
                Leave();
                return;
            }
        }
        if (lastKey == 0)
            PickerTick(screenWidth / 2, screenHeight / 3, &stories);
        else if (PickerKey(lastKey, names, count)) {
            Leave();
            return;
        }
        lastKey = 0;
    }
}
