/*
 * Tests the tuning and current-data transfer processes against the fixture's simulated instrument.
 * Each test seeds or reads the instrument's slots, runs a process to its end through
 * ProcessRunner, and then checks four things: the returned code, the data that arrived, the exact
 * messages the instrument logged and the localised texts the process shows. Faults are injected
 * per message kind before a run to force the failure codes, and expectFailureTexts ties each code
 * to its status and detail text.
 */
#include "TransferTestSupport.h"

#include "midi/LocalisedText.h"
#include "midi/SysExMessages.h"
#include "midi/TuningTransferProcesses.h"

using namespace transfertest;
using simulator::Fault;

namespace
{
using TuningTransfer = InstrumentTest;

// Checks both texts of a failed process against the texts for its code; the non-empty check makes
// the test fail even if the status and the lookup were both empty.
void expectFailureTexts(midi::MidiCommunicationProcess& process, int code)
{
    EXPECT_FALSE(process.getStatusMessage().isEmpty());
    EXPECT_EQ(process.getStatusMessage(), getCommunicationErrorMessage(code));
    EXPECT_EQ(process.getDetailMessage(), getCommunicationErrorDetail(code));
}

// Fills size bytes with i * 5 + seed, cast to a byte, so neighbouring notes differ and a shifted
// copy is caught; with seed 1 the notes start 1, 6, 11. The cast wraps modulo 256, so a 384-note
// scale repeats its pattern from index 256, and many values exceed 0x7F.
Bytes distinctNotes(size_t size, int seed)
{
    Bytes notes(size);
    for (size_t i = 0; i < size; ++i)
        notes[i] = (std::uint8_t)((int) i * 5 + seed);
    return notes;
}
} // namespace

TEST_F(TuningTransfer, ReceiveOneTuningIntoARecordOfItsOwn)
{
    // Seeds 1 and 2 give the octave and the scale different contents, so data taken from the wrong
    // slot kind would not match.
    instrument.setOctave(2, distinctNotes(36, 1));
    instrument.setScale(4, distinctNotes(384, 2));

    x47390_midi::ReceiveTuneOctProcess octave(2);
    ProcessRunner octaveRunner(octave);
    ASSERT_EQ(octaveRunner.runToEnd(), 0);
    EXPECT_EQ(bytesOf(octave.getReceivedTuneOct().notes), instrument.getOctave(2));
    // The checksum is taken over the 36 bytes the instrument holds, so it must agree with the
    // notes just compared.
    EXPECT_EQ(octave.getReceivedTuneOct().md5, x47390_data::md5Text(instrument.getOctave(2).data(), 36));
    EXPECT_EQ(octave.getStatusMessage(), midi::localisedText("CommunicationProcessReceiveSelectedOctave"));
    EXPECT_FALSE(octave.isCancellable());

    x47390_midi::ReceiveTuneScaleProcess scale(4);
    ProcessRunner scaleRunner(scale);
    ASSERT_EQ(scaleRunner.runToEnd(), 0);
    EXPECT_EQ(bytesOf(scale.getReceivedTuneScale().notes), instrument.getScale(4));

    const auto received = instrument.getReceived();
    // Two runs log four messages, and each run puts one message ahead of its request, so the
    // requests sit at indexes 1 and 3 and must name slots 2 and 4.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1].bytes, x47390_midi::makeTuneOctRequest(0, 0x0135, 2));
    EXPECT_EQ(received[3].bytes, x47390_midi::makeTuneScaleRequest(0, 0x0135, 4));
}

TEST_F(TuningTransfer, FailedReceivesLeaveTheRecordAndReportTheirCode)
{
    struct Case
    {
        const char* name;
        bool scale;
        Fault fault;
        int expected;
    };
    // Each fault is tried on both kinds of receive: a NAK must give 5 and a truncated dump 8,
    // whichever kind is read.
    for (auto c :
         {Case{"NAK to a scale", true, Fault::nak, 5}, Case{"broken scale dump", true, Fault::truncated, 8},
          Case{"NAK to an octave", false, Fault::nak, 5}, Case{"broken octave dump", false, Fault::truncated, 8}})
    {
        SCOPED_TRACE(c.name);
        // Clearing first keeps the previous case's fault from firing in this case.
        instrument.clearFaults();
        instrument.injectFault(c.scale ? MessageKind::scaleRequest : MessageKind::octaveRequest, 0, c.fault);
        if (c.scale)
        {
            x47390_midi::ReceiveTuneScaleProcess process(4);
            ProcessRunner runner(process);
            EXPECT_EQ(runner.runToEnd(), c.expected);
            expectFailureTexts(process, c.expected);
            // The record must still equal a default-constructed one, so a failed receive leaves
            // nothing half-written in it.
            EXPECT_EQ(process.getReceivedTuneScale().notes, x47390_data::TuneScaleData().notes);
        }
        else
        {
            x47390_midi::ReceiveTuneOctProcess process(2);
            ProcessRunner runner(process);
            EXPECT_EQ(runner.runToEnd(), c.expected);
            expectFailureTexts(process, c.expected);
            EXPECT_EQ(process.getReceivedTuneOct().notes, x47390_data::TuneOctData().notes);
        }
    }
}

TEST_F(TuningTransfer, WriteOneTuningIntoASlot)
{
    x47390_data::TuneScaleData scale;
    // Seeds 3 and 4 put bytes above 0x7F into both note arrays, which the masking check below
    // relies on.
    std::copy_n(distinctNotes(384, 3).begin(), 384, scale.notes.begin());
    x47390_data::TuneOctData octave;
    std::copy_n(distinctNotes(36, 4).begin(), 36, octave.notes.begin());

    x47390_midi::TransmitTuneScaleProcess scaleProcess(5, &scale);
    ProcessRunner scaleRunner(scaleProcess);
    ASSERT_EQ(scaleRunner.runToEnd(), 0);
    x47390_midi::TransmitTuneOctProcess octaveProcess(0, &octave);
    ProcessRunner octaveRunner(octaveProcess);
    ASSERT_EQ(octaveRunner.runToEnd(), 0);

    // The instrument is expected to keep only the low seven bits of each note; with seed 3, note
    // 25 is 25 * 5 + 3 = 128 (0x80), which must arrive as 0x00.
    Bytes maskedScale = bytesOf(scale.notes);
    for (auto& b : maskedScale)
        b &= 0x7F;
    EXPECT_EQ(instrument.getScale(5), maskedScale);
    // The logged write must equal makeTuneScaleWrite built from the unmasked notes, so any
    // clearing of top bits happens inside that builder's output.
    EXPECT_EQ(instrument.getReceived()[1].bytes, x47390_midi::makeTuneScaleWrite(0, 0x0135, 5, scale.notes.data()));
    EXPECT_EQ(instrument.getReceived()[3].bytes, x47390_midi::makeTuneOctWrite(0, 0x0135, 0, octave.notes.data()));

    // A NAK to a write must end the run with 6, a different code from the 5 of a refused request.
    instrument.injectFault(MessageKind::octaveWrite, 0, Fault::nak);
    x47390_midi::TransmitTuneOctProcess refused(1, &octave);
    ProcessRunner refusedRunner(refused);
    EXPECT_EQ(refusedRunner.runToEnd(), 6);
    expectFailureTexts(refused, 6);
}

TEST_F(TuningTransfer, CurrentDataGoesToTheEditBuffer)
{
    x47390_data::ProgramData program;
    // The program is expected back unchanged at index 20, top bit included, unlike the octave note
    // below.
    program.binary[20] = 0xC3;
    x47390_data::TuneOctData octave;
    octave.notes[7] = 0x85; // sent with its top bit cleared
    x47390_data::TuneScaleData scale;
    scale.notes[383] = 0x11;

    x47390_midi::TransmitCurrentProgramProcess programProcess(&program);
    x47390_midi::TransmitCurrentTuneOctProcess octaveProcess(&octave);
    x47390_midi::TransmitCurrentTuneScaleProcess scaleProcess(&scale);
    // All three processes run through one loop via their common base, one after another against
    // the same instrument.
    for (midi::MidiCommunicationProcess* process :
         std::initializer_list<midi::MidiCommunicationProcess*>{&programProcess, &octaveProcess, &scaleProcess})
    {
        ProcessRunner runner(*process);
        EXPECT_EQ(runner.runToEnd(), 0);
        // A finished transfer to the edit buffer is expected to leave its progress at zero.
        EXPECT_FLOAT_EQ(process->getProgress(), 0.0f);
    }
    EXPECT_EQ(instrument.getCurrentProgram(), bytesOf(program.binary));
    EXPECT_EQ(instrument.getCurrentOctave()[7], 0x05);
    EXPECT_EQ(instrument.getCurrentScale()[383], 0x11);
    EXPECT_EQ(instrument.getOctave(0), simulator::SimulatedInstrument().getOctave(0)); // no stored slot touched

    const auto received = instrument.getReceived();
    // Six logged messages, two per process, with each data message at an odd index: the program
    // message has 392 bytes, the octave message 45 for 36 notes and the scale message 393 for 384
    // notes.
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(received[1].bytes.size(), 392u);
    EXPECT_EQ(received[3].bytes[7], 0x7F);
    EXPECT_EQ(received[3].bytes.size(), 45u);
    EXPECT_EQ(received[5].bytes[7], 0x7F);
    EXPECT_EQ(received[5].bytes.size(), 393u);

    // A refused edit-buffer send reports 6, the same code as a refused slot write.
    instrument.injectFault(MessageKind::currentProgram, 0, Fault::nak);
    x47390_midi::TransmitCurrentProgramProcess refused(&program);
    ProcessRunner refusedRunner(refused);
    EXPECT_EQ(refusedRunner.runToEnd(), 6);
    expectFailureTexts(refused, 6);
}

TEST_F(TuningTransfer, CurrentProgramWithoutAnInstrumentSendsNoProgram)
{
    // Silencing the identity request makes the instrument look absent.
    instrument.injectFault(MessageKind::identityRequest, 0, Fault::silence);
    x47390_data::ProgramData program;
    x47390_midi::TransmitCurrentProgramProcess process(&program);
    // The background senders run the process directly on their own thread, without a dialog.
    EXPECT_EQ(process.execute(), 3);
    EXPECT_FALSE(process.isSuccess(3));
    // The log holds the identity request alone, so no program bytes go out once the instrument
    // fails to answer.
    EXPECT_EQ(receivedKinds(), std::vector<MessageKind>{MessageKind::identityRequest});
}

// Every single transfer names itself in its window title and, once it runs, in its status text.
TEST_F(TuningTransfer, EachTransferShowsItsOwnTitleAndStatus)
{
    const x47390_data::ProgramData program;
    const x47390_data::TuneOctData octave;
    const x47390_data::TuneScaleData scale;
    x47390_midi::ReceiveTuneOctProcess receiveOctave(1);
    x47390_midi::ReceiveTuneScaleProcess receiveScale(1);
    x47390_midi::TransmitTuneOctProcess writeOctave(1, &octave);
    x47390_midi::TransmitTuneScaleProcess writeScale(1, &scale);
    x47390_midi::TransmitCurrentProgramProcess sendProgram(&program);
    x47390_midi::TransmitCurrentTuneOctProcess sendOctave(&octave);
    x47390_midi::TransmitCurrentTuneScaleProcess sendScale(&scale);
    struct Case
    {
        midi::MidiCommunicationProcess& process;
        const char* title;
        const char* status;
    };
    const Case cases[] = {
        {receiveOctave, "ConnectionReceiveTuneOctTitle", "CommunicationProcessReceiveSelectedOctave"},
        {receiveScale, "ConnectionReceiveTuneScaleTitle", "CommunicationProcessReceiveSelectedScale"},
        {writeOctave, "ConnectionWriteTuneOctTitle", "CommunicationProcessWriteSelectedOctave"},
        {writeScale, "ConnectionWriteTuneScaleTitle", "CommunicationProcessWriteSelectedScale"},
        {sendProgram, "ConnectionTransmitCurrentProgramTitle", "CommunicationProcessTransmitCurrentProgram"},
        {sendOctave, "ConnectionTransmitCurrentTuneOctTitle", "CommunicationProcessTransmitCurrentTuneOct"},
        {sendScale, "ConnectionTransmitCurrentTuneScaleTitle", "CommunicationProcessTransmitCurrentTuneScale"},
    };
    juce::StringArray titles;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.process.getTitle(), midi::localisedText(c.title));
        // addIfNotAlreadyThere drops repeats, so titles ends with one entry per distinct title.
        titles.addIfNotAlreadyThere(c.process.getTitle());
        ProcessRunner runner(c.process);
        EXPECT_EQ(runner.runToEnd(), 0);
        // The status is checked only after the run, when the process has set it.
        EXPECT_EQ(c.process.getStatusMessage(), midi::localisedText(c.status));
        EXPECT_FALSE(c.process.getStatusMessage().isEmpty());
        EXPECT_FALSE(c.process.isCancellable());
    }
    // The count reaches seven only if all seven titles differ; two processes sharing a title would
    // leave six.
    EXPECT_EQ(titles.size(), (int) std::size(cases));
}
