#include "app/PresetIndexLockWait.h"

#include "files/PresetFileManager.h"
#include "platform/system/FileNameBytes.h"
#include "platform/system/StoppableWait.h"
#include "settings/ApplicationInfo.h"

#include <cstdio>

namespace x47390_application
{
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
    platform::LockWait settings;
    settings.stopFd = stopFd;
    settings.noticeAfter = noticeAfter;
    settings.giveUpAfter = giveUpAfter;
    settings.onLongWait = [&]
    {
        std::fprintf(stderr,
                     "%s: waiting for another program, which holds the lock \"%s\" (it may run on another "
                     "computer that shares the folder).\n",
                     applicationName, path.c_str());
    };
    const auto outcome = platform::lockExclusively(fd, settings);
    if (outcome == platform::LockOutcome::locked || outcome == platform::LockOutcome::unsupported)
        return true;
    if (outcome == platform::LockOutcome::gaveUp)
        std::fprintf(stderr, "%s: gave up after %d seconds: another program still holds the lock \"%s\". %s\n",
                     applicationName, (int) giveUpAfter.count(), path.c_str(),
                     starting ? "The program ends; quit the other program and start again."
                              : "The preset library is not imported.");
    if (starting)
    {
        startEnded = true;
        startStopped = outcome == platform::LockOutcome::stopped;
    }
    return false;
}
} // namespace x47390_application
