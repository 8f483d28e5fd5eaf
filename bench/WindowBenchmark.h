#pragma once

// What the benchmarks of the program's windows share (they need a display: run them under xvfb-run).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace bench
{
// As a JUCE application does: an X server without a window manager refuses some window hints. Call before the
// toolkit starts.
void ignoreRefusedWindowHints();

// "--program=<the built program>" among the arguments: the real program, for the cases that start it. Taken out
// of the arguments; a null file when not given.
juce::File takeProgramArgument(int& argc, char** argv);

// One step a benchmark iteration: the view moves down by a page (back to the top after the end) and the shown
// component is painted.
inline void scrollPageByPage(benchmark::State& state, juce::Viewport& viewport, juce::Component& shown)
{
    const int contentHeight = viewport.getViewedComponent()->getHeight();
    int y = 0;
    for (auto _ : state)
    {
        y += viewport.getViewHeight();
        if (y >= contentHeight)
            y = 0;
        viewport.setViewPosition(0, y);
        benchmark::DoNotOptimize(shown.createComponentSnapshot(shown.getLocalBounds()));
    }
}
} // namespace bench
