// Standard input, the user's own folder, and the user's programs run without
// a shell: posix_spawn with an argument vector, a pipe for the input, a process group
// of their own so that the whole of what they start can be ended.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/os.h"

long PlatformReadStandardInput(char *buffer, size_t size)
{
    if (isatty(STDIN_FILENO))
        return 0;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return long(got);
    }
}

std::string PlatformUserConfigDirectory()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/lumorama";
    const char *home = std::getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config/lumorama";
    return "";
}

FileStamp PlatformFileStamp(const char *path)
{
    FileStamp stamp;
    struct stat st;
    if (stat(path, &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.nanoseconds = (long long)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = (long long)st.st_ino;
    return stamp;
}

static void CloseInput(ProgramRun *run)
{
    if (run->input >= 0)
        close(run->input);
    run->input = -1;
}

static void Collected(ProgramRun *run, int status)
{
    run->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run->pid = -1;
    if (run->watch >= 0)
        close(run->watch);
    run->watch = -1;
    CloseInput(run);
    PlatformNoteChildGroup(0);
}

// The child's signals as a program expects them: none blocked, none ignored by us.
static void SetChildSignals(posix_spawnattr_t *attributes)
{
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(attributes, &none);
    posix_spawnattr_setsigdefault(attributes, &defaults);
    posix_spawnattr_setpgroup(attributes, 0);
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                             POSIX_SPAWN_SETPGROUP);
}

bool PlatformStartProgram(const char *path, const char *argument, const std::string &input,
                          ProgramRun *run)
{
    *run = ProgramRun();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    SetChildSignals(&attributes);
    const char *argv[] = {path, argument, nullptr};
    std::vector<char *> environment = ChildEnvironment();
    pid_t pid = -1;
    int error = posix_spawn(&pid, path, &actions, &attributes, const_cast<char *const *>(argv),
                            environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (error != 0) {
        close(fds[1]);
        errno = error;
        return false;
    }
    PlatformNoteChildGroup(pid);
    run->pid = pid;
    run->input = fds[1];
    fcntl(run->input, F_SETFL, fcntl(run->input, F_GETFL) | O_NONBLOCK);
    run->watch = int(syscall(SYS_pidfd_open, pid, 0));
    run->text = input;
    if (run->text.empty())
        CloseInput(run);
    return true;
}

// Writes what the pipe takes now; the end of the text, or a reader gone, closes it.
static void Feed(ProgramRun *run)
{
    while (run->input >= 0 && run->written < run->text.size()) {
        ssize_t n = write(run->input, run->text.data() + run->written,
                          run->text.size() - run->written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            CloseInput(run);
            return;
        }
        run->written += size_t(n);
    }
    CloseInput(run);
}

static bool Reaped(ProgramRun *run)
{
    int status = 0;
    pid_t done;
    do
        done = waitpid(run->pid, &status, WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    // A child that cannot be waited for has no status to trust: it counts as failed.
    Collected(run, done == run->pid ? status : W_EXITCODE(127, 0));
    return true;
}

static long RealMillis()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000;
}

bool PlatformWaitProgram(ProgramRun *run, int ms)
{
    run->waitedMs = 0;
    if (run->pid < 0)
        return true;
    Feed(run);
    if (Reaped(run))
        return true;
    // Without a pidfd (an old kernel) the wait is a short nap instead.
    pollfd fds[2];
    int n = 0;
    if (run->watch >= 0)
        fds[n++] = {run->watch, POLLIN, 0};
    if (run->input >= 0)
        fds[n++] = {run->input, POLLOUT, 0};
    long start = RealMillis();
    PlatformPollUnlessInterrupted(fds, n, run->watch >= 0 ? ms : (ms < 10 ? ms : 10));
    run->waitedMs = RealMillis() - start;
    Feed(run);
    return Reaped(run);
}

void PlatformStopProgram(ProgramRun *run)
{
    if (run->pid < 0)
        return;
    pid_t group = run->pid;
    CloseInput(run);
    kill(-group, SIGTERM);
    // A moment to clean up (the pidfd, where there is one, says when it has ended);
    // then what is left of the group goes.
    for (int i = 0; i < 20 && !Reaped(run); i++) {
        pollfd p = {run->watch, POLLIN, 0};
        poll(&p, 1, 10);
    }
    kill(-group, SIGKILL);
    if (run->pid >= 0) {
        int status = 0;
        while (waitpid(run->pid, &status, 0) < 0 && errno == EINTR) {
        }
        Collected(run, status);
    }
}
