/*
 * Builds the program's alert panel and runs it as a modal dialog. The constructor picks caption
 * keys from a table by panel type, hides buttons whose caption is empty, chooses the default and
 * Escape buttons, and grows the panel to the measured height of the message. resized then places
 * the visible buttons under the message. A click is mapped through the results table to the
 * dialog's result, and runAlertDialog builds the panel on the stack and waits for that result.
 */
#include "ui/dialogs/AlertDialogComponent.h"

#include "settings/CJQZResource.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/kit/DialogKeyboard.h"

namespace
{
constexpr int margin = 16;
constexpr int panelWidth = 420;
constexpr int messageWidth = 384;
constexpr int messageMinimumHeight = 56;
constexpr int buttonWidth = 88;
constexpr int buttonHeight = 24;
// Dialog results by button index: the first button gives 1, the second 2 and the third 0.
constexpr int results[3] = {1, 2, 0};
} // namespace

AlertDialogComponent::AlertDialogComponent(int panelType, const juce::String& text, bool cancelIsDefault)
    : type(panelType), message(text)
{
    // The message is read, not edited: Tab goes round the buttons only.
    messageDisplay.setWantsKeyboardFocus(false);
    messageDisplay.setMultiLine(true, true);
    messageDisplay.setReturnKeyStartsNewLine(false);
    messageDisplay.setReadOnly(true);
    messageDisplay.setScrollbarsShown(false);
    messageDisplay.setCaretVisible(false);
    messageDisplay.setPopupMenuEnabled(false);
    messageDisplay.setColour(juce::TextEditor::textColourId, juce::Colour(0xffffffff));
    messageDisplay.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00ffffff));
    messageDisplay.setColour(juce::TextEditor::highlightColourId, juce::Colour(0x40ffffff));
    messageDisplay.setColour(juce::TextEditor::shadowColourId, juce::Colour(0x00000000));
    messageDisplay.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000));
    messageDisplay.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0x00000000));
    messageDisplay.setLookAndFeel(&lookAndFeel);
    messageDisplay.setBounds(margin, margin, messageWidth, messageMinimumHeight);
    messageDisplay.setText(message, false);
    addAndMakeVisible(messageDisplay);

    auto* resource = CJQZResource::getInstance();
    // One row per panel type and one column per button; an empty key hides that button.
    const juce::String captions[4][3] = {{"CommonOK", "", ""},
                                         {"CommonOK", "", "CommonCancel"},
                                         {"CommonYes", "CommonNo", "CommonCancel"},
                                         {"", "", "CommonCancel"}};
    // Types outside 0..3 take the nearest row, e.g. -1 uses the OK-only captions.
    const auto row = (size_t) juce::jlimit(0, 3, type);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        button.setSize(buttonWidth, buttonHeight);
        button.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                 | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        button.addListener(this);
        // The second button (No) gets a darker colour than the other two.
        button.setColour(juce::TextButton::buttonColourId, juce::Colour(i == 1 ? 0x49333333 : 0x49666666));
        button.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0x69999999));
        button.setColour(juce::TextButton::textColourOffId, juce::Colour(0xffffffff));
        button.setColour(juce::TextButton::textColourOnId, juce::Colour(0xffffffff));
        button.setLookAndFeel(&lookAndFeel);
        const auto& key = captions[row][i];
        button.setButtonText(key.isEmpty() ? juce::String() : resource->getString(key));
        addChildComponent(button);
        button.setVisible(key.isNotEmpty());
    }
    // Cancel becomes the default only when the third button shows, so an OK-only panel asked for a
    // Cancel default keeps OK as the default.
    const bool cancelFirst = (cancelIsDefault || type == cancelOnly) && thirdButton.isVisible();
    ui::setDefaultButton(cancelFirst ? thirdButton : firstButton);
    ui::setEscapeButton(thirdButton);

    setSize(panelWidth, 120);
    // The panel grows with the message, and so does the message area, so long texts stay readable.
    messageHeight = messageDisplay.getTextHeight();
    messageDisplay.setSize(messageWidth, juce::jmax(messageMinimumHeight, messageHeight));
    // Height is the message's height plus the button row and margins; a 40 pixel message gives 16
    // + 40 + 24 + 41 = 121.
    setSize(panelWidth, margin + messageHeight + buttonHeight + 41);
}

AlertDialogComponent::~AlertDialogComponent()
{
    // Each child drops its look before lookAndFeel, declared first and so destroyed last, goes
    // away.
    messageDisplay.setLookAndFeel(nullptr);
    for (auto* button : buttons)
        button->setLookAndFeel(nullptr);
}

void AlertDialogComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff333333)); }

void AlertDialogComponent::resized()
{
    // Buttons sit 25 pixels below the message, right-aligned to x 400: OK at 312 and Cancel at
    // 208; for Yes/No/Cancel, Yes is at 16, No at 120 and Cancel at 312.
    const int top = margin + messageHeight + 25;
    const int right = margin + messageWidth;
    switch (type)
    {
        case okOnly: firstButton.setTopLeftPosition(right - buttonWidth, top); break;
        case okCancel:
            firstButton.setTopLeftPosition(right - buttonWidth, top);
            thirdButton.setTopLeftPosition(right - 192, top);
            break;
        case cancelOnly: thirdButton.setTopLeftPosition(right - buttonWidth, top); break;
        default:
            firstButton.setTopLeftPosition(margin, top);
            secondButton.setTopLeftPosition(margin + 104, top);
            thirdButton.setTopLeftPosition(right - buttonWidth, top);
            break;
    }
}

void AlertDialogComponent::buttonClicked(juce::Button* button)
{
    // A click on a panel outside any DialogWindow changes nothing.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == button)
            if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
                window->exitModalState(results[i]);
}

int runAlertDialog(int type, const juce::String& title, const juce::String& message, bool cancelIsDefault)
{
    // The guard lasts until the panel's run returns; if it finds a dialog already open, 0 comes
    // back before any panel is built.
    ui::ScopedModalDialog modal;
    if (modal.wasAlreadyOpen())
        return 0;
    AlertDialogComponent panel(type, message, cancelIsDefault);
    return ui::runModalDialog(panel, title);
}

void showAlertDialog(const juce::String& title, const juce::String& message)
{
    runAlertDialog(AlertDialogComponent::okOnly, title, message);
}
