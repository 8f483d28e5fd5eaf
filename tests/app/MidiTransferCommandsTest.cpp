/*
 * Runs the MIDI transfer commands end to end against a simulated instrument: receiving the
 * library, selected programs, the current tuning and user data, and writing or transmitting them
 * back. Each test starts a command through performMidiCommand or the command manager. It then
 * compares the library, user data, undo history, edited flag and modal-dialog state with what the
 * simulated instrument holds or has logged. Failures are provoked by injecting NAK faults or by
 * holding answers on a chosen message kind, and a CommunicationDialogAnswerer answers the dialogs,
 * its failuresAcknowledged count showing how many failures were reported. Tests that loop over
 * cases reset the singletons and reattach the simulated fabric at the start of each case, so no
 * state carries from one case into the next.
 */
#include "app/ApplicationMenuManager.h"
#include "app/DocumentOperations.h"
#include "app/EditCommands.h"
#include "app/MidiTransferCommands.h"
#include "data/ProgramEditActions.h"
#include "data/UserUnitEditActions.h"
#include "files/LibraryFileWriter.h"
#include "files/MemoryBasedZipUncompressor.h"
#include "platform/midi/BridgeMidiBackend.h"
#include "settings/ApplicationCommandIds.h"
#include "tests/app/HeldAnswers.h"
#include "tests/app/TransferCommandTestSupport.h"
#include "tests/files/LibraryFileTestSupport.h"
#include "tools/simulator/BridgeInstrumentServer.h"
#include "ui/programs/FavoriteEditComponent.h"

using namespace transfercommandtest;
using simulator::Fault;
using namespace x47390_menu;

namespace
{
using MidiTransferCommands = TransferCommandTest;

// Decodes a program's name from raw bytes the way the library does, by copying them into a fresh
// ProgramData. The bytes must fit in its binary array, since std::copy writes without a bound.
juce::String programName(const Bytes& binary)
{
    x47390_data::ProgramData program;
    std::copy(binary.begin(), binary.end(), program.binary.begin());
    return program.getName();
}

} // namespace

TEST_F(MidiTransferCommands, ReceiveLibraryInstallsOneUndoableTransaction)
{
    // Renames program 3 and clears the edited flag, so the test can see the receive set the flag
    // and undo restore both the name and the clean state.
    library().getProgramData(3).setName("Mine");
    setEdited(false);
    CommunicationDialogAnswerer answerer;

    EXPECT_TRUE(performMidiCommand(cmdReceiveLibrary));

    EXPECT_EQ(answerer.failuresAcknowledged, 0);
    // Samples the first, a middle and the last of programs 0 to 499.
    for (int n : {0, 3, 499})
        EXPECT_EQ(bytesOf(library().getProgramData(n).binary), instrument.getProgram(n)) << n;
    EXPECT_EQ(notesOf(library().getTuneScaleData(5).notes), instrument.getScale(5));
    EXPECT_EQ(notesOf(library().getTuneOctData(2).notes), instrument.getOctave(2));
    EXPECT_EQ(library().getFavoriteData().entries[1][2], instrument.getLiveSetEntry(1, 2));
    EXPECT_TRUE(isEdited());
    EXPECT_FALSE(midi().isCommunicating);
    // The whole receive is a single transaction named "Receive Library", so one Undo takes it all
    // back.
    EXPECT_EQ(undoManager().getUndoDescription(), "Receive Library");

    // Undo goes through the Edit command rather than the undo manager, so the menu path is covered
    // too. Afterwards the edited flag is false again.
    ASSERT_TRUE(performEditCommand(cmdUndo));
    // trimEnd drops trailing padding the stored name may carry.
    EXPECT_EQ(library().getProgramData(3).getName().trimEnd(), "Mine");
    EXPECT_FALSE(isEdited());
    // Nothing is left to undo, which shows the receive added exactly one transaction.
    EXPECT_FALSE(undoManager().canUndo());

    ASSERT_TRUE(undoManager().redo());
    EXPECT_EQ(bytesOf(library().getProgramData(3).binary), instrument.getProgram(3));
}

// Each way a receive can end without success leaves the library, the edited flag and the history as
// they were.
TEST_F(MidiTransferCommands, AReceiveThatDoesNotSucceedChangesNothing)
{
    // nth is the count of messages of that kind at which the refusal or the hold begins; for
    // example, 10 with programRequest refuses the tenth program request.
    struct Case
    {
        const char* what;
        int command;
        MessageKind kind;
        int nth;
        bool cancel; // else the instrument refuses that message
    };
    const Case cases[] = {
        {"library, refused program", cmdReceiveLibrary, MessageKind::programRequest, 10, false},
        {"library, refused scale", cmdReceiveLibrary, MessageKind::scaleRequest, 3, false},
        {"library, cancelled", cmdReceiveLibrary, MessageKind::programRequest, 3, true},
        {"programs, refused", cmdReceiveProgram, MessageKind::programRequest, 2, false},
        {"octave, refused", cmdReceiveTuning, MessageKind::octaveRequest, 1, false},
        {"user data, refused", cmdReceiveUserData, MessageKind::userSlotHeaderRequest, 20, false},
        {"user data, cancelled", cmdReceiveUserData, MessageKind::userSlotHeaderRequest, 5, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh singletons and is then reattached to the simulated fabric,
        // so a failure in one case cannot leave state for the next.
        edittest::resetSingletons();
        useMidiBackend(fabric);
        // Clears the log so counts start at zero, and clears any fault left by the previous case.
        instrument.clearLog();
        instrument.clearFaults();
        // Selection {4, 9} and tuning slot 1 make Receive Program and Receive Tuning target
        // program 4 and octave 1, the very data compared afterwards.
        ui::SelectedProgramStatus::getInstance()->setSelection({4, 9});
        currentTuningSlot = 1;
        // One earlier edit: afterwards Undo must still find it, and only it.
        step("Earlier", new x47390_action::SetProgramNameAction(4, "Earlier"));
        const auto programBefore = bytesOf(library().getProgramData(4).binary);
        const auto octaveBefore = notesOf(library().getTuneOctData(1).notes);
        const auto headerBefore = userData().getUserOscData(0).header;
        setEdited(false);

        CommunicationDialogAnswerer answerer;
        // A cancel must come while the transfer runs: the instrument holds its answers from the nth message on
        // until the transfer has been asked to stop.
        if (c.cancel)
        {
            // From the nth message of that kind on, the instrument holds its answers for up to
            // HeldAnswers::boundMs, leaving time for the cancel to arrive mid-transfer.
            instrument.holdAnswers(c.kind, c.nth, testsupport::HeldAnswers::boundMs);
            // Cancels as soon as the nth request of that kind has gone out; in the library case
            // that is the third program request.
            answerer.cancelWhen = [&] { return instrument.getCount(c.kind) >= c.nth; };
            // Releases the held answers once the cancel is in, so the transfer can see the stop
            // and end.
            answerer.whenCancelled = [&] { instrument.releaseAnswers(c.kind); };
        }
        else
            instrument.injectFault(c.kind, c.nth, Fault::nak);

        // The command reports true even when the transfer fails, so the outcome is read from the
        // state below.
        EXPECT_TRUE(performMidiCommand(c.command));

        // Exactly one failure or cancellation is reported for each case.
        EXPECT_EQ(answerer.failuresAcknowledged, 1);
        EXPECT_EQ(bytesOf(library().getProgramData(4).binary), programBefore);
        EXPECT_EQ(notesOf(library().getTuneOctData(1).notes), octaveBefore);
        EXPECT_EQ(userData().getUserOscData(0).header, headerBefore);
        EXPECT_FALSE(isEdited());
        EXPECT_FALSE(midi().isCommunicating);
        EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen());
        // "Earlier" is still on top and its transaction still holds a single action, so the failed
        // receive added nothing to the history.
        EXPECT_EQ(undoManager().getUndoDescription(), "Earlier");
        EXPECT_EQ(undoManager().getNumActionsInCurrentTransaction(), 1);
    }
}

TEST_F(MidiTransferCommands, ReceiveSelectedProgramsReplacesTheRowsInOneStep)
{
    // The selection {3, 7} is not contiguous, so only these two programs may be requested; program
    // 5, between them, must stay as it was.
    ui::SelectedProgramStatus::getInstance()->setSelection({3, 7});
    CommunicationDialogAnswerer answerer;

    EXPECT_TRUE(performMidiCommand(cmdReceiveProgram));

    std::vector<int> requested;
    for (const auto& received : instrument.getReceived())
        if (received.kind == MessageKind::programRequest)
            requested.push_back(received.bytes[7] | (received.bytes[8] << 7));
    EXPECT_EQ(requested, (std::vector<int>{3, 7}));
    EXPECT_EQ(bytesOf(library().getProgramData(3).binary), instrument.getProgram(3));
    EXPECT_EQ(bytesOf(library().getProgramData(7).binary), instrument.getProgram(7));
    EXPECT_NE(bytesOf(library().getProgramData(5).binary), instrument.getProgram(5));
    EXPECT_EQ(undoManager().getUndoDescription(), "Receive Selected Programs");

    ASSERT_TRUE(undoManager().undo());
    // Undo brings back the default "Init Program" both rows had before the receive.
    EXPECT_EQ(library().getProgramData(3).getName(), "Init Program");
    EXPECT_EQ(library().getProgramData(7).getName(), "Init Program");
    EXPECT_FALSE(undoManager().canUndo());
}

TEST_F(MidiTransferCommands, ReceiveTuningFollowsTheTuningSlot)
{
    struct Case
    {
        int slot;
        const char* transaction;
    };
    for (const auto& c : {Case{8, "Receive Tune Scale"}, Case{0, "Receive Tune Oct"}, Case{5, "Receive Tune Oct"},
                          Case{11, "Receive Tune Scale"}})
    {
        SCOPED_TRACE(c.slot);
        edittest::resetSingletons();
        useMidiBackend(fabric);
        currentTuningSlot = (std::uint8_t) c.slot;
        // Tuning slots 0 to 5 are octaves 0 to 5 and slots 6 to 11 are scales 0 to 5: slot 8 gives
        // scale 2, slot 11 gives scale 5 and slot 5 gives octave 5.
        const bool isOctave = c.slot < 6;
        const int number = isOctave ? c.slot : c.slot - 6;
        const auto before = isOctave ? notesOf(library().getTuneOctData(number).notes)
                                     : notesOf(library().getTuneScaleData(number).notes);
        // Reads the data again on each call, so the same lambda checks the state after the receive
        // and after the undo.
        auto current = [&]
        {
            return isOctave ? notesOf(library().getTuneOctData(number).notes)
                            : notesOf(library().getTuneScaleData(number).notes);
        };
        CommunicationDialogAnswerer answerer;

        EXPECT_TRUE(performMidiCommand(cmdReceiveTuning));

        EXPECT_EQ(current(), isOctave ? instrument.getOctave(number) : instrument.getScale(number));
        EXPECT_EQ(undoManager().getUndoDescription(), c.transaction);
        ASSERT_TRUE(undoManager().undo());
        EXPECT_EQ(current(), before);
    }
}

TEST_F(MidiTransferCommands, ReceiveUserDataInstallsTheSlotHeaders)
{
    CommunicationDialogAnswerer answerer;

    EXPECT_TRUE(performMidiCommand(cmdReceiveUserData));

    EXPECT_EQ(userData().getUserOscData(1).getUnitName(), "SimOsc B");
    EXPECT_EQ(userData().getUserOscData(1).slot, 1);
    EXPECT_EQ(userData().getUserOscData(1).state, 1);
    EXPECT_EQ(userData().getUserDelFXData(1).getUnitName(), "SimDelay");
    // Slot 5 holds no unit on the instrument, so its header word stays 0.
    EXPECT_EQ(userData().getUserOscData(5).getHeaderWord(), 0);
    EXPECT_EQ(undoManager().getUndoDescription(), "Receive UserData");

    ASSERT_TRUE(undoManager().undo());
    // Undo takes the received headers out again, leaving the slot's name empty.
    EXPECT_EQ(userData().getUserOscData(1).getUnitName(), "");
}

TEST_F(MidiTransferCommands, ReceiveUserEnvironmentDoesNothing)
{
    // No message, no history and no dialog: the command succeeds without doing anything.
    EXPECT_TRUE(performMidiCommand(cmdReceiveUserEnvironment));
    EXPECT_TRUE(instrument.getReceived().empty());
    EXPECT_FALSE(undoManager().canUndo());
    EXPECT_TRUE(dialogTitles.isEmpty());
}

// The three ways through the write confirmation, for every command that asks it.
TEST_F(MidiTransferCommands, WritesAskFirstUnlessTheUserSaidNotTo)
{
    struct Command
    {
        int id;
        MessageKind sent;
        // The number of messages of kind sent that a write which goes ahead produces: 500 programs
        // for the library, 2 for the selection {2, 6}, and 1 for the scale in tuning slot 7.
        int count;
    };
    const Command commands[] = {
        {cmdWriteLibrary, MessageKind::programWrite, 500},
        {cmdWriteProgram, MessageKind::programWrite, 2},
        {cmdWriteTuning, MessageKind::scaleWrite, 1},
        {cmdTransmitCurrentTuning, MessageKind::currentScale, 1},
    };
    struct Path
    {
        Answer answer;
        bool writes;
        bool warnAfterwards;
    };
    // Cancelling or closing the window writes nothing and leaves the warning on; OK writes; OK
    // with don't-ask-again writes and also turns the warning off.
    const Path paths[] = {
        {Answer::cancel, false, true},
        {Answer::closeWindow, false, true},
        {Answer::ok, true, true},
        {Answer::okAndDoNotAskAgain, true, false},
    };
    for (const auto& command : commands)
        for (const auto& path : paths)
        {
            SCOPED_TRACE(testing::Message() << "command " << command.id << ", answer " << (int) path.answer);
            edittest::resetSingletons();
            useMidiBackend(fabric);
            instrument.clearLog();
            preferences().setBoolValue("WarnBeforeWriting", true);
            ui::SelectedProgramStatus::getInstance()->setSelection({2, 6});
            // Slot 7 is a scale slot, which is why the tuning commands expect scaleWrite and
            // currentScale.
            currentTuningSlot = 7;
            warningsShown = 0;
            answerWarnings(path.answer);
            CommunicationDialogAnswerer answerer;

            EXPECT_TRUE(performMidiCommand(command.id));
            // Writes may finish later on the message loop or in the background, so the test waits
            // for the expected count. When no write is expected, the condition is true at once.
            ASSERT_TRUE(testsupport::runMessageLoopUntil(
                [&] { return !path.writes || instrument.getCount(command.sent) == command.count; }));
            testsupport::drainMessageLoop();

            EXPECT_EQ(warningsShown, 1);
            // The last dialog shown is the write warning, whatever came before it.
            EXPECT_EQ(dialogTitles.getReference(dialogTitles.size() - 1), "Write to the sonavire");
            EXPECT_EQ(instrument.getCount(command.sent), path.writes ? command.count : 0);
            EXPECT_EQ(answerer.failuresAcknowledged, 0);
            EXPECT_EQ(preferences().getBoolValue("WarnBeforeWriting", true), path.warnAfterwards);
            EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen());

            // The next write asks again only while the preference is on.
            answerWarnings(Answer::cancel);
            EXPECT_TRUE(performMidiCommand(command.id));
            EXPECT_EQ(warningsShown, path.warnAfterwards ? 2 : 1);
            // Waits for the tuning sender thread to stop, so the next case's reset never happens
            // while a background transmit is still running.
            ASSERT_TRUE(
                testsupport::runMessageLoopUntil([&] { return !midi().getTuneScaleSender().isThreadRunning(); }));
        }
}

TEST_F(MidiTransferCommands, WritesSendTheLibrarysContent)
{
    // With the warning off, no dialog comes up, which the empty dialogTitles check at the end
    // relies on.
    preferences().setBoolValue("WarnBeforeWriting", false);
    library().getProgramData(0).setName("First");
    library().getProgramData(499).setName("Last");
    library().getTuneOctData(4).notes[5] = 0x33;
    // updateHash after changing a note keeps the stored hash matching the notes; the same is done
    // at each later edit.
    library().getTuneOctData(4).updateHash();
    CommunicationDialogAnswerer answerer;

    EXPECT_TRUE(performMidiCommand(cmdWriteLibrary));
    EXPECT_EQ(programName(instrument.getProgram(0)).trimEnd(), "First");
    EXPECT_EQ(programName(instrument.getProgram(499)).trimEnd(), "Last");
    EXPECT_EQ(instrument.getOctave(4), notesOf(library().getTuneOctData(4).notes));

    library().getProgramData(8).setName("Eight");
    library().getProgramData(9).setName("Nine");
    // Program 9 is renamed but not selected, so Write Program must leave the instrument's copy of
    // it untouched.
    ui::SelectedProgramStatus::getInstance()->setSelection({8});
    EXPECT_TRUE(performMidiCommand(cmdWriteProgram));
    EXPECT_EQ(programName(instrument.getProgram(8)).trimEnd(), "Eight");
    EXPECT_NE(programName(instrument.getProgram(9)).trimEnd(), "Nine");

    // Slot 3 is octave 3, so Write Tuning sends that octave.
    currentTuningSlot = 3;
    library().getTuneOctData(3).notes[0] = 0x21;
    library().getTuneOctData(3).updateHash();
    EXPECT_TRUE(performMidiCommand(cmdWriteTuning));
    EXPECT_EQ(instrument.getOctave(3), notesOf(library().getTuneOctData(3).notes));

    // Transmit Current Tuning goes to the edit buffer, in the background.
    EXPECT_TRUE(performMidiCommand(cmdTransmitCurrentTuning));
    // Transmit Current Tuning finishes in the background, so the check polls the message loop
    // until the edit buffer matches.
    EXPECT_TRUE(testsupport::runMessageLoopUntil(
        [&] { return instrument.getCurrentOctave() == notesOf(library().getTuneOctData(3).notes); }));
    EXPECT_NE(x47390_data::CurrentTuneOctData::getInstanceWithoutCreating(), nullptr);

    EXPECT_EQ(answerer.failuresAcknowledged, 0);
    EXPECT_TRUE(dialogTitles.isEmpty());
    // These edits were made directly, not through undo actions, and the writes add nothing to the
    // history.
    EXPECT_FALSE(undoManager().canUndo());
}

// A live-set text in a library file that names no program opens as an empty slot: the favourites page
// shows it empty, Save writes 500 and Write Library sends the instrument the empty slot, never a program
// guessed from the text's first digits.
TEST_F(MidiTransferCommands, ALiveSetTextNamingNoProgramIsShownAndWrittenAsAnEmptySlot)
{
    struct Case
    {
        const char* text;
        int entry;
    };
    // 500 stands for an empty slot. Only a plain decimal from 0 to 500, optionally wrapped in
    // whitespace, is kept: " 42 " gives 42, but " 42abc", "+4", "-0" and "0x10" give 500.
    const Case cases[] = {
        {"65535", 500}, {"-1", 500},  {"501", 500},    {"2147483648", 500}, {"-2147483649", 500},
        {"1000", 500},  {"abc", 500}, {"1e3", 500},    {"", 500},           {"0x10", 500},
        {"3.5", 500},   {"+4", 500},  {" 42abc", 500}, {"-0", 500},         {"499", 499},
        {"0", 0},       {"500", 500}, {" 42 ", 42},    {"\t7\n", 7},
    };
    // Eight texts to a bank, in slot order.
    juce::String banks;
    // The 19 texts go into banks of 8, 8 and 3: index i opens a bank when i % 8 == 0 and closes it
    // when i % 8 == 7 or i is the last index, so index 16 opens the third bank and index 18 closes
    // it.
    for (size_t i = 0; i < std::size(cases); ++i)
        banks += juce::String(i % 8 == 0 ? "<Bank>" : "") + "<Data>" + cases[i].text + "</Data>"
                 + (i % 8 == 7 || i + 1 == std::size(cases) ? "</Bank>" : "");

    // A library of ours whose live-set member says otherwise.
    const auto saved = config.file("saved.snvrlib");
    // Writes a real library first, so every other member of the archive is valid and only the
    // live-set member differs.
    ASSERT_EQ(x47390_file::LibraryFileWriter(&library()).write(saved), 0);
    // Unzips a library file into (name, bytes) pairs, recording a failed uncompress as a test
    // failure.
    const auto membersOf = [](const juce::File& file)
    {
        MemoryBasedZipUncompressor archive(file);
        EXPECT_TRUE(archive.uncompressAllEntries().wasOk()) << file.getFullPathName();
        ziptest::Members members;
        for (const auto& [name, bytes] : archive.uncompressedData)
            members.emplace_back(name, bytes);
        return members;
    };
    auto members = membersOf(saved);
    for (auto& [name, bytes] : members)
        if (name == "LivesetData.lvs_data")
            bytes = ziptest::bytesOf("<sonavire_Liveset>" + banks + "</sonavire_Liveset>");
    const auto edited = ziptest::writeZip(config.file("edited.snvrlib"), members);

    // The page is built after the file is opened, so it shows the live set just loaded.
    ASSERT_EQ(openLibraryFile(edited), 0);
    FavoriteEditComponent page;

    const auto resaved = config.file("resaved.snvrlib");
    ASSERT_EQ(x47390_file::LibraryFileWriter(&library()).write(resaved), 0);
    juce::StringArray writtenTexts;
    for (const auto& [name, bytes] : membersOf(resaved))
        if (name == "LivesetData.lvs_data")
            if (const auto root = juce::XmlDocument::parse(bytes.toString()))
                for (auto* bank : root->getChildIterator())
                    for (auto* data : bank->getChildIterator())
                        writtenTexts.add(data->getAllSubText());
    // The resaved live set holds 32 texts whatever count was read; only the first 19 are compared
    // below.
    ASSERT_EQ(writtenTexts.size(), 32);

    preferences().setBoolValue("WarnBeforeWriting", false);
    CommunicationDialogAnswerer answerer;
    EXPECT_TRUE(performMidiCommand(cmdWriteLibrary));
    EXPECT_EQ(answerer.failuresAcknowledged, 0);
    for (size_t slot = 0; slot < std::size(cases); ++slot)
    {
        const auto& c = cases[slot];
        // Slot 10, for example, is bank 1, position 2.
        const int bank = (int) slot / 8, position = (int) slot % 8;
        const auto quoted = "\"" + juce::String(c.text) + "\"";
        EXPECT_EQ(library().getFavoriteData().entries[(size_t) bank][(size_t) position], c.entry) << quoted;
        // An empty slot shows "---"; any other shows its one-based number in three digits: entry 0
        // as "001", 42 as "043", 499 as "500".
        EXPECT_EQ(page.getSlot(bank, position).numberText,
                  c.entry == 500 ? juce::String("---") : juce::String::formatted("%03d", c.entry + 1))
            << quoted;
        // The resaved text is the entry's decimal, so "abc" is written back as "500".
        EXPECT_EQ(writtenTexts[(int) slot], juce::String(c.entry)) << quoted;
        EXPECT_EQ(instrument.getLiveSetEntry(bank, position), c.entry) << quoted;
    }
}

// After Write User Data the slots hold what the instrument holds: a second write changes nothing more,
// even after a write that failed half-way.
TEST_F(MidiTransferCommands, WriteUserDataKeepsTheSlotsInStepWithTheInstrument)
{
    CommunicationDialogAnswerer answerer;
    // Receiving first makes the slots hold exactly what the instrument holds before they are
    // rearranged.
    ASSERT_TRUE(performMidiCommand(cmdReceiveUserData));

    // Swap oscillators A and B, clear C, and load a new unit into slot 5 whose upload fails first.
    const auto a = userData().getUserOscData(0);
    // a and b are copies taken before the step, so each keeps its own unit while the two are
    // swapped.
    const auto b = userData().getUserOscData(1);
    step("Arrange", new x47390_action::SetUserOscDataAction(0, b), new x47390_action::SetUserOscDataAction(1, a),
         new x47390_action::ClearUserOscDataAction(2));
    const auto unit = simulator::SimulatedInstrument::makeUnit(simulator::SimulatedInstrument::oscillatorModule,
                                                               "Loaded", 100, 77);
    x47390_data::UserOscData loaded;
    loaded.setLoadedUnit(juce::MemoryBlock(unit.data(), unit.size()));
    step("Load", new x47390_action::SetUserOscDataAction(5, loaded));
    preferences().setBoolValue("WarnBeforeWriting", false);
    // The first upload is refused, so the write fails at the new unit in slot 5.
    instrument.injectFault(MessageKind::userSlotUpload, 1, Fault::nak);

    EXPECT_TRUE(performMidiCommand(cmdWriteUserData));
    EXPECT_EQ(answerer.failuresAcknowledged, 1);
    EXPECT_FALSE(undoManager().canUndo()); // cleared although the write failed
    // Even after the failed write, the swapped units already report their new slots, 0 and 1.
    EXPECT_EQ(userData().getUserOscData(0).slot, 0);
    EXPECT_EQ(userData().getUserOscData(1).slot, 1);
    EXPECT_EQ(userData().getUserOscData(5).state, 2); // not uploaded yet

    instrument.clearFaults();
    EXPECT_TRUE(performMidiCommand(cmdWriteUserData));
    EXPECT_EQ(answerer.failuresAcknowledged, 1);
    EXPECT_EQ(userData().getUserOscData(5).state, 1);
    EXPECT_EQ(userData().getUserOscData(5).slot, 5);

    // A third write sends no move, because the slots already match the instrument.
    const int moves = instrument.getCount(MessageKind::userSlotMove);
    EXPECT_TRUE(performMidiCommand(cmdWriteUserData));
    EXPECT_EQ(instrument.getCount(MessageKind::userSlotMove), moves);

    // Decodes the name of the unit the instrument holds in an oscillator slot, using the same
    // header parsing as a receive.
    auto nameIn = [&](int slot)
    {
        const auto header = instrument.getUserSlot(simulator::SimulatedInstrument::oscillatorModule, slot).header;
        x47390_data::UserOscData entry;
        entry.setReceivedHeader(header.data(), header.size(), slot);
        return entry.getUnitName();
    };
    EXPECT_EQ(nameIn(0), "SimOsc B");
    EXPECT_EQ(nameIn(1), "SimOsc A");
    EXPECT_EQ(nameIn(2), "");
    EXPECT_EQ(nameIn(5), "Loaded");
}

TEST_F(MidiTransferCommands, WriteUserDataAsksWithItsOwnWarning)
{
    // Gives the history an entry, so the test can tell whether the write cleared it.
    step("Earlier", new x47390_action::SetProgramNameAction(1, "Earlier"));
    preferences().setBoolValue("WarnBeforeWriting", true);
    answerWarnings(Answer::cancel);

    EXPECT_TRUE(performMidiCommand(cmdWriteUserData));
    EXPECT_EQ(warningsShown, 1);
    // The first dialog shown is the user-data warning, not the general write warning.
    EXPECT_EQ(dialogTitles[0], "Write user units to the sonavire");
    EXPECT_TRUE(instrument.getReceived().empty());
    EXPECT_TRUE(undoManager().canUndo()); // nothing happened, so the history stays

    answerWarnings(Answer::okAndDoNotAskAgain);
    CommunicationDialogAnswerer answerer;
    EXPECT_TRUE(performMidiCommand(cmdWriteUserData));
    EXPECT_EQ(warningsShown, 2);
    EXPECT_EQ(instrument.getCount(MessageKind::userSlotClear), 48); // every slot here is empty
    EXPECT_FALSE(preferences().getBoolValue("WarnBeforeWriting", true));
    // Once the write goes ahead, the history is cleared.
    EXPECT_FALSE(undoManager().canUndo());
}

TEST_F(MidiTransferCommands, AConfirmationIsRefusedWhileAnotherDialogIsOpen)
{
    preferences().setBoolValue("WarnBeforeWriting", true);
    answerWarnings(Answer::ok);
    // Marks another dialog as already open, so the confirmation must not come up.
    ui::ModalDialogState::getInstance()->setModalDialogOpen(true);

    EXPECT_TRUE(performMidiCommand(cmdWriteLibrary));
    EXPECT_TRUE(performMidiCommand(cmdWriteUserData));

    EXPECT_EQ(warningsShown, 0);
    EXPECT_TRUE(instrument.getReceived().empty());
    EXPECT_TRUE(ui::ModalDialogState::getInstance()->isModalDialogOpen());
    // Clears the flag, so it cannot leak into a later test.
    ui::ModalDialogState::getInstance()->setModalDialogOpen(false);
}

// The same commands over the socket bridge the program uses in end-to-end runs, the instrument's
// answers arriving in small pieces.
TEST_F(MidiTransferCommands, ReceiveRenameAndWriteBackOverTheSocketBridge)
{
    const auto socket = config.file("bridge.sock").getFullPathName();
    simulator::BridgeInstrumentServer server(instrument, socket.toStdString());
    // The server sends its answers in 7-byte pieces, so the client must rebuild each message from
    // several reads.
    server.setWriteChunkSize(7);
    ASSERT_TRUE(server.start());
    useMidiBackend(std::make_shared<platform::midi::BridgeMidiBackend>(socket));
    preferences().setBoolValue("WarnBeforeWriting", false);
    CommunicationDialogAnswerer answerer;

    EXPECT_TRUE(performMidiCommand(cmdReceiveLibrary));
    EXPECT_EQ(library().getProgramData(42).getName(), "Sim Prog 042");
    EXPECT_EQ(notesOf(library().getTuneScaleData(3).notes), instrument.getScale(3));

    step("PasteProgramName", new x47390_action::SetProgramNameAction(42, "Renamed"));
    EXPECT_TRUE(performMidiCommand(cmdWriteLibrary));
    EXPECT_EQ(programName(instrument.getProgram(42)).trimEnd(), "Renamed");
    EXPECT_EQ(programName(instrument.getProgram(43)), "Sim Prog 043");

    ui::SelectedProgramStatus::getInstance()->setSelection({42});
    // Resets program 42 on the instrument to the default binary, so the receive must bring back
    // "Init Program" over the rename.
    instrument.setProgram(42, bytesOf(x47390_data::ProgramData().binary));
    EXPECT_TRUE(performMidiCommand(cmdReceiveProgram));
    EXPECT_EQ(library().getProgramData(42).getName(), "Init Program");

    EXPECT_TRUE(performMidiCommand(cmdReceiveUserData));
    EXPECT_EQ(userData().getUserModFXData(0).getUnitName(), "SimMod");
    EXPECT_EQ(answerer.failuresAcknowledged, 0);
    useMidiBackend(fabric); // the bridge's client goes before its server
}

// The start-up receive invokes Receive Library and then Receive User Data through the command manager:
// the library transfer runs to its end, its error shown and acknowledged, before the second starts.
TEST_F(MidiTransferCommands, ReceiveLibraryEndsBeforeReceiveUserDataStarts)
{
    auto* menus = x47390_menu::ApplicationMenuManager::getInstance();
    // Refuses the first live-set request, so the library receive fails part-way.
    instrument.injectFault(MessageKind::liveSetRequest, 1, Fault::nak);
    CommunicationDialogAnswerer answerer;

    // invokeDirectly with false runs the command synchronously, so the failure is already
    // acknowledged on the next line.
    EXPECT_TRUE(menus->getCommandManager().invokeDirectly(cmdReceiveLibrary, false));
    EXPECT_EQ(answerer.failuresAcknowledged, 1);
    EXPECT_TRUE(menus->getCommandManager().invokeDirectly(cmdReceiveUserData, false));

    const auto received = instrument.getReceived();
    // After the first user-slot header request, no program or live-set request appears, so the
    // library transfer had ended before the user-data one began.
    const auto firstHeaderRequest = std::find_if(received.begin(), received.end(), [](const auto& r)
                                                 { return r.kind == MessageKind::userSlotHeaderRequest; });
    ASSERT_NE(firstHeaderRequest, received.end());
    EXPECT_TRUE(std::none_of(firstHeaderRequest, received.end(), [](const auto& r)
                             { return r.kind == MessageKind::programRequest || r.kind == MessageKind::liveSetRequest; }));
    EXPECT_EQ(instrument.getCount(MessageKind::userSlotHeaderRequest), 48);
    // Program 0 keeps its default name, and the only transaction is the user-data receive: the
    // failed library receive changed nothing.
    EXPECT_EQ(library().getProgramData(0).getName(), "Init Program");
    EXPECT_EQ(undoManager().getUndoDescription(), "Receive UserData");
    delete menus;
}
