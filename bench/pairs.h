// Two pieces of work timed in turn, A B A B ..., on one processor: a drift of the
// machine's speed (another load, the clock, the caches of a neighbour) then moves both
// alike, and the figure to quote is the ratio of the two medians. Work of milliseconds
// is timed by the processor time of the thread (user and system), so that another
// program that the system runs on the same processor in between counts for neither
// side; work of microseconds by the clock, since reading the thread's time costs a
// system call (a sample that another program interrupted is one the median passes
// over). The ratio of the other kind of time is reported beside it. Each benchmark
// that uses this runs once (one Google Benchmark iteration) and reports its medians
// and ratios as counters.
#pragma once
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Keeps the process on one processor: LUMORAMA_BENCH_CPU, or else the last of those it
// may run on (the first is where the system tends to put its own work). Returns it, or
// -1 when the system refused.
inline int PinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return -1;
    int cpu = -1;
    for (int i = 0; i < CPU_SETSIZE; i++)
        if (CPU_ISSET(i, &allowed))
            cpu = i;
    if (const char *chosen = std::getenv("LUMORAMA_BENCH_CPU"); chosen && *chosen)
        cpu = std::atoi(chosen);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (cpu < 0 || sched_setaffinity(0, sizeof one, &one) != 0)
        return -1;
    std::fprintf(stderr, "pinned to processor %d\n", cpu);
    return cpu;
}

// The number of pairs: LUMORAMA_BENCH_PAIRS, or else the benchmark's own.
inline int PairsOr(int fallback)
{
    const char *text = std::getenv("LUMORAMA_BENCH_PAIRS");
    return text && *text ? std::max(1, std::atoi(text)) : fallback;
}

struct PairMedians {
    double a, b;                            // seconds of processor time
    double wallA, wallB;                    // seconds on the clock
};

inline double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Timed {
    double cpu, wall;
};

template <class Work> Timed SecondsOf(Work &work)
{
    double cpu = ThreadSeconds();
    auto start = std::chrono::steady_clock::now();
    work();
    auto end = std::chrono::steady_clock::now();
    cpu = ThreadSeconds() - cpu;
    return {cpu, std::chrono::duration<double>(end - start).count()};
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One warm-up of each, then `pairs` runs of A, each followed by one of B. `between`
// runs after every A outside the timing (releasing what A made).
template <class A, class B, class Between>
PairMedians TimePairs(int pairs, A &&a, B &&b, Between &&between)
{
    a();
    between();
    b();
    std::vector<double> ta, tb, wa, wb;
    for (int i = 0; i < pairs; i++) {
        Timed t = SecondsOf(a);
        ta.push_back(t.cpu);
        wa.push_back(t.wall);
        between();
        t = SecondsOf(b);
        tb.push_back(t.cpu);
        wb.push_back(t.wall);
    }
    return {Median(ta), Median(tb), Median(wa), Median(wb)};
}

template <class A, class B> PairMedians TimePairs(int pairs, A &&a, B &&b)
{
    return TimePairs(pairs, a, b, [] {});
}

// The counters of one pair: the medians of A and B in milliseconds (or microseconds)
// and the ratio of the medians, A / B, or B / A where B's time over A's is the figure
// (A's speed measured against B's); "wall" is the same ratio of the clock's medians.
inline void ReportPair(benchmark::State &state, const PairMedians &m, bool micro = false,
                       bool speed = false)
{
    double scale = micro ? 1e6 : 1e3;
    double a = micro ? m.wallA : m.a, b = micro ? m.wallB : m.b;
    double otherA = micro ? m.a : m.wallA, otherB = micro ? m.b : m.wallB;
    state.SetIterationTime(a);
    state.counters[micro ? "A_us" : "A_ms"] = a * scale;
    state.counters[micro ? "B_us" : "B_ms"] = b * scale;
    state.counters[speed ? "B/A" : "A/B"] = speed ? b / a : a / b;
    state.counters[micro ? "cpu" : "wall"] = speed ? otherB / otherA : otherA / otherB;
}
