// The data tests run with the layers above connected as the program connects them at start-up: the current program,
// user scale and user octave reach the MIDI manager, and the current program starts as the program table's
// selection.
#include "midi/MidiCommunicationManager.h"
#include "ui/programs/SelectedProgramStatus.h"

#include <gtest/gtest.h>

namespace
{
struct ConnectedLayers : ::testing::Environment
{
    void SetUp() override
    {
        x47390_midi::MidiCommunicationManager::connectCurrentData();
        ui::SelectedProgramStatus::connectCurrentProgram();
    }
};

const auto* const connected = ::testing::AddGlobalTestEnvironment(new ConnectedLayers);
} // namespace
