#include "ui/presets/PresetWindow.h"

#include "settings/CJQZResource.h"
#include "settings/PreferencesData.h"
#include "ui/kit/ShellServices.h"
#include "ui/presets/PresetWindowManager.h"
#include "ui/shell/MainWindowManager.h"

#include <utility>

namespace x47390_ui
{
PresetWindow::PresetWindow()
    : juce::DocumentWindow(CJQZResource::getInstance()->getString("PresetWindowTitle"), juce::Colour(0xffffffff),
                           juce::DocumentWindow::closeButton, true)
{
    // A key that the list does not take works as in the main window: Ctrl+S saves, Ctrl+Z undoes...
    ui::ShellServices::addCommandKeys(*this);
}

PresetWindow::~PresetWindow()
{
    auto* preferences = x47390_preferences::PreferencesData::getInstance();
    preferences->setIntValue("PresetWindowPositionX", lastBounds.getX());
    preferences->setIntValue("PresetWindowPositionY", lastBounds.getY());
    preferences->setIntValue("PresetWindowWidth", lastBounds.getWidth());
    preferences->setIntValue("PresetWindowHeight", lastBounds.getHeight());
    clearContentComponent();
}

void PresetWindow::paintOverChildren(juce::Graphics& g)
{
    juce::DocumentWindow::paintOverChildren(g);
    if (!std::exchange(drawn, true))
        MainWindowManager::getInstance()->anotherWindowDrawn();
}

void PresetWindow::resized()
{
    juce::DocumentWindow::resized();
    lastBounds = getBounds();
}

void PresetWindow::moved()
{
    juce::DocumentWindow::moved();
    lastBounds = getBounds();
}

// The window must not delete itself inside its own callback.
void PresetWindow::closeButtonPressed() { PresetWindowManager::getInstance()->triggerAsyncUpdate(); }
} // namespace x47390_ui
