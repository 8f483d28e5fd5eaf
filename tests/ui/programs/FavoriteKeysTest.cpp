// What each key does on the live-set slot that has the keyboard.
#include "ui/programs/FavoriteKeys.h"

#include <gtest/gtest.h>

using ui::FavoriteKeyAction;

// Every case asks resolveFavoriteKey what one key does on one slot and compares only the kind of
// action, plus the target bank and slot when the kind is moveFocus; keys the slot must leave alone
// expect the default action, so Tab, Ctrl+Tab, Ctrl+Z and Ctrl+K go on to the window and the
// commands.
TEST(FavoriteKeys, EachKeyDoesWhatTheMouseDoesOnASlot)
{
    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
              alt = juce::ModifierKeys::altModifier;
    using Key = juce::KeyPress;
    // Builds the expected moveFocus action; at an edge the target is the slot itself, so Left from
    // bank 2 slot 0 expects to(2, 0) and the keyboard stays put rather than wrapping to another
    // bank.
    const auto to = [](int bank, int slot) { return FavoriteKeyAction{FavoriteKeyAction::moveFocus, bank, slot}; };
    const FavoriteKeyAction none;
    struct Case
    {
        const char* what;
        Key key;
        int bank, slot;
        FavoriteKeyAction action;
    };
    // Ctrl+C appears twice, with 'c' and with 'C' as key code, and both expect takeToCopy, so the
    // letter's case must not matter; any extra Shift or Alt on an arrow, Delete or Ctrl+V expects
    // the default action instead.
    const Case cases[] = {
        {"Right", Key(Key::rightKey), 1, 3, to(1, 4)},
        {"Left", Key(Key::leftKey), 1, 3, to(1, 2)},
        {"Up", Key(Key::upKey), 1, 3, to(0, 3)},
        {"Down", Key(Key::downKey), 1, 3, to(2, 3)},
        {"Left at the start of a bank stays", Key(Key::leftKey), 2, 0, to(2, 0)},
        {"Right at the end of a bank stays", Key(Key::rightKey), 2, 7, to(2, 7)},
        {"Up in bank A stays", Key(Key::upKey), 0, 5, to(0, 5)},
        {"Down in bank D stays", Key(Key::downKey), 3, 5, to(3, 5)},
        {"Shift+Right selects nothing", Key(Key::rightKey, shift, 0), 1, 3, none},
        {"Alt+Left", Key(Key::leftKey, alt, 0), 1, 3, none},
        {"Delete empties", Key(Key::deleteKey), 0, 0, {FavoriteKeyAction::clear}},
        {"Backspace empties", Key(Key::backspaceKey), 0, 0, {FavoriteKeyAction::clear}},
        {"Shift+Delete", Key(Key::deleteKey, shift, 0), 0, 0, none},
        {"Ctrl+C takes to copy", Key('c', ctrl, 0), 0, 0, {FavoriteKeyAction::takeToCopy}},
        {"Ctrl+C as the server gives it", Key('C', ctrl, 0), 0, 0, {FavoriteKeyAction::takeToCopy}},
        {"Ctrl+X takes to swap", Key('x', ctrl, 0), 0, 0, {FavoriteKeyAction::takeToSwap}},
        {"Ctrl+V puts", Key('v', ctrl, 0), 0, 0, {FavoriteKeyAction::put}},
        {"Ctrl+Shift+V", Key('v', ctrl | shift, 0), 0, 0, none},
        {"V alone", Key('v'), 0, 0, none},
        {"Escape lets go", Key(Key::escapeKey), 0, 0, {FavoriteKeyAction::letGo}},
        {"Return makes current", Key(Key::returnKey), 0, 0, {FavoriteKeyAction::makeCurrent}},
        {"Tab moves on through the window", Key(Key::tabKey), 0, 0, none},
        {"Ctrl+Z is the commands'", Key('z', ctrl, 0), 0, 0, none},
        {"Ctrl+K is the commands'", Key('k', ctrl, 0), 0, 0, none},
        {"Ctrl+Tab changes the tab", Key(Key::tabKey, ctrl, 0), 0, 0, none},
    };
    for (const auto& entry : cases)
    {
        // The grid passed is 4 banks of 8 slots, which puts the edges at bank 0, bank 3, slot 0
        // and slot 7 that the staying cases rely on.
        const auto action = ui::resolveFavoriteKey(entry.key, entry.bank, entry.slot, 4, 8);
        EXPECT_EQ(action.kind, entry.action.kind) << entry.what;
        // Bank and slot are compared only for moveFocus; the other expected actions leave them at
        // their defaults, so comparing them there would test nothing the key decides.
        if (entry.action.kind == FavoriteKeyAction::moveFocus)
        {
            EXPECT_EQ(action.bank, entry.action.bank) << entry.what;
            EXPECT_EQ(action.slot, entry.action.slot) << entry.what;
        }
    }
}
