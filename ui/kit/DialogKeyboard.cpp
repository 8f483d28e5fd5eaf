/*
 * Handles dialog keyboard input: Return, Space, Tab, Shift-Tab and Escape. Buttons are tagged with
 * property flags for the default and escape roles, and the dialog body is tagged so painters can
 * tell dialog buttons apart. A DialogKeyboard listens for key presses on the window and for
 * desktop focus changes. It finds buttons by walking the body's tree at each use, so buttons added
 * later are picked up. Visibility is checked only up to the body, so it works before the dialog is
 * on screen.
 */
#include "ui/kit/DialogKeyboard.h"

namespace ui
{
namespace
{
// These roles live in each component's properties, so any component can carry them without
// subclassing.
const juce::Identifier defaultRole("dialogDefaultButton");
const juce::Identifier escapeRole("dialogEscapeButton");
const juce::Identifier dialogRole("dialogBody");

// Shown and enabled as far as the body goes: the body itself may not be on the screen yet.
bool isUsableWithin(const juce::Component& component, const juce::Component& body)
{
    if (!component.isEnabled())
        return false;
    // The walk stops at the body, so a hidden body or its hidden parents do not make a control
    // unusable.
    for (auto* c = &component; c != nullptr && c != &body; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

template <class Visit>
void forEachButton(juce::Component& root, Visit&& visit)
{
    // The walk is depth-first in child order and includes the root itself, so a button's own
    // children are visited too.
    if (auto* button = dynamic_cast<juce::Button*>(&root))
        visit(*button);
    for (auto* child : root.getChildren())
        forEachButton(*child, visit);
}

bool isInDialogBody(const juce::Button& button)
{
    // The search starts at the parent, so a marked body that is itself a button does not count for
    // itself.
    for (auto* c = button.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if ((bool) c->getProperties().getWithDefault(dialogRole, false))
            return true;
    return false;
}

juce::Button* findUsableButton(juce::Component& body, const juce::Identifier& role)
{
    juce::Button* found = nullptr;
    forEachButton(body,
                  [&](juce::Button& button)
                  {
                      // Only the first match in walk order is kept. If two buttons carry a role,
                      // the earlier one in the tree wins.
                      if (found == nullptr && (bool) button.getProperties().getWithDefault(role, false) &&
                          isUsableWithin(button, body))
                          found = &button;
                  });
    return found;
}
} // namespace

void setDefaultButton(juce::Button& button)
{
    button.getProperties().set(defaultRole, true);
    // The repaint makes the default mark appear without waiting for another redraw.
    button.repaint();
}

void setEscapeButton(juce::Button& button, bool pressedByEscape)
{
    button.getProperties().set(escapeRole, pressedByEscape);
}

bool isDefaultButton(const juce::Component& component)
{
    return (bool) component.getProperties().getWithDefault(defaultRole, false);
}

void markDialogBody(juce::Component& body) { body.getProperties().set(dialogRole, true); }

bool showsFocusRing(const juce::Button& button)
{
    return button.hasKeyboardFocus(false) && isInDialogBody(button);
}

bool showsDefaultButtonMark(const juce::Button& button)
{
    // The mark shows only while no button in the same top-level window holds the focus. Once one
    // does, that button's ring marks what Return will press.
    if (!isDefaultButton(button) || !button.isEnabled() || !isInDialogBody(button))
        return false;
    auto* focused = dynamic_cast<juce::Button*>(juce::Component::getCurrentlyFocusedComponent());
    return focused == nullptr || focused->getTopLevelComponent() != button.getTopLevelComponent();
}

DialogKeyboard::DialogKeyboard(juce::Component& dialogWindow, juce::Component& dialogBody)
    : window(&dialogWindow), body(dialogBody)
{
    // The body is marked before anything else, so its buttons paint the dialog marks from the
    // first frame. The key and focus listeners added here are removed again in the destructor.
    markDialogBody(body);
    window->addKeyListener(this);
    juce::Desktop::getInstance().addFocusChangeListener(this);
    // One-line fields would keep Return and Escape to themselves; in a dialog they answer it.
    std::function<void(juce::Component&)> releaseKeys = [&releaseKeys](juce::Component& component)
    {
        // Editors that start a new line on Return keep their keys; only single-line fields hand
        // Return and Escape on to the dialog.
        if (auto* editor = dynamic_cast<juce::TextEditor*>(&component);
            editor != nullptr && !editor->getReturnKeyStartsNewLine())
            editor->setEscapeAndReturnKeysConsumed(false);
        for (auto* child : component.getChildren())
            releaseKeys(*child);
    };
    releaseKeys(body);
}

DialogKeyboard::~DialogKeyboard()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // The window may already be gone when the keyboard is destroyed, so the key listener is
    // removed only if it still exists.
    if (window != nullptr)
        window->removeKeyListener(this);
}

bool pressEscapeButton(juce::Component& body)
{
    auto* button = findUsableButton(body, escapeRole);
    if (button == nullptr)
        return false;
    button->triggerClick();
    return true;
}

juce::Button* DialogKeyboard::getFocusedButton() const
{
    auto* button = dynamic_cast<juce::Button*>(juce::Component::getCurrentlyFocusedComponent());
    // A focused button outside this body, or one that is hidden or disabled within it, is treated
    // as no focus at all.
    return button != nullptr && body.isParentOf(button) && isUsableWithin(*button, body) ? button : nullptr;
}

void DialogKeyboard::focusFirstControl()
{
    // The user's first keys are what the dialog asks for: text, where it has a field for it.
    for (auto* component : juce::KeyboardFocusTraverser().getAllComponents(&body))
        if (auto* field = dynamic_cast<juce::TextEditor*>(component);
            field != nullptr && !field->isReadOnly() && isUsableWithin(*field, body))
        {
            field->grabKeyboardFocus();
            return;
        }
    // When there is no editable field, the default button takes focus. If there is none of either,
    // the focus stays where it was.
    if (auto* button = findUsableButton(body, defaultRole))
        button->grabKeyboardFocus();
}

bool DialogKeyboard::moveFocus(bool forwards)
{
    std::vector<juce::Component*> order;
    // The order is the toolkit's traversal order, filtered to components that want the keyboard.
    for (auto* component : juce::KeyboardFocusTraverser().getAllComponents(&body))
        if (component->getWantsKeyboardFocus())
            order.push_back(component);
    if (order.empty())
        return false;

    const auto indexOf = [&order](const juce::Component* component) -> int
    {
        for (size_t i = 0; i < order.size(); ++i)
            if (component != nullptr && (order[i] == component || order[i]->isParentOf(component)))
                return (int) i;
        return -1;
    };
    // The search matches either the focused component or an entry that contains it. With nothing
    // focused, the default button's place is used as the starting point.
    int current = indexOf(juce::Component::getCurrentlyFocusedComponent());
    if (current < 0)
        current = indexOf(findUsableButton(body, defaultRole));
    const int count = (int) order.size();
    // Moving backwards adds count - 1 to avoid a negative remainder. For example, with 4 entries,
    // going back from 0 gives 3, and going forward from 3 wraps to 0. With no starting point,
    // forward goes to the first entry and back to the last.
    int next = current < 0 ? (forwards ? 0 : count - 1) : (current + (forwards ? 1 : count - 1)) % count;
    order[(size_t) next]->grabKeyboardFocus();
    return true;
}

DialogKeyboard::KeyAction DialogKeyboard::getKeyAction(int keyCode, juce::ModifierKeys modifiers)
{
    // Any Ctrl, Alt or Command chord is left to menus and shortcuts. Shift changes only Tab.
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return KeyAction::none;
    if (keyCode == juce::KeyPress::returnKey)
        return KeyAction::pressFocusedOrDefault;
    if (keyCode == juce::KeyPress::spaceKey)
        return KeyAction::pressFocused;
    if (keyCode == juce::KeyPress::tabKey)
        return modifiers.isShiftDown() ? KeyAction::focusPrevious : KeyAction::focusNext;
    if (keyCode == juce::KeyPress::escapeKey)
        return KeyAction::pressEscapeButton;
    return KeyAction::none;
}

bool DialogKeyboard::handleKey(const juce::KeyPress& key)
{
    switch (getKeyAction(key.getKeyCode(), key.getModifiers()))
    {
    case KeyAction::pressFocusedOrDefault:
    {
        auto* button = getFocusedButton();
        if (button == nullptr)
            button = findUsableButton(body, defaultRole);
        if (button != nullptr)
        {
            button->triggerClick();
            return true;
        }
        // A dialog without buttons (the about box) is only read: Return closes it, as Escape does.
        bool hasButtons = false;
        forEachButton(body, [&hasButtons](juce::Button&) { hasButtons = true; });
        // A dialog that has buttons but none usable or default ignores Return instead of closing.
        if (hasButtons || window == nullptr)
            return false;
        // The dialog closes with result 0, the same result that Escape gives where the escape
        // button ends with 0.
        window->exitModalState(0);
        return true;
    }
    case KeyAction::pressFocused:
    {
        auto* button = getFocusedButton();
        if (button == nullptr)
            return false;
        button->triggerClick();
        return true;
    }
    case KeyAction::focusNext:
        return moveFocus(true);
    case KeyAction::focusPrevious:
        return moveFocus(false);
    case KeyAction::pressEscapeButton:
        return pressEscapeButton(body);
    case KeyAction::none:
        break;
    }
    return false;
}

void DialogKeyboard::globalFocusChanged(juce::Component* focused)
{
    // When the window itself takes the focus, such as on opening, the focus is moved onto the
    // first field or the default button.
    if (window != nullptr && focused == window.getComponent())
        focusFirstControl();
    // Every focus change can switch between the default mark and a focus ring, so all default
    // buttons are repainted.
    forEachButton(body,
                  [](juce::Button& button)
                  {
                      if (isDefaultButton(button))
                          button.repaint();
                  });
}
} // namespace ui
