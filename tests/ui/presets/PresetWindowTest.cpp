#include "tests/support/RealProgram.h"
#include "tests/ui/KeyboardFocus.h"
#include "tests/ui/ListTestSupport.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/presets/PresetWindowManager.h"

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

// Opened, and given the keyboard by the desktop, the window hands it to its list at once, which wears the focus
// ring round its rows: the arrows work without a click first.
TEST_F(PresetWindowTest, ItsListTakesTheKeyboardWithTheWindowAndWearsTheRing)
{
    auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    for (int i = 0; i < 2; ++i)
    {
        x47390_data::PresetData preset;
        preset.information.name = "Library " + juce::String(i);
        presets.addPresetData(preset);
    }
    manager().showPresetWindow();
    auto* window = manager().getPresetWindow();
    ASSERT_NE(window, nullptr);
    auto* list = dynamic_cast<PresetListComponent*>(window->getContentComponent());
    ASSERT_NE(list, nullptr);
    auto& tree = list->getTreeView();

    // Another test's window on the shared display may take the keyboard meanwhile: the window asks again, as
    // a user's click on it would.
    ASSERT_TRUE(testsupport::runMessageLoopUntil(
        [&]
        {
            auto* peer = window->getPeer();
            if (peer != nullptr && !peer->isFocused())
                peer->grabFocus();
            return tree.hasKeyboardFocus(true);
        }));

    const auto ringPixels = [&](juce::Rectangle<int> area)
    {
        const auto shot = list->createComponentSnapshot(list->getLocalBounds());
        return uitest::countPixelsNear(shot, area);
    };
    EXPECT_GT(ringPixels(tree.getBounds()), 100) << "round all rows while none is selected";

    const juce::KeyPress down(juce::KeyPress::downKey);
    ASSERT_TRUE(juce::Component::getCurrentlyFocusedComponent()->keyPressed(down));
    drain();
    EXPECT_EQ(tree.getSelectedItem(0), list->getRootItem()->getSubItem(0));
    EXPECT_GT(ringPixels({0, 0, tree.getWidth(), 25}), 50);
    EXPECT_EQ(ringPixels({0, 30, tree.getWidth(), tree.getHeight() - 30}), 0);
    testsupport::keepImage(list->createComponentSnapshot(list->getLocalBounds()), "presets/focus-ring");
}
