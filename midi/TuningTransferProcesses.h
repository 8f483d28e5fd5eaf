#pragma once

#include "data/ProgramData.h"
#include "data/TuneOctData.h"
#include "data/TuneScaleData.h"
#include "midi/MidiCommunicationProcess.h"

// One user octave or user scale from or to an instrument slot, and the sends to the instrument's edit buffer.
// None of these can be cancelled. The octave and scale processes differ only in the record they move: the record's
// type picks the messages and the texts.
namespace x47390_midi
{
// Receives one user octave or user scale into a record of its own; the caller installs it (undoably) only after
// success, so the library's own record never holds a half-finished or failed receive.
template <class Record>
class ReceiveTuningProcess : public midi::MidiCommunicationProcess
{
public:
    explicit ReceiveTuningProcess(int instrumentSlot) : slot(instrumentSlot) {}

    int execute() override; // 0, 3, 4, 5 or 8
    bool isSuccess(int result) override { return result == 0; }
    juce::String getTitle() override;
    bool isCancellable() override { return false; }

    // The notes and MD5 text received; the initial notes until a receive succeeded.
    const Record& getReceived() const { return received; }

private:
    int slot;
    Record received;
};

class ReceiveTuneOctProcess : public ReceiveTuningProcess<x47390_data::TuneOctData>
{
public:
    using ReceiveTuningProcess::ReceiveTuningProcess;
    const x47390_data::TuneOctData& getReceivedTuneOct() const { return getReceived(); }
};

class ReceiveTuneScaleProcess : public ReceiveTuningProcess<x47390_data::TuneScaleData>
{
public:
    using ReceiveTuningProcess::ReceiveTuningProcess;
    const x47390_data::TuneScaleData& getReceivedTuneScale() const { return getReceived(); }
};

// Writes one user octave or user scale into an instrument slot.
template <class Record>
class TransmitTuningProcess : public midi::MidiCommunicationProcess
{
public:
    TransmitTuningProcess(int instrumentSlot, const Record* record) : slot(instrumentSlot), source(record) {}

    int execute() override; // 0, 3, 4, 6 or 8
    bool isSuccess(int result) override { return result == 0; }
    juce::String getTitle() override;
    bool isCancellable() override { return false; }

private:
    int slot;
    const Record* source;
};

using TransmitTuneOctProcess = TransmitTuningProcess<x47390_data::TuneOctData>;
using TransmitTuneScaleProcess = TransmitTuningProcess<x47390_data::TuneScaleData>;

// Sends the program, user octave or user scale being edited to the instrument's edit buffer.
template <class Record>
class TransmitCurrentDataProcess : public midi::MidiCommunicationProcess
{
public:
    explicit TransmitCurrentDataProcess(const Record* record) : source(record) {}

    int execute() override; // 0, 3, 4, 6 or 8
    bool isSuccess(int result) override { return result == 0; }
    juce::String getTitle() override;
    bool isCancellable() override { return false; }

private:
    const Record* source;
};

using TransmitCurrentProgramProcess = TransmitCurrentDataProcess<x47390_data::ProgramData>;
using TransmitCurrentTuneOctProcess = TransmitCurrentDataProcess<x47390_data::TuneOctData>;
using TransmitCurrentTuneScaleProcess = TransmitCurrentDataProcess<x47390_data::TuneScaleData>;

// Defined, for these records only, beside the messages.
extern template class ReceiveTuningProcess<x47390_data::TuneOctData>;
extern template class ReceiveTuningProcess<x47390_data::TuneScaleData>;
extern template class TransmitTuningProcess<x47390_data::TuneOctData>;
extern template class TransmitTuningProcess<x47390_data::TuneScaleData>;
extern template class TransmitCurrentDataProcess<x47390_data::ProgramData>;
extern template class TransmitCurrentDataProcess<x47390_data::TuneOctData>;
extern template class TransmitCurrentDataProcess<x47390_data::TuneScaleData>;
} // namespace x47390_midi
