/*
 * Checks the two write-warning panels and the program-tuning dialog, covering their layout, texts,
 * colours and rendered pixels and how each one ends its modal window. Layout tests compare child
 * bounds and texts against fixed tables, then take a snapshot at scale 2 and count pixels by
 * brightness in regions given in image coordinates. Behaviour tests hand a panel to runInWindow,
 * whose timer step sets controls and clicks a button or sends Escape once the window shows; they
 * then compare the returned result with the stored preference or selectedTuning. The fixture
 * points the config home at a temporary folder and deletes the preferences singleton around each
 * test, so every test starts from defaults.
 */
#include "settings/PreferencesData.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ProgramTuningEditComponent.h"
#include "ui/dialogs/WriteWarningComponents.h"
#include "ui/kit/FontLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Returns the nth direct child with this name and type; nth counts down only on name matches, so a
// name match of the wrong type at the nth place ends in the throw. Example: nth 1 with "new label"
// skips the first label of that name and returns the second. Throwing makes a missing child fail
// the test at once.
template <class T>
T& child(juce::Component& parent, const juce::String& name, int nth = 0)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name && nth-- == 0)
            if (auto* found = dynamic_cast<T*>(c))
                return *found;
    throw std::runtime_error(("no child " + name).toStdString());
}

// Area is in image pixels, so with the scale-2 snapshots every component coordinate doubles; an
// empty area gives 0.
int countPixels(const juce::Image& image, juce::Rectangle<int> area, const std::function<bool(juce::Colour)>& test)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

// Snapshots are kept as PNG files too, to look at.
juce::Image snapshotOf(juce::Component& component, const char* name)
{
    // Scale 2 doubles the image: the 455x110 warning panel becomes 910x220, which keeps pixel
    // (900, 200) inside it.
    auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 2.0f);
    testsupport::keepImage(image, juce::String("ui/") + name);
    return image;
}

// Runs the dialog in a real window; the step runs from a timer once the window is up. 99 when stalled.
int runInWindow(juce::Component& content, std::function<void(juce::DialogWindow&)> step)
{
    // Polls run 5 ms apart, so 400 of them allow at least about two seconds for the window to
    // appear.
    int tries = 0;
    // Declared before it is assigned so that the lambda can capture itself by reference and
    // schedule itself again; these by-reference captures rely on runModalDialog not returning
    // while polls are pending.
    std::function<void()> poll;
    poll = [&]
    {
        // Only a DialogWindow that is already showing gets the step; until then the poll schedules
        // itself again.
        auto* window = dynamic_cast<juce::DialogWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
        if (window != nullptr && window->isShowing())
            step(*window);
        else if (++tries < 400)
            juce::Timer::callAfterDelay(5, poll);
        else if (window != nullptr)
            window->exitModalState(99);
    };
    // Scheduled before the modal loop starts, so the first poll fires from inside that loop.
    juce::Timer::callAfterDelay(5, poll);
    // The result is whatever exit code the panel chose, or 99 from the stalled poll.
    return ui::runModalDialog(content, "Test");
}

class WriteWarningDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the singleton is deleted, so the next getInstance creates a fresh preferences
        // object under this test's own folder.
        setenv("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
        // Removes any instance left from an earlier test; without this, a WarnBeforeWriting value
        // stored there would carry over.
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
        auto* fonts = ui::FontLibrary::getInstance();
        // The label check expects height 20, which comes from this DialogText font.
        fonts->addFont("DialogText", fonts->makeFont(fonts->defaultTypefaceName, 20.0f));
        fonts->addFont("TextButton", fonts->makeFont(fonts->defaultTypefaceName, 16.0f));
        fonts->addFont("Label", fonts->makeFont(fonts->defaultTypefaceName, 16.0f));
    }

    // Deletes the instance made during the test before the fixture's temporary folder goes away.
    void TearDown() override { delete x47390_preferences::PreferencesData::getInstanceWithoutCreating(); }

    static bool warnBeforeWriting()
    {
        // Reads true when the key was never stored.
        return x47390_preferences::PreferencesData::getInstance()->getBoolValue("WarnBeforeWriting", true);
    }

    testsupport::TemporaryFolder config;
};
} // namespace

TEST_F(WriteWarningDialogs, WriteWarningLayout)
{
    // A panel sizes itself on construction, before any parent or window exists.
    WriteWarningComponent panel;
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 455, 110));

    struct Row
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
        juce::String text;
    };
    // Both labels share the name "new label" and are told apart by their order among the children.
    const Row rows[] = {
        {&child<juce::Label>(panel, "new label", 0), {16, 16, 424, 16}, "The data on the sonavire will be replaced."},
        {&child<juce::Label>(panel, "new label", 1), {16, 40, 424, 16}, "Do you want to continue?"},
        {&child<juce::TextButton>(panel, "OkButton"), {368, 72, 72, 24}, "OK"},
        {&child<juce::TextButton>(panel, "CancelButton"), {288, 72, 72, 24}, "Cancel"},
        {&child<juce::ToggleButton>(panel, "DontWarning"), {16, 72, 256, 24}, "Do not ask again"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.component->getBounds(), row.bounds);
        EXPECT_TRUE(row.component->isVisible());
        // Labels check text, justification, font and editability; buttons and the toggle check
        // only their text.
        if (auto* label = dynamic_cast<juce::Label*>(row.component))
        {
            EXPECT_EQ(label->getText(), row.text);
            EXPECT_EQ(label->getJustificationType(), juce::Justification(juce::Justification::centredLeft));
            EXPECT_EQ(label->getFont().getHeight(), 20.0f); // "DialogText"
            EXPECT_FALSE(label->isEditableOnSingleClick() || label->isEditableOnDoubleClick());
        }
        else
        {
            EXPECT_EQ(dynamic_cast<juce::Button*>(row.component)->getButtonText(), row.text);
        }
    }
    EXPECT_FALSE(panel.getDontWarnToggle().getToggleState());
    EXPECT_EQ(panel.getOkButton().findColour(juce::TextButton::buttonColourId), juce::Colour(0x49666666));
    EXPECT_EQ(panel.getCancelButton().findColour(juce::TextButton::buttonColourId), juce::Colour(0x49666666));
    EXPECT_TRUE(panel.getOkButton().isConnectedOnLeft() && panel.getOkButton().isConnectedOnBottom());

    // Grey panel, white text, grey toggle text.
    const auto image = snapshotOf(panel, "WriteWarningComponent");
    // (4, 4) in the image is (2, 2) on the panel, and (900, 200) is (450, 100), the far corner;
    // both must show only background.
    EXPECT_EQ(image.getPixelAt(4, 4), juce::Colour(0xff333333));
    EXPECT_EQ(image.getPixelAt(900, 200), juce::Colour(0xff333333));
    auto isWhite = [](juce::Colour c) { return c.getBrightness() > 0.9f; };
    // Brightness must lie within 0.08 of 0.5 and saturation below 0.1, so the check accepts mid
    // grey but not white text or tinted pixels.
    auto isToggleGrey = [](juce::Colour c) { return std::abs(c.getBrightness() - 0.5f) < 0.08f && c.getSaturation() < 0.1f; };
    // {32, 32, 400, 32} covers panel area (16, 16) to (216, 32), the first label; {32, 80, 200,
    // 32} covers (16, 40) to (116, 56), the second; {80, 144, 300, 48} covers (40, 72) to (190,
    // 96), the toggle's text.
    EXPECT_GT(countPixels(image, {32, 32, 400, 32}, isWhite), 200);
    EXPECT_GT(countPixels(image, {32, 80, 200, 32}, isWhite), 100);
    EXPECT_GT(countPixels(image, {80, 144, 300, 48}, isToggleGrey), 50);
}

TEST_F(WriteWarningDialogs, WriteUserDataWarningLayout)
{
    WriteUserDataWarningComponent panel;
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 540, 180));
    auto& message = child<juce::Label>(panel, "new label");
    EXPECT_EQ(message.getBounds(), juce::Rectangle<int>(16, 16, 504, 112));
    // The four pieces joined as they are: line breaks come only from the texts themselves.
    EXPECT_EQ(message.getText(), "The user units on the sonavire will be rearranged as shown in the lists. "
                                 "Units of emptied slots are removed from the instrument, "
                                 "and units loaded from files are sent to it. Do you want to continue?");
    EXPECT_EQ(message.getJustificationType(), juce::Justification(juce::Justification::topLeft));
    EXPECT_EQ(panel.getOkButton().getBounds(), juce::Rectangle<int>(318, 139, 127, 24));
    EXPECT_EQ(panel.getOkButton().getButtonText(), "Write");
    EXPECT_EQ(panel.getCancelButton().getBounds(), juce::Rectangle<int>(453, 139, 72, 24));
    EXPECT_EQ(panel.getCancelButton().findColour(juce::TextButton::buttonColourId), juce::Colour(0x69999999));
    EXPECT_EQ(panel.getDontWarnToggle().getBounds(), juce::Rectangle<int>(17, 139, 256, 24));

    const auto image = snapshotOf(panel, "WriteUserDataWarningComponent");
    EXPECT_EQ(image.getPixelAt(4, 4), juce::Colour(0xff333333));
    // The message wraps inside its area: text on its first lines, none below it.
    auto isWhite = [](juce::Colour c) { return c.getBrightness() > 0.9f; };
    // Both bands lie inside the message label: y 16 to 36 and 40 to 60 on the panel, each 500
    // panel pixels wide.
    EXPECT_GT(countPixels(image, {32, 32, 1000, 40}, isWhite), 300);
    EXPECT_GT(countPixels(image, {32, 80, 1000, 40}, isWhite), 300);
    // This band is panel y 129 to 136, below the label's bottom at 128 (16 + 112) and above the
    // buttons at 139, so any white there would be text spilling out of the label.
    EXPECT_EQ(countPixels(image, {32, 258, 560, 14}, isWhite), 0);
}

// The panels end their window themselves: OK with 1 after storing the preference, Cancel and Escape with 0.
TEST_F(WriteWarningDialogs, ButtonsEndTheWindowAndOkStoresThePreference)
{
    struct Case
    {
        const char* what;
        bool userData;
        bool toggle;
        int button; // 0 OK, 1 Cancel, 2 the escape key
        int result;
        bool warnAfterwards;
    };
    // Only OK with the toggle on stores false; Cancel and Escape return 0 and leave the preference
    // true even with the toggle on.
    const Case cases[] = {
        {"OK, toggle on", false, true, 0, 1, false},  {"OK, toggle off", false, false, 0, 1, true},
        {"Cancel, toggle on", false, true, 1, 0, true}, {"Escape", false, true, 2, 0, true},
        {"user data OK, toggle on", true, true, 0, 1, false}, {"user data Cancel", true, true, 1, 0, true},
        {"user data Escape", true, false, 2, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts with the warning enabled, so a case that stores false does not affect
        // the next one.
        x47390_preferences::PreferencesData::getInstance()->setBoolValue("WarnBeforeWriting", true);
        // Both panels are held through WriteConfirmationPanel, so one step works for either.
        std::unique_ptr<WriteConfirmationPanel> panel;
        if (c.userData)
            panel = std::make_unique<WriteUserDataWarningComponent>();
        else
            panel = std::make_unique<WriteWarningComponent>();
        const int result = runInWindow(*panel,
                                       [&](juce::DialogWindow& window)
                                       {
                                           // Sent with notification, so any listener on the toggle
                                           // sees the change as it would see a click.
                                           panel->getDontWarnToggle().setToggleState(c.toggle, juce::sendNotification);
                                           if (c.button == 0)
                                               panel->getOkButton().triggerClick();
                                           else if (c.button == 1)
                                               panel->getCancelButton().triggerClick();
                                           else
                                               static_cast<juce::Component&>(window).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
                                       });
        EXPECT_EQ(result, c.result);
        // Read after the window has closed, so it shows what the panel stored on its way out.
        EXPECT_EQ(warnBeforeWriting(), c.warnAfterwards);
    }
}

TEST_F(WriteWarningDialogs, ProgramTuningDialogLayoutAndItems)
{
    ProgramTuningEditComponent dialog;
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(0, 0, 206, 100));
    EXPECT_EQ(dialog.getTuningBox().getBounds(), juce::Rectangle<int>(32, 24, 150, 24));
    EXPECT_EQ(dialog.getOkButton().getBounds(), juce::Rectangle<int>(16, 64, 78, 24));
    EXPECT_EQ(dialog.getCancelButton().getBounds(), juce::Rectangle<int>(112, 64, 78, 24));
    EXPECT_EQ(dialog.getOkButton().getButtonText(), "OK");
    EXPECT_EQ(dialog.getCancelButton().getButtonText(), "Cancel");
    // The box offers only its list: no typed tuning names.
    EXPECT_FALSE(dialog.getTuningBox().isTextEditable());
    EXPECT_EQ(dialog.getTuningBox().getTextWhenNoChoicesAvailable(), "(no choices)");
    // Empty text means that no item is selected when the dialog is constructed.
    EXPECT_EQ(dialog.getTuningBox().getText(), "");

    auto& box = dialog.getTuningBox();
    // ASSERT stops the test here, so the loops below never index past a shorter list.
    ASSERT_EQ(box.getNumItems(), 35);
    const std::pair<int, const char*> items[] = {
        {1, "Equal Temp"}, {6, "kirnberger"}, {14, "Reverse"},   {15, "XQV001"},     {20, "XQV006"},
        {21, "KW001"},     {23, "KW003"},     {24, "UserScale1"}, {29, "UserScale6"}, {30, "UserOctave1"},
        {35, "UserOctave6"},
    };
    for (const auto& [id, name] : items)
        EXPECT_EQ(box.getItemText(box.indexOfItemId(id)), name) << id;
    // The ids run 1 to 35 in list order, so index i holds id i + 1.
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(box.getItemId(i), i + 1);

    // Selects an item so that the snapshot shows a chosen tuning; dontSendNotification keeps the
    // dialog's change handling from running.
    box.setSelectedId(30, juce::dontSendNotification);
    const auto image = snapshotOf(dialog, "ProgramTuningEditComponent");
    // (400, 190) in the image is (200, 95) on the 206x100 dialog, its far corner.
    EXPECT_EQ(image.getPixelAt(4, 4), juce::Colour(0xffffffff));
    EXPECT_EQ(image.getPixelAt(400, 190), juce::Colour(0xffffffff));
}

TEST_F(WriteWarningDialogs, ProgramTuningDialogEndsWithItsChoice)
{
    struct Case
    {
        int item;
        int button; // 0 OK, 1 Cancel, 2 the escape key
        int result;
        int selectedTuning;
    };
    // After OK, selectedTuning is the item id minus one (1 gives 0, 35 gives 34); Cancel and
    // Escape leave the -1 set below.
    for (const auto& c : {Case{1, 0, 1, 0}, Case{35, 0, 1, 34}, Case{24, 1, 0, -1}, Case{24, 2, 0, -1}})
    {
        SCOPED_TRACE(c.item);
        ProgramTuningEditComponent dialog;
        // A value that no chosen item gives, so an untouched field can be told apart from a
        // choice.
        dialog.selectedTuning = -1;
        const int result = runInWindow(dialog,
                                       [&](juce::DialogWindow& window)
                                       {
                                           dialog.getTuningBox().setSelectedId(c.item);
                                           if (c.button == 0)
                                               dialog.getOkButton().triggerClick();
                                           else if (c.button == 1)
                                               dialog.getCancelButton().triggerClick();
                                           else
                                               static_cast<juce::Component&>(window).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
                                       });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog.selectedTuning, c.selectedTuning);
    }
}
