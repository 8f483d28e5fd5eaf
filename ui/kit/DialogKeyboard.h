#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The button a dialog's Return presses while the focus is on no other button; it wears the default mark then.
void setDefaultButton(juce::Button& button);
// A button Escape presses (Cancel) while it shows and is enabled.
void setEscapeButton(juce::Button& button, bool pressedByEscape = true);
bool isDefaultButton(const juce::Component& component);
// Presses the body's usable escape button, as Escape does; false when there is none.
bool pressEscapeButton(juce::Component& body);

// Buttons inside a dialog body show where the keyboard is; elsewhere the program's look stays as it is.
void markDialogBody(juce::Component& body);

// Whether the button draws the focus ring: it is in a dialog body and has the keyboard focus.
bool showsFocusRing(const juce::Button& button);
// Whether it draws the default mark instead: it is the default button of a dialog body, and no button of its
// window has the focus, so Return presses it.
bool showsDefaultButtonMark(const juce::Button& button);

// The keys of a modal window around a dialog body, as desktop dialogs answer them: Return presses the focused
// button, else the default one; Space presses the focused button; Tab and Shift+Tab move the focus round the
// controls; Escape presses the escape button. Keys the body's controls use themselves stay theirs, except that
// one-line text fields pass Return and Escape on. The first text field the user may edit, else the default
// button, takes the focus whenever the window itself would. Lives no longer than the body; the window may go
// first.
class DialogKeyboard : private juce::KeyListener, private juce::FocusChangeListener
{
public:
    DialogKeyboard(juce::Component& window, juce::Component& body);
    ~DialogKeyboard() override;

    // What a key asks of the dialog, by its code and modifiers alone; with Ctrl or Alt a key is never the
    // dialog's.
    enum class KeyAction
    {
        none,
        pressFocusedOrDefault, // Return
        pressFocused,          // Space
        focusNext,             // Tab
        focusPrevious,         // Shift+Tab
        pressEscapeButton      // Escape
    };
    static KeyAction getKeyAction(int keyCode, juce::ModifierKeys modifiers);

    // What a key pressed in the window does; true when it was used.
    bool handleKey(const juce::KeyPress& key);
    void focusFirstControl();

private:
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override { return handleKey(key); }
    void globalFocusChanged(juce::Component* focused) override;

    juce::Button* getFocusedButton() const;
    bool moveFocus(bool forwards);

    juce::Component::SafePointer<juce::Component> window;
    juce::Component& body;

    JUCE_DECLARE_NON_COPYABLE(DialogKeyboard)
};
} // namespace ui
