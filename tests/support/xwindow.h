// Tests in a window on a virtual X server: the fixture that owns the server and the
// test's folder, the viewer's options for the window, screenshots waited on until they
// show what a test needs, the kernel's demo read line by line, and keys put in the
// server's keymap.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"

// A test skipped where one of its tools is missing, with a temporary folder and an X
// server of its own that TearDown ends. A fixture made from it sets what it needs in its
// constructor: the tools, and a screen when the server is to start in SetUp.
class XWindowTest : public ::testing::Test {
protected:
    std::string dir;
    XServer x;
    std::vector<const char *> tools = {"Xvfb", "xdotool", "import"};
    std::string screen;                         // "" : the test starts the server itself

    void SetUp() override;
    void TearDown() override;

    // The server on a screen of this size (WxHxDEPTH); false, and the test failed, when
    // it does not start.
    bool StartServer(const std::string &size = "1600x1200x24");
    // A viewer run's options for its window on this server, without sound.
    RunOptions WindowOptions() const;
};

// The whole screen of DISPLAY.
bool Screenshot(Rgb &shot);
// Screenshots until check holds (true) or timeoutMs have passed (false): the server may
// lag, a loaded machine by seconds. The last shot stays in shot.
bool ShotUntil(Rgb &shot, const std::function<bool(const Rgb &)> &check, int timeoutMs = 20000);

// Gives each keysym (by its name, as "dead_acute") that the keymap of DISPLAY lacks a
// spare keycode of its own, for the rest of the server's life. xdotool types a keysym
// the keymap lacks by mapping a spare keycode for the press and restoring it at once;
// a client slow to read the change then looks the key up in the restored map and loses
// it. False when a name is unknown or there is no connection or no spare keycode.
bool MapKeys(const std::vector<std::string> &keysyms);

// tools/kernel_demo (a drawing, then a line for each key) run in dir with its driver
// file dir/DEMO.bgi, its output read line by line.
struct KernelDemo {
    pid_t pid = -1;
    int out = -1;
    std::string pending;

    // Starts `kernel_demo dir modes...` with these variables set.
    bool Start(const std::string &dir, const std::vector<std::string> &modes,
               const std::vector<std::pair<std::string, std::string>> &env = {});
    // The next line of output; "" at its end or after timeoutMs (generous: a loaded
    // machine may take seconds to open a window).
    std::string ReadLine(int timeoutMs = 30000);
    // The exit status, or -1 when it did not end within timeoutMs and was killed.
    int Finish(int timeoutMs = 30000);
    ~KernelDemo()
    {
        if (pid > 0)
            Finish(0);
    }
};
