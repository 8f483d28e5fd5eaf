/*
 * Drives the edit menu commands through performEditCommand against the TransferCommandTest
 * fixture's library, user data and undo manager. Each test checks what a command changes, which
 * undo transaction it records and when it refuses. Tests build state by recording steps, choosing
 * the shown tab and setting the selection held by the ui status singletons. The program tuning
 * command is driven by scripting its modal dialog through dialogScript. Most tests then undo,
 * showing that the change reverts as one transaction.
 */
#include "app/CJQZClipboard.h"
#include "app/EditCommands.h"
#include "data/ProgramEditActions.h"
#include "data/SerializedSectionDataWriter.h"
#include "data/UserUnitEditActions.h"
#include "settings/ApplicationCommandIds.h"
#include "tests/app/TransferCommandTestSupport.h"
#include "ui/dialogs/ProgramTuningEditComponent.h"

using namespace transfercommandtest;
using namespace x47390_menu;

namespace
{
using EditCommands = TransferCommandTest;

// Fills the binary between its first 16 and last 4 bytes with one value, so programs made with
// different fills differ. The name and programmer are set after the fill, and the hash is
// recomputed last so md5 covers the finished bytes.
x47390_data::ProgramData programNamed(const char* name, std::uint8_t fill)
{
    x47390_data::ProgramData program;
    std::fill(program.binary.begin() + 16, program.binary.end() - 4, fill);
    program.setName(name);
    program.information.programmer = "Someone";
    program.updateHash();
    return program;
}

// The tab index lives in a shared singleton that the edit commands read, so it holds across calls
// until set again; the Clear cases use tabs 0 to 4 for the five lists.
void selectTab(int index) { ui::SelectedTabStatus::getInstance()->tabIndex = index; }

// Tests write to this pasteboard directly to hand Paste data that no Copy produced.
std::shared_ptr<platform::clipboard::Pasteboard> pasteboard() { return platform::clipboard::Pasteboard::getDefault(); }
} // namespace

TEST_F(EditCommands, UndoAndRedoActOnWholeTransactions)
{
    // A fresh fixture has an empty history, so both commands report false.
    EXPECT_FALSE(performEditCommand(cmdUndo));
    EXPECT_FALSE(performEditCommand(cmdRedo));

    // One step with two actions forms one transaction, so a single undo reverts both names and a
    // single redo restores both.
    step("Two", new x47390_action::SetProgramNameAction(1, "One"), new x47390_action::SetProgramNameAction(2, "Two"));
    EXPECT_TRUE(performEditCommand(cmdUndo));
    EXPECT_EQ(library().getProgramData(1).getName(), "Init Program");
    EXPECT_EQ(library().getProgramData(2).getName(), "Init Program");
    EXPECT_FALSE(performEditCommand(cmdUndo));

    EXPECT_TRUE(performEditCommand(cmdRedo));
    // The name is trimmed at the end before comparing, since the stored name may carry trailing
    // spaces.
    EXPECT_EQ(library().getProgramData(2).getName().trimEnd(), "Two");
    EXPECT_FALSE(performEditCommand(cmdRedo));
}

TEST_F(EditCommands, CutThenPasteMovesAProgramAndTwoUndosRestoreBoth)
{
    const auto moved = programNamed("Moved", 0x11);
    step("Set", new x47390_action::SetProgramDataAction(2, moved));
    ui::SelectedProgramStatus::getInstance()->setSelection({2});

    // Cut resets slot 2 to the initial program and records its own CutProgramData transaction.
    EXPECT_TRUE(performEditCommand(cmdCut));
    EXPECT_EQ(undoManager().getUndoDescription(), "CutProgramData");
    EXPECT_EQ(library().getProgramData(2).getName(), "Init Program");
    EXPECT_EQ(library().getProgramData(2).information.programmer, "Someone"); // the texts stay

    ui::SelectedProgramStatus::getInstance()->setSelection({5});
    // Paste writes the selected slot's binary, md5 and information together from the pasteboard.
    EXPECT_TRUE(performEditCommand(cmdPaste));
    EXPECT_EQ(undoManager().getUndoDescription(), "PasteProgramData");
    EXPECT_EQ(library().getProgramData(5).binary, moved.binary);
    EXPECT_EQ(library().getProgramData(5).md5, moved.md5);
    EXPECT_EQ(library().getProgramData(5).information.programmer, "Someone");

    // Cut and paste are separate transactions, so the first undo empties slot 5 and the second
    // puts the program back into slot 2.
    ASSERT_TRUE(performEditCommand(cmdUndo));
    EXPECT_EQ(library().getProgramData(5).getName(), "Init Program");
    ASSERT_TRUE(performEditCommand(cmdUndo));
    EXPECT_EQ(library().getProgramData(2).binary, moved.binary);
}

TEST_F(EditCommands, CopyTakesTheFirstSelectedProgramOnTheProgramTabOnly)
{
    step("Set", new x47390_action::SetProgramDataAction(4, programNamed("Four", 4)),
         new x47390_action::SetProgramDataAction(9, programNamed("Nine", 9)));
    // With slots 4 and 9 selected, copy takes slot 4, the first one.
    ui::SelectedProgramStatus::getInstance()->setSelection({4, 9});
    EXPECT_TRUE(performEditCommand(cmdCopy));
    EXPECT_EQ(undoManager().getUndoDescription(), "Set"); // copy records nothing

    // A new CJQZClipboard reads back what the command stored, so the copy went to the shared
    // pasteboard.
    const auto copied = CJQZClipboard().readProgram();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->getName().trimEnd(), "Four");

    // A second copy replaces the first.
    ui::SelectedProgramStatus::getInstance()->setSelection({9});
    EXPECT_TRUE(performEditCommand(cmdCopy));
    EXPECT_EQ(CJQZClipboard().readProgram()->getName().trimEnd(), "Nine");

    // Tabs 1, 4 and 5 are not the program tab, so all three commands refuse even with a program
    // selected, and neither the pasteboard nor slot 4 changes.
    for (int tab : {1, 4, 5})
    {
        selectTab(tab);
        ui::SelectedProgramStatus::getInstance()->setSelection({4});
        EXPECT_FALSE(performEditCommand(cmdCopy)) << tab;
        EXPECT_FALSE(performEditCommand(cmdCut)) << tab;
        EXPECT_FALSE(performEditCommand(cmdPaste)) << tab;
    }
    EXPECT_EQ(CJQZClipboard().readProgram()->getName().trimEnd(), "Nine");
    EXPECT_EQ(library().getProgramData(4).getName().trimEnd(), "Four");

    // On the program tab, an empty selection disables all three commands; paste refuses even
    // though a program is still on the pasteboard.
    selectTab(0);
    ui::SelectedProgramStatus::getInstance()->setSelection({});
    EXPECT_FALSE(performEditCommand(cmdCopy));
    EXPECT_FALSE(performEditCommand(cmdCut));
    EXPECT_FALSE(performEditCommand(cmdPaste));
}

// Paste takes only a whole serialised program; anything else on the pasteboard changes nothing.
TEST_F(EditCommands, PasteRefusesWhatIsNoProgram)
{
    const auto program = programNamed("Real", 0x22);
    const auto serialized = program.serialize();
    // Wraps one section in a serialized container with the given outer tag, so cases can be
    // well-formed containers with wrong contents. The writer lives in its own scope and is gone
    // before the bytes are copied out.
    auto container = [](const char* tag, const char* sectionTag, const juce::MemoryBlock& payload)
    {
        data::SerializedData bytes;
        {
            data::SerializedSectionDataWriter writer(bytes);
            writer.addSection(sectionTag, payload);
            writer.finish(tag);
        }
        return juce::MemoryBlock(bytes);
    };
    // The element is left unterminated, so the information section cannot be parsed.
    const char brokenXml[] = "<sonavire_ProgramInformation><Programmer>";
    const char goodXml[] = "<sonavire_ProgramInformation><Programmer>Me</Programmer></sonavire_ProgramInformation>";

    struct Case
    {
        const char* what;
        juce::String type;
        juce::MemoryBlock bytes;
    };
    // The cases cover the wrong data type, empty bytes, garbage, the first 40 bytes of a real
    // serialization, the wrong outer tag, broken or lone information, and a program section of
    // only 4 bytes.
    const Case cases[] = {
        {"text only", "UTF8_STRING", juce::MemoryBlock("hello", 5)},
        {"empty bytes", CJQZClipboard::programDataType, juce::MemoryBlock()},
        {"garbage", CJQZClipboard::programDataType, juce::MemoryBlock("\x01\x02garbage bytes", 15)},
        {"cut short", CJQZClipboard::programDataType, juce::MemoryBlock(serialized.getData(), 40)},
        {"a library container", CJQZClipboard::programDataType, container("snvrLibr", "snvrPrgD", {})},
        {"broken information", CJQZClipboard::programDataType,
         container("snvrProg", "snvrPrgI", juce::MemoryBlock(brokenXml, sizeof(brokenXml) - 1))},
        {"no program section", CJQZClipboard::programDataType,
         container("snvrProg", "snvrPrgI", juce::MemoryBlock(goodXml, sizeof(goodXml)))},
        {"a 4-byte program section", CJQZClipboard::programDataType,
         container("snvrProg", "snvrPrgD", juce::MemoryBlock("PROG", 4))},
    };
    ui::SelectedProgramStatus::getInstance()->setSelection({6});
    step("Before", new x47390_action::SetProgramNameAction(6, "Kept"));
    // This sets a baseline: a refused paste must leave the document unedited and send nothing to
    // the simulated instrument.
    setEdited(false); // as after a save
    const auto kept = library().getProgramData(6);
    instrument.clearLog();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        pasteboard()->setData(c.type, c.bytes);
        EXPECT_FALSE(performEditCommand(cmdPaste));
        // Queued messages are drained, so anything a paste posted asynchronously would show up
        // before the checks.
        testsupport::drainMessageLoop();
        EXPECT_EQ(library().getProgramData(6).binary, kept.binary);
        EXPECT_EQ(library().getProgramData(6).information.programmer, kept.information.programmer);
        EXPECT_EQ(undoManager().getUndoDescription(), "Before");
        EXPECT_FALSE(isEdited());
        EXPECT_TRUE(instrument.getReceived().empty());
    }

    // The real serialization is then accepted, showing that the refusals come from the data and
    // not from the setup.
    pasteboard()->setData(CJQZClipboard::programDataType, serialized);
    EXPECT_TRUE(performEditCommand(cmdPaste));
    EXPECT_EQ(library().getProgramData(6).binary, program.binary);
}

TEST_F(EditCommands, PasteWithAnEmptyPasteboardDoesNothing)
{
    ui::SelectedProgramStatus::getInstance()->setSelection({0});
    // With nothing stored, paste refuses and records no transaction.
    EXPECT_FALSE(performEditCommand(cmdPaste));
    EXPECT_FALSE(undoManager().canUndo());
}

TEST_F(EditCommands, ClearEmptiesTheSelectedRowsOfTheShownListInOneStep)
{
    // Builds a slot holding a simulated unit; only its payload is used, to fill each user list.
    auto unit = [](const char* name)
    {
        const auto bytes = simulator::SimulatedInstrument::makeUnit(2, name, 64);
        x47390_data::UserUnitSlotData entry;
        entry.setLoadedUnit(juce::MemoryBlock(bytes.data(), bytes.size()));
        return entry;
    };
    struct Case
    {
        int tab;
        const char* transaction;
        std::function<void(const std::vector<int>&)> select;
        std::function<bool(int)> isCleared;
    };
    // Rows 1 to 3 out of 0 to 4 are cleared, so rows 0 and 4 show that clearing stays within the
    // selection.
    const std::vector<int> rows{1, 2, 3};
    const Case cases[] = {
        {0, "ClearProgramData", [](auto& r) { ui::SelectedProgramStatus::getInstance()->setSelection(r); },
         [](int i) { return library().getProgramData(i).getName() == "Init Program"; }},
        {1, "ClearUserOscData", [](auto& r) { ui::SelectedUserOscStatus::getInstance()->setSelection(r); },
         [](int i) { return userData().getUserOscData(i).payload.isEmpty(); }},
        {2, "ClearUserModFXData", [](auto& r) { ui::SelectedUserModFXStatus::getInstance()->setSelection(r); },
         [](int i) { return userData().getUserModFXData(i).payload.isEmpty(); }},
        {3, "ClearUserDelFXData", [](auto& r) { ui::SelectedUserDelFXStatus::getInstance()->setSelection(r); },
         [](int i) { return userData().getUserDelFXData(i).payload.isEmpty(); }},
        {4, "ClearUserRevFXData", [](auto& r) { ui::SelectedUserRevFXStatus::getInstance()->setSelection(r); },
         [](int i) { return userData().getUserRevFXData(i).payload.isEmpty(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.transaction);
        // Every list is refilled each round, so each case starts from filled rows whatever the
        // earlier rounds left.
        for (int i = 0; i < 5; ++i)
        {
            auto entry = unit("Unit");
            library().getProgramData(i).setName("Filled");
            userData().getUserOscData(i).setLoadedUnit(entry.payload);
            userData().getUserModFXData(i).setLoadedUnit(entry.payload);
            userData().getUserDelFXData(i).setLoadedUnit(entry.payload);
            userData().getUserRevFXData(i).setLoadedUnit(entry.payload);
        }
        selectTab(c.tab);
        c.select(rows);

        EXPECT_TRUE(performEditCommand(cmdClear));

        EXPECT_EQ(undoManager().getUndoDescription(), c.transaction);
        // Three selected rows give three actions inside one transaction.
        EXPECT_EQ(undoManager().getNumActionsInCurrentTransaction(), 3);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.isCleared(i), i >= 1 && i <= 3) << i;
        ASSERT_TRUE(performEditCommand(cmdUndo));
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(c.isCleared(i)) << i;

        // Once the selection on the same tab is emptied, clear refuses.
        c.select({});
        EXPECT_FALSE(performEditCommand(cmdClear));
    }

    // Tab 5 has no list that clear acts on, so it refuses even though a program is selected.
    selectTab(5);
    ui::SelectedProgramStatus::getInstance()->setSelection({1});
    EXPECT_FALSE(performEditCommand(cmdClear));
}

TEST(ProgramTuningConversion, BytesAndItemsMatch)
{
    // Bytes 0 to 22 map to items 1 to 23, and bytes 128 to 139 map to items 24 to 35; for example,
    // 133 gives 133 - 128 + 24 = 29. Every other listed byte falls back to item 1.
    const std::pair<int, int> byteToItem[] = {
        {0, 1},   {1, 2},   {22, 23}, {23, 1},   {100, 1},  {127, 1},  {128, 24},
        {133, 29}, {134, 30}, {139, 35}, {140, 1}, {200, 1}, {255, 1},
    };
    for (const auto& [byte, item] : byteToItem)
        EXPECT_EQ(programTuningItemForByte(byte), item) << byte;

    const std::pair<int, int> itemToByte[] = {{1, 0}, {23, 22}, {24, 128}, {29, 133}, {30, 134}, {35, 139}};
    for (const auto& [item, byte] : itemToByte)
        EXPECT_EQ(programTuningByteForItem(item), byte) << item;
    // Each item round-trips exactly, while the other direction does not, because many bytes show
    // as item 1.
    for (int item = 1; item <= 35; ++item)
        EXPECT_EQ(programTuningItemForByte(programTuningByteForItem(item)), item);
}

TEST_F(EditCommands, ProgramTuningStoresTheChosenTuning)
{
    struct Case
    {
        int byteBefore;
        int itemShown;
        int itemChosen;
        int byteAfter;
    };
    // Byte 140 lies outside both ranges, so item 1 is shown and choosing 35 writes 139. Byte 131
    // shows item 27, and choosing item 1 writes 0.
    const Case cases[] = {
        {0, 1, 24, 128}, {140, 1, 35, 139}, {50, 1, 23, 22}, {131, 27, 1, 0}, {137, 33, 30, 134},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.byteBefore);
        auto program = programNamed("Tuned", 0x30);
        // The starting tuning value goes at offset 51, the byte the command reads and writes. The
        // hash is recomputed so the stored program stays consistent.
        program.binary[51] = (std::uint8_t) c.byteBefore;
        program.updateHash();
        step("Set", new x47390_action::SetProgramDataAction(12, program));
        // Slots 12 and 20 are selected; the checks follow slot 12, the first.
        ui::SelectedProgramStatus::getInstance()->setSelection({12, 20});
        int shown = -1;
        bool modalWhileShown = true;
        // dialogScript answers the dialog. It records the shown item and whether the modal flag
        // was up, picks the item, presses OK and returns 1.
        dialogScript = [&](juce::Component& content, const juce::String& title)
        {
            EXPECT_EQ(title, "Program Tuning");
            modalWhileShown = ui::ModalDialogState::getInstance()->isModalDialogOpen();
            auto& dialog = dynamic_cast<ProgramTuningEditComponent&>(content);
            shown = dialog.getTuningBox().getSelectedId();
            dialog.getTuningBox().setSelectedId(c.itemChosen);
            dialog.buttonClicked(&dialog.getOkButton());
            return 1;
        };

        EXPECT_TRUE(performEditCommand(cmdProgramTuning));

        EXPECT_EQ(shown, c.itemShown);
        EXPECT_FALSE(modalWhileShown);
        EXPECT_EQ(library().getProgramData(12).binary[51], c.byteAfter);
        // The stored md5 must equal a fresh hash of the first 336 binary bytes, so the command
        // refreshes the hash after writing the byte.
        EXPECT_EQ(library().getProgramData(12).md5, x47390_data::md5Text(library().getProgramData(12).binary.data(), 336));
        // The change is recorded as PasteProgramData, so one undo restores the old byte.
        EXPECT_EQ(undoManager().getUndoDescription(), "PasteProgramData");
        ASSERT_TRUE(performEditCommand(cmdUndo));
        EXPECT_EQ(library().getProgramData(12).binary[51], c.byteBefore);
    }
}

TEST_F(EditCommands, ProgramTuningChangesNothingWhenNotConfirmed)
{
    step("Before", new x47390_action::SetProgramNameAction(3, "Three"));
    ui::SelectedProgramStatus::getInstance()->setSelection({3});
    const auto before = library().getProgramData(3).binary;

    // Cancel, the escape key, and a selection emptied while the dialog showed.
    const std::function<int(ProgramTuningEditComponent&)> answers[] = {
        [](ProgramTuningEditComponent& dialog)
        {
            dialog.getTuningBox().setSelectedId(30);
            dialog.buttonClicked(&dialog.getCancelButton());
            return 0;
        },
        [](ProgramTuningEditComponent&) { return 0; },
        [](ProgramTuningEditComponent& dialog)
        {
            dialog.getTuningBox().setSelectedId(30);
            dialog.buttonClicked(&dialog.getOkButton());
            // Emptying the selection after OK leaves no target, so even a confirmed dialog changes
            // nothing.
            ui::SelectedProgramStatus::getInstance()->setSelection({});
            return 1;
        },
    };
    for (const auto& answer : answers)
    {
        ui::SelectedProgramStatus::getInstance()->setSelection({3});
        dialogScript = [&](juce::Component& content, const juce::String&)
        { return answer(dynamic_cast<ProgramTuningEditComponent&>(content)); };
        EXPECT_FALSE(performEditCommand(cmdProgramTuning));
        EXPECT_EQ(library().getProgramData(3).binary, before);
        EXPECT_EQ(undoManager().getUndoDescription(), "Before");
    }

    // With nothing selected, the command refuses before any dialog opens, so dialogTitles stays
    // empty.
    ui::SelectedProgramStatus::getInstance()->setSelection({});
    dialogTitles.clear();
    EXPECT_FALSE(performEditCommand(cmdProgramTuning));
    EXPECT_TRUE(dialogTitles.isEmpty());
}
