/*
 * Implements the octave, scale and program transfers. A traits specialisation per record names the
 * receiver and transmitter tasks and the text keys. Each getTitle looks up its key, and each
 * execute hands one exchange to runSingleExchange, which runs the identity check and then the
 * exchange on the channel the check returned. The explicit instantiations at the end are the only
 * definitions of these templates and match the extern declarations of the header.
 */
#include "midi/TuningTransferProcesses.h"

#include "midi/DataReceivers.h"
#include "midi/DataTransmitters.h"
#include "midi/LocalisedText.h"
#include "midi/TransferSupport.h"

namespace x47390_midi
{
namespace
{
// What each record's transfers use: their tasks and the keys of their window titles and status texts.
template <class Record>
struct RecordTransfer;

template <>
struct RecordTransfer<x47390_data::TuneOctData>
{
    using Receiver = TuneOctDataReceiver;
    using Transmitter = TuneOctDataTransmitter;
    using CurrentTransmitter = CurrentTuneOctTransmitter;
    // Gives the generic receive one name for the receiver's accessor, which differs per record.
    static const x47390_data::TuneOctData& received(const Receiver& receiver) { return receiver.getTuneOctData(); }
    static constexpr const char* receiveTitle = "ConnectionReceiveTuneOctTitle";
    static constexpr const char* receiveStatus = "CommunicationProcessReceiveSelectedOctave";
    static constexpr const char* writeTitle = "ConnectionWriteTuneOctTitle";
    static constexpr const char* writeStatus = "CommunicationProcessWriteSelectedOctave";
    static constexpr const char* currentTitle = "ConnectionTransmitCurrentTuneOctTitle";
    static constexpr const char* currentStatus = "CommunicationProcessTransmitCurrentTuneOct";
};

template <>
struct RecordTransfer<x47390_data::TuneScaleData>
{
    using Receiver = TuneScaleDataReceiver;
    using Transmitter = TuneScaleDataTransmitter;
    using CurrentTransmitter = CurrentTuneScaleTransmitter;
    static const x47390_data::TuneScaleData& received(const Receiver& receiver) { return receiver.getTuneScaleData(); }
    static constexpr const char* receiveTitle = "ConnectionReceiveTuneScaleTitle";
    static constexpr const char* receiveStatus = "CommunicationProcessReceiveSelectedScale";
    static constexpr const char* writeTitle = "ConnectionWriteTuneScaleTitle";
    static constexpr const char* writeStatus = "CommunicationProcessWriteSelectedScale";
    static constexpr const char* currentTitle = "ConnectionTransmitCurrentTuneScaleTitle";
    static constexpr const char* currentStatus = "CommunicationProcessTransmitCurrentTuneScale";
};

// The program is only ever sent to the edit buffer.
template <>
struct RecordTransfer<x47390_data::ProgramData>
{
    using CurrentTransmitter = CurrentProgramTransmitter;
    // Only the edit-buffer keys and task exist here, so only TransmitCurrentDataProcess can be
    // made for programs; the receive and write templates would not compile for this record.
    static constexpr const char* currentTitle = "ConnectionTransmitCurrentProgramTitle";
    static constexpr const char* currentStatus = "CommunicationProcessTransmitCurrentProgram";
};

// Runs one exchange after the identity check and reports a failure with the texts of its code.
template <class Exchange>
int runSingleExchange(midi::MidiCommunicationProcess& process, const char* statusKey, Exchange&& exchange)
{
    const auto identity = startRun(process, statusKey);
    // startRun has already set the status and detail texts of a failed check, so its code goes
    // back without being reported again.
    if (identity.result != 0)
        return identity.result;
    // No cancel test comes between the check and the exchange, as none of these processes can be
    // cancelled; a task's nonzero code is reported with its texts and returned.
    if (const int e = exchange(identity.channel); e != 0)
        return reportFailure(process, e);
    return 0;
}
} // namespace

template <class Record>
juce::String ReceiveTuningProcess<Record>::getTitle()
{
    return midi::localisedText(RecordTransfer<Record>::receiveTitle);
}

template <class Record>
int ReceiveTuningProcess<Record>::execute()
{
    using Transfer = RecordTransfer<Record>;
    return runSingleExchange(*this, Transfer::receiveStatus,
                             [this](int channel)
                             {
                                 // Each run builds its task on the device manager's port and the
                                 // channel the identity check found.
                                 typename Transfer::Receiver receiver(communicationPort(), channel);
                                 const int e = receiver.execute((uint8_t) slot);
                                 // The notes are copied only on success, so a failed receive
                                 // leaves received with the notes it held before.
                                 if (e == 0)
                                     received.copyNotesFrom(Transfer::received(receiver));
                                 return e;
                             });
}

template <class Record>
juce::String TransmitTuningProcess<Record>::getTitle()
{
    return midi::localisedText(RecordTransfer<Record>::writeTitle);
}

template <class Record>
int TransmitTuningProcess<Record>::execute()
{
    using Transfer = RecordTransfer<Record>;
    // The record given to the constructor is read here, during the run, so it has to outlive
    // execute.
    return runSingleExchange(
        *this, Transfer::writeStatus,
        [this](int channel)
        { return typename Transfer::Transmitter(communicationPort(), channel).execute((uint8_t) slot, *source); });
}

template <class Record>
juce::String TransmitCurrentDataProcess<Record>::getTitle()
{
    return midi::localisedText(RecordTransfer<Record>::currentTitle);
}

template <class Record>
int TransmitCurrentDataProcess<Record>::execute()
{
    using Transfer = RecordTransfer<Record>;
    return runSingleExchange(
        *this, Transfer::currentStatus,
        [this](int channel)
        { return typename Transfer::CurrentTransmitter(communicationPort(), channel).execute(*source); });
}

// Adding a record needs its RecordTransfer specialisation, a line here and an extern line in the
// header.
template class ReceiveTuningProcess<x47390_data::TuneOctData>;
template class ReceiveTuningProcess<x47390_data::TuneScaleData>;
template class TransmitTuningProcess<x47390_data::TuneOctData>;
template class TransmitTuningProcess<x47390_data::TuneScaleData>;
template class TransmitCurrentDataProcess<x47390_data::ProgramData>;
template class TransmitCurrentDataProcess<x47390_data::TuneOctData>;
template class TransmitCurrentDataProcess<x47390_data::TuneScaleData>;
} // namespace x47390_midi
