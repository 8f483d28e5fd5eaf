/*
 * Holds the tuning editor's current scale tuning and its edit buffer, both static, and moves them
 * between those statics and the library's scale slots through the currentTune helpers. It mirrors
 * the octave holder, except that the editor numbers scale slots from 6 and a paste starts from a
 * factory template. While live transmission is on, changes are handed to the instrument. Observers
 * are told asynchronously, from the holder's own changes and from the undo manager's change
 * callbacks, through one triggerAsyncUpdate each.
 */
#include "data/CurrentTuneScaleData.h"

#include "data/ApplicationUndoManager.h"
#include "data/CurrentDataHandOver.h"
#include "data/CurrentTuneRecord.h"
#include "data/FactoryScaleTemplates.h"
#include "data/TuneEditActions.h"
#include "data/TuningSelection.h"

namespace x47390_data
{
TuneScaleNotes CurrentTuneScaleData::editBuffer{};
TuneScaleData CurrentTuneScaleData::currentTuneScale;

namespace
{
using currentTune::library;
using currentTune::resolveSlot;

// The scale slot the tuning editor has selected (user scale slots are 6 to 11).
int selectedScaleSlot()
{
    // Editor slots 6 to 11 map to library slots 0 to 5; for example, 9 gives 3, and any selection
    // below 6 falls back to 0.
    return currentTuningSlot >= 6 ? currentTuningSlot - 6 : 0;
}

void handOver(const TuneScaleData& tuneScale)
{
    if (auto& send = CurrentDataHandOver::get().tuneScale)
        send(tuneScale);
}
} // namespace

CurrentTuneScaleData* CurrentTuneScaleData::getInstance()
{
    application::ApplicationUndoManager::getInstance();
    return Singleton<CurrentTuneScaleData>::getInstance();
}

CurrentTuneScaleData::CurrentTuneScaleData()
{
    currentTune::listenToUndoManager(this);
}

CurrentTuneScaleData::~CurrentTuneScaleData()
{
    cancelPendingUpdate();
    currentTune::stopListeningToUndoManager(this);
}

void CurrentTuneScaleData::setTuneScale(int i)
{
    // A negative result means the number was refused and reported; then the current scale stays as
    // it is.
    const int slot = resolveSlot(i, "TuneScale Change invalid:%03d\n");
    if (slot < 0)
        return;
    currentTune::load(currentTuneScale, editBuffer, library().getTuneScaleData(slot));
    tuneScaleChanged();
}

void CurrentTuneScaleData::tuneScaleChanged()
{
    if (tuningLiveTransmission)
        handOver(library().getTuneScaleData(selectedScaleSlot()));
    triggerAsyncUpdate();
}

void CurrentTuneScaleData::setTuneScaleToTuningList(int i)
{
    const int slot = resolveSlot(i, "setTuneScaleToTuningList:%03d\n");
    if (slot < 0)
        return;
    // Only the library slot and, with live transmission, the instrument are updated; observers are
    // not scheduled here.
    currentTune::store(currentTuneScale, editBuffer, library().getTuneScaleData(slot));
    if (tuningLiveTransmission)
        handOver(currentTuneScale);
}

void CurrentTuneScaleData::pasteTuneScale(unsigned int templateNumber)
{
    // Only the low byte chooses the template. Values 0 to 22 pick that template and anything
    // higher picks template 0; for example, 0x117 has low byte 0x17 (23), so it gives template 0.
    const unsigned int low = templateNumber & 0xFF;
    const auto& source = factoryScaleTemplates[low <= 22 ? low : 0];
    // The buffer is filled before the action is built, because the action's constructor copies the
    // buffer as its snapshot.
    std::copy(source.begin(), source.end(), editBuffer.begin());

    auto* undoManager = application::ApplicationUndoManager::getInstance();
    undoManager->beginNewTransaction("PasteTuneScale");
    // Unlike pasteTuneOct, no tuneScaleChanged call follows; observers hear of the paste only
    // through changeListenerCallback when the undo manager reports a change.
    undoManager->perform(new x47390_action::SetTuneScaleEditAction(selectedScaleSlot()));
}

void CurrentTuneScaleData::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Several change callbacks before the async delivery collapse into a single call to the
    // observers.
    triggerAsyncUpdate();
}

void CurrentTuneScaleData::handleAsyncUpdate()
{
    callListeners([](CurrentTuneScaleDataObserver& o) { o.currentTuneScaleChanged(); });
}
} // namespace x47390_data
