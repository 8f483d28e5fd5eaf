#include "app/ApplicationStartupProcess.h"

#include "app/ApplicationMenuManager.h"
#include "app/FileCommands.h"
#include "midi/MidiCommunicationManager.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/PreferencesData.h"

namespace x47390_application
{
ApplicationStartupProcess::ApplicationStartupProcess(CommandInvoker invoker) : invokeCommand(std::move(invoker))
{
    if (!invokeCommand)
        invokeCommand = [](int commandId)
        {
            auto* transfers = x47390_midi::MidiCommunicationManager::getInstance();
            const int succeededBefore = transfers->getNumSucceededTransfers();
            x47390_menu::ApplicationMenuManager::getInstance()->getCommandManager().invokeDirectly(commandId, false);
            return transfers->getNumSucceededTransfers() > succeededBefore;
        };
    midi::MidiDeviceManager::getInstance()->addListener(this);
}

ApplicationStartupProcess::~ApplicationStartupProcess()
{
    if (auto* deviceManager = midi::MidiDeviceManager::getInstanceWithoutCreating())
        deviceManager->removeListener(this);
    cancelPendingUpdate();
}

void ApplicationStartupProcess::deviceScanFinished() { triggerAsyncUpdate(); }

void ApplicationStartupProcess::handleAsyncUpdate()
{
    if (startupDone)
        return;
    // A quit asked during the search goes first: the user asked to leave, not to hear that no instrument was found.
    if (!openedFromCommandLine && !x47390_menu::isQuitWaitingForTheSearch() &&
        x47390_preferences::PreferencesData::getInstance()->getBoolValue("AutoReceive", true))
    {
        // The receive follows the search at start: when that found nothing, it says so without another search.
        auto* deviceManager = midi::MidiDeviceManager::getInstance();
        deviceManager->lastSearchIsCurrent = true;
        const bool received = invokeCommand(x47390_menu::cmdReceiveLibrary);
        deviceManager->lastSearchIsCurrent = false;
        // A receive that failed has told the user why (no instrument, no answer) or was cancelled: asking
        // again at once would only say the same a second time.
        if (received)
            invokeCommand(x47390_menu::cmdReceiveUserData);
    }
    startupDone = true;
}
} // namespace x47390_application
