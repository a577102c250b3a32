#include "support/e2e.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

std::string MakeTempDir()
{
    char pattern[] = "/tmp/lumorama-test-XXXXXX";
    char *dir = mkdtemp(pattern);
    return dir ? dir : "";
}

void RemoveTree(const std::string &dir)
{
    if (dir.rfind("/tmp/lumorama-test-", 0) != 0)
        return;
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool FileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return names;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

std::string SampleGif(const std::string &name)
{
    return std::string(SAMPLE_GIFS) + "/" + name;
}

static void SplitTrace(const std::string &text, RunResult &r)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        r.traceTimes.push_back(std::atol(line.substr(0, space).c_str()));
        r.trace.push_back(line.substr(space + 1));
    }
}

RunResult RunViewer(const std::string &dir, const std::vector<std::string> &args,
                    const std::string &script, const RunOptions &options)
{
    ViewerProcess viewer = StartViewer(dir, args, script, options);
    return FinishViewer(viewer, options.timeoutSeconds * 1000);
}

int TraceFind(const RunResult &r, const std::string &event, int from)
{
    for (size_t i = from; i < r.trace.size(); i++)
        if (r.trace[i] == event)
            return int(i);
    return -1;
}

int TraceFindPrefix(const RunResult &r, const std::string &prefix, int from)
{
    for (size_t i = from; i < r.trace.size(); i++)
        if (r.trace[i].rfind(prefix, 0) == 0)
            return int(i);
    return -1;
}

int TraceCount(const RunResult &r, const std::string &event)
{
    int n = 0;
    for (const std::string &line : r.trace)
        n += line == event;
    return n;
}

std::string TraceText(const RunResult &r)
{
    std::string text = "status " + std::to_string(r.status) + "\n--- trace\n";
    for (size_t i = 0; i < r.trace.size(); i++)
        text += std::to_string(r.traceTimes[i]) + " " + r.trace[i] + "\n";
    return text + "--- stdout\n" + r.out + "--- stderr\n" + r.err;
}

ViewerProcess StartViewer(const std::string &dir, const std::vector<std::string> &args,
                          const std::string &script, const RunOptions &options)
{
    std::string program = dir + "/lumorama";
    if (!FileExists(program) && symlink(LUMORAMA_BIN, program.c_str()) != 0)
        std::perror("symlink");
    mkdir((dir + "/snaps").c_str(), 0755);
    WriteFile(dir + "/script.txt", script);
    std::string driver = "backend = headless\nscript = " + dir + "/script.txt\ntrace = " + dir +
                         "/trace.txt\nsnapshots = " + dir + "/snaps\n";
    for (const std::string &line : options.driverLines)
        driver += line + "\n";
    WriteFile(dir + "/HEADLESS.BGI", driver);
    if (options.config) {
        std::string cfg = "svga = " + dir + "/HEADLESS.BGI\n";
        for (const std::string &line : options.configLines)
            cfg += line + "\n";
        WriteFile(dir + "/lumorama.cfg", cfg);
    }
    unlink((dir + "/trace.txt").c_str());

    ViewerProcess viewer;
    viewer.dir = dir;
    std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
    viewer.pid = fork();
    if (viewer.pid == 0) {
        if (chdir(options.workDir.empty() ? dir.c_str() : options.workDir.c_str()) != 0)
            _exit(127);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open(options.stdinPath.c_str(), O_RDWR | O_NOCTTY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(options.errFd >= 0 ? options.errFd : err, 2);
        if (options.fileSizeLimit > 0) {
            struct rlimit limit = {rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The user's own settings are the run's: none unless a test writes them there.
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
        for (const auto &[key, value] : options.env)
            setenv(key.c_str(), value.c_str(), 1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return viewer;
}

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (done())
            return true;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs > timeoutMs)
            return false;
        usleep(5000);
    }
}

bool WaitForTraceLine(const ViewerProcess &viewer, const std::string &prefix, int timeoutMs)
{
    bool found = false;
    WaitUntil([&] {
        RunResult r;
        SplitTrace(ReadFile(viewer.dir + "/trace.txt"), r);
        found = TraceFindPrefix(r, prefix) >= 0;
        // Ended: it writes no more lines. WNOWAIT leaves the status to FinishViewer.
        siginfo_t info = {};
        bool ended = waitid(P_PID, id_t(viewer.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                     info.si_pid != 0;
        return found || ended;
    }, timeoutMs);
    return found;
}

RunResult FinishViewer(ViewerProcess &viewer, int timeoutMs)
{
    RunResult r;
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited <= timeoutMs && !ended; waited += 2) {
        pid_t done = waitpid(viewer.pid, &status, WNOHANG);
        if (done == viewer.pid || done < 0)
            ended = true;
        else
            usleep(2000);
    }
    if (!ended) {
        kill(viewer.pid, SIGKILL);
        waitpid(viewer.pid, &status, 0);
        r.status = -1;
    } else if (WIFEXITED(status)) {
        r.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.status = 128 + WTERMSIG(status);
    }
    std::string outPath = viewer.dir + "/.stdout", errPath = viewer.dir + "/.stderr";
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    SplitTrace(ReadFile(viewer.dir + "/trace.txt"), r);
    viewer.pid = -1;
    return r;
}

bool OnPath(const char *program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string Capture(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string FindXWindow(const std::string &title, int timeoutMs)
{
    // Each search is a single look (no --sync, which would wait for ever), so a refused
    // connection or a window not mapped yet costs one pause and the search goes on.
    std::string search = "xdotool search --name '^" + title + "$' 2>/dev/null";
    for (int waited = 0;; waited += 100) {
        std::string id = Capture(search);
        id = id.substr(0, id.find('\n'));
        if (!id.empty() || waited >= timeoutMs)
            return id;
        usleep(100 * 1000);
    }
}

// Xvfb on the display number given, which it names on fd when it is ready; false when
// it ends first (the number is taken) or does not come up within 30 s. It does not reset
// when its last client leaves, as it would between the searches made before the window
// opens.
static bool StartXvfb(XServer &x, int number, const std::string &screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::string display = std::string(":").append(std::to_string(number));
    x.pid = fork();
    if (x.pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
               screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    pollfd p = {fds[0], POLLIN, 0};
    char buffer[32] = {};
    bool ready = poll(&p, 1, 30000) > 0 && read(fds[0], buffer, sizeof buffer - 1) > 0;
    close(fds[0]);
    // A server that said it is ready has been seen refusing its first clients on a
    // loaded machine: it counts once a client got through, within 10 s.
    for (int i = 0; ready && i < 100; i++) {
        if (!Capture("DISPLAY=" + display + " xdotool getdisplaygeometry 2>/dev/null").empty())
            break;
        ready = i < 99;
        usleep(100 * 1000);
    }
    if (ready)
        x.display = display;
    else
        x.Stop();
    return ready;
}

// Claims display number for this process: its lock file made with O_EXCL (or taken over
// from a process that has ended), and no server's socket there. An X server started on
// a number another server holds unlinks that server's socket before it gives up, and
// the other's clients can no longer connect; so each number is claimed before it is
// tried, also against other test processes.
static bool ClaimDisplay(int number, std::string &lock)
{
    if (FileExists("/tmp/.X11-unix/X" + std::to_string(number)))
        return false;
    lock = "/tmp/lumorama-test-display-" + std::to_string(number) + ".lock";
    for (int attempt = 0; attempt < 2; attempt++) {
        int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            std::string pid = std::to_string(getpid());
            bool written = write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
            close(fd);
            return written;
        }
        int owner = std::atoi(ReadFile(lock).c_str());
        if (owner > 0 && (kill(owner, 0) == 0 || errno != ESRCH))
            return false;
        unlink(lock.c_str());                   // its process has ended
    }
    return false;
}

WindowGeometry XWindowGeometry(const std::string &id)
{
    WindowGeometry g;
    std::istringstream in(Capture("xdotool getwindowgeometry --shell " + id));
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        int value = std::atoi(line.c_str() + eq + 1);
        std::string key = line.substr(0, eq);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

bool XServer::Start(const std::string &screen)
{
    // Numbers away from the low ones a server choosing its own display takes, and a
    // different first one for each test process.
    for (int tries = 0; tries < 50; tries++) {
        int number = 100 + (int(getpid()) + 37 * tries) % 800;
        if (!ClaimDisplay(number, lock))
            continue;
        if (StartXvfb(*this, number, screen)) {
            setenv("DISPLAY", display.c_str(), 1);
            return true;
        }
    }
    lock.clear();
    return false;
}

void XServer::Stop()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        unsetenv("DISPLAY");
    }
    pid = -1;
    display.clear();
    if (!lock.empty())
        unlink(lock.c_str());                   // the number is free again
    lock.clear();
}
