// Running the real program with the headless driver, a script and a trace.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct RunOptions {
    bool config = true;                         // write lumorama.cfg naming the driver
    std::vector<std::string> configLines;       // further lines of lumorama.cfg
    std::vector<std::string> driverLines;       // further lines of the driver file
    std::vector<std::pair<std::string, std::string>> env;
    int timeoutSeconds = 60;
    long fileSizeLimit = 0;                     // bytes a file may reach (ulimit -f); 0 none
    int errFd = -1;                             // standard error there instead of a file
    std::string workDir;                        // the run's current directory, when not dir
    std::string stdinPath = "/dev/null";        // opened read-write as standard input
};

struct RunResult {
    int status = -1;                            // exit status, or -1 when killed
    std::string out, err;
    std::vector<std::string> trace;             // trace lines without the time
    std::vector<long> traceTimes;               // the time of each line
};

std::string MakeTempDir();
void RemoveTree(const std::string &dir);
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &text);
bool FileExists(const std::string &path);
std::vector<std::string> ListDir(const std::string &dir);
std::string SampleGif(const std::string &name);  // path of a sample file in tests/data/gifs

// Runs `dir/lumorama args...` in dir: the program is linked there, dir/HEADLESS.BGI is the
// headless driver (script dir/script.txt, trace dir/trace.txt, snapshots in dir/snaps).
// XDG_CONFIG_HOME is dir/.config (the user's file dir/.config/lumorama/lumorama.cfg)
// unless options.env names another.
RunResult RunViewer(const std::string &dir, const std::vector<std::string> &args,
                    const std::string &script, const RunOptions &options = {});

// Index of the first trace line equal to event (from index from on), or -1.
int TraceFind(const RunResult &r, const std::string &event, int from = 0);
// Index of the first trace line that starts with prefix, or -1.
int TraceFindPrefix(const RunResult &r, const std::string &prefix, int from = 0);
int TraceCount(const RunResult &r, const std::string &event);
std::string TraceText(const RunResult &r);      // for failure messages

// A viewer run in the background, for what must happen while it runs (signals, a
// window driven from outside). StartViewer does RunViewer's set-up and returns at once.
struct ViewerProcess {
    int pid = -1;
    std::string dir;
};
ViewerProcess StartViewer(const std::string &dir, const std::vector<std::string> &args,
                          const std::string &script, const RunOptions &options = {});
// Waits for a state (a file made, a line written, a process ended), never for a time:
// done is asked every few milliseconds until it holds or timeoutMs of real time have
// passed, so a busy machine only makes the wait longer. Whether it held.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 20000);
// True once the run's trace has a line (after the time) starting with prefix; false
// after timeoutMs or when the viewer ended first.
bool WaitForTraceLine(const ViewerProcess &viewer, const std::string &prefix, int timeoutMs);
// Waits for the viewer to end (killed after timeoutMs, status -1) and collects the result.
RunResult FinishViewer(ViewerProcess &viewer, int timeoutMs = 20000);

// Whether a program is on the PATH, and what a shell command prints on its output.
bool OnPath(const char *program);
std::string Capture(const std::string &command);
// The id of the X window with this title, searched for until it shows or timeoutMs
// have passed: a loaded machine may be slow to map the window, and now and then refuses
// a connection to the server. "" when none.
std::string FindXWindow(const std::string &title, int timeoutMs = 30000);

// Where an X window is on its screen and its size, as xdotool tells them; zeros when it
// tells nothing.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry XWindowGeometry(const std::string &id);

// Xvfb on a free display, set as this process's DISPLAY while it runs; Stop, or the
// destructor, ends it.
struct XServer {
    int pid = -1;
    std::string display;                        // ":N"
    std::string lock;                           // the claim on the number

    bool Start(const std::string &screen = "1600x1200x24");
    void Stop();
    ~XServer() { Stop(); }
};
