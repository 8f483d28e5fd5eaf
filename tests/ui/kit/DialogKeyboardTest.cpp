// The program's dialogs answered from the keyboard alone: the default button, Tab round the controls, Space,
// Return and Escape, and the focus ring that shows where Return goes.
#include "settings/PreferencesData.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ModalDriver.h"
#include "ui/dialogs/AboutComponent.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/PresetInformationEditComponent.h"
#include "ui/dialogs/ProgramTuningEditComponent.h"
#include "ui/dialogs/WriteWarningComponents.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/DialogKeyboard.h"
#include "ui/kit/FontLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
const juce::KeyPress returnKey(juce::KeyPress::returnKey);
const juce::KeyPress escapeKey(juce::KeyPress::escapeKey);
const juce::KeyPress spaceKey(juce::KeyPress::spaceKey);
const juce::KeyPress tabKey(juce::KeyPress::tabKey);
const juce::KeyPress shiftTabKey(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

// The control inside the dialog that has the keyboard focus, if any.
juce::Component* focusedIn(juce::Component& window)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && window.isParentOf(focused) ? focused : nullptr;
}

juce::Button* focusedButtonIn(juce::Component& window) { return dynamic_cast<juce::Button*>(focusedIn(window)); }

using Check = std::function<void(juce::Component& window, juce::Component& focused)>;

// Runs the body in a real dialog window. Once the window has the keyboard, and with it one of its controls, the
// check looks at the dialog and the keys go in as the window system hands them over; the dialog's result
// comes back (99 when nothing ended it). keyboardStayed tells whether the window still had the keyboard after
// the keys.
int runOnceWithKeys(juce::Component& body, const std::vector<juce::KeyPress>& keys, const Check& check,
                    bool& keyboardStayed)
{
    uitest::ModalDriver driver;
    const auto deadline = juce::Time::getMillisecondCounter() + testsupport::hangMs;
    driver.then(
        [&](juce::Component& window)
        {
            auto* peer = window.getPeer();
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                ADD_FAILURE() << "the dialog never had the keyboard";
                window.exitModalState(99);
                return true;
            }
            if (peer == nullptr || !peer->isFocused())
            {
                // No window manager here hands the new window the keyboard.
                if (peer != nullptr)
                    peer->grabFocus();
                return false;
            }
            auto* focused = focusedIn(window);
            if (focused == nullptr && uitest::ModalDriver::find<juce::Button>(body) != nullptr)
                return false;
            if (check && focused != nullptr)
                check(window, *focused);
            for (const auto& key : keys)
                peer->handleKeyPress(key);
            keyboardStayed = peer->isFocused();
            return true;
        });
    return ui::runModalDialog(body, "Keys");
}

// As above, again while another test's window on the shared display took the keyboard in the middle of the keys:
// a key that came then went nowhere.
int runWithKeys(juce::Component& body, const std::vector<juce::KeyPress>& keys, const Check& check = {})
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::hangMs;
    for (;;)
    {
        bool keyboardStayed = false;
        const int result = runOnceWithKeys(body, keys, check, keyboardStayed);
        if (keyboardStayed || juce::Time::getMillisecondCounter() > deadline)
            return result;
    }
}

// Whether the button's face shows the focus ring: its left edge, halfway down, in the ring's colour.
bool wearsRing(juce::Button& button)
{
    const auto image = button.createComponentSnapshot(button.getLocalBounds(), false, 1.0f);
    const auto pixel = image.getPixelAt(1, button.getHeight() / 2);
    const juce::Colour ring(x47390_ui::DefaultLookAndFeel::focusRingColour);
    return std::abs(pixel.getRed() - ring.getRed()) < 40 && std::abs(pixel.getBlue() - ring.getBlue()) < 40
           && std::abs(pixel.getGreen() - ring.getGreen()) < 40;
}

class DialogKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        auto* fonts = ui::FontLibrary::getInstance();
        for (const char* key : {"DialogText", "TextButton", "Label"})
            fonts->addFont(key, fonts->makeFont(fonts->defaultTypefaceName, 16.0f));
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
    }

    testsupport::TemporaryFolder config;
    x47390_ui::DefaultLookAndFeel lookAndFeel;
};

std::unique_ptr<juce::Component> alert(int type, bool cancelIsDefault = false)
{
    return std::make_unique<AlertDialogComponent>(type, "Message", cancelIsDefault);
}
} // namespace

// The keys a dialog answers, by code and modifiers: Shift leaves a key the dialog's (and turns Tab round);
// Ctrl or Alt make it the program's or the window manager's, whatever the key.
TEST(DialogKeyboardKeys, EachKeyAsksOneThingOfTheDialog)
{
    using Action = ui::DialogKeyboard::KeyAction;
    const int shift = juce::ModifierKeys::shiftModifier;
    const int ctrl = juce::ModifierKeys::ctrlModifier;
    const int alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        const char* what;
        int keyCode;
        int modifiers;
        Action action;
    };
    const Case cases[] = {
        {"Return", juce::KeyPress::returnKey, 0, Action::pressFocusedOrDefault},
        {"Shift+Return", juce::KeyPress::returnKey, shift, Action::pressFocusedOrDefault},
        {"Space", juce::KeyPress::spaceKey, 0, Action::pressFocused},
        {"Shift+Space", juce::KeyPress::spaceKey, shift, Action::pressFocused},
        {"Tab", juce::KeyPress::tabKey, 0, Action::focusNext},
        {"Shift+Tab", juce::KeyPress::tabKey, shift, Action::focusPrevious},
        {"Escape", juce::KeyPress::escapeKey, 0, Action::pressEscapeButton},
        {"Shift+Escape", juce::KeyPress::escapeKey, shift, Action::pressEscapeButton},
        {"Ctrl+Return", juce::KeyPress::returnKey, ctrl, Action::none},
        {"Alt+Return", juce::KeyPress::returnKey, alt, Action::none},
        {"Alt+Space: the window menu", juce::KeyPress::spaceKey, alt, Action::none},
        {"Ctrl+Tab", juce::KeyPress::tabKey, ctrl, Action::none},
        {"Ctrl+Shift+Tab", juce::KeyPress::tabKey, ctrl | shift, Action::none},
        {"Alt+Tab: the window manager's", juce::KeyPress::tabKey, alt, Action::none},
        {"Ctrl+Escape", juce::KeyPress::escapeKey, ctrl, Action::none},
        {"a letter", 'a', 0, Action::none},
        {"Ctrl+W", 'W', ctrl, Action::none},
        {"Backspace", juce::KeyPress::backspaceKey, 0, Action::none},
        {"Delete", juce::KeyPress::deleteKey, 0, Action::none},
        {"the left arrow", juce::KeyPress::leftKey, 0, Action::none},
        {"Shift+the down arrow", juce::KeyPress::downKey, shift, Action::none},
        {"F2", juce::KeyPress::F2Key, 0, Action::none},
    };
    // A body with a button of each role: a key the table leaves alone stays unused however much the dialog
    // could do with it.
    juce::Component window, body;
    juce::TextButton ok("OK"), cancel("Cancel");
    ui::setDefaultButton(ok);
    ui::setEscapeButton(cancel);
    for (auto* button : {&ok, &cancel})
        body.addAndMakeVisible(button);
    ui::DialogKeyboard keyboard(window, body);
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(ui::DialogKeyboard::getKeyAction(entry.keyCode, juce::ModifierKeys(entry.modifiers)), entry.action);
        if (entry.action == Action::none)
            EXPECT_FALSE(keyboard.handleKey(juce::KeyPress(entry.keyCode, juce::ModifierKeys(entry.modifiers), 0)));
    }
}

// Return presses the default button: OK or Yes, but Cancel where the answer overwrites the instrument or deletes
// files. Tab and Shift+Tab go round the controls, Space and Return press the focused button, Escape is Cancel.
TEST_F(DialogKeyboardTest, EveryDialogAnswersTheKeyboard)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component>()> make;
        std::vector<juce::KeyPress> keys;
        int result;
    };
    const auto okOnly = [] { return alert(AlertDialogComponent::okOnly); };
    const auto okCancel = [] { return alert(AlertDialogComponent::okCancel); };
    const auto yesNoCancel = [] { return alert(AlertDialogComponent::yesNoCancel); };
    const auto safeOkCancel = [] { return alert(AlertDialogComponent::okCancel, true); };
    const auto writeWarning = [] { return std::make_unique<WriteWarningComponent>(); };
    const auto userDataWarning = [] { return std::make_unique<WriteUserDataWarningComponent>(); };
    const auto programTuning = [] { return std::make_unique<ProgramTuningEditComponent>(); };
    const Case cases[] = {
        {"OK alone: Return", okOnly, {returnKey}, 1},
        {"OK alone: Space", okOnly, {spaceKey}, 1},
        {"OK alone: Tab stays on OK", okOnly, {tabKey, returnKey}, 1},
        {"OK/Cancel: Return", okCancel, {returnKey}, 1},
        {"OK/Cancel: Escape", okCancel, {escapeKey}, 0},
        {"OK/Cancel: Tab to Cancel", okCancel, {tabKey, returnKey}, 0},
        {"Yes/No/Cancel: Return", yesNoCancel, {returnKey}, 1},
        {"Yes/No/Cancel: Tab, Return", yesNoCancel, {tabKey, returnKey}, 2},
        {"Yes/No/Cancel: Tab, Tab, Space", yesNoCancel, {tabKey, tabKey, spaceKey}, 0},
        {"Yes/No/Cancel: round to Yes", yesNoCancel, {tabKey, tabKey, tabKey, returnKey}, 1},
        {"Yes/No/Cancel: Shift+Tab to Cancel", yesNoCancel, {shiftTabKey, returnKey}, 0},
        {"Yes/No/Cancel: Escape", yesNoCancel, {escapeKey}, 0},
        {"deleting: Return cancels", safeOkCancel, {returnKey}, 0},
        {"deleting: Tab to OK", safeOkCancel, {tabKey, returnKey}, 1},
        {"write warning: Return cancels", writeWarning, {returnKey}, 0},
        {"write warning: Tab to OK", writeWarning, {tabKey, spaceKey}, 1},
        {"write warning: Escape", writeWarning, {escapeKey}, 0},
        {"user data warning: Return cancels", userDataWarning, {returnKey}, 0},
        {"user data warning: back to OK", userDataWarning, {shiftTabKey, returnKey}, 1},
        {"program tuning: Return", programTuning, {returnKey}, 1},
        {"program tuning: Escape", programTuning, {escapeKey}, 0},
        {"about box: Return closes it", [] { return std::make_unique<AboutComponent>(); }, {returnKey}, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        auto body = entry.make();
        EXPECT_EQ(runWithKeys(*body, entry.keys), entry.result);
    }
}

// The default button has the focus when the dialog opens and wears the ring; the ring follows the focus.
TEST_F(DialogKeyboardTest, TheFocusRingShowsWhereReturnGoes)
{
    AlertDialogComponent panel(AlertDialogComponent::yesNoCancel, "Message");
    runWithKeys(panel, {escapeKey},
                [&](juce::Component& window, juce::Component& focused)
                {
                    EXPECT_EQ(&focused, &panel.getButton(0));
                    EXPECT_TRUE(wearsRing(panel.getButton(0)));
                    EXPECT_FALSE(wearsRing(panel.getButton(1)));
                    // Tests side by side share the display: another one's window may take the keyboard for a
                    // moment, and a Tab pressed then moves nothing. It is pressed again once this window has it.
                    auto* peer = window.getPeer();
                    peer->handleKeyPress(tabKey);
                    EXPECT_TRUE(testsupport::runMessageLoopUntil(
                        [&]
                        {
                            auto* now = focusedButtonIn(window);
                            if (now == &panel.getButton(1))
                                return true;
                            if (!peer->isFocused())
                                peer->grabFocus();
                            else if (now == &panel.getButton(0))
                                peer->handleKeyPress(tabKey);
                            return false;
                        }));
                    EXPECT_EQ(focusedButtonIn(window), &panel.getButton(1));
                    EXPECT_FALSE(wearsRing(panel.getButton(0)));
                    EXPECT_TRUE(wearsRing(panel.getButton(1)));
                    testsupport::keepImage(window.createComponentSnapshot(window.getLocalBounds()),
                                           "dialogs/alert-focus-on-no");
                });

    WriteWarningComponent warning;
    runWithKeys(warning, {escapeKey},
                [&](juce::Component& window, juce::Component& focused)
                {
                    EXPECT_EQ(&focused, &warning.getCancelButton());
                    EXPECT_TRUE(wearsRing(warning.getCancelButton()));
                    EXPECT_FALSE(wearsRing(warning.getOkButton()));
                    testsupport::keepImage(window.createComponentSnapshot(window.getLocalBounds()),
                                           "dialogs/write-warning-default");
                });

    // Outside a dialog a focused button keeps the program's plain look.
    juce::TextButton plain("Plain");
    plain.setSize(80, 24);
    ui::setDefaultButton(plain);
    EXPECT_FALSE(ui::showsFocusRing(plain));
}

// A dialog that asks for text opens with its first field taking the keyboard: the user's first keys are not
// lost. Return there still answers the dialog.
TEST_F(DialogKeyboardTest, TheFirstTextFieldTakesTheFirstKeys)
{
    PresetInformationEditComponent information;
    const std::vector<juce::KeyPress> keys{juce::KeyPress('i', {}, 'i'), juce::KeyPress('d', {}, 'd'), returnKey};
    EXPECT_EQ(runWithKeys(information, keys,
                          [&](juce::Component& window, juce::Component& focused)
                          {
                              EXPECT_EQ(&focused, &information.getDataIdEditor());
                              testsupport::keepImage(window.createComponentSnapshot(window.getLocalBounds()),
                                                     "dialogs/preset-information-first-field");
                              // When another test's window took the keyboard and the keys go in again, the
                              // field starts empty again: the keys typed before it lost the keyboard are there.
                              information.getDataIdEditor().clear();
                          }),
              0);
    EXPECT_TRUE(information.wasConfirmed());
    EXPECT_EQ(information.getInformation().dataID, "id");
}
