/*
 * Tests the current-program holder, which keeps one current program (a library program, a preset
 * program or none), resolves it to program data, hands a copy to the MIDI manager and notifies its
 * observers. Each test drives the holder through its setters, calls drain() before it reads
 * notification counts, and reads the number of hand-overs from the MIDI manager. The holder's
 * starting program comes from the selected-program status. Preset tests add two preset libraries
 * and then reorder or replace their records.
 */
#include "data/ProgramEditActions.h"
#include "tests/data/EditTestSupport.h"
#include "tests/data/PresetRecordInPlace.h"

using namespace edittest;
using x47390_data::CurrentProgramData;

namespace
{
// Counts notifications; its destructor unregisters only if the holder still exists, so tearing the
// observer down does not create the holder again.
struct ProgramObserver : x47390_data::CurrentProgramDataObserver
{
    ProgramObserver() { CurrentProgramData::getInstance()->addListener(this); }
    ~ProgramObserver() override
    {
        if (auto* h = CurrentProgramData::getInstanceWithoutCreating())
            h->removeListener(this);
    }
    void currentProgramChanged() override { ++calls; }
    int calls = 0;
};

class CurrentProgram : public EditFixture
{
protected:
    CurrentProgramData& holder() { return *CurrentProgramData::getInstance(); }
    int handOvers() { return midi().getNumProgramHandOvers(); }

    // Two preset libraries whose program 3 carries its library's name.
    void addPresetLibraries()
    {
        // Libraries are added in order, so "First" is library 0 and "Second" is library 1; only
        // program 3 gets a name.
        auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
        for (const char* name : {"First", "Second"})
        {
            x47390_data::PresetData preset;
            preset.getProgramData(3).setName(name);
            presets.addPresetData(preset);
        }
    }
};
} // namespace

// The selection is set before holder() is first called, so the holder starts from it: one selected
// program becomes a library program with no preset library (-1), and nothing is handed to MIDI.
TEST_F(CurrentProgram, StartsAsTheSelectedProgramWithoutHandingItOver)
{
    ui::SelectedProgramStatus::getInstance()->selection = {12};
    EXPECT_EQ(holder().getKind(), CurrentProgramData::libraryProgram);
    EXPECT_EQ(holder().getProgramNumber(), 12);
    EXPECT_EQ(holder().getPresetLibraryNumber(), -1);
    EXPECT_EQ(&holder().getProgramData(), &library().getProgramData(12));
    EXPECT_EQ(handOvers(), 0);
}

TEST_F(CurrentProgram, StartsWithNoProgramWhenSeveralAreSelected)
{
    // Two selected programs give no current program, which resolves to the shared default program
    // data.
    ui::SelectedProgramStatus::getInstance()->selection = {1, 2};
    EXPECT_EQ(holder().getKind(), CurrentProgramData::none);
    EXPECT_EQ(&holder().getProgramData(), &x47390_data::getDefaultProgramData());
}

TEST_F(CurrentProgram, SelectionChangesHandOverAndNotifyOnce)
{
    ProgramObserver observer;
    drain();

    holder().setLibraryProgram(0); // already current
    drain();
    EXPECT_EQ(handOvers(), 0);
    EXPECT_EQ(observer.calls, 0);

    library().getProgramData(5).setName("Five");
    holder().setLibraryProgram(5);
    drain();
    EXPECT_EQ(handOvers(), 1);
    // The pending name is padded to twelve characters: "Five" plus eight spaces.
    EXPECT_EQ(midi().getPendingProgram().getName(), "Five        ");
    EXPECT_EQ(observer.calls, 1);

    // A forced re-send: clear, then select again; one hand-over, one delivery.
    holder().clearProgram();
    // Clearing and then reselecting before drain() hands the program over again but delivers a
    // single notification, so calls goes from 1 to 2.
    holder().setLibraryProgram(5);
    drain();
    EXPECT_EQ(handOvers(), 2);
    EXPECT_EQ(observer.calls, 2);

    // Clearing hands nothing over but still notifies, and the holder falls back to the default
    // data.
    holder().clearProgram();
    drain();
    EXPECT_EQ(handOvers(), 2);
    EXPECT_EQ(observer.calls, 3);
    EXPECT_EQ(&holder().getProgramData(), &x47390_data::getDefaultProgramData());

    holder().clearProgram(); // already none
    drain();
    EXPECT_EQ(observer.calls, 3);
}

TEST_F(CurrentProgram, HandOverIsACopyAndIsDroppedDuringATransfer)
{
    library().getProgramData(8).setName("Eight");
    library().getProgramData(8).information.comment = "c";
    holder().setLibraryProgram(8);
    // Renaming after the hand-over leaves the pending name and comment unchanged, so the MIDI
    // manager holds its own copy.
    library().getProgramData(8).setName("Renamed");
    EXPECT_EQ(midi().getPendingProgram().getName(), "Eight       ");
    EXPECT_EQ(midi().getPendingProgram().information.comment, "c");

    // While isCommunicating is set, the hand-over of program 9 is dropped, so the count stays at 1
    // from program 8.
    midi().isCommunicating = true;
    holder().setLibraryProgram(9);
    midi().isCommunicating = false;
    EXPECT_EQ(handOvers(), 1);
}

TEST_F(CurrentProgram, UndoAndRedoRefreshOnlyALibraryProgram)
{
    ProgramObserver observer;
    drain();

    // Editing and undoing the name of library program 0, the current program, each notify once,
    // and neither hands the program over.
    step("PasteProgramName", new x47390_action::SetProgramNameAction(0, "Edited"));
    drain();
    EXPECT_EQ(observer.calls, 1);
    undoManager().undo();
    drain();
    EXPECT_EQ(observer.calls, 2);
    EXPECT_EQ(handOvers(), 0);

    addPresetLibraries();
    // Once a preset program is current, redoing the library edit and calling refresh() give no
    // notification.
    holder().setPresetProgram(0, 3);
    drain();
    EXPECT_EQ(observer.calls, 3);
    undoManager().redo();
    holder().refresh();
    drain();
    EXPECT_EQ(observer.calls, 3);
}

TEST_F(CurrentProgram, LibraryProgramChosenLaterIsRefreshedByUndo)
{
    // With an empty selection the holder starts with no program; choosing program 4 afterwards
    // still makes an edit of program 4 notify.
    ui::SelectedProgramStatus::getInstance()->selection = {};
    ProgramObserver observer;
    holder().setLibraryProgram(4);
    drain();
    EXPECT_EQ(observer.calls, 1);
    step("PasteProgramName", new x47390_action::SetProgramNameAction(4, "Edited"));
    drain();
    EXPECT_EQ(observer.calls, 2);
}

TEST_F(CurrentProgram, ResolvingProgramsAndPresets)
{
    addPresetLibraries();
    const auto& defaultProgram = x47390_data::getDefaultProgramData();

    holder().setPresetProgram(1, 3);
    EXPECT_EQ(holder().getProgramData().getName(), "Second      ");
    EXPECT_EQ(midi().getPendingProgram().getName(), "Second      ");

    // A library number of -1 resolves to the same record that getPresetData(-1) returns.
    holder().setPresetProgram(-1, 3); // the fallback preset library
    EXPECT_EQ(&holder().getProgramData(),
              &x47390_data::DataCenter::getInstance()->getPresetLibrary().getPresetData(-1).getProgramData(3));

    // Library 2 equals the number of libraries, and program 500 is out of range; both fall back to
    // the default data without printing.
    holder().setPresetProgram(2, 3); // as many as there are preset libraries
    EXPECT_EQ(&holder().getProgramData(), &defaultProgram);
    holder().setPresetProgram(0, 500);
    EXPECT_EQ(&holder().getProgramData(), &defaultProgram);

    // A negative preset program number prints an error and does not fall back silently.
    std::string out = stdoutOf([&] { holder().setPresetProgram(0, -2); });
    EXPECT_EQ(out, "Preset Program Number Error: -2\n");

    out = stdoutOf(
        [&]
        {
            holder().setLibraryProgram(500);
            EXPECT_EQ(&holder().getProgramData(), &defaultProgram);
        });
    EXPECT_EQ(out, "");

    const x47390_data::ProgramData* spare = nullptr;
    out = stdoutOf(
        [&]
        {
            // A library program of -1 prints the error twice, and its lookup does not return the
            // default data.
            holder().setLibraryProgram(-1);
            spare = &holder().getProgramData();
        });
    EXPECT_EQ(out,
              "Program Number Error: -1\nProgram Number Error: -1\n"); // hand-over,
                                                                       // then the
                                                                       // lookup
    EXPECT_NE(spare, &defaultProgram);
}

// A background read or an import may list libraries before the chosen one: the choice stays on its library.
TEST_F(CurrentProgram, APresetProgramStaysOnItsLibraryWhenOthersAreListedBeforeIt)
{
    addPresetLibraries();
    auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    holder().setPresetProgram(1, 3);
    const auto* chosen = &holder().getProgramData();

    // takeAll() empties the list and returns its records; putting a new record in front moves
    // "Second" from number 1 to 2, while its data address stays the same.
    auto held = presets.takeAll();
    presets.addPresetData(std::make_unique<x47390_data::PresetData>());
    for (auto& record : held)
        presets.addPresetData(std::move(record));

    EXPECT_EQ(holder().getPresetLibraryNumber(), 2);
    EXPECT_EQ(&holder().getProgramData(), chosen);
    EXPECT_EQ(holder().getProgramData().getName(), "Second      ");

    // A library replaced by a new record: the choice keeps its place, as before.
    held = presets.takeAll();
    // The list becomes [new, First, new], and the choice on "Second" now reads as library 1.
    held[2] = std::make_unique<x47390_data::PresetData>();
    for (auto& record : held)
        presets.addPresetData(std::move(record));
    EXPECT_EQ(holder().getPresetLibraryNumber(), 1);

    // The chosen library goes, and another library's record is made where its record lay, as an allocator may
    // place it, and listed first: the choice keeps its place and is not taken along.
    holder().setPresetProgram(2, 3);
    // Starting from library 2, the remade record is named "Other" and listed first, giving [Other,
    // new, First]: the number stays 2, which now resolves to "First".
    held = presets.takeAll();
    auto madeWhereItLay = std::move(held[2]);
    testsupport::remakeInPlace(*madeWhereItLay);
    madeWhereItLay->getProgramData(3).setName("Other");
    presets.addPresetData(std::move(madeWhereItLay));
    presets.addPresetData(std::move(held[0]));
    presets.addPresetData(std::move(held[1]));
    EXPECT_EQ(holder().getPresetLibraryNumber(), 2);
    EXPECT_EQ(holder().getProgramData().getName().trimEnd(), "First");
}
