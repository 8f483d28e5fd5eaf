#include "tests/support/RealProgram.h"
#include "tests/ui/KeyboardFocus.h"
#include "tests/ui/ListTestSupport.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/presets/PresetWindowManager.h"
#include "ui/programs/SelectedProgramStatus.h"

namespace
{
class PresetWindowTest : public ListFixture
{
protected:
    ~PresetWindowTest() override { delete x47390_ui::PresetWindowManager::getInstanceWithoutCreating(); }

    static x47390_ui::PresetWindowManager& manager() { return *x47390_ui::PresetWindowManager::getInstance(); }

    static void storeBounds(int x, int y, int width, int height)
    {
        preferences().setIntValue("PresetWindowPositionX", x);
        preferences().setIntValue("PresetWindowPositionY", y);
        preferences().setIntValue("PresetWindowWidth", width);
        preferences().setIntValue("PresetWindowHeight", height);
    }

    static void addLibraries(int count)
    {
        auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
        for (int i = 0; i < count; ++i)
        {
            x47390_data::PresetData preset;
            preset.information.name = "Library " + juce::String(i);
            presets.addPresetData(preset);
        }
        data::PresetDataChangeBroadcaster::getInstance()->notifyPresetDataChanged();
        drain();
    }

    // The list of the open window once it has the keyboard, which the desktop gives the window. Another test's
    // window on the shared display may take the keyboard meanwhile: the window asks again, as a user's click on
    // it would.
    static PresetListComponent* listWithTheKeyboard()
    {
        auto* window = manager().getPresetWindow();
        auto* list = window != nullptr ? dynamic_cast<PresetListComponent*>(window->getContentComponent()) : nullptr;
        if (list == nullptr)
            return nullptr;
        const bool focused = testsupport::runMessageLoopUntil(
            [&]
            {
                auto* peer = window->getPeer();
                if (peer != nullptr && !peer->isFocused())
                    peer->grabFocus();
                return list->getTreeView().hasKeyboardFocus(true);
            });
        return focused ? list : nullptr;
    }

    // A key as the keyboard sends it to the window, to the component that has the keyboard.
    static void press(PresetListComponent& list, const juce::KeyPress& key)
    {
        ASSERT_EQ(listWithTheKeyboard(), &list);
        list.getPeer()->handleKeyPress(key);
        drain();
    }

    static juce::Rectangle<int> storedBounds()
    {
        return {preferences().getIntValue("PresetWindowPositionX", -2),
                preferences().getIntValue("PresetWindowPositionY", -2),
                preferences().getIntValue("PresetWindowWidth", -2), preferences().getIntValue("PresetWindowHeight", -2)};
    }
};
} // namespace

TEST_F(PresetWindowTest, OpensAtItsStoredBoundsAndStoresThemWhenClosed)
{
    storeBounds(120, 90, 300, 420);
    manager().showPresetWindow();
    auto* window = manager().getPresetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isUsingNativeTitleBar());
    EXPECT_TRUE(window->isResizable());
    EXPECT_EQ(window->getName(), "Presets");
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(120, 90, 300, 420));
    EXPECT_EQ(window->lastBounds, juce::Rectangle<int>(120, 90, 300, 420));
    EXPECT_TRUE(preferences().getBoolValue("ShowPresetWindow", false));
    ASSERT_NE(dynamic_cast<PresetListComponent*>(window->getContentComponent()), nullptr);
    EXPECT_EQ(window->getContentComponent()->getBounds().getWidth(), 300);

    // A second request while it is open keeps the same window.
    manager().showPresetWindow();
    EXPECT_EQ(manager().getPresetWindow(), window);

    window->setBounds(40, 50, 260, 380);
    window->closeButtonPressed();
    EXPECT_EQ(manager().getPresetWindow(), window); // deleted from the message loop, not in the callback
    drain();
    EXPECT_EQ(manager().getPresetWindow(), nullptr);
    EXPECT_EQ(storedBounds(), juce::Rectangle<int>(40, 50, 260, 380));
    EXPECT_FALSE(preferences().getBoolValue("ShowPresetWindow", true));
}

TEST_F(PresetWindowTest, SizesBelowTheMinimumAreRaised)
{
    storeBounds(10, 20, 50, 0);
    manager().showPresetWindow();
    ASSERT_NE(manager().getPresetWindow(), nullptr);
    EXPECT_EQ(manager().getPresetWindow()->getBounds(), juce::Rectangle<int>(10, 20, 100, 100));
    manager().getPresetWindow()->closeButtonPressed();
    drain();

    // Centred too: a window of no size could not be grabbed again.
    storeBounds(-1, 20, 0, -5);
    manager().showPresetWindow();
    ASSERT_NE(manager().getPresetWindow(), nullptr);
    EXPECT_EQ(manager().getPresetWindow()->getBounds().getWidth(), 100);
    EXPECT_EQ(manager().getPresetWindow()->getBounds().getHeight(), 100);
}

TEST_F(PresetWindowTest, WithoutAStoredPositionItOpensCentredAtItsNaturalSize)
{
    manager().showPresetWindow();
    auto* window = manager().getPresetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getWidth(), 250);
    EXPECT_EQ(window->getHeight(), 500);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR(window->getBounds().getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR(window->getBounds().getCentreY(), screen.getCentreY(), 1);
    const auto opened = window->getBounds();

    // Quitting with the window open stores its bounds and keeps it due to open at the next start.
    delete x47390_ui::PresetWindowManager::getInstanceWithoutCreating();
    EXPECT_EQ(storedBounds(), opened);
    EXPECT_TRUE(preferences().getBoolValue("ShowPresetWindow", false));
}

// Opened, and given the keyboard by the desktop, the window hands it to its list at once, which selects its first
// row, as the first arrow would, and wears the focus ring round it: Return and Space act without a click or an
// arrow first. That row is a library's: the program table keeps its selection and the current program stays.
TEST_F(PresetWindowTest, ItsListTakesTheKeyboardWithTheWindowAndSelectsItsFirstRow)
{
    addLibraries(2);
    auto& current = *x47390_data::CurrentProgramData::getInstance();
    ui::SelectedProgramStatus::getInstance()->setSelection({4});
    current.setLibraryProgram(4);
    drain();

    manager().showPresetWindow();
    auto* list = listWithTheKeyboard();
    ASSERT_NE(list, nullptr);
    auto& tree = list->getTreeView();
    auto* firstLibrary = list->getRootItem()->getSubItem(0);
    EXPECT_EQ(tree.getNumSelectedItems(), 1);
    EXPECT_EQ(tree.getSelectedItem(0), firstLibrary);
    drain();
    EXPECT_EQ(ui::SelectedProgramStatus::getInstance()->selection, std::vector<int>{4});
    EXPECT_EQ(current.getKind(), x47390_data::CurrentProgramData::libraryProgram);
    EXPECT_EQ(current.getProgramNumber(), 4);

    const auto ringPixels = [&](juce::Rectangle<int> area)
    {
        const auto shot = list->createComponentSnapshot(list->getLocalBounds());
        return uitest::countPixelsNear(shot, area);
    };
    EXPECT_GT(ringPixels({0, 0, tree.getWidth(), 25}), 50);
    EXPECT_EQ(ringPixels({0, 30, tree.getWidth(), tree.getHeight() - 30}), 0);
    testsupport::keepImage(list->createComponentSnapshot(list->getLocalBounds()), "presets/focus-ring");

    press(*list, juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(firstLibrary->isOpen());
    press(*list, juce::KeyPress(juce::KeyPress::spaceKey));
    EXPECT_FALSE(firstLibrary->isOpen());
    press(*list, juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(tree.getSelectedItem(0), list->getRootItem()->getSubItem(1));
}

// While the list has the keyboard with no row selected it selects the first one that comes: libraries read after
// the window opened, the rows made anew for another row height. A click that gives it the keyboard selects the
// clicked row alone: a first row selected before would anchor a Shift+click's range.
TEST_F(PresetWindowTest, RowsComingToTheListWithTheKeyboardHaveTheFirstSelected)
{
    manager().showPresetWindow();
    auto* list = listWithTheKeyboard();
    ASSERT_NE(list, nullptr);
    auto& tree = list->getTreeView();
    EXPECT_EQ(tree.getNumSelectedItems(), 0);

    addLibraries(2);
    ASSERT_EQ(listWithTheKeyboard(), list);
    EXPECT_EQ(tree.getSelectedItem(0), list->getRootItem()->getSubItem(0));

    setRowHeight(30);
    ASSERT_EQ(listWithTheKeyboard(), list);
    EXPECT_EQ(tree.getSelectedItem(0), list->getRootItem()->getSubItem(0));

    // Shift+click on the third program of the open first library, the keyboard elsewhere and no row selected.
    list->getRootItem()->getSubItem(0)->setOpen(true);
    drain(); // the tree lays its rows out from the message loop
    auto* peer = list->getPeer();
    const auto at = peer->getComponent().getLocalPoint(&tree, juce::Point<int>(100, 30 * 3 + 15)).toFloat();
    auto time = juce::Time::currentTimeMillis();
    const auto shiftClick = [&]
    {
        // The toolkit takes the keys held from its own record of them, the buttons from the event; a click
        // long after the last one is no double click.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
        time += 1000;
        for (const int buttons : {(int) juce::ModifierKeys::leftButtonModifier, 0})
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                   juce::ModifierKeys(juce::ModifierKeys::shiftModifier | buttons),
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time += 30);
        juce::ModifierKeys::currentModifiers = {};
    };
    // Until the click gave the list the keyboard: another test's window may have it meanwhile.
    ASSERT_TRUE(testsupport::runMessageLoopUntil(
        [&]
        {
            tree.clearSelectedItems();
            juce::Component::unfocusAllComponents();
            if (!peer->isFocused())
            {
                peer->grabFocus();
                return false;
            }
            shiftClick();
            return tree.hasKeyboardFocus(true);
        }));
    EXPECT_EQ(tree.getNumSelectedItems(), 1);
    EXPECT_EQ(tree.getSelectedItem(0), list->getRootItem()->getSubItem(0)->getSubItem(2));
    EXPECT_EQ(x47390_data::CurrentProgramData::getInstance()->getProgramNumber(), 2);
}
