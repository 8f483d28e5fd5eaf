/*
 * Builds the about panel. The constructor fills in the version label and loads the picture, paint
 * draws the picture over black, and a press anywhere ends the enclosing dialog.
 */
#include "ui/dialogs/AboutComponent.h"

#include "settings/ApplicationInfo.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ImageLibrary.h"

AboutComponent::AboutComponent()
{
    // The running application's version wins; the constant is used only when no application
    // instance exists.
    juce::String version = x47390_application::applicationVersion;
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        version = application->getApplicationVersion();

    versionLabel.setText("version: " + version, juce::dontSendNotification);
    versionLabel.setJustificationType(juce::Justification::centredRight);
    versionLabel.setEditable(false, false, false);
    versionLabel.setColour(juce::Label::textColourId, juce::Colour(0xffffffff));
    auto* fonts = ui::FontLibrary::getInstance();
    versionLabel.setFont(fonts->makeFont(fonts->defaultTypefaceName, 15.0f));
    versionLabel.setBounds(344, 368, 246, 24);
    versionLabel.setInterceptsMouseClicks(false, false); // a click on the version closes the box too
    addAndMakeVisible(versionLabel);

    aboutImage = ui::getImage("AboutPicture");
    setSize(600, 400);
}

AboutComponent::~AboutComponent() = default;

void AboutComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff000000));
    // Drawn into a 600 x 400 area at the top left, whatever the component's size.
    g.drawImage(aboutImage, getLocalBounds().withSize(600, 400).toFloat());
}

void AboutComponent::mouseDown(const juce::MouseEvent&)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(0);
}
