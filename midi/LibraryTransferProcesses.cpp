/*
 * Moves the library between the instrument and memory in four processes: everything (programs,
 * liveset, user scales, user octaves) or only the selected program numbers, each way. Each execute
 * gets a result code and a channel from startRun, then runs one stage after another, each stage
 * reusing one receiver or transmitter through transferEach with a per-item lambda. The first
 * nonzero code ends the process and is returned. A cancel request between stages becomes
 * reportCancel's code. Writing the liveset first reads the instrument's liveset block, so only the
 * library's 32 entries replace bytes in it.
 */
#include "midi/LibraryTransferProcesses.h"

#include "midi/DataReceivers.h"
#include "midi/DataTransmitters.h"
#include "midi/LocalisedText.h"
#include "midi/RecordBytes.h"
#include "midi/TransferSupport.h"

namespace x47390_midi
{
namespace
{
// Programs are numbered 0 to numPrograms - 1, and everyProgram maps item k to number k.
constexpr int numPrograms = 500;
// Both the user scales and the user octaves use indices 0 to 5, which are sent to the receivers
// and transmitters as uint8_t.
constexpr int numTunings = 6;

// A received program: the binary as it came, no texts, the MD5 text of the binary.
void storeReceivedProgram(x47390_data::ProgramData& destination, const x47390_data::ProgramData& received)
{
    destination.binary = received.binary;
    destination.information.programmer = {};
    destination.information.comment = {};
    destination.updateHash();
}

// Each of the 4 x 8 entries is read little-endian from its livesetEntryOffset: bytes 0x34, 0x12
// give 0x1234.
void storeReceivedLiveset(x47390_data::FavoriteData& liveset, const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const uint8_t*>(block.getData());
    for (int bank = 0; bank < 4; ++bank)
        for (int position = 0; position < 8; ++position)
        {
            const auto at = (size_t) livesetEntryOffset(bank, position);
            // The block is 128 bytes whenever the dump was accepted; a shorter one leaves the entry alone.
            if (at + 1 < block.getSize())
                liveset.entries[(size_t) bank][(size_t) position] = bytes[at] | (bytes[at + 1] << 8);
        }
}

// The k-th of the library's programs is program k.
int everyProgram(int k)
{
    return k;
}

// Receives count programs, the k-th of them numbered numberOf(k), into the same numbers of the target.
template <class Number>
int receivePrograms(midi::MidiCommunicationProcess& process, int channel, int count, Number&& numberOf,
                    x47390_data::LibraryData& target)
{
    // Only a result of 0 stores the program. A failed item leaves the target's program as it was,
    // and its code goes back to transferEach.
    ProgramDataReceiver receiver(communicationPort(), channel);
    return transferEach(process, count,
                        [&](int k)
                        {
                            const int n = numberOf(k);
                            const int r = receiver.execute(n);
                            if (r == 0)
                                storeReceivedProgram(target.getProgramData(n), receiver.getProgramData());
                            return r;
                        });
}

// Writes count programs of the source, the k-th of them numbered numberOf(k), to the same numbers.
template <class Number>
int writePrograms(midi::MidiCommunicationProcess& process, int channel, int count, Number&& numberOf,
                  const x47390_data::LibraryData& source)
{
    // The program under number n in the source is sent as number n, so a selection writes each
    // chosen program to its own number.
    ProgramDataTransmitter transmitter(communicationPort(), channel);
    return transferEach(process, count,
                        [&](int k)
                        {
                            const int n = numberOf(k);
                            return transmitter.execute(n, source.getProgramData(n));
                        });
}

// Receives the six user scales or user octaves into the target's records, the progress going from 0 to 1 again.
// Returns a result code, 0 when all came.
template <class Receiver, class Record, class Slot>
int receiveTunings(midi::MidiCommunicationProcess& process, int channel, const Record& (Receiver::*received)() const,
                   Slot&& slot)
{
    // The getter is passed as a member pointer, so one template serves both the scale and the
    // octave receiver. The slot returns the target record, and only its notes are overwritten.
    Receiver receiver(communicationPort(), channel);
    const int e = transferEach(process, numTunings,
                               [&](int i)
                               {
                                   const int r = receiver.execute((uint8_t) i);
                                   if (r == 0)
                                       slot(i).copyNotesFrom((receiver.*received)());
                                   return r;
                               });
    // A stage error is returned unchanged; only a clean run checks for cancel and sets the
    // progress to 1.
    if (e != 0)
        return e;
    if (process.isCancelRequested())
        return reportCancel(process);
    process.setProgress(1.0f);
    return 0;
}
} // namespace

// The block starts zero-filled at livesetBlockSize bytes, and up to that many bytes of the
// instrument's block are copied in. A shorter block leaves its tail zero and a longer one is cut.
// Each entry is then written low byte first, so 0x1234 becomes 0x34, 0x12, and bits above the 16th
// are dropped.
juce::MemoryBlock mergeLivesetBlock(const juce::MemoryBlock& instrumentBlock, const x47390_data::FavoriteData& liveset)
{
    juce::MemoryBlock block((size_t) livesetBlockSize, true);
    block.copyFrom(instrumentBlock.getData(), 0, juce::jmin(instrumentBlock.getSize(), (size_t) livesetBlockSize));
    auto* bytes = static_cast<uint8_t*>(block.getData());
    for (int bank = 0; bank < 4; ++bank)
        for (int position = 0; position < 8; ++position)
        {
            const auto value = (uint32_t) liveset.entries[(size_t) bank][(size_t) position];
            const auto at = (size_t) livesetEntryOffset(bank, position);
            bytes[at] = (uint8_t) (value & 0xFF);
            bytes[at + 1] = (uint8_t) ((value >> 8) & 0xFF);
        }
    return block;
}

//==============================================================================
ReceiveLibraryProcess::ReceiveLibraryProcess(x47390_data::LibraryData* t) : target(t) {}

juce::String ReceiveLibraryProcess::getTitle()
{
    return midi::localisedText("ConnectionReceiveLibraryTitle");
}

int ReceiveLibraryProcess::execute()
{
    // The channel from startRun addresses every receiver and transmitter of this run.
    const auto identity = startRun(*this, "CommunicationProcessReceiveLibrary");
    if (identity.result != 0)
        return identity.result;
    auto* port = communicationPort();

    // The stage order is programs, then liveset, then scales, then octaves. A failure in any stage
    // leaves the earlier stages' records already replaced in the target.
    if (const int e = receivePrograms(*this, identity.channel, numPrograms, everyProgram, *target); e != 0)
        return e;
    if (isCancelRequested())
        return reportCancel(*this);

    {
        LivesetDataReceiver receiver(port, identity.channel);
        // This single-item receive is not run through transferEach, so its failure is turned into
        // a code here by reportFailure.
        if (const int e = receiver.execute(); e != 0)
            return reportFailure(*this, e);
        storeReceivedLiveset(target->getFavoriteData(), receiver.getLivesetData());
        setProgress(1.0f);
    }

    // The slot lambdas return references, so copyNotesFrom writes straight into the library's
    // records.
    const auto scale = [this](int i) -> auto&
    {
        return target->getTuneScaleData(i);
    };
    if (const int e = receiveTunings(*this, identity.channel, &TuneScaleDataReceiver::getTuneScaleData, scale); e != 0)
        return e;
    const auto octave = [this](int i) -> auto&
    {
        return target->getTuneOctData(i);
    };
    return receiveTunings(*this, identity.channel, &TuneOctDataReceiver::getTuneOctData, octave);
}

//==============================================================================
ReceiveSelectedProgramProcess::ReceiveSelectedProgramProcess(const std::vector<int>* s, x47390_data::LibraryData* t)
    : selection(s), target(t)
{
}

juce::String ReceiveSelectedProgramProcess::getTitle()
{
    return midi::localisedText("ConnectionReceiveSelectedProgramTitle");
}

int ReceiveSelectedProgramProcess::execute()
{
    const auto identity = startRun(*this, "CommunicationProcessReceiveSelectedProgram");
    if (identity.result != 0)
        return identity.result;

    // Selection entries are program numbers, used both to request a program and to choose where it
    // is stored. An empty selection receives nothing but still honours a cancel and returns 0.
    const auto selected = [this](int k) { return (*selection)[(size_t) k]; };
    if (!selection->empty())
        if (const int e = receivePrograms(*this, identity.channel, (int) selection->size(), selected, *target); e != 0)
            return e;
    if (isCancelRequested())
        return reportCancel(*this);
    return 0;
}

//==============================================================================
WriteLibraryProcess::WriteLibraryProcess(const x47390_data::LibraryData* s) : source(s) {}

juce::String WriteLibraryProcess::getTitle()
{
    return midi::localisedText("ConnectionWriteLibraryTitle");
}

int WriteLibraryProcess::execute()
{
    const auto identity = startRun(*this, "CommunicationProcessWriteLibrary");
    if (identity.result != 0)
        return identity.result;
    auto* port = communicationPort();

    // A cancel skips every remaining item of the three loops: each tests for it before its first item.
    if (const int e = writePrograms(*this, identity.channel, numPrograms, everyProgram, *source); e != 0)
        return e;
    {
        TuneScaleDataTransmitter transmitter(port, identity.channel);
        const int e = transferEach(
            *this, numTunings, [&](int i) { return transmitter.execute((uint8_t) i, source->getTuneScaleData(i)); });
        if (e != 0)
            return e;
    }
    {
        TuneOctDataTransmitter transmitter(port, identity.channel);
        const int e = transferEach(*this, numTunings,
                                   [&](int i) { return transmitter.execute((uint8_t) i, source->getTuneOctData(i)); });
        if (e != 0)
            return e;
    }
    if (isCancelRequested())
        return reportCancel(*this);

    // The instrument's current liveset is read so that bytes outside the entries keep its values
    // when the merged block is sent back.
    juce::MemoryBlock instrumentBlock;
    {
        LivesetDataReceiver receiver(port, identity.channel);
        // A failed read ends the process before anything is sent for the liveset, and the programs
        // and tunings already written stay on the instrument.
        if (const int e = receiver.execute(); e != 0)
            return reportFailure(*this, e);
        instrumentBlock = receiver.getLivesetData();
    }
    if (isCancelRequested())
        return reportCancel(*this);

    const auto block = mergeLivesetBlock(instrumentBlock, source->getFavoriteData());
    LivesetDataTransmitter transmitter(port, identity.channel);
    // The transmitter receives only a pointer, so the block from mergeLivesetBlock supplies the
    // full livesetBlockSize bytes.
    if (const int e = transmitter.execute(static_cast<const uint8_t*>(block.getData())); e != 0)
        return reportFailure(*this, e);
    return 0;
}

//==============================================================================
WriteSelectedProgramProcess::WriteSelectedProgramProcess(const std::vector<int>* s, const x47390_data::LibraryData* src)
    : selection(s), source(src)
{
}

juce::String WriteSelectedProgramProcess::getTitle()
{
    return midi::localisedText("ConnectionWriteSelectedProgramTitle");
}

int WriteSelectedProgramProcess::execute()
{
    const auto identity = startRun(*this, "CommunicationProcessWriteSelectedProgram");
    if (identity.result != 0)
        return identity.result;

    // An empty selection writes nothing, so the result rests only on the cancel check that
    // follows.
    const auto selected = [this](int k) { return (*selection)[(size_t) k]; };
    if (!selection->empty())
        if (const int e = writePrograms(*this, identity.channel, (int) selection->size(), selected, *source); e != 0)
            return e;
    if (isCancelRequested())
        return reportCancel(*this);
    return 0;
}
} // namespace x47390_midi
