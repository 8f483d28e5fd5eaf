/*
 * Creates the debug window on demand through its manager, and its close button asks the manager to
 * delete it on a later turn of the event loop.
 */
#include "ui/dialogs/DebugWindow.h"

#include "ui/kit/ImageLibrary.h"
#include "ui/kit/ShellServices.h"

namespace x47390_debug
{
DebugWindow::DebugWindow()
    : juce::DocumentWindow("Debug Window", juce::Colour(0xffffffff), juce::DocumentWindow::closeButton, true)
{
    setContentOwned(new DebugMainComponent(), true);
    ui::ShellServices::addCommandKeys(*this);
    setUsingNativeTitleBar(false);
    setVisible(true);
    setResizable(true, false);
    // Window lists show it with the program's icon, as its other windows.
    if (auto* peer = getPeer())
        peer->setIcon(ui::getImage("ApplicationIcon"));
}

void DebugWindow::closeButtonPressed() { DebugWindowManager::getInstance()->closeDebugWindow(); }

DebugWindowManager::~DebugWindowManager()
{
    // Any pending close is dropped before the window is deleted here.
    cancelPendingUpdate();
    window.reset();
}

void DebugWindowManager::openDebugWindow()
{
    // A second call while the window is open does nothing.
    if (window == nullptr)
        window = std::make_unique<DebugWindow>();
}
} // namespace x47390_debug
