/*
 * Turns one key press on a live-set slot into the action it stands for. Each key is tested in turn
 * and the first match wins. A key that matches none gives the default action, whose kind is none,
 * so the caller knows the key is not the live set's.
 */
#include "ui/programs/FavoriteKeys.h"

namespace ui
{
FavoriteKeyAction resolveFavoriteKey(const juce::KeyPress& key, int bank, int slot, int numBanks, int numSlots)
{
    using Key = juce::KeyPress;
    // commandModifier is Cmd on macOS and Ctrl elsewhere, and the press must carry that modifier
    // alone, so Shift with Ctrl+C matches nothing.
    const auto ctrl = [&](char letter) { return key == Key(letter, juce::ModifierKeys::commandModifier, 0); };
    const auto move = [&](int bankStep, int slotStep)
    {
        // Each coordinate is clamped to the grid, so a step off an edge stays put: Up on bank 0,
        // slot 3 gives bank 0, slot 3, and Right on slot 7 of 8 stays on slot 7.
        return FavoriteKeyAction{FavoriteKeyAction::moveFocus, juce::jlimit(0, numBanks - 1, bank + bankStep),
                                 juce::jlimit(0, numSlots - 1, slot + slotStep)};
    };

    // The arrows are matched without modifiers, so an arrow held with Shift or Ctrl falls through
    // to none.
    if (key == Key(Key::leftKey))
        return move(0, -1);
    if (key == Key(Key::rightKey))
        return move(0, 1);
    if (key == Key(Key::upKey))
        return move(-1, 0);
    if (key == Key(Key::downKey))
        return move(1, 0);
    if (key == Key(Key::deleteKey) || key == Key(Key::backspaceKey))
        return {FavoriteKeyAction::clear};
    if (ctrl('c'))
        return {FavoriteKeyAction::takeToCopy};
    if (ctrl('x'))
        return {FavoriteKeyAction::takeToSwap};
    if (ctrl('v'))
        return {FavoriteKeyAction::put};
    if (key == Key(Key::escapeKey))
        return {FavoriteKeyAction::letGo};
    if (key == Key(Key::returnKey))
        return {FavoriteKeyAction::makeCurrent};
    return {};
}
} // namespace ui
