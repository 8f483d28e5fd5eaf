/*
 * Checks the program table of the left pane: its set-up and row height preference, drops of
 * program rows and presets onto rows, how the selection sets the current program, mouse presses in
 * a selection, and keyboard renaming and navigation. The fixture builds a LeftPaneComponent of 800
 * by 400 and drives its DraggableTableListBox either directly or through a desktop peer for the
 * keyboard tests. Drop points are worked out from the header and row heights, corrected by the
 * view position once the table is scrolled. The library, live set, undo history and
 * SelectedProgramStatus are shared, so each test reads its results from them.
 */
#include "tests/support/RealProgram.h"
#include "tests/ui/KeyboardFocus.h"
#include "tests/ui/programs/ProgramPageTestSupport.h"
#include "ui/programs/LeftPaneComponent.h"
#include "ui/programs/ProgramListItemComponents.h"

using namespace programpage;
using x47390_data::CurrentProgramData;

namespace
{
// These must match the table's header and row heights checked in IsSetUpAsTheProgramTable, or the
// drop points stop landing on the intended row.
constexpr int headerHeight = 28;
constexpr int rowHeight = 25;

// Each test gets a fresh pane; the pane owns the program list, so list is valid only while pane
// lives.
class ProgramListComponentTest : public ProgramPageFixture
{
protected:
    ProgramListComponentTest()
    {
        pane = std::make_unique<LeftPaneComponent>();
        pane->setSize(800, 400);
        list = pane->getProgramListComponent();
        drain();
    }

    // The pane goes in this destructor body, which runs before the base fixture's destructor, so
    // the components are gone before the fixture tears down what they use.
    ~ProgramListComponentTest() override { pane.reset(); }

    ui::DraggableTableListBox& table() { return list->getTable(); }

    // A drag entering at the top edge of a row, then dropped, as the drag library delivers it.
    bool dropOnRow(const juce::var& description, int row, int x = 100)
    {
        // The point is the top edge of the row in unscrolled table coordinates: row 6 gives 28 + 6
        // * 25 = 178, and an x of -10 falls beside the table.
        const juce::DragAndDropTarget::SourceDetails details(description, &source, {x, headerHeight + row * rowHeight});
        // A refusal skips enter and drop and returns false, so callers assert on it; true says
        // only that the drop was delivered, not that anything changed.
        if (!table().isInterestedInDragSource(details))
            return false;
        table().itemDragEnter(details);
        table().itemDropped(details);
        return true;
    }

    // A copy of the shared selection, taken at the moment of the call.
    static std::vector<int> selection() { return ui::SelectedProgramStatus::getInstance()->selection; }

    // Each added library gets three programs named from its index and the program's, so library 1
    // program 0 reads "L01P0", the names the preset tests look for in rows.
    static void addPresetLibraries(int count)
    {
        auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
        for (int l = 0; l < count; ++l)
        {
            x47390_data::PresetData preset;
            for (int p = 0; p < 3; ++p)
                preset.getProgramData(p).setName(juce::String::formatted("L%02dP%d", l, p));
            presets.addPresetData(preset);
        }
    }

    // The event is aimed at the row's component, so the row must be on screen; it counts as a drag
    // only when at and from differ, with a click count of 1.
    juce::MouseEvent press(int row, juce::ModifierKeys mods = {}, juce::Point<float> at = {150.0f, 0.0f},
                           juce::Point<float> from = {150.0f, 0.0f})
    {
        auto* rowComponent = table().getComponentForRowNumber(row);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, rowComponent, rowComponent, now, from, now, 1, at != from);
    }

    juce::Component source;
    std::unique_ptr<LeftPaneComponent> pane;
    ProgramListComponent* list = nullptr;
};
} // namespace

TEST_F(ProgramListComponentTest, IsSetUpAsTheProgramTable)
{
    EXPECT_EQ(list->getName(), "Program List");
    EXPECT_EQ(table().getName(), "ProgramList");
    EXPECT_EQ(table().getRowHeight(), 25);
    EXPECT_EQ(table().getHeaderHeight(), 28);
    EXPECT_EQ(table().getHeader().getNumColumns(true), 9);
    EXPECT_EQ(table().getHeader().getColumnWidth(2), 180);
    EXPECT_EQ(list->programDragTypeName, "ProgramListDragItem");
    EXPECT_EQ(list->presetDragTypeName, "PresetDataDragItem");
    EXPECT_EQ(list->copyTargetColour, juce::Colour(0xdd333333));
    EXPECT_EQ(list->insertIndicatorColour, juce::Colour(0xff333333));
    EXPECT_TRUE(table().isRowSelected(0)) << "the start-up selection";

    // Only the row height follows the preference; the header keeps 28 after the update.
    x47390_preferences::PreferencesData::getInstance()->setIntValue("ProgramListHeight", 40);
    application::PreferencesDataChangeBroadcaster::getInstance()->triggerAsyncUpdate();
    drain();
    EXPECT_EQ(table().getRowHeight(), 40);
    EXPECT_EQ(table().getHeaderHeight(), 28);
}

TEST_F(ProgramListComponentTest, MovingRowsTakesTheLiveSetAlongInOneStep)
{
    // Bank A slots 0 to 4 point at programs 2, 4, 6, 3 and an empty slot, which holds 500.
    const std::array<int, 5> entries{2, 4, 6, 500, 3};
    for (int s = 0; s < 5; ++s)
        library().getFavoriteData().entries[0][(size_t) s] = entries[(size_t) s];

    // Rows 2 and 3 go before row 6, so the order reads 0, 1, 4, 5, 2, 3: the slot that held 2 now
    // holds 4, 4 becomes 2, 3 becomes 5, while 6 and the empty slot keep their values.
    ASSERT_TRUE(dropOnRow(programRows({2, 3}), 6));
    EXPECT_EQ(programOrder(10), (std::vector<int>{0, 1, 4, 5, 2, 3, 6, 7, 8, 9}));
    EXPECT_EQ(favorite(0, 0), 4);
    EXPECT_EQ(favorite(0, 1), 2);
    EXPECT_EQ(favorite(0, 2), 6);
    EXPECT_EQ(favorite(0, 3), 500);
    EXPECT_EQ(favorite(0, 4), 5);
    EXPECT_EQ(selection(), (std::vector<int>{4, 5}));
    EXPECT_EQ(undoName(), "DragInsert");
    EXPECT_TRUE(isEdited());

    // One undo restores the row order and the live set together and clears the edited flag.
    undoManager().undo();
    EXPECT_EQ(programOrder(10), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(favorite(0, s), entries[(size_t) s]);
    EXPECT_FALSE(undoManager().canUndo()) << "one step";
    EXPECT_FALSE(isEdited());
}

TEST_F(ProgramListComponentTest, MovingBelowTheLastRowPutsTheRowsLast)
{
    // Scrolled to the end, the lower half of the last row inserts after it.
    table().getViewport()->setViewPosition(0, 500 * rowHeight);
    const juce::DragAndDropTarget::SourceDetails details(programRows({0}), &source, {100, table().getHeight() - 1});
    ASSERT_TRUE(table().isInterestedInDragSource(details));
    table().itemDragEnter(details);
    EXPECT_EQ(table().insertRow, 500);
    table().itemDropped(details);
    EXPECT_EQ(nameOf(499), "P000");
    EXPECT_EQ(nameOf(0), "P001");
    EXPECT_EQ(selection(), (std::vector<int>{499}));
}

TEST_F(ProgramListComponentTest, CopyingWithOptionWritesTheRowsAsTheyWere)
{
    // With Option held the drop copies: rows 3 and 4 overwrite rows 4 and 5, giving 0, 1, 2, 3, 3,
    // 4, 6, and the old row 5 is gone while the row count stays.
    holdOption(true);
    ASSERT_TRUE(dropOnRow(programRows({3, 4}), 4));
    EXPECT_EQ(programOrder(7), (std::vector<int>{0, 1, 2, 3, 3, 4, 6}));
    EXPECT_EQ(undoName(), "DragCopy");
    EXPECT_EQ(selection(), (std::vector<int>{4, 5}));

    table().getViewport()->setViewPosition(0, 500 * rowHeight);
    const int top = table().getViewport()->getViewPositionY();
    // Three pixels into row 499 after scrolling; two rows dropped there cannot both fit, so they
    // land on 498 and 499, ending at the last row.
    const int lastRowY = headerHeight + 499 * rowHeight - top + 3;
    const juce::DragAndDropTarget::SourceDetails details(programRows({0, 1}), &source, {100, lastRowY});
    ASSERT_TRUE(table().isInterestedInDragSource(details));
    table().itemDragEnter(details);
    EXPECT_EQ(table().targetRow, 499);
    table().itemDropped(details);
    EXPECT_EQ(nameOf(498), "P000");
    EXPECT_EQ(nameOf(499), "P001");
    EXPECT_EQ(selection(), (std::vector<int>{498, 499}));
    EXPECT_EQ(favorite(0, 0), 500) << "copies leave the live set alone";
}

TEST_F(ProgramListComponentTest, PresetsAreCopiedOntoRowsUpToTheLast)
{
    addPresetLibraries(2);
    // The ASSERT pins the key for library 1 program 0 to the value the live set's refusal test
    // uses as a preset drag.
    std::vector<int> keys{ui::makePresetDragKey(1, 0), ui::makePresetDragKey(1, 1), ui::makePresetDragKey(1, 2)};
    ASSERT_EQ(keys[0], 1024);

    table().getViewport()->setViewPosition(0, 500 * rowHeight);
    const int top = table().getViewport()->getViewPositionY();
    const juce::DragAndDropTarget::SourceDetails details(
        ui::makeListDragDescription(ui::presetDataDragItemTypeName, keys), &source,
        {100, headerHeight + 498 * rowHeight - top + 3});
    ASSERT_TRUE(table().isInterestedInDragSource(details));
    // The interest check records the drop mode: 2 for this preset drag, 1 for the program rows in
    // TakesOnlyProgramAndPresetDrags.
    EXPECT_EQ(list->dropMode, 2);
    table().itemDragEnter(details);
    table().itemDropped(details);
    EXPECT_EQ(nameOf(498), "L01P0");
    EXPECT_EQ(nameOf(499), "L01P1");
    EXPECT_EQ(nameOf(497), "P497");
    EXPECT_EQ(undoName(), "DragCopyPreset");
    EXPECT_EQ(selection(), (std::vector<int>{498, 499}));
}

TEST_F(ProgramListComponentTest, PresetLibrariesBeyondTheSixtyFourthStayApart)
{
    addPresetLibraries(66);
    // The keys are listed with library 65 before library 64, and the rows follow that order: the
    // first key goes to row 10, the next to row 11.
    ASSERT_TRUE(dropOnRow(ui::makeListDragDescription(ui::presetDataDragItemTypeName,
                                                      {ui::makePresetDragKey(65, 2), ui::makePresetDragKey(64, 1)}),
                          10));
    EXPECT_EQ(nameOf(10), "L65P2");
    EXPECT_EQ(nameOf(11), "L64P1");
}

TEST_F(ProgramListComponentTest, APresetDragWithoutProgramsChangesNothing)
{
    addPresetLibraries(1);
    table().selectRow(7);
    drain();
    const auto before = selection();
    // Each drag is accepted as a preset drag yet yields no program to write, so the drop still
    // returns true while leaving no undo step, the selection of row 7 and row 3's name.
    const juce::var drags[] = {
        ui::makeListDragDescription(ui::presetDataDragItemTypeName, {}),
        ui::makeListDragDescription(ui::presetDataDragItemTypeName, {ui::makePresetDragKey(1, 0), -5}),
        ui::makeListDragDescription(ui::presetDataDragItemTypeName, {ui::makePresetDragKey(0, 500)}),
    };
    for (const auto& drag : drags)
    {
        ASSERT_TRUE(dropOnRow(drag, 3));
        EXPECT_FALSE(undoManager().canUndo());
        EXPECT_EQ(selection(), before);
        EXPECT_EQ(nameOf(3), "P003");
    }
}

TEST_F(ProgramListComponentTest, TakesOnlyProgramAndPresetDrags)
{
    const juce::DragAndDropTarget::SourceDetails favoriteDrag(ui::FavoriteDataDragItem::makeDescription(0, 1), &source,
                                                              {100, 60});
    EXPECT_FALSE(table().isInterestedInDragSource(favoriteDrag));
    const juce::DragAndDropTarget::SourceDetails userDrag(
        ui::makeListDragDescription(ui::userListDragItemTypeName, {1}), &source, {100, 60});
    EXPECT_FALSE(table().isInterestedInDragSource(userDrag));

    EXPECT_TRUE(table().isInterestedInDragSource({programRows({1}), &source, {100, 60}}));
    EXPECT_EQ(list->dropMode, 1);

    // A drop beside the table has no rows: nothing moves.
    ASSERT_TRUE(dropOnRow(programRows({1}), 5, -10));
    EXPECT_FALSE(undoManager().canUndo());
    EXPECT_EQ(programOrder(6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ProgramListComponentTest, OneSelectedRowBecomesTheCurrentProgram)
{
    auto* current = CurrentProgramData::getInstance();
    ProgramChanges changes;
    // Drains first and zeros the counter, so only changes sent by the action itself are counted,
    // including those it leaves queued until the second drain.
    const auto changesAfter = [&](auto&& action) {
        drain();
        changes.calls = 0;
        action();
        drain();
        return changes.calls;
    };

    EXPECT_EQ(changesAfter([&] { table().selectRow(3); }), 1);
    EXPECT_EQ(selection(), (std::vector<int>{3}));
    EXPECT_EQ(current->getKind(), CurrentProgramData::libraryProgram);
    EXPECT_EQ(current->getProgramNumber(), 3);

    EXPECT_EQ(changesAfter([&] { table().selectRow(3); }), 0) << "the same row again sends nothing";

    // A range of rows has no single current program, so the kind becomes none with one change;
    // widening the range keeps none and sends nothing.
    EXPECT_EQ(changesAfter([&] { table().selectRangeOfRows(3, 5); }), 1);
    EXPECT_EQ(current->getKind(), CurrentProgramData::none);
    EXPECT_EQ(changesAfter([&] { table().selectRangeOfRows(3, 6); }), 0) << "still none: nothing sent";

    table().selectRow(8);
    // Resends the current program of the selected row 8 even though the selection did not change.
    EXPECT_EQ(changesAfter([&] { list->changeListenerCallback(nullptr); }), 1) << "a tab change sends it again";
    EXPECT_EQ(current->getProgramNumber(), 8);
    EXPECT_EQ(changesAfter([&] { data::DataChangeBroadcaster::getInstance()->notifyDataChanged(); }), 1)
        << "every library change sends it again";

    // A preset made current is dropped at the next tab change when no row is selected.
    current->setPresetProgram(0, 4);
    // Emptying the selection while a preset is current, as the preset window does, leaves the
    // preset current until the next tab change.
    ui::SelectedProgramStatus::getInstance()->setSelection({});
    drain();
    EXPECT_EQ(table().getNumSelectedRows(), 0);
    list->changeListenerCallback(nullptr);
    EXPECT_EQ(current->getKind(), CurrentProgramData::none);
}

TEST_F(ProgramListComponentTest, APressInASelectionKeepsItUntilTheRelease)
{
    table().selectRow(2);
    table().selectRangeOfRows(2, 4);
    // Pressing row 3 inside the selection 2 to 4 keeps all three rows, so they can be dragged
    // together; the release then narrows the selection to row 3.
    list->itemMouseDown(3, press(3));
    EXPECT_EQ(table().getNumSelectedRows(), 3);
    EXPECT_TRUE(list->pressedRowWasSelected);
    list->itemMouseUp(3, press(3));
    EXPECT_EQ(selection(), (std::vector<int>{3}));

    // A row that was not selected is selected at the press; Shift at the press extends from 6 to
    // 8, and Command on the selected row 7 waits for the release to take it out.
    list->itemMouseDown(6, press(6));
    EXPECT_FALSE(list->pressedRowWasSelected);
    EXPECT_EQ(selection(), (std::vector<int>{6}));
    list->itemMouseDown(8, press(8, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(selection(), (std::vector<int>{6, 7, 8}));
    list->itemMouseDown(7, press(7, juce::ModifierKeys::commandModifier));
    EXPECT_TRUE(list->pressedRowWasSelected);
    list->itemMouseUp(7, press(7, juce::ModifierKeys::commandModifier));
    EXPECT_EQ(selection(), (std::vector<int>{6, 8})) << "command toggles the row at the release";
}

// F2 opens the name editor of the selected row, scrolled into view, with the keyboard in it: the double-click's
// editor, where Return stores the name as one undo step and Escape keeps the old one. Ctrl+PageUp and
// Ctrl+PageDown are left to the window (they change the tab); PageDown alone still pages the rows.
TEST_F(ProgramListComponentTest, F2RenamesTheSelectedRowFromTheKeyboard)
{
    // On the desktop the pane has a peer, which hands keys to the component with the keyboard as
    // the window does.
    pane->addToDesktop(0);
    pane->setVisible(true);
    auto* peer = pane->getPeer();
    ASSERT_NE(peer, nullptr);
    // Finds the open editor of the row's name cell; null when the row is off screen or no editor
    // is open there.
    const auto nameEditorOf = [&](int row) -> juce::TextEditor*
    {
        auto* rowComponent = table().getComponentForRowNumber(row);
        if (rowComponent == nullptr)
            return nullptr;
        for (auto* cell : rowComponent->getChildren())
            if (auto* wrapper = dynamic_cast<ProgramListItemComponentWrapper*>(cell))
                if (wrapper->mode == ProgramListItemComponentWrapper::nameMode)
                    return wrapper->label.getCurrentTextEditor();
        return nullptr;
    };
    const auto press = [&](const juce::KeyPress& key)
    {
        // Another test's window may have taken the keyboard meanwhile.
        if (!juce::Component::getCurrentlyFocusedComponent() || !pane->hasKeyboardFocus(true))
            ASSERT_TRUE(uitest::giveKeyboardFocus(table()));
        // Every key goes through the peer after the keyboard is given back to the table when it
        // has left the pane.
        peer->handleKeyPress(key);
    };
    const auto type = [&](const juce::String& text)
    {
        for (auto c : text)
            peer->handleKeyPress(juce::KeyPress((int) c, 0, c));
    };

    table().selectRow(300);
    ASSERT_TRUE(uitest::giveKeyboardFocus(table()));
    // F2 on row 300, which is off screen at the start, must scroll it into view before its editor
    // can be found.
    press(juce::KeyPress(juce::KeyPress::F2Key));
    auto* editor = nameEditorOf(300);
    ASSERT_NE(editor, nullptr) << "the row was scrolled into view and its editor opened";
    EXPECT_TRUE(editor->hasKeyboardFocus(false));
    EXPECT_EQ(editor->getHighlightedText(), "P300") << "the whole name selected, ready to be typed over";
    testsupport::keepImage(pane->createComponentSnapshot(pane->getLocalBounds()), "program-list/f2-editor");
    type("Keys");
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    // The editor answers Return and Escape through its message loop.
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return nameEditorOf(300) == nullptr; }));
    EXPECT_EQ(nameOf(300), "Keys");
    EXPECT_TRUE(undoManager().canUndo());
    undoManager().undo();
    EXPECT_EQ(nameOf(300), "P300");

    press(juce::KeyPress(juce::KeyPress::F2Key));
    ASSERT_NE(nameEditorOf(300), nullptr);
    type("Lost");
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return nameEditorOf(300) == nullptr; }));
    EXPECT_EQ(nameOf(300), "P300") << "Escape keeps the old name";

    // With no row selected, F2 opens nothing.
    table().deselectAllRows();
    press(juce::KeyPress(juce::KeyPress::F2Key));
    // Every row is checked, since an editor opened on any row would show up here.
    for (int row = 0; row < 500; ++row)
        ASSERT_EQ(nameEditorOf(row), nullptr) << row;

    table().selectRow(300);
    for (const int key : {juce::KeyPress::pageDownKey, juce::KeyPress::pageUpKey})
    {
        // Ctrl+PageDown and Ctrl+PageUp return false, leaving them to the window, and the
        // selection stays on row 300.
        EXPECT_FALSE(table().keyPressed(juce::KeyPress(key, juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_EQ(selection(), std::vector<int>{300});
    }
    EXPECT_TRUE(table().keyPressed(juce::KeyPress(juce::KeyPress::pageDownKey)));
    EXPECT_GT(selection().front(), 300);
    // Taken off the desktop before the fixture's destructor destroys the pane.
    pane->removeFromDesktop();
}

// A preset program taken in the preset window clears the table's selection, yet the table's keys go on from the row
// selected before, as if it were still selected: back in the main window, Down, Down and Paste land two rows below
// it, not on the second row. Also after a tab change meanwhile. A selection the user clears starts them at the top.
TEST_F(ProgramListComponentTest, KeysGoOnFromTheRowSelectedBeforeAPresetProgramWasTaken)
{
    pane->addToDesktop(0);
    pane->setVisible(true);
    auto* peer = pane->getPeer();
    ASSERT_NE(peer, nullptr);
    auto* current = CurrentProgramData::getInstance();

    using Key = juce::KeyPress;
    struct Case
    {
        int selectedBefore;
        Key key;
        std::vector<int> selectedAfter;
        bool tabChangedMeanwhile = false;
        bool clearedByTheUser = false;
    };
    // Starting rows are 4, 0 or 498, so the keys are tested in the middle and at both ends: Up
    // from 0 stays at 0, Down from 498 reaches 499 even after a tab change, and Shift+Down from 4
    // selects 4 and 5.
    const Case cases[] = {
        {4, Key(Key::downKey), {5}},
        {4, Key(Key::upKey), {3}},
        {4, Key(Key::downKey, juce::ModifierKeys::shiftModifier, 0), {4, 5}},
        {4, Key(Key::homeKey), {0}},
        {4, Key(Key::endKey), {499}},
        {0, Key(Key::upKey), {0}},
        {498, Key(Key::downKey), {499}, true},
        {4, Key(Key::downKey), {0}, false, true},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.key.getTextDescription() + " from " + juce::String(entry.selectedBefore));
        table().selectRow(entry.selectedBefore);
        // Deselecting clears the remembered row too, so Down starts at the top and selects row 0.
        if (entry.clearedByTheUser)
        {
            table().deselectRow(entry.selectedBefore);
        }
        else
        {
            // As the preset list does when a program of it is taken.
            current->setPresetProgram(0, 1);
            ui::SelectedProgramStatus::getInstance()->setSelection({});
        }
        drain();
        if (entry.tabChangedMeanwhile)
            list->changeListenerCallback(nullptr);
        drain();
        // No row may be selected before the key, or the test would only show the ordinary key
        // handling.
        ASSERT_EQ(table().getNumSelectedRows(), 0);

        ASSERT_TRUE(uitest::giveKeyboardFocus(table()));
        EXPECT_TRUE(peer->handleKeyPress(entry.key));
        drain();
        EXPECT_EQ(selection(), entry.selectedAfter);
        // A single row selected by a key also makes that row's program the current library
        // program.
        if (entry.selectedAfter.size() == 1)
        {
            EXPECT_EQ(current->getKind(), CurrentProgramData::libraryProgram);
            EXPECT_EQ(current->getProgramNumber(), entry.selectedAfter.front());
        }
    }
    pane->removeFromDesktop();
}
