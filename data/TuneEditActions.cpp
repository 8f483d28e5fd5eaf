/*
 * Provides undoable actions that replace the notes of a library tuning slot, for both octave and
 * scale records. A Tuning<Record> trait supplies each record's slot access, slot range,
 * edit-buffer store and undo sizes. The data action copies a given record's notes into a slot. The
 * edit action snapshots the holder's static edit buffer when it is built and writes that snapshot
 * on each perform. Both save the slot's previous notes for undo and pair noteAndSetEdited with
 * restoreEdited.
 */
#include "data/TuneEditActions.h"

#include "data/CurrentTuneOctData.h"
#include "data/CurrentTuneScaleData.h"
#include "data/DataCenter.h"

namespace x47390_action
{
namespace
{
x47390_data::LibraryData& library()
{
    return x47390_data::DataCenter::getInstance()->getLibraryData();
}

template <class Notes>
void copyMasked(Notes& target, const Notes& source)
{
    // Each note keeps only its low 7 bits; for example, 200 becomes 72.
    for (size_t i = 0; i < target.size(); ++i)
        target[i] = (juce::uint8)(source[i] & 0x7F);
}

// Where each record lives: its library slots, its edit buffer, and what an action of it counts for the undo manager.
template <class Record>
struct Tuning;

template <>
struct Tuning<x47390_data::TuneOctData>
{
    using Current = x47390_data::CurrentTuneOctData;
    static x47390_data::TuneOctData& slot(int i) { return library().getTuneOctData(i); }
    // The unsigned cast makes negative slot numbers fail this test too.
    static bool isSlot(int i) { return (unsigned) i < (unsigned) x47390_data::LibraryData::numTuneOcts; }
    static void storeEditBuffer(int slot) { Current::setTuneOctToTuningList(slot); }
    // The sizes are reported to the undo manager through getSizeInUnits, which it uses to measure
    // its stored history.
    static constexpr int dataActionSize = 180;
    static constexpr int editActionSize = 128;
};

template <>
struct Tuning<x47390_data::TuneScaleData>
{
    using Current = x47390_data::CurrentTuneScaleData;
    static x47390_data::TuneScaleData& slot(int i) { return library().getTuneScaleData(i); }
    static bool isSlot(int i) { return (unsigned) i < (unsigned) x47390_data::LibraryData::numTuneScales; }
    static void storeEditBuffer(int slot) { Current::setTuneScaleToTuningList(slot); }
    static constexpr int dataActionSize = 868;
    static constexpr int editActionSize = 820;
};
} // namespace

//==============================================================================
template <class Record>
SetTuningDataAction<Record>::SetTuningDataAction(int slot, const Record& tuning) : slotNumber(slot), newTuning(tuning)
{
}

template <class Record>
bool SetTuningDataAction<Record>::perform()
{
    auto& target = Tuning<Record>::slot(slotNumber);
    // The old notes are saved before being overwritten, so undo can copy them back.
    savedTuning.copyNotesFrom(target);
    target.copyNotesFrom(newTuning);
    edited.noteAndSetEdited();
    return true;
}

template <class Record>
bool SetTuningDataAction<Record>::undo()
{
    Tuning<Record>::slot(slotNumber).copyNotesFrom(savedTuning);
    edited.restoreEdited();
    return true;
}

template <class Record>
int SetTuningDataAction<Record>::getSizeInUnits()
{
    return Tuning<Record>::dataActionSize;
}

//==============================================================================
template <class Record>
SetTuningEditAction<Record>::SetTuningEditAction(int slot) : slotNumber(slot)
{
    Tuning<Record>::Current::getInstance();
    // Taken at construction, so later edits to the buffer do not change what this action writes.
    snapshot = Tuning<Record>::Current::editBuffer;
}

template <class Record>
bool SetTuningEditAction<Record>::perform()
{
    using T = Tuning<Record>;
    // What is saved and what is written are the same slot, so undo restores the slot that changed.
    auto& target = T::slot(slotNumber);
    savedTuning.copyNotesFrom(target);
    T::Current::getInstance();
    // The buffer is reset from the snapshot, so a redo writes the same notes even if the buffer
    // changed since.
    T::Current::editBuffer = snapshot;
    // In-range slots go through the holder's store, which also hands the record over during live
    // transmission. Any other number writes the masked notes straight into the record slot()
    // returned and recomputes its hash.
    if (T::isSlot(slotNumber))
    {
        T::storeEditBuffer(slotNumber);
    }
    else
    {
        copyMasked(target.notes, snapshot);
        target.updateHash();
    }
    edited.noteAndSetEdited();
    return true;
}

template <class Record>
bool SetTuningEditAction<Record>::undo()
{
    Tuning<Record>::slot(slotNumber).copyNotesFrom(savedTuning);
    edited.restoreEdited();
    return true;
}

template <class Record>
int SetTuningEditAction<Record>::getSizeInUnits()
{
    return Tuning<Record>::editActionSize;
}

// Explicit instantiations emit the template bodies defined here for both record types, so other
// files can use them.
template class SetTuningDataAction<x47390_data::TuneOctData>;
template class SetTuningDataAction<x47390_data::TuneScaleData>;
template class SetTuningEditAction<x47390_data::TuneOctData>;
template class SetTuningEditAction<x47390_data::TuneScaleData>;
} // namespace x47390_action
