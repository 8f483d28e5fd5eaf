/*
 * Builds the body of a small dialog from two captions, two import buttons, a clear button, an OK
 * button and a label naming the keyboard-map file. buttonClicked tells the buttons apart by
 * address. The two imports call optional hooks from ShellServices, clear resets the importer's
 * static keyboard mapping, and OK closes the enclosing dialog with result 1. The label takes its
 * text from the importer's static file name. It is refreshed after a map import or clear, and once
 * asynchronously after construction.
 */
#include "tuning/TuningImportComponent.h"

#include "files/ScalaDataImporter.h"
#include "settings/CJQZResource.h"
#include "tuning/TuningTemplateComponent.h"
#include "ui/kit/DialogKeyboard.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ShellServices.h"

namespace
{
juce::Font plainFont15()
{
    auto* fonts = ui::FontLibrary::getInstance();
    return fonts->makeFont(fonts->defaultTypefaceName, 15.0f).withTypefaceStyle("Regular");
}

// Places a caption in the fixed left column at x = 24, 64 by 24 pixels; the two captions differ
// only in the row y.
void setUpCaption(juce::Label& label, int y)
{
    label.setFont(plainFont15());
    label.setJustificationType(juce::Justification::centredLeft);
    label.setEditable(false, false, false);
    label.setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    label.setBounds(24, y, 64, 24);
}

// Connecting all four edges gives the button flat edges on every side; clicks are reported to the
// given listener.
void setUpButton(juce::TextButton& button, juce::Button::Listener* listener, juce::Rectangle<int> bounds)
{
    button.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                             juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(0x49666666));
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0x69999999));
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    button.addListener(listener);
    button.setBounds(bounds);
}
} // namespace

TuningImportComponent::TuningImportComponent()
{
    // The look-and-feel is a member, so the destructor must detach it before the members are
    // destroyed.
    setLookAndFeel(&lookAndFeel);

    for (auto* child : std::initializer_list<juce::Component*>{&mapCaption, &scaleCaption, &scaleImportButton,
                                                                &mapImportButton, &mapFileLabel, &clearButton,
                                                                &okButton})
        addAndMakeVisible(child);

    setUpCaption(mapCaption, 24);
    setUpCaption(scaleCaption, 65);

    setUpButton(scaleImportButton, this, {96, 65, 88, 24});
    setUpButton(mapImportButton, this, {96, 24, 88, 24});

    mapFileLabel.setFont(plainFont15());
    mapFileLabel.setJustificationType(juce::Justification::centredLeft);
    mapFileLabel.setEditable(false, false, false);
    mapFileLabel.setColour(juce::Label::backgroundColourId, juce::Colour(0x49666666));
    mapFileLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    mapFileLabel.setColour(juce::Label::outlineColourId, juce::Colour(0xff222222));
    mapFileLabel.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    mapFileLabel.setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    mapFileLabel.setColour(juce::TextEditor::highlightColourId, juce::Colour(0x69999999));
    mapFileLabel.setBounds(200, 24, 160, 24);

    setUpButton(clearButton, this, {376, 24, 62, 24});
    setUpButton(okButton, this, {368, 112, 94, 24});
    ui::setDefaultButton(okButton);

    auto* texts = CJQZResource::getInstance();
    scaleImportButton.setButtonText(texts->getString("CommonImport"));
    mapImportButton.setButtonText(texts->getString("CommonImport"));
    clearButton.setButtonText(texts->getString("CommonClear"));

    setSize(470, 144);
    // Fills the map-file label later on the message loop, through handleAsyncUpdate, once
    // construction has finished.
    triggerAsyncUpdate();
}

TuningImportComponent::~TuningImportComponent()
{
    // Drops any pending label refresh so it cannot run on a destroyed component.
    cancelPendingUpdate();
    setLookAndFeel(nullptr);
}

void TuningImportComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
}

void TuningImportComponent::handleAsyncUpdate()
{
    updateMapFileLabel();
}

void TuningImportComponent::updateMapFileLabel()
{
    mapFileLabel.setText(x47390_file::ScalaDataImporter::keyboardMapFileName, juce::dontSendNotification);
}

void TuningImportComponent::buttonClicked(juce::Button* button)
{
    if (button == &scaleImportButton)
    {
        // The hook may be empty, and it is only called when set.
        if (auto& import = ui::ShellServices::get().importScalaTuning)
            import();
    }
    else if (button == &mapImportButton)
    {
        if (auto& import = ui::ShellServices::get().importScalaKeyboardMap)
            import();
        // Refreshed right after the hook returns, whatever the import did, so the label follows
        // the importer's current file name.
        updateMapFileLabel();
    }
    else if (button == &clearButton)
    {
        x47390_file::ScalaDataImporter::resetKeyboardMapping();
        updateMapFileLabel();
    }
    else if (button == &okButton)
    {
        closeEnclosingDialog(*this, 1);
    }
}
