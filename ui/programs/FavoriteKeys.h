#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// What a key does on the live-set slot that has the keyboard; each stands for something the mouse does there.
// The arrows go to the next slot in their direction (as the pointer does), Delete and Backspace empty the slot (a
// double-click), Ctrl+C and Ctrl+X take the slot as a drag of it does, to copy or to swap it, and Ctrl+V puts down
// what was taken (the drop), or with nothing taken the program selected in the program table (a drop of its rows);
// Escape lets a taken slot go. Return makes the slot's program the current program.
struct FavoriteKeyAction
{
    enum Kind
    {
        none,
        moveFocus,
        clear,
        takeToCopy,
        takeToSwap,
        put,
        letGo,
        makeCurrent
    };

    Kind kind = none;
    // With moveFocus: the slot the keyboard goes to, the same one at the edge of the live set.
    int bank = -1;
    int slot = -1;
};

FavoriteKeyAction resolveFavoriteKey(const juce::KeyPress& key, int bank, int slot, int numBanks, int numSlots);
} // namespace ui
