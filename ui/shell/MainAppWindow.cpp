/*
 * Runs the main document window. It builds its content and look-and-feel, keeps the title in step
 * with the library file and the edited flag, and records its bounds on every move and resize so
 * the destructor can write them to the preferences. The manager sets afterFirstPaint;
 * paintOverChildren posts it once and clears it.
 */
#include "ui/shell/MainAppWindow.h"

#include "platform/system/FileNameBytes.h"
#include "settings/CJQZResource.h"
#include "settings/PreferencesData.h"
#include "ui/shell/MainComponent.h"
#include "ui/shell/TooltipWindowManager.h"

#include <utility>

MainAppWindow::MainAppWindow(const juce::String& name)
    : juce::DocumentWindow(name, juce::Colour(0xff111111), juce::DocumentWindow::allButtons, true)
{
    setLookAndFeel(&ownLookAndFeel);
    // True: the window is sized to fit the new content.
    setContentOwned(new MainComponent(), true);
}

MainAppWindow::~MainAppWindow()
{
    auto* preferences = x47390_preferences::PreferencesData::getInstance();
    // The bounds last recorded by moved, resized or rememberBounds are what get stored.
    preferences->setIntValue("MainWindowPositionX", remembered.getX());
    preferences->setIntValue("MainWindowPositionY", remembered.getY());
    preferences->setIntValue("MainWindowWidth", remembered.getWidth());
    preferences->setIntValue("MainWindowHeight", remembered.getHeight());

    if (auto* fileStatus = application::LastSavedFileStatus::getInstanceWithoutCreating())
        fileStatus->removeListener(this);
    if (auto* editStatus = application::DataEditStatus::getInstanceWithoutCreating())
        editStatus->removeListener(this);

    if (auto* tooltips = x47390_ui::TooltipWindowManager::getInstanceWithoutCreating())
        tooltips->deleteTooltipWindow();

    // The content goes first. The look-and-feel is dropped last so the window no longer refers to
    // ownLookAndFeel, a member destroyed after this body.
    clearContentComponent();
    setMenuBar(nullptr);
    setLookAndFeel(nullptr);
}

void MainAppWindow::paintOverChildren(juce::Graphics& g)
{
    juce::DocumentWindow::paintOverChildren(g);
    // Posted: the drawing is put on the screen before it is called.
    if (afterFirstPaint)
        juce::MessageManager::callAsync(std::exchange(afterFirstPaint, nullptr));
}

void MainAppWindow::resized()
{
    juce::DocumentWindow::resized();
    remembered = getBounds();
}

void MainAppWindow::moved()
{
    juce::DocumentWindow::moved();
    remembered = getBounds();
}

void MainAppWindow::closeButtonPressed()
{
    // The window is not deleted here; closing becomes a quit request to the application, if one
    // exists.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void MainAppWindow::dataEditStatusChanged(const bool&) { updateTitle(); }

void MainAppWindow::lastSavedFileChanged(const juce::File&) { updateTitle(); }

juce::String MainAppWindow::makeTitle(const juce::File& file, bool edited)
{
    auto* resource = CJQZResource::getInstance();
    const auto path = file.getFullPathName();
    const auto filePart = path.isEmpty() ? resource->getString("CommonUntitledFileName")
                                         : platform::displayedFileName(path.fromLastOccurrenceOf("/", false, false));
    auto title = resource->getString("CommonApplicationName") + " - " + filePart;
    if (edited)
        title += resource->getString("CommonWindowTitleModified");
    return title;
}

void MainAppWindow::updateTitle()
{
    // Reads both statuses afresh, so either listener callback produces the same full title.
    setName(makeTitle(application::LastSavedFileStatus::getInstance()->getFile(),
                      application::DataEditStatus::getInstance()->isEdited()));
}

void MainAppWindow::focusGained(FocusChangeType)
{
    // The window is handed the keyboard when it becomes active again: it goes on to the page at once, so that
    // a key pressed right after reaches the page and is not lost on the window.
    if (auto* main = dynamic_cast<MainComponent*>(getContentComponent());
        main != nullptr && !isCurrentlyBlockedByAnotherModalComponent())
        main->focusCurrentPage();
}

void MainAppWindow::rememberBounds(juce::Rectangle<int> bounds) { remembered = bounds; }
