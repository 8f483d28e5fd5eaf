/*
 * Maps a key press to a menu or tab action for the main window, using the menu titles to find
 * mnemonic letters; any other key yields none.
 */
#include "ui/shell/MainWindowKeys.h"

namespace ui
{
MainWindowKeyAction resolveMainWindowKey(const juce::KeyPress& key, const juce::StringArray& menuTitles)
{
    const auto mods = key.getModifiers();
    const bool ctrl = mods.isCtrlDown(), shift = mods.isShiftDown(), alt = mods.isAltDown();
    const int code = key.getKeyCode();

    // Only a bare F10 opens the first menu, and only if a menu exists.
    if (code == juce::KeyPress::F10Key && !ctrl && !shift && !alt)
        return menuTitles.isEmpty() ? MainWindowKeyAction{} : MainWindowKeyAction{MainWindowKeyAction::openMenu, 0};

    if (alt && !ctrl)
    {
        const auto typed = juce::CharacterFunctions::toLowerCase((juce::juce_wchar) code);
        for (int i = 0; i < menuTitles.size(); ++i)
        {
            const int at = findMenuMnemonic(menuTitles[i]);
            if (at >= 0 && juce::CharacterFunctions::toLowerCase(menuTitles[i][at]) == typed)
                return {MainWindowKeyAction::openMenu, i};
        }
        // Alt without a matching letter stops here rather than reaching the tab keys.
        return {};
    }

    if (ctrl && !alt)
    {
        if (code == juce::KeyPress::tabKey)
            return {shift ? MainWindowKeyAction::previousTab : MainWindowKeyAction::nextTab};
        // Shift only reverses Tab; shifted PageDown or PageUp give none.
        if (!shift && code == juce::KeyPress::pageDownKey)
            return {MainWindowKeyAction::nextTab};
        if (!shift && code == juce::KeyPress::pageUpKey)
            return {MainWindowKeyAction::previousTab};
    }
    return {};
}
} // namespace ui
