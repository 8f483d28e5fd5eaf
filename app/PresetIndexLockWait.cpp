#include "app/PresetIndexLockWait.h"

#include "files/PresetFileManager.h"
#include "platform/loop/EventLoop.h"
#include "platform/system/FileNameBytes.h"
#include "platform/system/StoppableWait.h"
#include "settings/ApplicationInfo.h"
#include "settings/CJQZResource.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace x47390_application
{
namespace
{
using Clock = std::chrono::steady_clock;

// A lock held on another computer tells no one when it goes: a wait on the message loop asks again this often.
constexpr int retryMs = 50;

// Whether another program still holds the lock after one try for it (a file system without locks holds none).
bool isHeldElsewhere(int fd)
{
    platform::LockWait once;
    once.giveUpAfter = std::chrono::milliseconds(0);
    return platform::lockExclusively(fd, once) == platform::LockOutcome::gaveUp;
}

void sayWaiting(const std::string& path)
{
    std::fprintf(stderr,
                 "%s: waiting for another program, which holds the lock \"%s\" (it may run on another "
                 "computer that shares the folder).\n",
                 applicationName, path.c_str());
}

void sayGaveUp(const std::string& path, bool starting)
{
    std::fprintf(stderr, "%s: gave up after %d seconds: another program still holds the lock \"%s\". %s\n",
                 applicationName, (int) PresetIndexLockWait::giveUpAfter.count(), path.c_str(),
                 starting ? "The program ends; quit the other program and start again."
                          : "The preset library is not imported.");
}

// How the dialog of a wait ends: Cancel, Escape, the close button and a quit give cancelled.
enum DialogResult
{
    cancelled = 0,
    lockTaken = 1,
    timeIsUp = 2
};

// Asks for the lock while the dialog shows, and ends the dialog once the lock came or the time is up.
class LockPoller : private juce::Timer
{
public:
    LockPoller(int fd, Clock::time_point deadline, juce::Component& dialogBody)
        : fd(fd), deadline(deadline), body(dialogBody)
    {
        startTimer(retryMs);
    }

    ~LockPoller() override { stopTimer(); }

private:
    void timerCallback() override
    {
        if (!isHeldElsewhere(fd))
            end(lockTaken);
        else if (Clock::now() >= deadline)
            end(timeIsUp);
    }

    void end(int result)
    {
        stopTimer();
        ui::endEnclosingDialog(body, result);
    }

    const int fd;
    const Clock::time_point deadline;
    juce::Component& body;
};
} // namespace

PresetIndexLockWait::PresetIndexLockWait(int stopFd) : stopFd(stopFd)
{
    x47390_file::PresetFileManager::waitForIndexLock = [this](int fd, const juce::File& lockFile)
    { return wait(fd, lockFile); };
}

PresetIndexLockWait::~PresetIndexLockWait() { x47390_file::PresetFileManager::waitForIndexLock = nullptr; }

bool PresetIndexLockWait::wait(int fd, const juce::File& lockFile)
{
    if (startEnded)
        return false;
    const auto path = platform::fileNameBytes(lockFile);
    if (starting || !juce::MessageManager::existsAndIsCurrentThread())
        return waitAtStart(fd, path);
    return waitWhileTheWindowsRun(fd, path);
}

bool PresetIndexLockWait::waitAtStart(int fd, const std::string& path)
{
    platform::LockWait settings;
    settings.stopFd = stopFd;
    settings.noticeAfter = noticeAfter;
    settings.giveUpAfter = giveUpAfter;
    settings.onLongWait = [&] { sayWaiting(path); };
    const auto outcome = platform::lockExclusively(fd, settings);
    if (outcome == platform::LockOutcome::locked || outcome == platform::LockOutcome::unsupported)
        return true;
    if (outcome == platform::LockOutcome::gaveUp)
        sayGaveUp(path, starting);
    if (starting)
    {
        startEnded = true;
        startStopped = outcome == platform::LockOutcome::stopped;
    }
    return false;
}

bool PresetIndexLockWait::waitWhileTheWindowsRun(int fd, const std::string& path)
{
    const auto start = Clock::now();
    if (!isHeldElsewhere(fd))
        return true;
    // No dialog may show over another one: what waited fails (a read adopts what it found the next time).
    if (ui::ModalDialogState::getInstance()->isModalDialogOpen()
        || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return false;
    // The commands, drops, hand-overs and quits of the user wait meanwhile, as for any dialog.
    const ui::ScopedModalDialog modal;
    auto* messages = juce::MessageManager::getInstance();
    // Most waits end before a dialog would be worth its appearing.
    while (Clock::now() < start + noticeAfter)
    {
        if (messages->hasStopMessageBeenSent())
            return false;
        platform::dispatchNextEvents(retryMs);
        if (!isHeldElsewhere(fd))
            return true;
    }
    if (messages->hasStopMessageBeenSent())
        return false;
    sayWaiting(path);
    auto* texts = CJQZResource::getInstance();
    AlertDialogComponent panel(AlertDialogComponent::cancelOnly, texts->getString("PresetFolderLockDialogMessage"));
    const LockPoller poller(fd, start + giveUpAfter, panel);
    const int result = ui::runModalDialog(panel, texts->getString("PresetFolderLockDialogTitle"));
    if (result == timeIsUp)
        sayGaveUp(path, false);
    return result == lockTaken;
}
} // namespace x47390_application
