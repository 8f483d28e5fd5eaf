// Which keys of the main window open a menu or change the tab.
#include "ui/shell/MainWindowKeys.h"

#include <gtest/gtest.h>

using ui::MainWindowKeyAction;

// Checks each key against the four menu titles below; their order gives the menu index that an
// opening key returns.
TEST(MainWindowKeys, OpenMenusAndChangeTabs)
{
    const juce::StringArray titles{"File", "Edit", "MIDI", "Option"};
    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
              alt = juce::ModifierKeys::altModifier;
    // A default-constructed action is the "none" case, so its menu index is also what
    // resolveMainWindowKey must return when no key matches.
    const MainWindowKeyAction none, next{MainWindowKeyAction::nextTab}, previous{MainWindowKeyAction::previousTab};
    const auto menu = [](int index) { return MainWindowKeyAction{MainWindowKeyAction::openMenu, index}; };
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        MainWindowKeyAction action;
    };
    // F10 opens menu 0 only without modifiers. Alt with a title's letter matches either case and
    // still works with Shift added, but not with Ctrl. Tab changes tabs only together with Ctrl,
    // and PageUp and PageDown only with Ctrl alone.
    const Case cases[] = {
        {"F10", juce::KeyPress(juce::KeyPress::F10Key), menu(0)},
        {"Shift+F10 is the context menu's key", juce::KeyPress(juce::KeyPress::F10Key, shift, 0), none},
        {"Ctrl+F10", juce::KeyPress(juce::KeyPress::F10Key, ctrl, 0), none},
        {"Alt+F", juce::KeyPress('f', alt, 0), menu(0)},
        {"Alt+F as the server gives it", juce::KeyPress('F', alt, 0), menu(0)},
        {"Alt+E", juce::KeyPress('e', alt, 0), menu(1)},
        {"Alt+M", juce::KeyPress('m', alt, 0), menu(2)},
        {"Alt+O", juce::KeyPress('o', alt, 0), menu(3)},
        {"Alt+Shift+O", juce::KeyPress('O', alt | shift, 0), menu(3)},
        {"Alt and no title's letter", juce::KeyPress('x', alt, 0), none},
        {"Ctrl+Alt+F", juce::KeyPress('f', ctrl | alt, 0), none},
        {"F alone is typed", juce::KeyPress('f'), none},
        {"Ctrl+F", juce::KeyPress('f', ctrl, 0), none},
        {"Ctrl+Tab", juce::KeyPress(juce::KeyPress::tabKey, ctrl, 0), next},
        {"Ctrl+Shift+Tab", juce::KeyPress(juce::KeyPress::tabKey, ctrl | shift, 0), previous},
        {"Ctrl+PageDown", juce::KeyPress(juce::KeyPress::pageDownKey, ctrl, 0), next},
        {"Ctrl+PageUp", juce::KeyPress(juce::KeyPress::pageUpKey, ctrl, 0), previous},
        {"Tab moves the focus", juce::KeyPress(juce::KeyPress::tabKey), none},
        {"Shift+Tab", juce::KeyPress(juce::KeyPress::tabKey, shift, 0), none},
        {"Alt+Tab is the window manager's", juce::KeyPress(juce::KeyPress::tabKey, alt, 0), none},
        {"PageDown pages the list", juce::KeyPress(juce::KeyPress::pageDownKey), none},
        {"Ctrl+Shift+PageDown", juce::KeyPress(juce::KeyPress::pageDownKey, ctrl | shift, 0), none},
        {"Ctrl+Alt+PageUp", juce::KeyPress(juce::KeyPress::pageUpKey, ctrl | alt, 0), none},
    };
    // Kind and menu index are compared separately, so a "none" result with a stray index still
    // fails.
    for (const auto& entry : cases)
    {
        const auto action = ui::resolveMainWindowKey(entry.key, titles);
        EXPECT_EQ(action.kind, entry.action.kind) << entry.what;
        EXPECT_EQ(action.menuIndex, entry.action.menuIndex) << entry.what;
    }

    // Without a menu bar there is nothing for F10 to open.
    EXPECT_EQ(ui::resolveMainWindowKey(juce::KeyPress(juce::KeyPress::F10Key), {}).kind, MainWindowKeyAction::none);
}

// findMenuMnemonic returns the position of the first Latin letter or digit, or -1 when there is
// none.
TEST(MainWindowKeys, AMenuOpensWithTheFirstLatinLetterOrDigitOfItsTitle)
{
    const juce::String japaneseFile = juce::String::fromUTF8("ファイル");
    struct Case
    {
        juce::String title;
        int mnemonic;
    };
    // "  Edit" gives 2 and "(Option)" gives 1. The four Japanese characters followed by "(F)" put
    // the "F" at position 5.
    const Case cases[] = {
        {"File", 0}, {"MIDI", 0}, {"  Edit", 2}, {"(Option)", 1}, {"2nd", 0}, {japaneseFile, -1},
        {japaneseFile + "(F)", 5}, {"", -1}, {"...", -1},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ui::findMenuMnemonic(entry.title), entry.mnemonic) << entry.title;

    // Two titles with one letter: the first of them opens.
    const juce::StringArray titles{japaneseFile, "Format", "File"};
    const auto action = ui::resolveMainWindowKey(juce::KeyPress('f', juce::ModifierKeys::altModifier, 0), titles);
    EXPECT_EQ(action.kind, MainWindowKeyAction::openMenu);
    EXPECT_EQ(action.menuIndex, 1);
}
