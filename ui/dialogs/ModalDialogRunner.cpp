#include "ui/dialogs/ModalDialogRunner.h"

#include "platform/loop/EventLoop.h"
#include "platform/system/DialogWindowHints.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/DialogKeyboard.h"
#include "ui/kit/ImageLibrary.h"

#include <exception>

namespace ui
{
namespace
{
ModalDialogScript& script()
{
    static ModalDialogScript instance;
    return instance;
}

// Put on the desktop once, at its final size. A window that the toolkit sizes anew before a busy window manager
// has taken it can be shown at its first size (with room for the toolkit's own title bar) and stay so. It is not
// kept above other programs' windows: the toolkit's own dialogs are whenever a tooltip happens to show.
// Escape and the close ask only for the dialog's end, as its buttons do: the window stays until the modal loop has
// handed the keyboard back. Hidden at once, it would leave the keyboard with nobody (the X server gives it to the
// root window) until then, and the keys typed meanwhile were lost.
class ModalDialogWindow : public juce::DialogWindow
{
public:
    ModalDialogWindow(const juce::String& title, juce::Colour background, bool escapeKeyCloses)
        : juce::DialogWindow(title, background, escapeKeyCloses, false), escapeCloses(escapeKeyCloses)
    {
    }

    void closeButtonPressed() override { exitModalState(0); }

protected:
    bool escapeKeyPressed() override
    {
        if (!escapeCloses)
            return false;
        exitModalState(0);
        return true;
    }

private:
    const bool escapeCloses;
};
} // namespace

int runModalDialog(juce::Component& content, const juce::String& title, juce::Colour background,
                   bool escapeKeyCloses, bool resizable)
{
    if (script())
        return script()(content, title);
    ModalDialogWindow window(title, background, escapeKeyCloses);
    // The window manager draws the title bar, as on every other window of the program.
    window.setUsingNativeTitleBar(true);
    window.setResizable(resizable, false);
    window.setContentNonOwned(&content, true);
    window.centreWithSize(window.getWidth(), window.getHeight());
    window.addToDesktop();
    markAsDialogWindow(window);
    DialogKeyboard keyboard(window, content);
    return platform::runModalLoop(window, [&keyboard] { keyboard.focusFirstControl(); });
}

void markAsDialogWindow(juce::Component& window, bool closable)
{
    platform::setDialogWindowHints(window, platform::findDialogOwner(window), closable);
    // The window manager shows the program's icon on the dialog's frame and in its window lists, as on the
    // main window's.
    if (auto* peer = window.getPeer())
        peer->setIcon(getImage("ApplicationIcon"));
}

void endEnclosingDialog(juce::Component& content, int result)
{
    if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

ScopedModalDialog::ScopedModalDialog() { ModalDialogState::getInstance()->beginModal(alreadyOpen); }

ScopedModalDialog::~ScopedModalDialog()
{
    const bool unwinding = std::uncaught_exceptions() > 0;
    if (auto* state = ModalDialogState::getInstanceWithoutCreating())
        state->endModal(alreadyOpen && !unwinding);
}

void setModalDialogScript(ModalDialogScript newScript) { script() = std::move(newScript); }
} // namespace ui
