#include "app/CJQZClipboard.h"
#include "app/EditCommands.h"
#include "data/PresetDataChangeBroadcaster.h"
#include "platform/clipboard/Pasteboard.h"
#include "settings/ApplicationCommandIds.h"
#include "tests/data/PresetRecordInPlace.h"
#include "tests/support/RealProgram.h"
#include "tests/ui/ListTestSupport.h"
#include "ui/kit/DragItems.h"
#include "ui/kit/SelectedTabStatus.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/programs/SelectedProgramStatus.h"

namespace
{
class PresetList : public ListFixture
{
protected:
    // Libraries named "Library <i>" whose programs are named "L<i>P<program>"; the first one lists
    // 12 programs, the others a "NumOfProg" of 0, which stands for all 500.
    static void addPresetLibraries(int count)
    {
        const int first = presets().getNumPresetData();
        for (int i = first; i < first + count; ++i)
        {
            x47390_data::PresetData preset;
            preset.information.dataID = "ID-" + juce::String(i);
            preset.information.name = "Library " + juce::String(i);
            preset.information.numOfProg = i == 0 ? 12 : 0;
            for (int program = 0; program < 500; ++program)
                preset.getProgramData(program).setName("L" + juce::String(i) + "P" + juce::String(program));
            presets().addPresetData(preset);
        }
    }

    static x47390_data::PresetLibrary& presets() { return x47390_data::DataCenter::getInstance()->getPresetLibrary(); }

    // Tells the list, as the preset folder does after it changed the libraries.
    static void notifyPresetDataChanged()
    {
        data::PresetDataChangeBroadcaster::getInstance()->notifyPresetDataChanged();
        drain();
    }

    static void openLibraries(PresetListComponent& list)
    {
        for (int i = 0; i < list.getRootItem()->getNumSubItems(); ++i)
            list.getRootItem()->getSubItem(i)->setOpen(true);
    }

    static juce::TreeViewItem& program(PresetListComponent& list, int library, int index)
    {
        return *list.getRootItem()->getSubItem(library)->getSubItem(index);
    }

    // A key as the window hands it on: to the focused tree first, then up its parents until one takes it.
    static bool press(PresetListComponent& list, const juce::KeyPress& key)
    {
        for (juce::Component* target = &list.getTreeView(); target != nullptr; target = target->getParentComponent())
            if (target->keyPressed(key))
                return true;
        return false;
    }

    // Every row the tree holds, made or shown or not.
    static int countRows(const juce::TreeViewItem& item)
    {
        int rows = item.getNumSubItems();
        for (int i = 0; i < item.getNumSubItems(); ++i)
            rows += countRows(*item.getSubItem(i));
        return rows;
    }

    static std::vector<int> dragKeys(PresetListComponent& list, int library, int index)
    {
        const auto description = program(list, library, index).getDragSourceDescription();
        EXPECT_TRUE(description.isArray());
        EXPECT_EQ(description[0].toString(), "PresetDataDragItem");
        std::vector<int> keys;
        for (const auto& key : *description[1].getArray())
            keys.push_back((int) key);
        return keys;
    }
};
} // namespace

TEST_F(PresetList, TreeShowsEveryLibraryWithItsPrograms)
{
    addPresetLibraries(2);
    PresetListComponent list;

    auto& tree = list.getTreeView();
    EXPECT_EQ(tree.getName(), "Preset List");
    EXPECT_FALSE(tree.isRootItemVisible());
    EXPECT_TRUE(tree.isMultiSelectEnabled());
    EXPECT_EQ(list.getWidth(), 250);
    EXPECT_EQ(list.getHeight(), 500);

    auto* root = list.getRootItem();
    ASSERT_EQ(root->getNumSubItems(), 2);
    EXPECT_EQ(root->getSubItem(1)->getUniqueName(), "ID-1");
    EXPECT_FALSE(root->getSubItem(0)->isOpen());
    // A library's program rows are made when it is opened.
    EXPECT_EQ(root->getSubItem(0)->getNumSubItems(), 0);
    openLibraries(list);
    EXPECT_EQ(root->getSubItem(0)->getNumSubItems(), 12);
    EXPECT_EQ(root->getSubItem(1)->getNumSubItems(), 500);

    struct Row
    {
        int library, program;
        const char* text;
        const char* uniqueName;
    };
    for (const auto& row : {Row{0, 0, "[001] L0P0", "Preset:0-0"}, Row{0, 11, "[012] L0P11", "Preset:0-11"},
                            Row{1, 1, "[002] L1P1", "Preset:1-1"}, Row{1, 499, "[500] L1P499", "Preset:1-499"}})
    {
        auto* item = dynamic_cast<PresetDataItem*>(&program(list, row.library, row.program));
        ASSERT_NE(item, nullptr);
        // Names are twelve characters padded with blanks.
        EXPECT_EQ(item->getRowText().trimEnd(), juce::String(row.text).trimEnd()) << row.text;
        EXPECT_EQ(item->getUniqueName(), row.uniqueName);
        EXPECT_EQ(item->getItemHeight(), 25);
    }
    EXPECT_EQ(program(list, 1, 499).getDragSourceDescription()[0].toString(), "PresetDataDragItem");
    EXPECT_TRUE(root->getSubItem(0)->getDragSourceDescription().isVoid()); // no drag from a library row

    // Closed again, a library keeps its rows and their selection.
    program(list, 1, 7).setSelected(true, true);
    root->getSubItem(1)->setOpen(false);
    root->getSubItem(1)->setOpen(true);
    EXPECT_EQ(root->getSubItem(1)->getNumSubItems(), 500);
    EXPECT_TRUE(program(list, 1, 7).isSelected());
}

TEST_F(PresetList, RowHeightIsFollowedByRebuilding)
{
    addPresetLibraries(1);
    PresetListComponent list;
    list.getRootItem()->getSubItem(0)->setOpen(true);

    setRowHeight(40);
    ASSERT_EQ(list.getRootItem()->getNumSubItems(), 1);
    EXPECT_FALSE(list.getRootItem()->getSubItem(0)->isOpen());
    list.getRootItem()->getSubItem(0)->setOpen(true);
    EXPECT_EQ(list.getRootItem()->getSubItem(0)->getItemHeight(), 40);
    EXPECT_EQ(program(list, 0, 3).getItemHeight(), 40);
    EXPECT_EQ(list.getTreeView().getRootItem(), list.getRootItem());
}

// An import keeps the records of the libraries it left alone: their rows stay as they were, open and selected;
// a library read anew comes closed, and the rows of those after it move up when one goes. The record read anew
// lies where the one that went lay, as an allocator may place it: its row is still a new one.
TEST_F(PresetList, AnImportKeepsTheRowsOfTheLibrariesItLeftAlone)
{
    addPresetLibraries(4);
    PresetListComponent list;
    auto* root = list.getRootItem();
    openLibraries(list);
    program(list, 0, 2).setSelected(true, false);
    program(list, 2, 4).setSelected(true, false);
    program(list, 3, 9).setSelected(true, false);
    auto* keptRow = root->getSubItem(0);
    auto* movedRow = root->getSubItem(3);

    // Library 1 is read anew, library 2 goes, a new one comes at the end.
    auto previous = presets().takeAll();
    auto readAnew = std::move(previous[2]);
    testsupport::remakeInPlace(*readAnew, *previous[1]);
    presets().addPresetData(std::move(previous[0]));
    presets().addPresetData(std::move(readAnew));
    presets().addPresetData(std::move(previous[3]));
    previous.clear();
    addPresetLibraries(1);
    notifyPresetDataChanged();

    ASSERT_EQ(root->getNumSubItems(), 4);
    EXPECT_EQ(list.getTreeView().getRootItem(), root);
    EXPECT_EQ(root->getSubItem(0), keptRow);
    EXPECT_TRUE(keptRow->isOpen());
    EXPECT_FALSE(root->getSubItem(1)->isOpen());
    EXPECT_EQ(root->getSubItem(1)->getNumSubItems(), 0) << "a new row, without the program rows of the one gone";
    EXPECT_EQ(root->getSubItem(2), movedRow);
    EXPECT_TRUE(movedRow->isOpen());
    EXPECT_FALSE(root->getSubItem(3)->isOpen());

    // The moved library is shown, dragged and made current by its new place.
    auto* moved = dynamic_cast<PresetDataItem*>(&program(list, 2, 9));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->isSelected());
    EXPECT_EQ(moved->getRowText().trimEnd(), "[010] L3P9");
    EXPECT_EQ(dragKeys(list, 2, 9), (std::vector<int>{2, 2 * 1024 + 9}));
    program(list, 2, 10).setSelected(true, true);
    EXPECT_EQ(x47390_data::CurrentProgramData::getInstance()->getPresetLibraryNumber(), 2);
    EXPECT_EQ(x47390_data::CurrentProgramData::getInstance()->getProgramData().getName().trimEnd(), "L3P10");

    // All of them gone.
    presets().clear();
    notifyPresetDataChanged();
    EXPECT_EQ(root->getNumSubItems(), 0);
}

TEST_F(PresetList, ClickingAProgramMakesItCurrentAndClearsTheProgramSelection)
{
    addPresetLibraries(2);
    PresetListComponent list;
    openLibraries(list);
    auto& holder = *x47390_data::CurrentProgramData::getInstance();
    ui::SelectedProgramStatus::getInstance()->setSelection({4});
    drain();
    midi().isCommunicating = false;
    const int handOversBefore = midi().getNumProgramHandOvers();

    program(list, 1, 22).setSelected(true, true);
    EXPECT_EQ(holder.getKind(), x47390_data::CurrentProgramData::presetProgram);
    EXPECT_EQ(holder.getPresetLibraryNumber(), 1);
    EXPECT_EQ(holder.getProgramNumber(), 22);
    EXPECT_EQ(holder.getProgramData().getName().trimEnd(), "L1P22");
    EXPECT_TRUE(ui::SelectedProgramStatus::getInstance()->selection.empty());
    EXPECT_EQ(midi().getNumProgramHandOvers(), handOversBefore + 1);

    // Deselecting sends nothing; selecting the current preset again sends nothing new either.
    ui::SelectedProgramStatus::getInstance()->setSelection({7});
    program(list, 1, 22).setSelected(false, true);
    program(list, 1, 22).setSelected(true, true);
    EXPECT_EQ(midi().getNumProgramHandOvers(), handOversBefore + 1);
    EXPECT_EQ(ui::SelectedProgramStatus::getInstance()->selection, std::vector<int>{7});

    // Several rows selected with modifiers: each new one becomes current in turn.
    program(list, 0, 2).setSelected(true, false);
    program(list, 0, 5).setSelected(true, false);
    EXPECT_EQ(holder.getPresetLibraryNumber(), 0);
    EXPECT_EQ(holder.getProgramNumber(), 5);
    EXPECT_EQ(midi().getNumProgramHandOvers(), handOversBefore + 3);
}

TEST_F(PresetList, DragCarriesTheKeysOfEverySelectedProgram)
{
    addPresetLibraries(2);
    PresetListComponent list;
    openLibraries(list);

    for (int row : {0, 1, 2})
        program(list, 1, row).setSelected(true, false);
    list.getRootItem()->getSubItem(0)->setSelected(true, false); // a library row adds nothing
    EXPECT_EQ(dragKeys(list, 1, 1), (std::vector<int>{1024, 1025, 1026}));

    program(list, 0, 7).setSelected(true, false);
    EXPECT_EQ(dragKeys(list, 1, 0), (std::vector<int>{7, 1024, 1025, 1026}));

    list.getTreeView().clearSelectedItems();
    EXPECT_TRUE(dragKeys(list, 0, 3).empty());
}

TEST_F(PresetList, KeysOfLibrariesBeyondTheSixtyFourthStayTheirOwn)
{
    addPresetLibraries(70);
    PresetListComponent list;
    list.getRootItem()->getSubItem(69)->setOpen(true);
    program(list, 69, 499).setSelected(true, true);
    const auto keys = dragKeys(list, 69, 499);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(ui::getPresetDragKeyLibrary(keys[0]), 69);
    EXPECT_EQ(ui::getPresetDragKeyProgram(keys[0]), 499);
    EXPECT_NE(keys[0], ui::makePresetDragKey(5, 499));
}

TEST_F(PresetList, SelectedProgramRowsArePaintedDark)
{
    addPresetLibraries(1);
    PresetListComponent list;
    list.getRootItem()->getSubItem(0)->setOpen(true);
    program(list, 0, 1).setSelected(true, true);
    drain();

    const auto image = list.createComponentSnapshot(list.getLocalBounds());
    // Rows of 25: the library row, then program 0, then the selected program 1.
    EXPECT_EQ(image.getPixelAt(200, 25 + 3).getARGB(), 0xff111111u);
    EXPECT_EQ(image.getPixelAt(200, 50 + 3).getARGB(), 0xff333333u);
    // Row text is drawn light grey at the left.
    int lightPixels = 0;
    for (int x = 0; x < 120; ++x)
        for (int y = 50; y < 75; ++y)
            lightPixels += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT(lightPixels, 20);
}

// A read in the background: the libraries enter the list a few at a time and the list is told after each step.
// Each step adds the rows of its own libraries and no program rows; what the user opened and selected meanwhile
// stays; the sign tells how far the read has come and goes when it ends.
TEST_F(PresetList, LibrariesArrivingDuringAReadAddOnlyTheirOwnRows)
{
    constexpr int installed = 1000;
    constexpr int step = 50;
    presets().setReadingProgress({0, installed});
    PresetListComponent list;
    EXPECT_TRUE(list.getReadingSign().isVisible());
    EXPECT_EQ(list.getReadingText(), "Reading preset libraries: 0 of 1000");
    EXPECT_EQ(list.getRootItem()->getNumSubItems(), 0);

    juce::TreeViewItem* openedRow = nullptr;
    for (int done = step; done <= installed; done += step)
    {
        for (int i = done - step; i < done; ++i)
        {
            auto preset = std::make_unique<x47390_data::PresetData>();
            preset->information.dataID = "ID-" + juce::String(i);
            preset->information.name = "Library " + juce::String(i);
            presets().addPresetData(std::move(preset));
        }
        presets().setReadingProgress({done, installed});
        notifyPresetDataChanged();

        ASSERT_EQ(list.getRootItem()->getNumSubItems(), done);
        EXPECT_EQ(list.getReadingText(), "Reading preset libraries: " + juce::String(done) + " of 1000");
        EXPECT_EQ(countRows(*list.getRootItem()), done + (openedRow != nullptr ? 500 : 0)) << done;
        if (openedRow == nullptr)
        {
            // The user opens a library of the first step and takes one of its programs.
            openedRow = list.getRootItem()->getSubItem(3);
            openedRow->setOpen(true);
            program(list, 3, 7).setSelected(true, true);
        }
        EXPECT_EQ(list.getRootItem()->getSubItem(3), openedRow);
        EXPECT_TRUE(openedRow->isOpen());
        // Between two steps a key moves the selection on from where the last one left it.
        const int selected = 7 + done / step - 1;
        EXPECT_EQ(list.getTreeView().getSelectedItem(0), &program(list, 3, selected));
        EXPECT_TRUE(press(list, juce::KeyPress(juce::KeyPress::downKey)));
        EXPECT_EQ(list.getTreeView().getSelectedItem(0), &program(list, 3, selected + 1));
    }

    EXPECT_TRUE(list.getReadingSign().isVisible());
    presets().setReadingProgress({});
    notifyPresetDataChanged();
    EXPECT_FALSE(list.getReadingSign().isVisible());
    EXPECT_EQ(list.getTreeView().getBounds(), list.getLocalBounds());
    EXPECT_EQ(countRows(*list.getRootItem()), installed + 500);
}

TEST_F(PresetList, TheReadingSignShowsHowFarTheReadHasCome)
{
    addPresetLibraries(1);
    presets().setReadingProgress({250, 1000});
    PresetListComponent list;
    list.setSize(300, 200);
    drain();
    const auto sign = list.getReadingSign().getBounds();
    EXPECT_EQ(sign.getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(sign.getWidth(), 300);
    EXPECT_GE(sign.getHeight(), 20);
    EXPECT_EQ(list.getTreeView().getBounds(), list.getLocalBounds().withTrimmedTop(sign.getHeight()));

    const auto image = list.createComponentSnapshot(list.getLocalBounds());
    testsupport::keepImage(image, "presets/reading-sign");
    // Light text on the sign's grey, and a light bar over a quarter of the width at its foot.
    int lightPixels = 0;
    for (int y = 0; y < sign.getHeight() - 6; ++y)
        for (int x = 0; x < 300; ++x)
            lightPixels += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT(lightPixels, 50);
    EXPECT_EQ(image.getPixelAt(295, 1).getARGB(), 0xff222222u);
    const int barY = sign.getBottom() - 6;
    EXPECT_GT(image.getPixelAt(20, barY).getBrightness(), 0.6f);
    EXPECT_GT(image.getPixelAt(65, barY).getBrightness(), 0.6f);
    EXPECT_LT(image.getPixelAt(85, barY).getBrightness(), 0.3f);
    // The library's row below the sign.
    EXPECT_EQ(list.getRootItem()->getSubItem(0)->getItemPosition(true).getY() + list.getTreeView().getY(),
              sign.getHeight());
}

// The keys of the list, as a user presses them one after another. The ring goes round the row they act on.
TEST_F(PresetList, KeysMoveTheSelectionOpenLibrariesAndTakePrograms)
{
    addPresetLibraries(3);
    PresetListComponent list;
    list.setSize(250, 500);
    drain();
    auto& tree = list.getTreeView();
    auto& current = *x47390_data::CurrentProgramData::getInstance();
    // The rows in sight: the viewport without its scroll bar.
    const auto rows = [&tree]
    {
        return juce::Rectangle<int>(tree.getViewport()->getMaximumVisibleWidth(),
                                    tree.getViewport()->getMaximumVisibleHeight());
    };
    EXPECT_EQ(tree.getFocusRingArea(), tree.getLocalBounds()) << "round every row while none is selected";

    using Key = juce::KeyPress;
    struct Step
    {
        Key key;
        int library, program; // the first selected row afterwards; program -1 for the library's own row
        int rowOnScreen;      // where the ring goes
        bool libraryOpen;     // that library's
    };
    const Step steps[] = {
        {Key(Key::downKey), 0, -1, 0, false}, // from no selection: the first row
        {Key(Key::downKey), 1, -1, 1, false},
        {Key(Key::upKey), 0, -1, 0, false},
        {Key(Key::rightKey), 0, -1, 0, true},
        {Key(Key::downKey), 0, 0, 1, true},
        {Key(Key::downKey), 0, 1, 2, true},
        {Key(Key::leftKey), 0, -1, 0, true},
        {Key(Key::returnKey), 0, -1, 0, false},
        {Key(Key::spaceKey), 0, -1, 0, true},
        {Key(Key::endKey), 2, -1, 14, false},
        {Key(Key::returnKey), 2, -1, 14, true},
        {Key(Key::downKey), 2, 0, 15, true},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.key.getTextDescription());
        EXPECT_TRUE(press(list, step.key));
        drain();
        auto* row = tree.getSelectedItem(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(tree.getNumSelectedItems(), 1);
        auto* library = list.getRootItem()->getSubItem(step.library);
        EXPECT_EQ(row, step.program < 0 ? library : library->getSubItem(step.program));
        EXPECT_EQ(library->isOpen(), step.libraryOpen);
        EXPECT_EQ(tree.getFocusRingArea(), rows().withY(25 * step.rowOnScreen).withHeight(25));
    }
    // The arrows took the last program as the current one.
    EXPECT_EQ(current.getKind(), x47390_data::CurrentProgramData::presetProgram);
    EXPECT_EQ(current.getPresetLibraryNumber(), 2);
    EXPECT_EQ(current.getProgramNumber(), 0);

    // A program of the table taken meanwhile: Return takes the selected preset again, Space as well.
    for (const auto& key : {Key(Key::returnKey), Key(Key::spaceKey)})
    {
        current.setLibraryProgram(4);
        ui::SelectedProgramStatus::getInstance()->setSelection({4});
        EXPECT_TRUE(press(list, key));
        EXPECT_EQ(current.getKind(), x47390_data::CurrentProgramData::presetProgram);
        EXPECT_EQ(current.getPresetLibraryNumber(), 2);
        EXPECT_TRUE(ui::SelectedProgramStatus::getInstance()->selection.empty());
    }

    // Out of sight, the row leaves the ring to all of them.
    tree.getViewport()->setViewPosition(0, 25 * 100);
    drain();
    EXPECT_EQ(tree.getFocusRingArea(), rows());
}

// Ctrl+C in the list puts the program the keys act on onto the program clipboard; Paste in the program table
// takes it from there.
TEST_F(PresetList, CtrlCCopiesTheFirstSelectedProgramForPasteInTheTable)
{
    platform::clipboard::Pasteboard::setDefault(std::make_shared<platform::clipboard::InProcessPasteboard>());
    addPresetLibraries(2);
    PresetListComponent list;
    openLibraries(list);
    const juce::KeyPress ctrlC('c', juce::ModifierKeys::commandModifier, 0);

    // Only a library row: the key is taken, and nothing is copied.
    list.getRootItem()->getSubItem(1)->setSelected(true, true);
    EXPECT_TRUE(press(list, ctrlC));
    EXPECT_FALSE(CJQZClipboard().readProgram().has_value());

    program(list, 1, 22).setSelected(true, false);
    program(list, 0, 5).setSelected(true, false);
    EXPECT_TRUE(press(list, ctrlC));
    const auto copied = CJQZClipboard().readProgram();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->getName().trimEnd(), "L0P5");

    ui::SelectedTabStatus::getInstance()->tabIndex = 0;
    ui::SelectedProgramStatus::getInstance()->setSelection({7});
    EXPECT_TRUE(x47390_menu::performEditCommand(x47390_menu::cmdPaste));
    EXPECT_EQ(x47390_data::DataCenter::getInstance()->getLibraryData().getProgramData(7).getName().trimEnd(), "L0P5");
    platform::clipboard::Pasteboard::setDefault(nullptr);
}
