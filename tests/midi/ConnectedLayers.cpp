// The MIDI tests run with the layers around them connected as the program connects them at start-up: the current
// program, user scale and user octave reach the manager, and transfers run under their dialog.
#include "midi/MidiCommunicationManager.h"
#include "ui/dialogs/MidiCommunicationDialog.h"

#include <gtest/gtest.h>

namespace
{
struct ConnectedLayers : ::testing::Environment
{
    void SetUp() override
    {
        x47390_midi::MidiCommunicationManager::connectCurrentData();
        midi::MidiCommunicationDialog::connectToManager();
    }
};

const auto* const connected = ::testing::AddGlobalTestEnvironment(new ConnectedLayers);
} // namespace
