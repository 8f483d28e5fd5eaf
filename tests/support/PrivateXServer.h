#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace testsupport
{
// An X server of its own (Xvfb: one screen of 1280x1024 in 24 bits, no TCP), for what must not meet other tests'
// windows: they take the keyboard and the pointer whenever they open. It ends with its owner, also when the
// process dies.
class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts the server and waits until it takes connections; false when it does not.
    bool start();
    void stop();
    // ":<number>"; empty until started.
    const juce::String& getDisplayName() const noexcept { return displayName; }

private:
    pid_t pid = -1;
    juce::String displayName;
};
} // namespace testsupport
