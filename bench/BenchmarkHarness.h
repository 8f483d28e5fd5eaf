#pragma once

// The main of the Google benchmarks that run the program's code with the toolkit started: the allocator set up as
// the program's main does, the toolkit started, a scratch folder of their own that is also the preferences folder
// (the user's own settings, window bounds and preset folder are never touched), and all of it torn down after.
#include "platform/system/MemorySettings.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <functional>

namespace bench
{
// prepare fills in what the benchmarks use, given the scratch folder; when it answers false no benchmark runs and
// the result is 1. beforeToolkit, when given, runs before the toolkit starts.
inline int runBenchmarks(int argc, char** argv, const std::function<bool(const juce::File& scratch)>& prepare,
                         const std::function<void()>& beforeToolkit = {})
{
    platform::keepFreedMemoryForReuse();
    if (beforeToolkit)
        beforeToolkit();
    const juce::ScopedJuceInitialiser_GUI toolkit;
    const auto scratch =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("sonavire-bench", "", false);
    scratch.createDirectory();
    setenv("XDG_CONFIG_HOME", scratch.getFullPathName().toRawUTF8(), 1);

    int result = 1;
    if (prepare(scratch))
    {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        result = 0;
    }
    juce::DeletedAtShutdown::deleteAll();
    scratch.deleteRecursively();
    return result;
}
} // namespace bench
