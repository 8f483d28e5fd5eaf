#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>

namespace x47390_application
{
// How the program waits for the preset index's lock while another program holds it: one on another computer
// that shares the preferences over a network folder. After noticeAfter it says on standard error what it waits
// for; a shutdown signal ends the wait at once, and after giveUpAfter it gives up. A wait of the start, before any
// window, blocks and ends the start when it ends without the lock (every later wait of the start gives up at
// once). Once the start is over, the wait keeps the message loop running, so the windows draw and answer while
// the commands are disabled: after noticeAfter a dialog says what it waits for, and its Cancel ends the wait; a
// quit ends it at once. Such a wait fails only what waited. Under another dialog, where none may show, a wait
// after the start gives up at once.
class PresetIndexLockWait
{
public:
    static constexpr std::chrono::seconds noticeAfter{1};
    // A program holds the lock for one import, seconds at most over a slow network; one that holds it far longer
    // hangs, or its computer has gone.
    static constexpr std::chrono::seconds giveUpAfter{30};

    // Connects the wait to the preset folder until it goes. stopFd becomes readable once a shutdown signal has
    // come (until the event loop takes it).
    explicit PresetIndexLockWait(int stopFd);
    ~PresetIndexLockWait();

    // From now on a wait runs on the message loop and fails only what waited.
    void startIsOver() noexcept { starting = false; }
    // A wait of the start ended without the lock: the start ends.
    bool hasEndedTheStart() const noexcept { return startEnded; }
    // The start ended because a signal asked the program to end.
    bool wasStartStopped() const noexcept { return startStopped; }

    PresetIndexLockWait(const PresetIndexLockWait&) = delete;
    PresetIndexLockWait& operator=(const PresetIndexLockWait&) = delete;

private:
    bool wait(int fd, const juce::File& lockFile);
    bool waitAtStart(int fd, const std::string& path);
    bool waitWhileTheWindowsRun(int fd, const std::string& path);

    const int stopFd;
    bool starting = true;
    bool startEnded = false;
    bool startStopped = false;
};
} // namespace x47390_application
