// The alert panel: its layout by type and message length, its results, and the modal-state rule.
#include "settings/CJQZResource.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/FontLibrary.h"

#include <gtest/gtest.h>

namespace
{
// Expected captions come from the same resource strings the panel reads, so the checks hold
// whatever the language.
juce::String text(const char* key) { return CJQZResource::getInstance()->getString(key); }

// Runs the alert in a real dialog window and presses what the action presses once it shows.
int runAlertAnd(int type, const std::function<void(AlertDialogComponent&)>& action)
{
    // Posted before runAlertDialog blocks, so it runs inside the modal loop; index 0 is the
    // topmost modal component, and nothing is pressed if none is showing yet.
    juce::MessageManager::callAsync(
        [action]
        {
            auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0);
            if (modal == nullptr)
                return;
            if (auto* panel = dynamic_cast<AlertDialogComponent*>(
                    dynamic_cast<juce::DialogWindow*>(modal)->getContentComponent()))
                action(*panel);
        });
    return runAlertDialog(type, "Title", "Message");
}
} // namespace

TEST(AlertDialog, ButtonsAndCaptionsFollowTheType)
{
    struct Case
    {
        int type;
        juce::StringArray captions; // first, second, third; empty: hidden
        int lefts[3];
    };
    // Buttons are 88 wide and end 20 px from the 420 edge: OK alone at 312; with Cancel, Cancel
    // takes 312 and OK slot 0 moves left to 208, 16 px gap; with three, 16, 120 and 312.
    const Case cases[] = {
        {AlertDialogComponent::okOnly, {text("CommonOK"), "", ""}, {312, 0, 0}},
        {AlertDialogComponent::okCancel, {text("CommonOK"), "", text("CommonCancel")}, {312, 0, 208}},
        {AlertDialogComponent::yesNoCancel, {text("CommonYes"), text("CommonNo"), text("CommonCancel")}, {16, 120, 312}},
    };
    for (const auto& entry : cases)
    {
        AlertDialogComponent panel(entry.type, "One line.");
        // Height is text height + 81: buttons start 41 below the text top and are 24 tall, leaving
        // 16 px under them; one line keeps the panel under 120.
        const int messageHeight = panel.getMessageDisplay().getTextHeight();
        EXPECT_EQ(panel.getWidth(), 420);
        EXPECT_EQ(panel.getHeight(), messageHeight + 81);
        EXPECT_LT(panel.getHeight(), 120);
        for (int i = 0; i < 3; ++i)
        {
            auto& button = panel.getButton(i);
            SCOPED_TRACE(juce::String(entry.type) + "/" + juce::String(i));
            EXPECT_EQ(button.isVisible(), entry.captions[i].isNotEmpty());
            if (!button.isVisible())
                continue;
            EXPECT_EQ(button.getButtonText(), entry.captions[i]);
            EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(entry.lefts[i], messageHeight + 41, 88, 24));
        }
    }
}

TEST(AlertDialog, LongMessagesMakeThePanelAndTheMessageAreaTaller)
{
    // Twelve repeats of a sentence make over 500 characters, wrapping to more lines than the 56 px
    // minimum message area holds.
    const auto longText = juce::String::repeatedString("The file could not be written completely. ", 12);
    AlertDialogComponent shortPanel(0, "Short.");
    AlertDialogComponent longPanel(0, longText);
    const int height = longPanel.getMessageDisplay().getTextHeight();
    EXPECT_GT(height, 56);
    EXPECT_EQ(longPanel.getHeight(), height + 81);
    // The whole text shows: the message area is as tall as the text, not the first lines only.
    EXPECT_GE(longPanel.getMessageDisplay().getHeight(), height);
    EXPECT_LT(longPanel.getMessageDisplay().getBottom(), longPanel.getButton(0).getY());
    EXPECT_EQ(shortPanel.getMessageDisplay().getHeight(), 56);
}

TEST(AlertDialog, ResultsOfTheButtonsAndOfEscape)
{
    // Button 0 gives 1, button 1 gives 2, button 2 and Escape both give 0, so cancelling and the
    // third button read the same to callers.
    EXPECT_EQ(runAlertAnd(2, [](AlertDialogComponent& p) { p.buttonClicked(&p.getButton(0)); }), 1);
    EXPECT_EQ(runAlertAnd(2, [](AlertDialogComponent& p) { p.buttonClicked(&p.getButton(1)); }), 2);
    EXPECT_EQ(runAlertAnd(2, [](AlertDialogComponent& p) { p.buttonClicked(&p.getButton(2)); }), 0);
    EXPECT_EQ(runAlertAnd(2,
                          [](AlertDialogComponent& p)
                          {
                              // Escape goes to the enclosing dialog window, which owns the key
                              // handling, not to the panel.
                              juce::Component* window = p.findParentComponentOfClass<juce::DialogWindow>();
                              window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
                          }),
              0);
    // Every run, however it ended, left the shared modal flag cleared.
    EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen());
}

TEST(AlertDialog, ShowsNothingWhileAnotherModalDialogIsOpen)
{
    int shown = 0;
    // The script stands in for the real window and counts how often a dialog would have shown.
    ui::setModalDialogScript([&shown](juce::Component&, const juce::String&) { return ++shown; });
    auto* state = ui::ModalDialogState::getInstance();
    // While another dialog holds the modal flag, both calls show nothing, runAlertDialog returns
    // 0, and neither may clear the other dialog's flag.
    state->setModalDialogOpen(true);
    showAlertDialog("Title", "Lost");
    EXPECT_EQ(runAlertDialog(2, "Title", "Lost"), 0);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(state->isModalDialogOpen()); // still the other dialog's
    state->setModalDialogOpen(false);

    // Once free, the alert shows and leaves the flag cleared behind it.
    showAlertDialog("Title", "Shown");
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(state->isModalDialogOpen());
    ui::setModalDialogScript({});
}

TEST(AlertDialog, PaintsTheDarkPanelWithTheMessage)
{
    AlertDialogComponent panel(0, "Visible message");
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
    // The corner pixel is the flat panel colour; the text region from 16 to 200 by 16 to 40 must
    // hold over 40 pixels brighter than 0.7.
    EXPECT_EQ(image.getPixelAt(2, 2), juce::Colour(0xff333333));
    int light = 0;
    for (int y = 16; y < 40; ++y)
        for (int x = 16; x < 200; ++x)
            light += image.getPixelAt(x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT(light, 40);
}
