/*
 * Runs the coalesced update by handing callListeners a call to preferencesDataChanged, and cancels
 * any still-pending update when destroyed.
 */
#include "settings/PreferencesDataChangeBroadcaster.h"

namespace application
{
PreferencesDataChangeBroadcaster::~PreferencesDataChangeBroadcaster()
{
    cancelPendingUpdate();
}

void PreferencesDataChangeBroadcaster::handleAsyncUpdate()
{
    callListeners([](PreferencesDataChangeBroadcasterObserver& observer) { observer.preferencesDataChanged(); });
}
} // namespace application
