/*
 * Tests the preferences panel against a real preferences singleton and a virtual MIDI fabric.
 * SetUp deletes earlier singletons, points XDG_CONFIG_HOME at a temporary folder so each test
 * reads and writes its own preferences file, and installs the fabric as the default MIDI backend
 * so the port boxes list only the devices a test adds. Tests either build the panel directly and
 * call buttonClicked, or run it in a real dialog through ModalDriver. The checks show that control
 * changes are stored only on OK. TearDown drains queued messages before deleting the singletons.
 */
#include "midi/MidiDeviceManager.h"
#include "platform/midi/VirtualMidiFabric.h"
#include "settings/CJQZResource.h"
#include "settings/PreferencesData.h"
#include "settings/PreferencesDataChangeBroadcaster.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/KeyboardFocus.h"
#include "tests/ui/ModalDriver.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/PreferencesEditComponent.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/DialogKeyboard.h"

#include <gtest/gtest.h>

using x47390_preferences::PreferencesData;

namespace
{
// Counts change broadcasts while alive; it registers in its constructor and removes itself in its
// destructor, so it is never called after it is gone.
struct ChangeCounter : application::PreferencesDataChangeBroadcasterObserver
{
    ChangeCounter() { application::PreferencesDataChangeBroadcaster::getInstance()->addListener(this); }
    ~ChangeCounter() override { application::PreferencesDataChangeBroadcaster::getInstance()->removeListener(this); }
    void preferencesDataChanged() override { ++count; }
    int count = 0;
};

// Each test has its own preferences and a MIDI fabric with the devices it adds.
class PreferencesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The instance is deleted before XDG_CONFIG_HOME changes, so the next one the test makes
        // is made under the temporary folder.
        delete PreferencesData::getInstanceWithoutCreating();
        setenv("XDG_CONFIG_HOME", temp.file("config").getFullPathName().toRawUTF8(), 1);
        // Deleted so no device manager from an earlier test is left while this test's fabric
        // becomes the default backend.
        delete midi::MidiDeviceManager::getInstanceWithoutCreating();
        platform::midi::MidiBackend::setDefault(fabric);
    }

    void TearDown() override
    {
        // Drained first so messages posted during the test run while the singletons they may touch
        // still exist.
        testsupport::drainMessageLoop();
        delete midi::MidiDeviceManager::getInstanceWithoutCreating();
        platform::midi::MidiBackend::setDefault(nullptr);
        delete PreferencesData::getInstanceWithoutCreating();
    }

    // Returns the current singleton, which is made anew after each delete in SetUp or in a test.
    static PreferencesData& preferences() { return *PreferencesData::getInstance(); }

    testsupport::TemporaryFolder temp;
    std::shared_ptr<platform::midi::VirtualMidiFabric> fabric = platform::midi::VirtualMidiFabric::create();
};

// Collects item texts in index order, so comparisons check both the names and their order, not the
// item ids.
juce::StringArray itemsOf(const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add(box.getItemText(i));
    return items;
}
} // namespace

TEST_F(PreferencesDialogTest, ChildrenSitAtTheirPlaces)
{
    PreferencesEditComponent panel;
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 540, 315));
    struct Place
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };
    const Place places[] = {
        {&panel.getManualPortToggle(), {32, 32, 456, 24}}, {&panel.getMidiInBox(), {120, 64, 376, 24}},
        {&panel.getMidiOutBox(), {120, 96, 376, 24}},      {&panel.getAutoReceiveToggle(), {32, 168, 464, 24}},
        {&panel.getWarningToggle(), {32, 192, 472, 24}},   {&panel.getFontSizeSlider(), {216, 224, 184, 24}},
        {&panel.getFontSizeValueLabel(), {416, 224, 32, 24}}, {&panel.getCancelButton(), {328, 278, 94, 24}},
        {&panel.getOkButton(), {432, 278, 94, 24}},
    };
    for (const auto& place : places)
    {
        EXPECT_EQ(place.child->getBounds(), place.bounds) << place.child->getName();
        EXPECT_TRUE(place.child->isVisible());
    }
    auto* resource = CJQZResource::getInstance();
    EXPECT_EQ(panel.getOkButton().getButtonText(), resource->getString("CommonOK"));
    EXPECT_EQ(panel.getManualPortToggle().getButtonText(), resource->getString("PreferencesDialogMidiPortManualSetting"));
    // This is the text an empty box shows, checked directly because no devices are added in this
    // test.
    EXPECT_EQ(panel.getMidiInBox().getTextWhenNoChoicesAvailable(), "(no choices)");

    // The panel's own colours at fixed points: its background, and the translucent OK button over it.
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
    // 0xff333333 is the panel background, sampled away from any child; the pixel inside the OK
    // button must differ because the translucent button is drawn over it.
    EXPECT_EQ(image.getPixelAt(100, 290), juce::Colour(0xff333333));
    EXPECT_EQ(image.getPixelAt(300, 20), juce::Colour(0xff333333));
    EXPECT_NE(image.getPixelAt(436, 282), juce::Colour(0xff333333));
    testsupport::keepImage(image, "ui/preferences-dialog");
}

TEST_F(PreferencesDialogTest, StoredRowHeightsOpenAtTheirStep)
{
    struct Case
    {
        int stored; // -1: absent
        int step;
    };
    // Each pair is a stored ProgramListHeight and the slider step expected. An absent key, 0 and
    // 20 give step 0, 22 and 25 give 1, 35 gives 3, and 40, 41 and 1000 all clamp to 4. The label
    // shows the step plus one, for example "4" for 35.
    const Case cases[] = {{-1, 0}, {0, 0}, {20, 0}, {22, 1}, {25, 1}, {35, 3}, {40, 4}, {41, 4}, {1000, 4}};
    for (const auto& c : cases)
    {
        // Both the singleton and its file are removed, so each case reads only what it stores
        // itself, and the -1 case truly has no key.
        delete PreferencesData::getInstanceWithoutCreating();
        PreferencesData::getPreferencesFile().deleteFile();
        if (c.stored >= 0)
            preferences().setIntValue("ProgramListHeight", c.stored);
        PreferencesEditComponent panel;
        EXPECT_EQ(panel.getFontSizeSlider().getValue(), c.step) << c.stored;
        EXPECT_EQ(panel.getFontSizeValueLabel().getText(), juce::String(c.step + 1)) << c.stored;
    }
}

TEST_F(PreferencesDialogTest, PortsAreListedAndTheSavedOnesSelected)
{
    // Listed entries are named "device - port"; Beta has no outputs, so only Alpha's two appear in
    // the out box.
    fabric->addDevice("Alpha", {"In A"}, {"Out A", "Out B"});
    fabric->addDevice("Beta", {"In B"}, {});
    preferences().setValue("MidiInPort", "Beta - In B");
    preferences().setValue("MidiOutPort", "Gone - Port 1");
    preferences().setBoolValue("MidiPortAutoScan", true);

    PreferencesEditComponent panel;
    EXPECT_EQ(itemsOf(panel.getMidiInBox()), (juce::StringArray{"Alpha - In A", "Beta - In B"}));
    EXPECT_EQ(itemsOf(panel.getMidiOutBox()), (juce::StringArray{"Alpha - Out A", "Alpha - Out B"}));
    // Id 2 is the second listed item, Beta's input. A saved port that is missing from the fabric
    // leaves id 0, which means no selection.
    EXPECT_EQ(panel.getMidiInBox().getSelectedId(), 2);
    EXPECT_EQ(panel.getMidiOutBox().getSelectedId(), 0) << "a port that is gone selects nothing";
    // With MidiPortAutoScan true the manual toggle is off, and both boxes are disabled.
    EXPECT_FALSE(panel.getManualPortToggle().getToggleState());
    EXPECT_FALSE(panel.getMidiInBox().isEnabled());
    EXPECT_FALSE(panel.getMidiOutBox().isEnabled());

    // The toggle enables both boxes at once and stores nothing by itself.
    panel.getManualPortToggle().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(panel.getMidiInBox().isEnabled());
    EXPECT_TRUE(panel.getMidiOutBox().isEnabled());
    EXPECT_TRUE(preferences().getBoolValue("MidiPortAutoScan", false));
    panel.getManualPortToggle().setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(panel.getMidiInBox().isEnabled());

    // OK stores the empty text for the box with nothing selected.
    panel.buttonClicked(&panel.getOkButton());
    // The default "x" tells a missing key apart from a stored empty string.
    EXPECT_EQ(preferences().getValue("MidiInPort", "x"), "Beta - In B");
    EXPECT_EQ(preferences().getValue("MidiOutPort", "x"), "");
}

TEST_F(PreferencesDialogTest, WithoutPortsTheBoxesListNothing)
{
    PreferencesEditComponent panel;
    EXPECT_EQ(panel.getMidiInBox().getNumItems(), 0);
    EXPECT_EQ(panel.getMidiOutBox().getNumItems(), 0);
}

TEST_F(PreferencesDialogTest, OKStoresEverySetting)
{
    // A stored height of 25 opens at step 1, so the later move to step 3 is a real change.
    preferences().setIntValue("ProgramListHeight", 25);
    PreferencesEditComponent panel;
    EXPECT_TRUE(panel.getAutoReceiveToggle().getToggleState()) << "absent keys read as true";
    EXPECT_TRUE(panel.getWarningToggle().getToggleState());

    panel.getAutoReceiveToggle().setToggleState(false, juce::sendNotificationSync);
    panel.getWarningToggle().setToggleState(false, juce::sendNotificationSync);
    panel.getManualPortToggle().setToggleState(true, juce::sendNotificationSync);
    panel.getFontSizeSlider().setValue(3, juce::sendNotificationSync);
    EXPECT_EQ(panel.getFontSizeValueLabel().getText(), "4");
    // The stored value is still 25 here, because only OK writes.
    EXPECT_EQ(preferences().getIntValue("ProgramListHeight", 0), 25) << "nothing is stored before OK";

    panel.buttonClicked(&panel.getOkButton());
    EXPECT_FALSE(preferences().getBoolValue("AutoReceive", true));
    EXPECT_FALSE(preferences().getBoolValue("WarnBeforeWriting", true));
    // With the manual toggle on, OK stores MidiPortAutoScan as false.
    EXPECT_FALSE(preferences().getBoolValue("MidiPortAutoScan", true));
    // Step 3 is stored back as a row height of 35, matching the 35 to 3 case read at opening.
    EXPECT_EQ(preferences().getIntValue("ProgramListHeight", 0), 35);
}

// In a real dialog window: OK ends it with 1, Cancel with 0 after putting back the row height read at opening
// and announcing a change, Escape with 0 and nothing stored.
TEST_F(PreferencesDialogTest, TheDialogEndsWithItsResults)
{
    preferences().setIntValue("ProgramListHeight", 30);
    preferences().setBoolValue("AutoReceive", true);
    ChangeCounter changes;

    {
        PreferencesEditComponent panel;
        uitest::ModalDriver driver;
        driver.then([&](juce::Component& modal) {
            auto* window = dynamic_cast<juce::DialogWindow*>(&modal);
            if (window == nullptr)
                return false;
            // The window fits the panel: nothing is added below or beside it.
            EXPECT_EQ(panel.getBounds().getBottomRight(), juce::Point<int>(540, 315));
            // A zero content border means the window adds no space above or below the panel.
            EXPECT_EQ(window->getContentComponentBorder().getTopAndBottom(), 0);
            panel.getAutoReceiveToggle().setToggleState(false, juce::dontSendNotification);
            panel.getOkButton().triggerClick();
            return true;
        });
        EXPECT_EQ(ui::runModalDialog(panel, "Preferences"), 1);
        EXPECT_FALSE(preferences().getBoolValue("AutoReceive", true));
    }
    {
        PreferencesEditComponent panel;
        uitest::ModalDriver driver;
        driver.then([&](juce::Component&) {
            panel.getFontSizeSlider().setValue(0, juce::dontSendNotification);
            // Simulates something applying the slider while the dialog is open. Cancel must then
            // restore 30, the height read when the panel opened, not keep 20.
            preferences().setIntValue("ProgramListHeight", 20); // as if something had applied the slider
            panel.getCancelButton().triggerClick();
            return true;
        });
        // Reset here so only the broadcast from Cancel is counted, not changes made by the earlier
        // block.
        changes.count = 0;
        EXPECT_EQ(ui::runModalDialog(panel, "Preferences"), 0);
        EXPECT_EQ(preferences().getIntValue("ProgramListHeight", 0), 30);
        // The change announcement may come only after the message loop runs, so the test waits on
        // the loop rather than checking at once.
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return changes.count > 0; }));
    }
    {
        PreferencesEditComponent panel;
        uitest::ModalDriver driver;
        driver.then([&](juce::Component& modal) {
            panel.getWarningToggle().setToggleState(false, juce::dontSendNotification);
            modal.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
            return true;
        });
        EXPECT_EQ(ui::runModalDialog(panel, "Preferences"), 0);
        // The default false makes a true result show that the stored value was left as it was.
        EXPECT_TRUE(preferences().getBoolValue("WarnBeforeWriting", false)) << "Escape stores nothing";
    }
}

// Every control that takes the keyboard wears the focus ring while it has it, and only then: the toggles, the port
// boxes, the slider and the buttons. OK, which Return presses while no button has the keyboard, wears the default
// mark then: a thin light outline, never the ring.
TEST_F(PreferencesDialogTest, TheFocusedControlWearsTheRing)
{
    // With auto-scan off the port boxes are enabled, so the combo box can take the keyboard.
    preferences().setBoolValue("MidiPortAutoScan", false); // the port boxes are enabled
    PreferencesEditComponent panel;
    ui::markDialogBody(panel);
    // The panel is put on the desktop so its controls can take keyboard focus.
    panel.addToDesktop(0);
    panel.setVisible(true);

    const juce::Colour defaultMark(x47390_ui::DefaultLookAndFeel::defaultMarkColour);
    // The default mark lies on the button's edge, where its face and text do not reach.
    const auto edgeMarkPixels = [&](const juce::Image& image, juce::Rectangle<int> bounds)
    {
        // The count near the full bounds, minus the count in bounds shrunk by 2 px, leaves only
        // the pixels in the 2-px edge band.
        return uitest::countPixelsNear(image, bounds, defaultMark) -
               uitest::countPixelsNear(image, bounds.reduced(2), defaultMark);
    };
    auto& ok = panel.getOkButton();
    const std::pair<juce::Component*, const char*> controls[] = {
        {&panel.getManualPortToggle(), "toggle"}, {&panel.getMidiInBox(), "combo-box"},
        {&panel.getFontSizeSlider(), "slider"},   {&ok, "button"},
        {&panel.getWarningToggle(), "toggle-2"},
    };
    for (const auto& [focused, kind] : controls)
    {
        SCOPED_TRACE(kind);
        // ASSERT ends the test if focus cannot be given, since the snapshot would not then show a
        // focused control.
        ASSERT_TRUE(uitest::giveKeyboardFocus(*focused));
        const auto image = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
        testsupport::keepImage(image, juce::String("dialogs/preferences-focus-") + kind);
        for (const auto& [control, other] : controls)
        {
            // The focused control must show more than 40 ring pixels, and every other control must
            // show none.
            if (control == focused)
                EXPECT_GT(uitest::countPixelsNear(image, control->getBounds()), 40)
                    << "the focused control wears the ring";
            else
                EXPECT_EQ(uitest::countPixelsNear(image, control->getBounds()), 0) << other << " has no ring";
        }
        // Return presses OK while the keyboard is on the combo box or the slider; on a toggle it ticks the toggle.
        const bool returnPressesOk = focused == &panel.getMidiInBox() || focused == &panel.getFontSizeSlider();
        // More than 100 mark pixels on OK's edge count as the default mark, and fewer than 10 as
        // none; anything in between fails either check.
        if (returnPressesOk)
            EXPECT_GT(edgeMarkPixels(image, ok.getBounds()), 100) << "OK wears the default mark";
        else
            EXPECT_LT(edgeMarkPixels(image, ok.getBounds()), 10) << "OK wears no default mark";
    }
    // Taken off the desktop so no window from this panel outlives the test.
    panel.removeFromDesktop();
}
