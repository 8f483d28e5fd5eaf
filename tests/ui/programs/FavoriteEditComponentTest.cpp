#include "tests/support/RealProgram.h"
#include "tests/ui/KeyboardFocus.h"
#include "tests/ui/programs/ProgramPageTestSupport.h"
#include "ui/programs/FavoriteEditComponent.h"
#include "ui/programs/ProgramPaneComponent.h"
#include "ui/programs/RightPaneComponent.h"

using namespace programpage;

namespace
{
class FavoriteEditComponentTest : public ProgramPageFixture
{
protected:
    FavoriteEditComponentTest() { page = std::make_unique<FavoriteEditComponent>(); }
    ~FavoriteEditComponentTest() override { page.reset(); }

    FavoriteDisplayComponent& slot(int bank, int s) { return page->getSlot(bank, s); }

    static void setFavorite(int bank, int s, int program)
    {
        library().getFavoriteData().entries[(size_t) bank][(size_t) s] = program;
    }

    // Offers a drag to a slot as the drag library does; true when the slot took it.
    bool drop(FavoriteDisplayComponent& target, const juce::var& description)
    {
        const juce::DragAndDropTarget::SourceDetails details(description, &source, {10, 10});
        if (!target.isInterestedInDragSource(details))
            return false;
        target.itemDragEnter(details);
        EXPECT_TRUE(target.dropHighlighted);
        target.itemDropped(details);
        EXPECT_FALSE(target.dropHighlighted);
        drain();
        return true;
    }

    static bool press(FavoriteDisplayComponent& target, const juce::KeyPress& key)
    {
        const bool taken = target.keyPressed(key);
        drain();
        return taken;
    }

    static void selectPrograms(const std::vector<int>& rows)
    {
        ui::SelectedProgramStatus::getInstance()->setSelection(rows);
    }

    const juce::KeyPress ctrlC{'c', juce::ModifierKeys::commandModifier, 0};
    const juce::KeyPress ctrlX{'x', juce::ModifierKeys::commandModifier, 0};
    const juce::KeyPress ctrlV{'v', juce::ModifierKeys::commandModifier, 0};
    const juce::KeyPress escape{juce::KeyPress::escapeKey};

    juce::Component source;
    std::unique_ptr<FavoriteEditComponent> page;
};
} // namespace

TEST_F(FavoriteEditComponentTest, LaysOutFourBanksOfEightSlots)
{
    page->setSize(1110, 240);
    for (int b = 0; b < 4; ++b)
    {
        auto& label = page->getBankLabel(b);
        EXPECT_EQ(label.getText(), "LIVE SET " + juce::String::charToString((juce::juce_wchar) ('A' + b)));
        EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(5, 16 + 48 * b, 80, 24));
        EXPECT_EQ(label.getName(), "new label");
        for (int s = 0; s < 8; ++s)
        {
            EXPECT_EQ(slot(b, s).getBounds(), juce::Rectangle<int>(85 + 97 * s, 7 + 48 * b, 84, 40));
            EXPECT_EQ(slot(b, s).getName(), "Favorite " + juce::String(b) + ":" + juce::String(s));
        }
    }
}

TEST_F(FavoriteEditComponentTest, SlotsShowNumberAndNameOfTheirProgram)
{
    setFavorite(0, 0, 0);
    setFavorite(0, 1, 499);
    library().getProgramData(7).setName("ABC");
    setFavorite(1, 0, 7);
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
    drain();

    struct Case
    {
        int bank, slot;
        const char* number;
        const char* name;
    };
    for (const auto& c : {Case{0, 0, "001", "P000        "}, Case{0, 1, "500", "P499        "},
                          Case{0, 2, "---", "------"}, Case{1, 0, "008", "ABC         "}})
    {
        EXPECT_EQ(slot(c.bank, c.slot).numberText, c.number);
        EXPECT_EQ(slot(c.bank, c.slot).nameText, c.name);
    }

    // A new name shows at once, without a change of the number.
    library().getProgramData(0).setName("Renamed");
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
    drain();
    EXPECT_EQ(slot(0, 0).nameText, "Renamed     ");
}

TEST_F(FavoriteEditComponentTest, SlotsSwapAndCopyInOneStep)
{
    setFavorite(0, 1, 11);
    setFavorite(2, 5, 22); // C-6

    ASSERT_TRUE(drop(slot(2, 5), ui::FavoriteDataDragItem::makeDescription(0, 1)));
    EXPECT_EQ(favorite(2, 5), 11);
    EXPECT_EQ(favorite(0, 1), 22);
    EXPECT_EQ(undoName(), "SwapFavoriteData");
    EXPECT_EQ(slot(2, 5).numberText, "012");
    undoManager().undo();
    EXPECT_EQ(favorite(2, 5), 22);
    EXPECT_EQ(favorite(0, 1), 11);
    EXPECT_FALSE(undoManager().canUndo());

    holdOption(true);
    ASSERT_TRUE(drop(slot(2, 5), ui::FavoriteDataDragItem::makeDescription(0, 1)));
    EXPECT_EQ(favorite(2, 5), 11);
    EXPECT_EQ(favorite(0, 1), 11);
    EXPECT_EQ(undoName(), "CopyFavoriteData");
}

TEST_F(FavoriteEditComponentTest, ProgramRowsAssignTheFirstProgram)
{
    ASSERT_TRUE(drop(slot(3, 7), programRows({42, 43, 44})));
    EXPECT_EQ(favorite(3, 7), 42);
    EXPECT_EQ(undoName(), "SetFavoriteData");
    EXPECT_EQ(slot(3, 7).nameText, "P042        ");

    undoManager().clearUndoHistory();
    ASSERT_TRUE(drop(slot(3, 6), programRows({})));
    EXPECT_FALSE(undoManager().canUndo()) << "no program, no step";
}

TEST_F(FavoriteEditComponentTest, RefusesItselfPresetsAndUserUnits)
{
    const juce::var refused[] = {
        ui::FavoriteDataDragItem::makeDescription(1, 2),
        ui::makeListDragDescription(ui::presetDataDragItemTypeName, {1024}),
        ui::makeListDragDescription(ui::userListDragItemTypeName, {1}),
        juce::var("ProgramListDragItem"),
    };
    for (const auto& description : refused)
        EXPECT_FALSE(slot(1, 2).isInterestedInDragSource({description, &source, {10, 10}}));
    EXPECT_FALSE(slot(1, 2).dropHighlighted);
}

TEST_F(FavoriteEditComponentTest, ADoubleClickEmptiesTheSlot)
{
    for (int program : {17, 500})
    {
        setFavorite(0, 3, program);
        setEdited(false);
        const auto now = juce::Time::getCurrentTime();
        slot(0, 3).mouseDoubleClick(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {},
                                                     1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slot(0, 3), &slot(0, 3), now,
                                                     {5.0f, 5.0f}, now, 2, false));
        drain();
        EXPECT_EQ(favorite(0, 3), 500);
        EXPECT_EQ(undoName(), "NoAssignFavoriteData");
        EXPECT_TRUE(isEdited()) << "also for a slot that was empty";
        EXPECT_EQ(slot(0, 3).numberText, "---");
    }
}

TEST_F(FavoriteEditComponentTest, DrawsTheHighlightWhileADragIsOver)
{
    page->setSize(1110, 240);
    auto& target = slot(0, 0);
    const auto normal = target.createComponentSnapshot(target.getLocalBounds());
    target.itemDragEnter({programRows({1}), &source, {5, 5}});
    const auto lit = target.createComponentSnapshot(target.getLocalBounds());
    target.itemDragExit({programRows({1}), &source, {5, 5}});

    // The rim on the left edge, halfway down: grey normally, red while highlighted.
    const auto rim = normal.getPixelAt(1, 20), litRim = lit.getPixelAt(1, 20);
    EXPECT_NEAR(rim.getRed(), rim.getGreen(), 8);
    EXPECT_GT(litRim.getRed(), litRim.getGreen() + 60);
}

TEST_F(FavoriteEditComponentTest, TheFavouritesPageNeverScrolls)
{
    RightPaneComponent pane;
    pane.setSize(870, 302);
    auto& viewport = pane.getViewport();
    ASSERT_NE(dynamic_cast<FavoriteEditComponent*>(viewport.getViewedComponent()), nullptr);
    EXPECT_EQ(viewport.getName(), "Right Pane Content");
    EXPECT_GT(viewport.getViewedComponent()->getWidth(), viewport.getWidth()) << "wider than the pane";

    juce::MouseWheelDetails wheel{};
    wheel.deltaX = -1.0f;
    wheel.deltaY = -1.0f;
    const auto now = juce::Time::getCurrentTime();
    viewport.mouseWheelMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {400.0f, 100.0f}, {},
                                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &viewport, &viewport, now, {400.0f, 100.0f},
                                             now, 0, false),
                            wheel);
    EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>());
    EXPECT_FALSE(viewport.isVerticalScrollBarShown());
    EXPECT_FALSE(viewport.isHorizontalScrollBarShown());
}

// Delete and Backspace empty a slot as a double-click does; Ctrl+V with nothing taken puts the first program
// selected in the table there, as a drop of its rows does.
TEST_F(FavoriteEditComponentTest, KeysEmptyASlotAndPutTheSelectedProgramInIt)
{
    for (const auto& key : {juce::KeyPress(juce::KeyPress::deleteKey), juce::KeyPress(juce::KeyPress::backspaceKey)})
    {
        setFavorite(0, 3, 17);
        setEdited(false);
        EXPECT_TRUE(press(slot(0, 3), key));
        EXPECT_EQ(favorite(0, 3), 500);
        EXPECT_EQ(undoName(), "NoAssignFavoriteData");
        EXPECT_TRUE(isEdited());
        EXPECT_EQ(slot(0, 3).numberText, "---");
    }

    selectPrograms({42, 43});
    EXPECT_TRUE(press(slot(3, 7), ctrlV));
    EXPECT_EQ(favorite(3, 7), 42);
    EXPECT_EQ(undoName(), "SetFavoriteData");
    EXPECT_EQ(slot(3, 7).nameText, "P042        ");

    // With no program selected (a preset is current) the key puts nothing, and the table's Paste does not run.
    undoManager().clearUndoHistory();
    selectPrograms({});
    EXPECT_TRUE(press(slot(3, 6), ctrlV));
    EXPECT_EQ(favorite(3, 6), 500);
    EXPECT_FALSE(undoManager().canUndo());
}

// Ctrl+X takes a slot as a drag does and Ctrl+V on another swaps the two; Ctrl+C takes it to copy, as a drag with
// Alt at the drop, to as many slots as Ctrl+V is pressed on, until Escape lets it go. A taken slot is lit.
TEST_F(FavoriteEditComponentTest, CtrlXSwapsAndCtrlCCopiesASlot)
{
    setFavorite(0, 1, 11);
    setFavorite(2, 5, 22); // C-6
    selectPrograms({42});

    EXPECT_TRUE(press(slot(0, 1), ctrlX));
    EXPECT_TRUE(slot(0, 1).taken);
    const auto lit = slot(0, 1).createComponentSnapshot(slot(0, 1).getLocalBounds()).getPixelAt(1, 20);
    EXPECT_GT(lit.getRed(), lit.getGreen() + 60) << "drawn lit";
    EXPECT_TRUE(press(slot(0, 1), ctrlV)) << "onto itself";
    EXPECT_FALSE(undoManager().canUndo()) << "a slot put back where it was changes nothing";

    EXPECT_TRUE(press(slot(2, 5), ctrlV));
    EXPECT_EQ(favorite(2, 5), 11);
    EXPECT_EQ(favorite(0, 1), 22);
    EXPECT_EQ(undoName(), "SwapFavoriteData");
    EXPECT_FALSE(slot(0, 1).taken) << "put down";
    undoManager().undo();
    EXPECT_EQ(favorite(2, 5), 22);
    EXPECT_EQ(favorite(0, 1), 11);
    EXPECT_FALSE(undoManager().canUndo()) << "one step";

    // Nothing is taken any more: the next Ctrl+V puts the table's program.
    EXPECT_TRUE(press(slot(3, 0), ctrlV));
    EXPECT_EQ(favorite(3, 0), 42);

    EXPECT_TRUE(press(slot(0, 1), ctrlC));
    for (const auto& [bank, s] : {std::pair{2, 5}, std::pair{3, 1}})
    {
        EXPECT_TRUE(press(slot(bank, s), ctrlV));
        EXPECT_EQ(favorite(bank, s), 11);
        EXPECT_EQ(undoName(), "CopyFavoriteData");
    }
    EXPECT_EQ(favorite(0, 1), 11);
    EXPECT_TRUE(slot(0, 1).taken);

    // Another take replaces it; Escape lets it go, and a second Escape is not the live set's.
    EXPECT_TRUE(press(slot(2, 5), ctrlX));
    EXPECT_FALSE(slot(0, 1).taken);
    EXPECT_TRUE(slot(2, 5).taken);
    EXPECT_TRUE(press(slot(3, 1), escape));
    EXPECT_FALSE(slot(2, 5).taken);
    EXPECT_FALSE(press(slot(3, 1), escape));
    EXPECT_TRUE(press(slot(3, 2), ctrlV));
    EXPECT_EQ(favorite(3, 2), 42) << "the table's program again";
}

namespace
{
// The program page on the desktop: the table above, the live set below.
class FavoriteKeyboardTest : public ProgramPageFixture
{
protected:
    FavoriteKeyboardTest()
    {
        pane.setSize(870, 550);
        pane.addToDesktop(0);
        pane.setVisible(true);
        drain();
    }

    FavoriteDisplayComponent& slot(int bank, int s) { return pane.getRightPane()->getFavorites().getSlot(bank, s); }
    ui::DraggableTableListBox& table() { return pane.getLeftPane()->getProgramListComponent()->getTable(); }

    // A key as the window hands it on, to the control that has the keyboard; another test's window may have taken
    // the keyboard meanwhile, and the control gets it back first, as a click would.
    void pressIn(juce::Component& control, const juce::KeyPress& key)
    {
        ASSERT_TRUE(uitest::giveKeyboardFocus(control));
        pane.getPeer()->handleKeyPress(key);
        drain();
    }

    // Presses the key on the control until the keyboard has gone where it should: the toolkit moves it only while
    // the window has the X keyboard, which another test's window may take at any moment.
    bool pressAndFollow(juce::Component& from, const juce::KeyPress& key, juce::Component& to)
    {
        return testsupport::runMessageLoopUntil(
            [&]
            {
                if (!uitest::giveKeyboardFocus(from))
                    return false;
                pane.getPeer()->handleKeyPress(key);
                return to.hasKeyboardFocus(true);
            });
    }

    int ringPixelsAround(juce::Component& control)
    {
        const auto shot = pane.createComponentSnapshot(pane.getLocalBounds());
        return uitest::countPixelsNear(shot, pane.getLocalArea(&control, control.getLocalBounds()).expanded(2));
    }

    ProgramPaneComponent pane;
};
} // namespace

// Tab goes from the table into the live set, slot by slot, bank by bank; the arrows go from slot to slot. The slot
// with the keyboard wears the ring, and no other does.
TEST_F(FavoriteKeyboardTest, TabAndTheArrowsReachEverySlotWithTheRing)
{
    const juce::KeyPress tab(juce::KeyPress::tabKey);
    ASSERT_TRUE(pressAndFollow(table(), tab, slot(0, 0)));
    for (int i = 1; i < 32; ++i)
        ASSERT_TRUE(pressAndFollow(slot((i - 1) / 8, (i - 1) % 8), tab, slot(i / 8, i % 8))) << i;

    juce::Image shot;
    int all = 0, inside = 0;
    testsupport::runMessageLoopUntil(
        [&]
        {
            if (!uitest::giveKeyboardFocus(slot(3, 7)))
                return false;
            shot = pane.createComponentSnapshot(pane.getLocalBounds());
            all = uitest::countPixelsNear(shot, shot.getBounds());
            inside = ringPixelsAround(slot(3, 7));
            return inside > 100 && all == inside;
        });
    EXPECT_GT(inside, 100) << "the ring is worn";
    EXPECT_EQ(all - inside, 0) << "and only there";
    testsupport::keepImage(shot, "live-set/ring-on-d8");

    const std::pair<juce::KeyPress, std::pair<int, int>> walk[] = {
        {juce::KeyPress(juce::KeyPress::upKey), {2, 7}},   {juce::KeyPress(juce::KeyPress::leftKey), {2, 6}},
        {juce::KeyPress(juce::KeyPress::downKey), {3, 6}}, {juce::KeyPress(juce::KeyPress::downKey), {3, 6}},
        {juce::KeyPress(juce::KeyPress::rightKey), {3, 7}}, {juce::KeyPress(juce::KeyPress::rightKey), {3, 7}},
    };
    auto* at = &slot(3, 7);
    for (const auto& [key, to] : walk)
    {
        auto* next = &slot(to.first, to.second);
        EXPECT_TRUE(pressAndFollow(*at, key, *next)) << key.getTextDescription();
        at = next;
    }
    EXPECT_EQ(ringPixelsAround(slot(2, 7)), 0) << "the ring left the slots it passed";

    EXPECT_TRUE(slot(1, 1).getMouseClickGrabsKeyboardFocus()) << "a click gives a slot the keyboard too";
}

// A taken slot stays taken while the keyboard goes from slot to slot, and is let go once the keyboard goes to the
// table, where the next program to put is chosen.
TEST_F(FavoriteKeyboardTest, ASlotTakenIsLetGoWhenTheKeyboardLeavesTheLiveSet)
{
    library().getFavoriteData().entries[0][0] = 7;
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
    drain();
    pressIn(slot(0, 0), juce::KeyPress('c', juce::ModifierKeys::commandModifier, 0));
    ASSERT_TRUE(slot(0, 0).taken);
    ASSERT_TRUE(pressAndFollow(slot(0, 0), juce::KeyPress(juce::KeyPress::rightKey), slot(0, 1)));
    EXPECT_TRUE(slot(0, 0).taken);
    testsupport::keepImage(pane.createComponentSnapshot(pane.getLocalBounds()), "live-set/a1-taken-ring-on-a2");
    const juce::KeyPress shiftTab(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    ASSERT_TRUE(pressAndFollow(slot(0, 1), shiftTab, slot(0, 0)));
    EXPECT_TRUE(slot(0, 0).taken);
    ASSERT_TRUE(pressAndFollow(slot(0, 0), shiftTab, table()));
    EXPECT_FALSE(slot(0, 0).taken);
}

// Return makes the slot's program the current program as a click on its row does: the row is selected and
// scrolled into sight, and the keyboard stays on the slot. An empty slot has no program to make current.
TEST_F(FavoriteKeyboardTest, ReturnMakesTheSlotsProgramCurrent)
{
    library().getFavoriteData().entries[1][2] = 321;
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
    drain();
    ProgramChanges changes;
    pressIn(slot(1, 2), juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(ui::SelectedProgramStatus::getInstance()->selection, std::vector<int>{321});
    auto* current = x47390_data::CurrentProgramData::getInstance();
    EXPECT_EQ(current->getKind(), x47390_data::CurrentProgramData::libraryProgram);
    EXPECT_EQ(current->getProgramNumber(), 321);
    EXPECT_NE(table().getComponentForRowNumber(321), nullptr) << "scrolled into sight";
    EXPECT_FALSE(table().hasKeyboardFocus(true)) << "the keyboard stays on the slot";

    const int calls = changes.calls;
    pressIn(slot(1, 3), juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(ui::SelectedProgramStatus::getInstance()->selection, std::vector<int>{321});
    EXPECT_EQ(changes.calls, calls);
}
