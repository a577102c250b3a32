// The driver file, mode entry, the trace, the key translation, the generator, the
// interrupt and fatal paths, the exit and the command shell.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "clean_platform.h"
#include "platform/display/driver.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "support/e2e.h"

namespace {

struct DriverTest : CleanPlatformTest {};

TEST(DriverParseTest, ReadsEveryKey)
{
    DriverConfig config;
    std::string error;
    ASSERT_TRUE(DriverParse("# the test card\n"
                            "backend = headless   # no window\n"
                            "modes=0, 2 ,4\n"
                            "\n"
                            "trace = /tmp/t.txt\n"
                            "script = s.txt\n"
                            "snapshots = snaps\n"
                            "clock = real\n"
                            "mouse = no\n",
                            config, error))
        << error;
    EXPECT_EQ(config.backend, "headless");
    EXPECT_TRUE(config.modes[0] && config.modes[2] && config.modes[4]);
    EXPECT_FALSE(config.modes[1] || config.modes[3]);
    EXPECT_EQ(config.tracePath, "/tmp/t.txt");
    EXPECT_EQ(config.scriptPath, "s.txt");
    EXPECT_EQ(config.snapshotDir, "snaps");
    EXPECT_FALSE(config.virtualClock);
    EXPECT_FALSE(config.mouse);
}

TEST(DriverParseTest, DefaultsAreTheWindowWithEveryMode)
{
    DriverConfig config;
    std::string error;
    ASSERT_TRUE(DriverParse("", config, error));
    EXPECT_EQ(config.backend, "window");
    for (bool mode : config.modes)
        EXPECT_TRUE(mode);
    EXPECT_TRUE(config.virtualClock);
    EXPECT_TRUE(config.mouse);
}

TEST(DriverParseTest, RejectsBadLinesNamingTheLine)
{
    const char *cases[] = {
        "backend = vga\n",          "backend\n",     "modes = 5\n", "modes = 1,x\n",
        "modes =\n",                "clock = fast\n", "mouse = 1\n", "colour = red\n",
    };
    for (const char *text : cases) {
        DriverConfig config;
        std::string error;
        EXPECT_FALSE(DriverParse(std::string("# first\n") + text, config, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST_F(DriverTest, LoadFailsForAMissingFileAnUnknownBackendOrAMissingScript)
{
    EXPECT_FALSE(DriverLoad(dir + "/NONE.BGI"));
    WriteFile(dir + "/vga.bgi", "backend = vga\n");
    EXPECT_FALSE(DriverLoad(dir + "/vga.bgi"));
    WriteFile(dir + "/noscript.bgi", "backend = headless\nscript = " + dir + "/none.txt\n");
    EXPECT_FALSE(DriverLoad(dir + "/noscript.bgi"));
    // A directory opens like a file but cannot be read: it is no empty driver or script.
    WriteFile(dir + "/dirscript.bgi", "backend = headless\nscript = " + dir + "\n");
    EXPECT_FALSE(DriverLoad(dir + "/dirscript.bgi"));
    mkdir((dir + "/card.bgi").c_str(), 0700);
    EXPECT_FALSE(DriverLoad(dir + "/card.bgi"));
    EXPECT_FALSE(DriverLoaded());
    std::string text, error;
    EXPECT_FALSE(ReadTextFile(dir, text, error));
    EXPECT_FALSE(error.empty());
    WriteFile(dir + "/empty.bgi", "");
    EXPECT_TRUE(ReadTextFile(dir + "/empty.bgi", text, error));
    EXPECT_TRUE(DriverLoad(dir + "/empty.bgi"));
}

// A device or a FIFO as the driver file or the script is refused at once, and a text
// past the bound is refused rather than read into memory.
TEST_F(DriverTest, LoadRefusesFilesThatAreNotRegularOrTooLarge)
{
    alarm(20);                          // a FIFO opened for reading would wait for ever
    mkfifo((dir + "/fifo").c_str(), 0600);
    symlink("/dev/zero", (dir + "/z.bgi").c_str());
    symlink((dir + "/fifo").c_str(), (dir + "/f.bgi").c_str());
    WriteFile(dir + "/big.txt", std::string(TEXT_FILE_LIMIT + 1, '#'));
    for (const char *script : {"/dev/urandom", "fifo", "big.txt"}) {
        std::string path = script[0] == '/' ? script : dir + "/" + script;
        WriteFile(dir + "/s.bgi", "backend = headless\nscript = " + path + "\n");
        EXPECT_FALSE(DriverLoad(dir + "/s.bgi")) << script;
    }
    EXPECT_FALSE(DriverLoad(dir + "/z.bgi"));
    EXPECT_FALSE(DriverLoad(dir + "/f.bgi"));
    EXPECT_FALSE(DriverLoaded());
    alarm(0);
}

TEST_F(DriverTest, LoadFindsTheFileWhateverTheCaseOfItsName)
{
    WriteFile(dir + "/headless.bgi", "backend = headless\n");
    ASSERT_TRUE(DriverLoad(dir + "/HEADLESS.BGI"));
    EXPECT_TRUE(DriverHeadless());
    EXPECT_TRUE(DriverVirtualClock());
}

TEST_F(DriverTest, EnterModeRefusesModesTheCardLacksAndTracesEntries)
{
    WriteFile(dir + "/h.bgi", "backend = headless\nmodes = 0,2\ntrace = " + dir + "/trace.txt\n");
    ASSERT_TRUE(DriverLoad(dir + "/h.bgi"));
    EXPECT_TRUE(DriverEnterMode(0, 320, 200));
    EXPECT_FALSE(DriverEnterMode(1, 640, 400));
    PlatformDelay(25);
    EXPECT_TRUE(DriverEnterMode(2, 640, 480));
    EXPECT_FALSE(DriverEnterMode(5, 640, 480));
    EXPECT_FALSE(DriverEnterMode(-1, 640, 480));
    EXPECT_EQ(DriverModeWidth(), 640);
    EXPECT_EQ(ReadFile(dir + "/trace.txt"), "0 mode 0 320x200\n25 mode 2 640x480\n");
}

TEST_F(DriverTest, UseHeadlessNeedsNoFileAndSurvivesReset)
{
    std::string trace = dir + "/trace.txt";
    PlatformUseHeadless(trace.c_str());
    ASSERT_TRUE(DriverLoad("/no/such/SVGA256.bgi"));
    EXPECT_TRUE(DriverVirtualClock());
    EXPECT_TRUE(PlatformMouseReset());
    PlatformDelay(7);
    ResetPlatform();
    EXPECT_EQ(PlatformMillis(), 0);
    EXPECT_TRUE(DriverLoad("/no/such/SVGA256.bgi"));
    ASSERT_TRUE(DriverEnterMode(3, 800, 600));
    EXPECT_EQ(ReadFile(trace), "0 mode 3 800x600\n");
}

TEST_F(DriverTest, TraceLinesCarryTheClockAndWholeTexts)
{
    std::string trace = dir + "/trace.txt";
    PlatformTrace("message %s", "not written: no trace yet");
    PlatformUseHeadless(trace.c_str());
    PlatformTrace("message %s", "hello");
    PlatformDelay(1234);
    std::string longText(2000, 'x');
    PlatformTrace("prompt %s", longText.c_str());
    PlatformTrace("message ");
    EXPECT_EQ(ReadFile(trace), "0 message hello\n1234 prompt " + longText + "\n1234 message \n");
}

TEST(KeyTranslationTest, WindowKeysGiveBiosPairs)
{
    struct Case { SDL_Keycode sym; uint16_t mod; SdlKeyResult result; int character, scan; };
    const Case cases[] = {
        {SDLK_RETURN, 0, SDL_KEY_PAIR, 13, 28},       {SDLK_KP_ENTER, 0, SDL_KEY_PAIR, 13, 28},
        {SDLK_ESCAPE, 0, SDL_KEY_PAIR, 27, 1},        {SDLK_BACKSPACE, 0, SDL_KEY_PAIR, 8, 14},
        {SDLK_TAB, 0, SDL_KEY_PAIR, 9, 15},           {SDLK_F1, 0, SDL_KEY_PAIR, 0, 59},
        {SDLK_F2, 0, SDL_KEY_PAIR, 0, 60},            {SDLK_F10, 0, SDL_KEY_PAIR, 0, 68},
        {SDLK_HOME, 0, SDL_KEY_PAIR, 0, 71},          {SDLK_UP, 0, SDL_KEY_PAIR, 0, 72},
        {SDLK_PAGEUP, 0, SDL_KEY_PAIR, 0, 73},        {SDLK_LEFT, 0, SDL_KEY_PAIR, 0, 75},
        {SDLK_RIGHT, 0, SDL_KEY_PAIR, 0, 77},         {SDLK_END, 0, SDL_KEY_PAIR, 0, 79},
        {SDLK_DOWN, 0, SDL_KEY_PAIR, 0, 80},          {SDLK_PAGEDOWN, 0, SDL_KEY_PAIR, 0, 81},
        {SDLK_INSERT, 0, SDL_KEY_PAIR, 0, 82},        {SDLK_DELETE, 0, SDL_KEY_PAIR, 0, 83},
        {SDLK_s, KMOD_LCTRL, SDL_KEY_PAIR, 19, 31},   {SDLK_d, KMOD_RCTRL, SDL_KEY_PAIR, 4, 32},
        {SDLK_a, KMOD_LCTRL | KMOD_SHIFT, SDL_KEY_PAIR, 1, 30},
        {SDLK_q, KMOD_LALT, SDL_KEY_PAIR, 0, 16},     {SDLK_m, KMOD_RALT, SDL_KEY_PAIR, 0, 50},
        {SDLK_SPACE, KMOD_LCTRL, SDL_KEY_PAIR, 0, 57}, {SDLK_SPACE, KMOD_RCTRL, SDL_KEY_PAIR, 0, 57},
        {SDLK_KP_8, 0, SDL_KEY_PAIR, 0, 72},          {SDLK_KP_PERIOD, 0, SDL_KEY_PAIR, 0, 83},
        {SDLK_KP_8, KMOD_NUM, SDL_KEY_TEXT, 0, 0},
        {SDLK_c, KMOD_LCTRL, SDL_KEY_INTERRUPT, 0, 0}, {SDLK_PAUSE, KMOD_RCTRL, SDL_KEY_INTERRUPT, 0, 0},
        // Printable keys come with their text event, which knows Shift and the layout.
        {SDLK_a, 0, SDL_KEY_TEXT, 0, 0},              {SDLK_a, KMOD_LSHIFT, SDL_KEY_TEXT, 0, 0},
        {SDLK_SPACE, 0, SDL_KEY_TEXT, 0, 0},          {SDLK_c, 0, SDL_KEY_TEXT, 0, 0},
        {SDLK_q, KMOD_RALT | KMOD_MODE, SDL_KEY_TEXT, 0, 0},
    };
    for (const Case &c : cases) {
        uint8_t character = 0, scan = 0;
        SdlKeyResult result = SdlKeyPair(c.sym, c.mod, &character, &scan);
        EXPECT_EQ(result, c.result) << c.sym << " mod " << c.mod;
        if (result == SDL_KEY_PAIR) {
            EXPECT_EQ(character, c.character) << c.sym;
            EXPECT_EQ(scan, c.scan) << c.sym;
        }
    }
}

TEST(KeyTranslationTest, TextInputGivesCharactersWithScanCodes)
{
    ResetKeyboard();
    EXPECT_EQ(QueueTextInput("aA?1 "), 5);
    EXPECT_EQ(QueueTextInput("\xc3\xa9"), 1);        // e acute: Latin-1 0xE9
    EXPECT_EQ(QueueTextInput("\xe2\x82\xac"), 0);    // the euro sign has no PC character
    EXPECT_EQ(QueueTextInput("\xa9"), 0);            // a stray continuation byte
    const uint16_t expected[] = {30 << 8 | 'a', 30 << 8 | 'A', 53 << 8 | '?', 2 << 8 | '1',
                                 57 << 8 | ' ', 0xE9};
    PlatformUseHeadless(nullptr);
    for (uint16_t key : expected)
        EXPECT_EQ(PlatformReadKey(), key);
    EXPECT_FALSE(KeysWaiting());
    DriverResetConfig();
}

TEST(KeyTranslationTest, ScriptKeyNames)
{
    struct Case { const char *name; int character, scan; };
    const Case cases[] = {
        {"a", 'a', 30},      {"A", 'A', 30},       {"?", '?', 53},     {"#", '#', 4},
        {"ESC", 27, 1},      {"esc", 27, 1},       {"ENTER", 13, 28},  {"BACKSPACE", 8, 14},
        {"TAB", 9, 15},      {"SPACE", ' ', 57},   {"DEL", 0, 83},     {"INS", 0, 82},
        {"HOME", 0, 71},     {"END", 0, 79},       {"PGUP", 0, 73},    {"PGDN", 0, 81},
        {"UP", 0, 72},       {"DOWN", 0, 80},      {"LEFT", 0, 75},    {"RIGHT", 0, 77},
        {"F1", 0, 59},       {"F5", 0, 63},        {"F10", 0, 68},     {"CTRL+S", 19, 31},
        {"CTRL+a", 1, 30},   {"CTRL+Z", 26, 44},   {"ALT+X", 0, 45},   {"alt+p", 0, 25},
        {"CTRL+SPACE", 0, 57}, {"ctrl+space", 0, 57},
    };
    for (const Case &c : cases) {
        uint8_t character = 1, scan = 1;
        ASSERT_TRUE(KeyPairForName(c.name, &character, &scan)) << c.name;
        EXPECT_EQ(character, c.character) << c.name;
        EXPECT_EQ(scan, c.scan) << c.name;
    }
    for (const char *bad : {"", "F11", "CTRL+1", "ALT+", "ESCAPE", "ab"}) {
        uint8_t character, scan;
        EXPECT_FALSE(KeyPairForName(bad, &character, &scan)) << bad;
    }
}

TEST(KeyTranslationTest, EveryLetterHasItsPcScanCode)
{
    const char *rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int first[] = {16, 30, 44};
    for (int row = 0; row < 3; row++)
        for (int i = 0; rows[row][i]; i++) {
            EXPECT_EQ(PcScanCodeForChar(uint8_t(rows[row][i])), first[row] + i) << rows[row][i];
            EXPECT_EQ(PcScanCodeForChar(uint8_t(rows[row][i] - 32)), first[row] + i);
        }
}

TEST(KeyboardTest, TypeAheadKeepsOrderAndDropsKeysWhenFull)
{
    ResetKeyboard();
    PlatformUseHeadless(nullptr);
    int accepted = 0;
    for (int i = 0; i < 300; i++)
        accepted += QueueKeyPair(uint8_t('a' + i % 26), 0);
    EXPECT_EQ(accepted, 256);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(PlatformReadKey(), uint16_t('a' + i % 26));
    EXPECT_FALSE(PlatformKeyAvailable());
    DriverResetConfig();
    ResetPlatform();
}

// The known values of the classic portable generator from seed 1. The 1001st and the
// 10000th show that the whole 32-bit state is kept, not just the bits returned.
TEST(RandTest, ClassicGeneratorFromSeedOne)
{
    const int first[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    ResetPlatform();
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(PlatformRand(), first[i]) << "value " << i + 1;
    for (int i = 10; i < 1000; i++)
        PlatformRand();
    EXPECT_EQ(PlatformRand(), 6645) << "value 1001";
    for (int i = 1001; i < 9999; i++)
        PlatformRand();
    EXPECT_EQ(PlatformRand(), 29144) << "value 10000";
    // A reset starts the sequence again: every run makes the same moves.
    ResetPlatform();
    EXPECT_EQ(PlatformRand(), 16838);
}

// How long this process has run, from the kernel's record of its start.
static long ProcessAgeMillis()
{
    double uptime = 0;
    FILE *in = std::fopen("/proc/uptime", "r");
    if (!in || std::fscanf(in, "%lf", &uptime) != 1)
        uptime = -1;
    if (in)
        std::fclose(in);
    std::string stat = ReadFile("/proc/self/stat");
    size_t end = stat.rfind(')');
    if (uptime < 0 || end == std::string::npos)
        return -1;
    // Field 22, the start time in clock ticks since boot; fields 3 on follow the ')'.
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    for (int i = 3; i < 22; i++)
        fields >> field;
    long long startTicks = 0;
    fields >> startTicks;
    return long(uptime * 1000 - double(startTicks) * 1000 / double(sysconf(_SC_CLK_TCK)));
}

// The real clock follows the time that passes and starts near zero when the program
// starts: a clock of the epoch or of the boot would show a far larger figure.
TEST(ClockTest, RealClockCountsFromTheProgramStart)
{
    DriverResetConfig();
    ASSERT_FALSE(DriverVirtualClock());
    auto before = std::chrono::steady_clock::now();
    long first = PlatformMillis();
    usleep(30000);
    long second = PlatformMillis();
    long passed = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - before).count());
    EXPECT_GE(second - first, 30);
    EXPECT_LE(second - first, passed + 1);
    long age = ProcessAgeMillis();
    ASSERT_GE(age, 0);
    EXPECT_GE(first, 0);
    EXPECT_LE(second, age + 20) << "ticks of 10 ms in the kernel's figure";
}

TEST(MemoryTest, FreeMemoryIsMemAvailable)
{
    long kb = PlatformFreeMemoryKB();
    EXPECT_GT(kb, 0);
    long total = 0;
    FILE *in = std::fopen("/proc/meminfo", "r");
    ASSERT_TRUE(in);
    EXPECT_EQ(std::fscanf(in, "MemTotal: %ld kB", &total), 1);
    std::fclose(in);
    EXPECT_LE(kb, total);
}

// --- Paths that end the process, each in a child ---

static void InterruptExits()
{
    std::fprintf(stderr, "interrupted at %ld\n", PlatformMillis());
    PlatformExit(0);
}

TEST(SignalDeathTest, InterruptSignalsRunTheCallbackAtTheNextPoll)
{
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        EXPECT_EXIT(
            {
                PlatformUseHeadless(nullptr);
                PlatformInstallSignals(InterruptExits);
                PlatformDelay(40);
                raise(number);
                std::fprintf(stderr, "after the signal\n");
                PlatformKeyAvailable();
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(0), "after the signal\ninterrupted at 40")
            << number;
}

// An interrupt is taken where the program waits or polls for input, never in the
// middle of its drawing: drawing calls leave it pending for the next poll.
TEST(SignalDeathTest, DrawingCallsLeaveAPendingInterruptToTheNextPoll)
{
    struct Case { const char *name; void (*call)(); };
    const Case cases[] = {
        {"bar", [] { bar(0, 0, 5, 5); }},
        {"line", [] { line(0, 0, 5, 5); }},
        {"putimage", [] { static uint8_t block[5] = {}; putimage(0, 0, block, COPY_PUT); }},
        {"outtextxy", [] { outtextxy(0, 0, "x"); }},
        {"setrgbpalette", [] { setrgbpalette(1, 2, 3, 4); }},
        {"seconds", [] { PlatformSeconds(); }},
    };
    for (const Case &c : cases)
        EXPECT_EXIT(
            {
                PlatformUseHeadless(nullptr);
                GraphicsOpenMode(0);
                PlatformInstallSignals(InterruptExits);
                raise(SIGTERM);
                c.call();
                std::fprintf(stderr, "drew on;");
                PlatformKeyAvailable();
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(0), "drew on;interrupted at 0")
            << c.name;
}

static std::string exitMarker;

static void MarkExit()
{
    WriteFile(exitMarker, "exit handlers ran\n");
}

TEST(SignalDeathTest, TheFatalPathEndsWithoutTheExitHandlers)
{
    std::string dir = MakeTempDir();
    exitMarker = dir + "/marker";
    // The marker shows that exit handlers run on an ordinary exit...
    EXPECT_EXIT(
        {
            std::atexit(MarkExit);
            PlatformExit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(FileExists(exitMarker));
    std::remove(exitMarker.c_str());
    // ... but not from inside the handler of a fault.
    EXPECT_EXIT(
        {
            std::atexit(MarkExit);
            PlatformInstallSignals(InterruptExits);
            raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), "SEGV");
    EXPECT_FALSE(FileExists(exitMarker));
    RemoveTree(dir);
}

// The fatal path names the signal only and removes the working files it was given,
// and no file whose slot was given back.
TEST_F(DriverTest, FaultsNameTheirSignalAndRemoveTheWorkingFiles)
{
    struct Case { int number; const char *text; };
    for (Case c : {Case{SIGSEGV, "^SEGV\n$"}, Case{SIGBUS, "^BUS\n$"}, Case{SIGFPE, "^FPE\n$"},
                   Case{SIGILL, "^ILL\n$"}, Case{SIGABRT, "^ABRT\n$"}}) {
        for (const char *name : {"/buffer1.tmp", "/vert.tmp", "/kept.tmp"})
            WriteFile(dir + name, "x");
        EXPECT_EXIT(
            {
                PlatformInstallSignals(InterruptExits);
                PlatformAddWorkingFile((dir + "/buffer1.tmp").c_str());
                PlatformDropWorkingFile(PlatformAddWorkingFile((dir + "/kept.tmp").c_str()));
                PlatformAddWorkingFile((dir + "/vert.tmp").c_str());
                raise(c.number);
            },
            ::testing::ExitedWithCode(1), c.text);
        EXPECT_FALSE(FileExists(dir + "/buffer1.tmp")) << c.text;
        EXPECT_FALSE(FileExists(dir + "/vert.tmp")) << c.text;
        EXPECT_TRUE(FileExists(dir + "/kept.tmp")) << c.text;
    }
    EXPECT_EQ(PlatformAddWorkingFile(std::string(5000, 'x').c_str()), -1);
}

static void InterruptPathWaits()
{
    std::fprintf(stderr, "interrupt path\n");
    for (;;)
        pause();                        // as an open of a FIFO would
}

// INT, TERM or HUP end the program within a second whatever it does then: when it
// makes no platform call (it waits on a file), and when the interrupt path it runs
// waits itself.
TEST_F(DriverTest, AnInterruptSignalEndsTheProgramWithinASecond)
{
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        WriteFile(dir + "/buffer1.tmp", "x");
        EXPECT_EXIT(
            {
                PlatformInstallSignals(InterruptExits);
                PlatformAddWorkingFile((dir + "/buffer1.tmp").c_str());
                raise(number);
                for (;;)
                    pause();
            },
            ::testing::ExitedWithCode(0), "")
            << number;
        EXPECT_FALSE(FileExists(dir + "/buffer1.tmp")) << number;
    }
    EXPECT_EXIT(
        {
            PlatformInstallSignals(InterruptPathWaits);
            raise(SIGTERM);
            PlatformCheckInterrupt();
        },
        ::testing::ExitedWithCode(0), "interrupt path");
}

// A wait for input alone sleeps without a limit of its own, so a signal must end the
// sleep wherever the kernel delivers it: here to another thread, which the sleep of the
// program's thread does not notice by itself. The callback reports "interrupted"; a
// sleep that went on would leave the program to the watchdog ("Interrupted!", and no
// callback).
static void InterruptSays()
{
    std::fprintf(stderr, "interrupted\n");
    std::_Exit(3);
}

TEST_F(DriverTest, AnInterruptSignalToAnotherThreadEndsAWaitForInput)
{
    WriteFile(dir + "/script.txt", "wait 1000000\nwait 1000000\nkey a\n");
    WriteFile(dir + "/h.bgi", "backend = headless\nclock = real\nscript = " + dir +
                                  "/script.txt\n");
    EXPECT_EXIT(
        {
            if (!DriverLoad(dir + "/h.bgi"))
                std::_Exit(2);
            PlatformInstallSignals(InterruptSays);
            pid_t program = gettid();
            std::thread other([program] {
                // Once the program's thread sleeps in its poll: the signal must end it.
                std::string syscall = "/proc/self/task/" + std::to_string(program) + "/syscall";
                WaitUntil([&] {
                    long number = -1;
                    std::istringstream(ReadFile(syscall)) >> number;
                    return number == SYS_poll || number == SYS_ppoll;
                });
                raise(SIGTERM);         // raise: to this thread
            });
            other.detach();
            PlatformReadKey();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(3), "interrupted");
}

// With the real clock a wait for a key ends with the script's key once it is due, not
// before. How soon after and how seldom the wait wakes on the way is measured by
// bench/key_latency.sh.
TEST_F(DriverTest, RealClockWaitReturnsTheScriptsKeyWhenItIsDue)
{
    // The script's times count from the start of the process.
    long due = PlatformMillis() + 100;
    WriteFile(dir + "/script.txt",
              "wait " + std::to_string(due) + "\nkey a\nwait 50\nkey b\nwait 200\n");
    WriteFile(dir + "/h.bgi", "backend = headless\nclock = real\nscript = " + dir +
                                  "/script.txt\n");
    ASSERT_TRUE(DriverLoad(dir + "/h.bgi"));
    EXPECT_EQ(PlatformReadKey() & 0xFF, 'a');
    EXPECT_GE(PlatformMillis(), due);
    EXPECT_EQ(PlatformReadKey() & 0xFF, 'b');
    EXPECT_GE(PlatformMillis(), due + 50);
}

TEST_F(DriverTest, ExitTracesTheStatusSeen)
{
    std::string trace = dir + "/trace.txt";
    EXPECT_EXIT(
        {
            PlatformUseHeadless(trace.c_str());
            PlatformDelay(5);
            PlatformExit(-1);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            PlatformUseHeadless(trace.c_str());
            PlatformExit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(ReadFile(trace), "5 exit 255\n0 exit 1\n");
}

// --- The command shell ---

TEST(ShellDeathTest, WithoutATerminalTheShellReturnsAtOnce)
{
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            std::_Exit(PlatformRunShell() == -2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Runs PlatformRunShell on a new terminal whose input is already typed; the child's
// exit status is the shell's status (or 100 + 2 for "no terminal").
static void RunShellOnTerminal(const std::string &dir, const char *shell, const char *path,
                               const char *typed)
{
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        std::_Exit(90);
    if (write(master, typed, std::strlen(typed)) < 0)
        std::_Exit(91);
    dup2(slave, 0);
    if (chdir(dir.c_str()) != 0)
        std::_Exit(92);
    if (shell)
        setenv("SHELL", shell, 1);
    else
        unsetenv("SHELL");
    setenv("PATH", path, 1);
    setenv("ENV", "/dev/null", 1);
    int status = PlatformRunShell();
    std::_Exit(status >= 0 ? status : 100 - status);
}

TEST(ShellDeathTest, RunsTheUsersShellAndReturnsItsStatus)
{
    std::string dir = MakeTempDir();
    WriteFile(dir + "/myshell", "#!/bin/sh\necho ran > " + dir + "/marker\nexit 7\n");
    chmod((dir + "/myshell").c_str(), 0755);
    // The shell's own status is the user's business: no second shell after it.
    std::string shell = dir + "/myshell";
    EXPECT_EXIT(RunShellOnTerminal(dir, shell.c_str(), "/usr/bin:/bin", "exit 5\n"),
                ::testing::ExitedWithCode(7), "");
    EXPECT_TRUE(FileExists(dir + "/marker"));
    // A shell that cannot be started gives way to /bin/sh, which reads the typed line.
    EXPECT_EXIT(RunShellOnTerminal(dir, "/no/such/shell", "/usr/bin:/bin", "exit 5\n"),
                ::testing::ExitedWithCode(5), "");
    EXPECT_EXIT(RunShellOnTerminal(dir, nullptr, "/usr/bin:/bin", "exit 6\n"),
                ::testing::ExitedWithCode(6), "");
    RemoveTree(dir);
}

TEST(ShellDeathTest, NothingRunsFromTheCurrentDirectory)
{
    std::string dir = MakeTempDir();
    WriteFile(dir + "/sh", "#!/bin/sh\necho ran > " + dir + "/marker\nexit 7\n");
    chmod((dir + "/sh").c_str(), 0755);
    for (const char *path : {".", ":", "/nonexistent::.", ""})
        EXPECT_EXIT(RunShellOnTerminal(dir, "sh", path, "exit 4\n"),
                    ::testing::ExitedWithCode(4), "")
            << path;
    EXPECT_EXIT(RunShellOnTerminal(dir, "./sh", "/usr/bin:/bin", "exit 4\n"),
                ::testing::ExitedWithCode(4), "");
    EXPECT_FALSE(FileExists(dir + "/marker"));
    // A bare name is looked up along the absolute entries of PATH.
    EXPECT_EXIT(RunShellOnTerminal(dir, "sh", ".:/bin", "exit 3\n"),
                ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(FileExists(dir + "/marker"));
    RemoveTree(dir);
}

}  // namespace
