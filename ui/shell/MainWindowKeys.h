#pragma once

#include "ui/kit/MenuMnemonic.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// What a key does in the main window besides the commands' own keys: F10 opens the first menu, Alt and a menu's
// letter that menu; Ctrl+Tab and Ctrl+PageDown go to the next tab, Ctrl+Shift+Tab and Ctrl+PageUp to the one
// before.
struct MainWindowKeyAction
{
    enum Kind
    {
        none,
        openMenu,
        nextTab,
        previousTab
    };

    Kind kind = none;
    int menuIndex = -1; // with openMenu
};

MainWindowKeyAction resolveMainWindowKey(const juce::KeyPress& key, const juce::StringArray& menuTitles);
} // namespace ui
