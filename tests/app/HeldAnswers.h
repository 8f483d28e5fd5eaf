#pragma once

#include "midi/MidiCommunicationTask.h"
#include "tools/simulator/SimulatedInstrument.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace testsupport
{
// While it lives (or until release), the simulated instrument holds its answers to the next message of each kind
// and to every later one: a transfer's dialog stays on the screen however long a busy machine keeps the test from
// seeing it, and the transfer cannot end before the test has done what it does meanwhile. Each held answer still
// leaves a second before the program's shortest time-out, so a test that hangs meets its own deadline, not a failed
// transfer, and a transfer of many such messages goes on slowly until the release.
class HeldAnswers
{
public:
    static constexpr std::uint32_t boundMs =
        (std::uint32_t) std::min({x47390_midi::identityTimeoutMs, x47390_midi::requestTimeoutMs,
                                  x47390_midi::writeTimeoutMs})
        - 1000;

    HeldAnswers(simulator::SimulatedInstrument& simulated, std::initializer_list<simulator::MessageKind> heldKinds)
        : instrument(simulated), kinds(heldKinds)
    {
        for (const auto kind : kinds)
            instrument.holdAnswers(kind, instrument.getCount(kind) + 1, boundMs);
    }

    ~HeldAnswers() { release(); }

    HeldAnswers(const HeldAnswers&) = delete;
    HeldAnswers& operator=(const HeldAnswers&) = delete;

    void release()
    {
        for (const auto kind : kinds)
            instrument.releaseAnswers(kind);
        kinds.clear();
    }

private:
    simulator::SimulatedInstrument& instrument;
    std::vector<simulator::MessageKind> kinds;
};
} // namespace testsupport
