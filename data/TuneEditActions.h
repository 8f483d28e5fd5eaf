#pragma once

#include "data/EditActionProtocol.h"
#include "data/TuneOctData.h"
#include "data/TuneScaleData.h"

#include <juce_data_structures/juce_data_structures.h>

// Undoable edits of the library's user octaves and user scales. Slot numbers 0 to 5 name the
// library's slots; any other number works on the library's spare record. The octave and scale edits
// differ only in the record they change.
namespace x47390_action
{
// Replaces the notes and MD5 text of a user octave or user scale (a loaded or received tuning); the slot keeps its
// texts.
template <class Record>
class SetTuningDataAction : public juce::UndoableAction
{
public:
    SetTuningDataAction(int slotNumber, const Record& tuning);
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    int slotNumber;
    Record newTuning;
    Record savedTuning;
    EditedFlagMemory edited;
};

using SetTuneOctDataAction = SetTuningDataAction<x47390_data::TuneOctData>;
using SetTuneScaleDataAction = SetTuningDataAction<x47390_data::TuneScaleData>;

// An edit made in the tuning editor: a snapshot of the octave or scale edit buffer taken when the
// action is built. Perform puts it back into the buffer and stores it into the slot (handing it to the
// instrument while live transmission is on); undo restores the slot only.
template <class Record>
class SetTuningEditAction : public juce::UndoableAction
{
public:
    explicit SetTuningEditAction(int slotNumber);
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    int slotNumber;
    decltype(Record::notes) snapshot;
    Record savedTuning;
    EditedFlagMemory edited;
};

using SetTuneOctEditAction = SetTuningEditAction<x47390_data::TuneOctData>;
using SetTuneScaleEditAction = SetTuningEditAction<x47390_data::TuneScaleData>;

// Defined, for these records only, beside the edit buffers.
extern template class SetTuningDataAction<x47390_data::TuneOctData>;
extern template class SetTuningDataAction<x47390_data::TuneScaleData>;
extern template class SetTuningEditAction<x47390_data::TuneOctData>;
extern template class SetTuningEditAction<x47390_data::TuneScaleData>;
} // namespace x47390_action
