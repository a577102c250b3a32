// The operating-system services: pseudo-random numbers, the free-memory figure and the
// command shell.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"

static uint32_t randomNext = 1;

int PlatformRand()
{
    randomNext = randomNext * 1103515245u + 12345u;
    return int(randomNext / 65536 % 32768);
}

long PlatformFreeMemoryKB()
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("MemAvailable:", 0) == 0)
            return std::atol(line.c_str() + 13);
    return 0;
}

// --- The command shell ---

static bool Executable(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A command name along PATH; entries that are empty or relative (the current
// directory among them) are never searched.
static std::string FindOnPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream entries(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(entries, dir, ':'))
        if (!dir.empty() && dir[0] == '/' && Executable(dir + "/" + name))
            return dir + "/" + name;
    return "";
}

static std::string ShellPath(const char *shell)
{
    if (!shell || !*shell)
        return "";
    std::string name = shell;
    if (name[0] == '/')
        return name;
    return name.find('/') == std::string::npos ? FindOnPath(name) : "";
}

// Runs one shell on the terminal and waits; -1 when it could not be started.
static int RunOneShell(const std::string &path)
{
    int report[2];
    if (path.empty() || pipe2(report, O_CLOEXEC) != 0)
        return -1;
    // Made before the fork: the child of a program with threads does little but exec.
    std::vector<char *> environment = ChildEnvironment();
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (child == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        const char *argv[] = {path.c_str(), nullptr};
        execve(path.c_str(), const_cast<char *const *>(argv), environment.data());
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got > 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int PlatformRunShell()
{
    if (!isatty(STDIN_FILENO))
        return -2;
    std::fflush(nullptr);
    // Ctrl+C typed at the shell belongs to the shell, not to the waiting viewer.
    struct sigaction ignore = {}, oldInt, oldQuit;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    int status = RunOneShell(ShellPath(std::getenv("SHELL")));
    if (status == -1)
        status = RunOneShell("/bin/sh");
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return status;
}


void ResetRandom()
{
    randomNext = 1;
}
