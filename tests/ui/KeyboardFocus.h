#pragma once

#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
// Gives a component on the screen the keyboard, as a window manager and a click would: its window first, then the
// component. No window manager runs here, and another test's window on the shared display may take the keyboard
// meanwhile: tries again until the component has it.
inline bool giveKeyboardFocus(juce::Component& component)
{
    return testsupport::runMessageLoopUntil(
        [&]
        {
            auto* peer = component.getPeer();
            if (peer == nullptr)
                return false;
            if (!peer->isFocused())
            {
                peer->grabFocus();
                return false;
            }
            if (!component.hasKeyboardFocus(true))
                component.grabKeyboardFocus();
            return component.hasKeyboardFocus(true);
        });
}
} // namespace uitest
