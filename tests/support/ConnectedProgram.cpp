// The window, tuning and shell tests run with every layer connected as the program connects them at start-up.
#include "app/LayerConnections.h"

#include <gtest/gtest.h>

namespace
{
struct ConnectedProgram : ::testing::Environment
{
    void SetUp() override { x47390_application::connectLayers(); }
};

const auto* const connected = ::testing::AddGlobalTestEnvironment(new ConnectedProgram);
} // namespace
