// The benchmarks' folders for the files they make: one fresh folder under /tmp, and its
// removal with everything in it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

// A new folder, or "" when none can be made.
inline std::string MakeBenchDir()
{
    char pattern[] = "/tmp/lumorama-bench-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

inline void RemoveBenchDir(const std::string &dir)
{
    if (dir.empty())
        return;
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// The first call of a benchmark program's set-up: true when it is to make its files now
// in a fresh dir; false when done already (ok holds the first answer) or no folder can
// be made (ok false then).
inline bool FirstSetUp(bool &done, bool &ok, std::string &dir)
{
    if (done)
        return false;
    done = true;
    dir = MakeBenchDir();
    ok = !dir.empty();
    return ok;
}
