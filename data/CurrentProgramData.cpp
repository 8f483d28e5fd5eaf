/*
 * Tracks which program is current: none, a library program by number, or a preset program by
 * preset library and number. Each setter returns early when nothing would change; otherwise it
 * updates the fields, passes the program to the connected hand-over function, if any, and posts an
 * async update that notifies observers. Undo and redo arrive as change-listener callbacks and
 * re-announce only a library program. A preset library is stored by identity as well as by index,
 * so its index is looked up again when the preset list changes.
 */
#include "data/CurrentProgramData.h"

#include "data/ApplicationUndoManager.h"
#include "data/DataCenter.h"
#include "data/CurrentDataHandOver.h"

#include <cstdio>

namespace x47390_data
{
std::function<std::vector<int>()> CurrentProgramData::selectedRows;

CurrentProgramData* CurrentProgramData::getInstance()
{
    // Creates the undo manager before this object, because the constructor registers with it as a
    // listener.
    application::ApplicationUndoManager::getInstance();
    return Singleton<CurrentProgramData>::getInstance();
}

CurrentProgramData::CurrentProgramData()
{
    // Only a single selected row makes that library program current; no selection, several rows,
    // or no connected selectedRows function leaves the fields at their initial values.
    const auto selection = selectedRows ? selectedRows() : std::vector<int>();
    if (selection.size() == 1)
    {
        kind = libraryProgram;
        programNumber = selection.front();
    }
    // Listens whatever the first selection was, so that a library program chosen
    // later is refreshed by undo and redo too.
    application::ApplicationUndoManager::getInstance()->addChangeListener(this);
}

CurrentProgramData::~CurrentProgramData()
{
    // Drops a posted update so it cannot be delivered to a destroyed object.
    cancelPendingUpdate();
    // Uses the non-creating accessor so that teardown never brings the undo manager back to life.
    if (auto* undoManager = application::ApplicationUndoManager::getInstanceWithoutCreating())
        undoManager->removeChangeListener(this);
}

void CurrentProgramData::setLibraryProgram(int number)
{
    if (kind == libraryProgram && programNumber == number)
        return;
    kind = libraryProgram;
    presetLibraryNumber = -1;
    presetIdentity = 0;
    programNumber = number;
    programChanged();
}

void CurrentProgramData::setPresetProgram(int presetLibrary, int number)
{
    // Compares the index found through the identity, so the same preset library at a shifted index
    // still counts as unchanged.
    if (kind == presetProgram && getPresetLibraryNumber() == presetLibrary && programNumber == number)
        return;
    kind = presetProgram;
    presetLibraryNumber = presetLibrary;
    const auto& presets = DataCenter::getInstance()->getPresetLibrary();
    // An out-of-range index stores identity 0, and getPresetLibraryNumber then returns the stored
    // index.
    presetIdentity = presetLibrary >= 0 && presetLibrary < presets.getNumPresetData()
                         ? presets.getPresetData(presetLibrary).getIdentity()
                         : 0;
    programNumber = number;
    programChanged();
}

int CurrentProgramData::getPresetLibraryNumber() const noexcept
{
    // If the library stored at index 3 moves to index 2 after an earlier library is removed,
    // indexOf finds 2 through the identity.
    if (kind == presetProgram && presetIdentity != 0)
        if (auto* dataCenter = DataCenter::getInstanceWithoutCreating())
            if (const int index = dataCenter->getPresetLibrary().indexOf(presetIdentity); index >= 0)
                return index;
    return presetLibraryNumber;
}

void CurrentProgramData::clearProgram()
{
    if (kind == none)
        return;
    kind = none;
    presetLibraryNumber = -1;
    presetIdentity = 0;
    programNumber = -1;
    programChanged();
}

void CurrentProgramData::programChanged()
{
    // The instrument receives the program before observers hear of it, and a change to none is not
    // handed over.
    if (auto& handOver = CurrentDataHandOver::get().program; handOver && kind != none)
        handOver(getProgramData());
    triggerAsyncUpdate();
}

const ProgramData& CurrentProgramData::getProgramData() const
{
    auto* dataCenter = DataCenter::getInstance();
    if (kind == presetProgram)
    {
        auto& presets = dataCenter->getPresetLibrary();
        const int library = getPresetLibraryNumber();
        if (library < presets.getNumPresetData() && programNumber <= 499)
        {
            auto& preset = presets.getPresetData(library);
            // A negative number passes the test above and reaches the preset
            // library's spare program.
            return preset.getProgramData(programNumber);
        }
        return getDefaultProgramData();
    }
    if (kind == libraryProgram)
    {
        if (programNumber <= 499)
            return dataCenter->getLibraryData().getProgramData(programNumber);
        return getDefaultProgramData();
    }
    return getDefaultProgramData();
}

void CurrentProgramData::refresh()
{
    // A preset program or none posts nothing here.
    if (kind == libraryProgram)
        triggerAsyncUpdate();
}

void CurrentProgramData::changeListenerCallback(juce::ChangeBroadcaster*)
{
    refresh();
}

void CurrentProgramData::handleAsyncUpdate()
{
    // Several triggers before the update runs are combined into one notification, delivered on the
    // message thread.
    callListeners([](CurrentProgramDataObserver& o) { o.currentProgramChanged(); });
}
} // namespace x47390_data
