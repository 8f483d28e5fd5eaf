#pragma once

// Our code timed in turn with a reference that does the least work its result takes (zlib alone, say), and
// statistics over repetitions: on a busy machine the ratio of the two is the figure that holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace bench
{
// Wall time, and the process's CPU time, which a busy machine disturbs less.
struct Seconds
{
    double wall = 0;
    double cpu = 0;
};

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec / 1e9;
}

template <class Fn>
Seconds secondsOf(Fn&& fn)
{
    const auto cpu = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    fn();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processCpuSeconds() - cpu};
}

// Runs ours and the reference in turn, the order swapped each iteration; the benchmark's time is our wall
// time. The counters give the reference's times and the ratios ours / reference of wall and CPU time.
template <class Ours, class Reference>
void againstReference(benchmark::State& state, Ours&& ours, Reference&& reference)
{
    Seconds oursTotal, referenceTotal;
    bool oursFirst = true;
    for (auto _ : state)
    {
        Seconds oursTime, referenceTime;
        if (oursFirst)
            oursTime = secondsOf(ours), referenceTime = secondsOf(reference);
        else
            referenceTime = secondsOf(reference), oursTime = secondsOf(ours);
        oursFirst = !oursFirst;
        state.SetIterationTime(oursTime.wall);
        oursTotal.wall += oursTime.wall;
        oursTotal.cpu += oursTime.cpu;
        referenceTotal.wall += referenceTime.wall;
        referenceTotal.cpu += referenceTime.cpu;
    }
    const auto perIteration = benchmark::Counter::kAvgIterations;
    state.counters["zlib_ms"] = benchmark::Counter(referenceTotal.wall * 1000, perIteration);
    state.counters["cpu_ms"] = benchmark::Counter(oursTotal.cpu * 1000, perIteration);
    state.counters["zlib_cpu_ms"] = benchmark::Counter(referenceTotal.cpu * 1000, perIteration);
    state.counters["ratio"] = oursTotal.wall / referenceTotal.wall;
    state.counters["cpu_ratio"] = oursTotal.cpu / referenceTotal.cpu;
}

inline double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
inline double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Repetitions reported as their median, lowest and highest.
inline benchmark::internal::Benchmark* withRange(benchmark::internal::Benchmark* benchmark, int repetitions)
{
    return benchmark->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", smallest)
        ->ComputeStatistics("max", largest);
}
} // namespace bench
