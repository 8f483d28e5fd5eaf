/*
 * Holds the tuning editor's current octave tuning and its edit buffer, both static, and moves them
 * between those statics and the library's octave slots through the currentTune helpers. When live
 * transmission is on, the selected slot's data or the stored record is handed to the instrument.
 * Observers are told asynchronously: each change, and each change callback from the undo manager
 * the holder listens to, triggers one async update, and handleAsyncUpdate then calls every
 * listener.
 */
#include "data/CurrentTuneOctData.h"

#include "data/ApplicationUndoManager.h"
#include "data/CurrentDataHandOver.h"
#include "data/CurrentTuneRecord.h"
#include "data/TuneEditActions.h"
#include "data/TuningSelection.h"

namespace x47390_data
{
TuneOctNotes CurrentTuneOctData::editBuffer{};
TuneOctData CurrentTuneOctData::currentTuneOct;

namespace
{
using currentTune::library;
using currentTune::resolveSlot;

// The octave slot the tuning editor has selected (user octave slots are 0 to 5).
int selectedOctSlot()
{
    // Any selection above 5, which is a scale slot, falls back to octave slot 0; for example,
    // currentTuningSlot 8 gives 0.
    return currentTuningSlot <= 5 ? currentTuningSlot : 0;
}

void handOver(const TuneOctData& tuneOct)
{
    // The hand-over function may be unset, and then nothing is sent.
    if (auto& send = CurrentDataHandOver::get().tuneOct)
        send(tuneOct);
}
} // namespace

CurrentTuneOctData* CurrentTuneOctData::getInstance()
{
    // Made first so that the undo manager exists when the constructor registers this holder with
    // it.
    application::ApplicationUndoManager::getInstance();
    return Singleton<CurrentTuneOctData>::getInstance();
}

CurrentTuneOctData::CurrentTuneOctData()
{
    currentTune::listenToUndoManager(this);
}

CurrentTuneOctData::~CurrentTuneOctData()
{
    // Cancelled first so that no queued delivery reaches the observers while the holder is being
    // destroyed.
    cancelPendingUpdate();
    currentTune::stopListeningToUndoManager(this);
}

void CurrentTuneOctData::setTuneOct(int i)
{
    // resolveSlot takes the message format for its report and gives a negative slot for a number
    // it refuses; then nothing changes.
    const int slot = resolveSlot(i, "TuneOct Change invalid:%03d\n");
    if (slot < 0)
        return;
    currentTune::load(currentTuneOct, editBuffer, library().getTuneOctData(slot));
    tuneOctChanged();
}

void CurrentTuneOctData::tuneOctChanged()
{
    // Sends the library record of the editor's selected slot, not currentTuneOct.
    if (tuningLiveTransmission)
        handOver(library().getTuneOctData(selectedOctSlot()));
    triggerAsyncUpdate();
}

void CurrentTuneOctData::setTuneOctToTuningList(int i)
{
    const int slot = resolveSlot(i, "setTuneOctToTuningList:%03d\n");
    if (slot < 0)
        return;
    // Unlike tuneOctChanged, this hands over currentTuneOct itself and schedules no observer
    // update.
    currentTune::store(currentTuneOct, editBuffer, library().getTuneOctData(slot));
    if (tuningLiveTransmission)
        handOver(currentTuneOct);
}

void CurrentTuneOctData::pasteTuneOct()
{
    // The buffer must be filled before the action is made, because the action's constructor
    // snapshots it.
    editBuffer = identityTuneOct;

    auto* undoManager = application::ApplicationUndoManager::getInstance();
    undoManager->beginNewTransaction("PasteTuneOct");
    // Done inside its own transaction, so one undo reverts the whole paste.
    undoManager->perform(new x47390_action::SetTuneOctEditAction(selectedOctSlot()));

    tuneOctChanged();
}

void CurrentTuneOctData::changeListenerCallback(juce::ChangeBroadcaster*)
{
    triggerAsyncUpdate();
}

void CurrentTuneOctData::handleAsyncUpdate()
{
    callListeners([](CurrentTuneOctDataObserver& o) { o.currentTuneOctChanged(); });
}
} // namespace x47390_data
