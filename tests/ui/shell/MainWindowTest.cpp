// The main window: where it opens, its title, its tabs and menu bar, and what it stores when it goes.
#include "app/ApplicationStartup.h"
#include "data/DataCenter.h"
#include "data/DataEditStatus.h"
#include "data/LastSavedFileStatus.h"
#include "data/TuningSelection.h"
#include "files/PresetFileManager.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/CJQZResource.h"
#include "settings/CurrentLanguageModel.h"
#include "settings/PreferencesData.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/KeyboardFocus.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/programs/ProgramPageTestSupport.h"
#include "tuning/TuningEditComponent.h"
#include "tuning/TuningPaneComponent.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/DebugWindow.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/DraggableTableListBox.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ImageTextButton.h"
#include "ui/kit/SelectedTabStatus.h"
#include "ui/kit/ShellServices.h"
#include "ui/presets/PresetWindowManager.h"
#include "ui/programs/FavoriteEditComponent.h"
#include "ui/programs/LeftPaneComponent.h"
#include "ui/programs/ProgramListComponent.h"
#include "ui/programs/ProgramListItemComponents.h"
#include "ui/programs/ProgramPaneComponent.h"
#include "ui/programs/SelectedProgramStatus.h"
#include "ui/shell/HeaderComponent.h"
#include "ui/shell/MainComponent.h"
#include "ui/shell/MainWindowManager.h"
#include "ui/shell/TooltipWindowManager.h"
#include "ui/units/UserUnitPaneComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

using x47390_ui::computeMainWindowPlacement;

TEST(MainWindowPlacement, FollowsTheStoredPositionAndHeight)
{
    struct Case
    {
        const char* what;
        int x, y, height;
        juce::Array<juce::Rectangle<int>> screens;
        juce::Rectangle<int> expected;
        bool centred;
    };
    const juce::Rectangle<int> screen(0, 0, 1280, 1024);
    const juce::Rectangle<int> second(1280, 0, 1920, 1080);
    const juce::Rectangle<int> current(0, 0, 872, 668);
    const Case cases[] = {
        // Centred 940 wide, as every later start places it, whatever the content's own width.
        {"first start", -1, -1, 668, {screen}, {170, 178, 940, 668}, true},
        {"negative x: centred, height kept", -20, 300, 700, {screen}, {170, 162, 940, 700}, true},
        {"negative y: centred, not clamped", 100, -1, 2000, {screen}, {170, -488, 940, 2000}, true},
        {"no usable height: the window's own", -1, -1, 0, {screen}, {170, 178, 940, 668}, true},
        {"stored position: 940 wide", 100, 50, 700, {screen}, {100, 50, 940, 700}, false},
        {"too tall", 100, 50, 2000, {screen}, {100, 50, 940, 1400}, false},
        {"too short", 100, 50, 100, {screen}, {100, 50, 940, 620}, false},
        {"off every screen", 5000, 3000, 700, {screen}, {340, 324, 940, 700}, false},
        {"a sliver left on screen", 1250, 100, 700, {screen}, {340, 100, 940, 700}, false},
        {"on the second screen", 1500, 100, 700, {screen, second}, {1500, 100, 940, 700}, false},
        {"second screen gone", 1500, 100, 700, {screen}, {340, 100, 940, 700}, false},
    };
    for (const auto& entry : cases)
    {
        const auto placement = computeMainWindowPlacement(entry.x, entry.y, entry.height, current, entry.screens, {});
        EXPECT_EQ(placement.bounds, entry.expected) << entry.what;
        EXPECT_EQ(placement.centred, entry.centred) << entry.what;
    }
}

TEST(MainWindowTitle, NamesTheFileAndTheEditedState)
{
    auto* texts = CJQZResource::getInstance();
    const auto name = texts->getString("CommonApplicationName");
    const auto untitled = texts->getString("CommonUntitledFileName");
    const auto modified = texts->getString("CommonWindowTitleModified");
    ASSERT_TRUE(name.isNotEmpty() && untitled.isNotEmpty() && modified.isNotEmpty());

    EXPECT_EQ(MainAppWindow::makeTitle({}, false), name + " - " + untitled);
    EXPECT_EQ(MainAppWindow::makeTitle(juce::File("/home/u/My Sounds.snvrlib"), false), name + " - My Sounds.snvrlib");
    EXPECT_EQ(MainAppWindow::makeTitle(juce::File("/home/u/My Sounds.snvrlib"), true),
              name + " - My Sounds.snvrlib" + modified);
}

namespace
{
// The state the window needs, as the start-up routine leaves it, in a fresh preferences folder.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", temp.file("config").getFullPathName().toRawUTF8(), 1);
        resetStores();
        initializeApplicationState();
    }

    void TearDown() override
    {
        x47390_ui::MainWindowManager::getInstance()->deleteMainWindow();
        application::DataEditStatus::getInstance()->setEdited(false);
        application::LastSavedFileStatus::getInstance()->setFile({});
        testsupport::drainMessageLoop();
        resetStores();
    }

    static void resetStores()
    {
        delete x47390_file::PresetFileManager::getInstanceWithoutCreating();
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
        delete ui::FontLibrary::getInstanceWithoutCreating();
    }

    static x47390_preferences::PreferencesData& preferences()
    {
        return *x47390_preferences::PreferencesData::getInstance();
    }

    static MainAppWindow& openWindow()
    {
        auto* manager = x47390_ui::MainWindowManager::getInstance();
        manager->createMainWindow("sonavire Sound Librarian");
        return *manager->getMainWindow();
    }

    // The window's main component; null when it has none.
    static MainComponent* getContent(MainAppWindow& window)
    {
        return dynamic_cast<MainComponent*>(window.getContentComponent());
    }

    testsupport::TemporaryFolder temp;
};

// Rows and columns of a picture holding pixels brighter than the background.
juce::Rectangle<int> lightPixelBounds(const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Rectangle<int> found;
    bool any = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.55f)
            {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                found = any ? found.getUnion(pixel) : pixel;
                any = true;
            }
    return found;
}
} // namespace

TEST_F(MainWindowTest, FirstStartCentresTheWindowWithoutLimitsAndStoresItsBoundsWhenItGoes)
{
    auto& window = openWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isUsingNativeTitleBar());
    EXPECT_TRUE(window.isResizable());
    EXPECT_EQ(window.getName(), "sonavire Sound Librarian - Untitled");
    ASSERT_NE(window.getMenuBarComponent(), nullptr);
    EXPECT_EQ(window.getMenuBarComponent()->getHeight(), 20);
    EXPECT_NE(x47390_ui::TooltipWindowManager::getInstance()->getTooltipWindow(), nullptr);
    EXPECT_GT(window.getConstrainer()->getMaximumHeight(), 1400); // no limits
    EXPECT_LT(window.getConstrainer()->getMinimumHeight(), 620);
    const auto centre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    EXPECT_LE(std::abs(window.getBounds().getCentreX() - centre.x), 1);
    EXPECT_LE(std::abs(window.getBounds().getCentreY() - centre.y), 1);

    const auto bounds = window.getBounds();
    x47390_ui::MainWindowManager::getInstance()->deleteMainWindow();
    EXPECT_EQ(preferences().getIntValue("MainWindowPositionX", -100), bounds.getX());
    EXPECT_EQ(preferences().getIntValue("MainWindowPositionY", -100), bounds.getY());
    EXPECT_EQ(preferences().getIntValue("MainWindowWidth", -100), bounds.getWidth());
    EXPECT_EQ(preferences().getIntValue("MainWindowHeight", -100), bounds.getHeight());
    EXPECT_EQ(x47390_ui::TooltipWindowManager::getInstance()->getTooltipWindow(), nullptr);
}

// The start reads the preset libraries once the main window has been drawn, so that the read's threads leave the
// first drawing alone; the libraries then come.
TEST_F(MainWindowTest, ThePresetLibrariesAreReadOnceTheWindowHasBeenDrawn)
{
    // Drawn with the window.
    struct Probe : juce::Component
    {
        void paint(juce::Graphics&) override { drawn = true; }
        bool drawn = false;
    } probe;
    // The start's read has been asked for already: what the layers connected is watched.
    bool drawnWhenBegun = false;
    const auto connected = x47390_file::PresetFileManager::deferReading;
    ASSERT_TRUE(connected);
    x47390_file::PresetFileManager::deferReading = [&](std::function<void()> begin)
    {
        connected(
            [&drawnWhenBegun, &probe, begin]
            {
                drawnWhenBegun = probe.drawn;
                begin();
            });
    };
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    libraries.clear();
    auto& window = openWindow();
    window.getContentComponent()->addAndMakeVisible(probe);
    probe.setBounds(0, 0, 10, 10);

    auto* presets = x47390_file::PresetFileManager::getInstance();
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !presets->isReadingPresetLibraries(); }));
    EXPECT_TRUE(drawnWhenBegun);
    EXPECT_EQ(libraries.getNumPresetData(), 1);
    x47390_file::PresetFileManager::deferReading = connected;

    // Asked once the window has been drawn, or with no window, it is called at once.
    auto* windows = x47390_ui::MainWindowManager::getInstance();
    int calls = 0;
    windows->callAfterFirstPaint([&calls] { ++calls; });
    EXPECT_EQ(calls, 1);
    windows->deleteMainWindow();
    windows->callAfterFirstPaint([&calls] { ++calls; });
    EXPECT_EQ(calls, 2);
}

// A main window that is not drawn (kept iconic, or covered whole at its start) holds the read up only until another
// window of the program is drawn: the preset window shown at start then fills in.
TEST_F(MainWindowTest, ThePresetWindowsDrawingLetsTheReadBeginWhileTheMainWindowIsNotDrawn)
{
    auto& window = openWindow();
    // What the window does at its first drawing, armed again below for a window that is not drawn.
    const auto atFirstDrawing = window.afterFirstPaint;
    auto* presets = x47390_file::PresetFileManager::getInstance();
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !presets->isReadingPresetLibraries(); }));
    window.setVisible(false);
    testsupport::drainMessageLoop();
    window.afterFirstPaint = atFirstDrawing;

    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    libraries.clear();
    presets->startReadingPresetLibraries(nullptr);
    testsupport::drainMessageLoop();
    ASSERT_TRUE(presets->isReadingPresetLibraries());

    x47390_ui::PresetWindowManager::getInstance()->showPresetWindow();
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !presets->isReadingPresetLibraries(); }));
    EXPECT_EQ(libraries.getNumPresetData(), 1);
    delete x47390_ui::PresetWindowManager::getInstanceWithoutCreating();
}

TEST_F(MainWindowTest, StoredPositionGivesAFixedWidthAndHeightLimits)
{
    preferences().setIntValue("MainWindowPositionX", 30);
    preferences().setIntValue("MainWindowPositionY", 40);
    preferences().setIntValue("MainWindowHeight", 3000);
    auto& window = openWindow();
    EXPECT_EQ(window.getBounds(), juce::Rectangle<int>(30, 40, 940, 1400));
    EXPECT_EQ(window.getRememberedBounds(), window.getBounds());
    auto* limits = window.getConstrainer();
    EXPECT_EQ(limits->getMinimumWidth(), 940);
    EXPECT_EQ(limits->getMaximumWidth(), 940);
    EXPECT_EQ(limits->getMinimumHeight(), 620);
    EXPECT_EQ(limits->getMaximumHeight(), 1400);

    window.setBounds(30, 40, 940, 700);
    EXPECT_EQ(window.getRememberedBounds(), juce::Rectangle<int>(30, 40, 940, 700));
}

TEST_F(MainWindowTest, TitleFollowsTheFileAndTheEditedFlag)
{
    auto& window = openWindow();
    application::LastSavedFileStatus::getInstance()->setFile(temp.file("My Sounds.snvrlib"));
    application::DataEditStatus::getInstance()->setEdited(true);
    EXPECT_TRUE(testsupport::runMessageLoopUntil(
        [&] { return window.getName() == "sonavire Sound Librarian - My Sounds.snvrlib (edited)"; }))
        << window.getName();
    application::DataEditStatus::getInstance()->setEdited(false);
    EXPECT_TRUE(testsupport::runMessageLoopUntil(
        [&] { return window.getName() == "sonavire Sound Librarian - My Sounds.snvrlib"; }));
}

TEST_F(MainWindowTest, SixTabsWithProgramFirstAndEveryNameOnOneLine)
{
    auto& window = openWindow();
    auto* content = dynamic_cast<MainComponent*>(window.getContentComponent());
    ASSERT_NE(content, nullptr);
    auto* tabs = content->getTabs();
    EXPECT_EQ(tabs->getTabNames(), (juce::StringArray{"PROGRAM", "USER OSCILLATORS", "USER MODULATION FX",
                                                      "USER DELAY FX", "USER REVERB FX", "MICROTUNING"}));
    EXPECT_EQ(ui::SelectedTabStatus::getInstance()->tabIndex, 0);
    EXPECT_EQ(ui::SelectedTabStatus::getInstance()->tabName, "PROGRAM");
    EXPECT_EQ(tabs->getTabBarDepth(), 30);
    EXPECT_EQ(tabs->getBounds(), juce::Rectangle<int>(0, 85, content->getWidth(), content->getHeight()));

    // The narrowest the window gets (its first size): each name stays on one line inside its tab.
    auto& bar = tabs->getTabbedButtonBar();
    for (const int width : {content->getWidth(), 940})
    {
        content->setSize(width, content->getHeight());
        const auto image = bar.createComponentSnapshot(bar.getLocalBounds(), true, 1.0f);
        for (int i = 0; i < bar.getNumTabs(); ++i)
        {
            auto* button = bar.getTabButton(i);
            const auto text = lightPixelBounds(image, button->getBounds().reduced(2));
            SCOPED_TRACE(button->getButtonText() + " at " + juce::String(width));
            EXPECT_FALSE(text.isEmpty());
            EXPECT_LE(text.getHeight(), 15); // one line of a 15 pixel face
            EXPECT_GE(text.getX(), button->getX() + 2);
            EXPECT_LE(text.getRight(), button->getRight() - 2);
        }
    }
}

TEST(MenuBarTitles, AreNeverNarrowerThanTheirText)
{
    auto* fonts = ui::FontLibrary::getInstance();
    fonts->addFont("PopupMenu", fonts->makeFont("Arial Unicode MS", 16.0f));
    x47390_ui::DefaultLookAndFeel lookAndFeel;
    juce::MenuBarComponent bar;
    auto& language = x47390_application::CurrentLanguageModel::getInstance()->language;
    const auto font = fonts->getFont("PopupMenu");

    const juce::StringArray english{"File", "Edit", "MIDI", "Option"};
    const juce::StringArray japanese{juce::String::fromUTF8("ファイル"), juce::String::fromUTF8("編集"), "MIDI",
                                     juce::String::fromUTF8("オプション")};
    for (const auto* titles : {&english, &japanese})
        for (int index = 0; index < titles->size(); ++index)
            for (const int languageCode : {0, 1})
            {
                language = languageCode;
                const auto& title = (*titles)[index];
                const int width = lookAndFeel.getMenuBarItemWidth(bar, index, title);
                EXPECT_GE((float) width, font.getStringWidthFloat(title) + 8.0f) << title << " " << languageCode;
            }
    language = 0;
    // Short titles keep the fixed widths.
    EXPECT_EQ(lookAndFeel.getMenuBarItemWidth(bar, 0, "File"), 40);
    EXPECT_EQ(lookAndFeel.getMenuBarItemWidth(bar, 2, "MIDI"), 80);
    delete fonts;
}

// The page under a closed dialog takes the keyboard: the program table, or the tuning page with its own keys.
TEST_F(MainWindowTest, TheSelectedPageTakesTheKeyboard)
{
    auto& window = openWindow();
    auto* content = dynamic_cast<MainComponent*>(window.getContentComponent());
    ASSERT_NE(content, nullptr);
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    // No window manager here hands the window the keyboard.
    ASSERT_TRUE(testsupport::runMessageLoopUntil(
        [&]
        {
            peer->grabFocus();
            return peer->isFocused();
        }));

    content->focusCurrentPage();
    EXPECT_NE(dynamic_cast<ui::DraggableTableListBox*>(juce::Component::getCurrentlyFocusedComponent()), nullptr);

    content->getTabs()->setCurrentTabIndex(5);
    content->focusCurrentPage();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE(focused, nullptr);
    EXPECT_NE(dynamic_cast<TuningEditComponent*>(focused), nullptr) << typeid(*focused).name();
    content->getTabs()->setCurrentTabIndex(0);
}

namespace
{
// The menu whose title the bar shows open (filled with the open colour), -1 for none.
int openMenuShown(juce::MenuBarComponent& bar)
{
    const auto image = bar.createComponentSnapshot(bar.getLocalBounds(), false, 1.0f);
    const auto titles = bar.getModel()->getMenuBarNames();
    int left = 0;
    for (int i = 0; i < titles.size(); ++i)
    {
        if (image.getPixelAt(left + 2, 2) == juce::Colour(0xff333333))
            return i;
        left += bar.getLookAndFeel().getMenuBarItemWidth(bar, i, titles[i]);
    }
    return -1;
}
} // namespace

// Ctrl+Tab and Ctrl+PageDown go round the six tabs, Ctrl+Shift+Tab and Ctrl+PageUp back, each as a click on the
// tab does (the selected tab, the current program sent again, the tuning page sending live), and the new page
// takes the keyboard. F10 opens the first menu, Alt with a title's first letter its menu; the menu then takes the
// arrows and Escape.
TEST_F(MainWindowTest, KeysGoRoundTheTabsAndOpenTheMenus)
{
    auto& window = openWindow();
    auto* content = getContent(window);
    auto* peer = window.getPeer();
    ASSERT_TRUE(content != nullptr && peer != nullptr);
    auto* tabs = content->getTabs();
    ASSERT_TRUE(uitest::giveKeyboardFocus(*tabs->getCurrentContentComponent()));
    ASSERT_EQ(ui::SelectedProgramStatus::getInstance()->selection, std::vector<int>{0});
    programpage::ProgramChanges changes;

    const int ctrl = juce::ModifierKeys::ctrlModifier;
    const juce::KeyPress ctrlTab(juce::KeyPress::tabKey, ctrl, 0);
    const juce::KeyPress ctrlShiftTab(juce::KeyPress::tabKey, ctrl | juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress ctrlPageDown(juce::KeyPress::pageDownKey, ctrl, 0);
    const juce::KeyPress ctrlPageUp(juce::KeyPress::pageUpKey, ctrl, 0);
    const std::pair<juce::KeyPress, int> steps[] = {
        {ctrlTab, 1},      {ctrlPageDown, 2}, {ctrlTab, 3},    {ctrlTab, 4},      {ctrlTab, 5}, {ctrlTab, 0},
        {ctrlShiftTab, 5}, {ctrlPageUp, 4},   {ctrlPageUp, 3}, {ctrlShiftTab, 2}, {ctrlPageUp, 1}, {ctrlPageUp, 0},
    };
    for (const auto& [key, tab] : steps)
    {
        SCOPED_TRACE(key.getTextDescription() + " to tab " + juce::String(tab));
        testsupport::drainMessageLoop();
        changes.calls = 0;
        // Another test's window may have taken the keyboard: the page gets it back first, as a click would, and
        // the key follows at once, before the message loop can hand the keyboard away again.
        ASSERT_TRUE(uitest::giveKeyboardFocus(*tabs->getCurrentContentComponent()));
        EXPECT_TRUE(peer->handleKeyPress(key));
        EXPECT_EQ(tabs->getCurrentTabIndex(), tab);
        EXPECT_EQ(ui::SelectedTabStatus::getInstance()->tabIndex, tab);
        EXPECT_EQ(ui::SelectedTabStatus::getInstance()->tabName, tabs->getTabNames()[tab]);
        // The tab bar tells the program list and the tuning page by a message.
        const bool tuningPage = tab == 5;
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return changes.calls > 0; })) << "the program sent again";
        EXPECT_EQ(tuningLiveTransmission, tuningPage);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE(focused != nullptr && tabs->getCurrentContentComponent()->isParentOf(focused))
            << "the new page has the keyboard";
    }

    auto* bar = dynamic_cast<juce::MenuBarComponent*>(window.getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    const auto menuClosed = [&]
    {
        return testsupport::runMessageLoopUntil(
            [&] { return juce::Component::getCurrentlyModalComponent() == nullptr && openMenuShown(*bar) < 0; });
    };
    const int alt = juce::ModifierKeys::altModifier;
    const std::pair<juce::KeyPress, int> menus[] = {
        {juce::KeyPress(juce::KeyPress::F10Key), 0}, {juce::KeyPress('e', alt, 0), 1},
        {juce::KeyPress('m', alt, 0), 2},            {juce::KeyPress('o', alt, 0), 3}};
    for (const auto& [key, menu] : menus)
    {
        SCOPED_TRACE(key.getTextDescription());
        ASSERT_TRUE(uitest::giveKeyboardFocus(*tabs->getCurrentContentComponent()));
        EXPECT_TRUE(peer->handleKeyPress(key));
        EXPECT_NE(dynamic_cast<juce::Component*>(juce::Component::getCurrentlyModalComponent()), nullptr)
            << "a menu is open";
        EXPECT_EQ(openMenuShown(*bar), menu);
        testsupport::keepImage(bar->createComponentSnapshot(bar->getLocalBounds()),
                               "menus/bar-open-" + juce::String(menu));
        // The open menu has the keys: Right goes on to the next menu, round from the last to the first.
        peer->handleKeyPress(juce::KeyPress(juce::KeyPress::rightKey));
        const int nextMenu = (menu + 1) % 4;
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return openMenuShown(*bar) == nextMenu; }));
        peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_TRUE(menuClosed());
    }
}

namespace
{
// Takes the commands in place of the application and counts them: the buttons' commands would start transfers
// and open dialogs.
struct CommandCounter : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& ids) override
    {
        for (int id = x47390_menu::cmdNew; id <= x47390_menu::lastCommand; ++id)
            ids.add(id);
    }
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo& info) override { info.setInfo("", "", "", 0); }
    bool perform(const InvocationInfo& info) override
    {
        ++performed;
        ids.push_back(info.commandID);
        return true;
    }
    int performed = 0;
    std::vector<int> ids;
};

// The target comes first for the program's commands while this lives (a test's counter), the program's own again
// after it, also when the test stops early.
class FirstCommandTarget
{
public:
    explicit FirstCommandTarget(juce::ApplicationCommandTarget& target)
        : commands(ui::ShellServices::getCommandManager()), previous(commands.getFirstCommandTarget(0))
    {
        commands.setFirstCommandTarget(&target);
        commands.commandStatusChanged();
        testsupport::drainMessageLoop();
    }
    ~FirstCommandTarget()
    {
        commands.setFirstCommandTarget(previous);
        commands.commandStatusChanged();
    }

private:
    juce::ApplicationCommandManager& commands;
    juce::ApplicationCommandTarget* const previous;
};

struct ClickCounter : juce::Button::Listener
{
    explicit ClickCounter(juce::Button& b) : button(b) { button.addListener(this); }
    ~ClickCounter() override { button.removeListener(this); }
    void buttonClicked(juce::Button*) override { ++clicks; }
    juce::Button& button;
    int clicks = 0;
};

// A control that Tab reaches: where it wears its mark (the focus ring, or for a key cell its highlighted text) and
// what its keys do there.
struct TabStop
{
    juce::String name;
    juce::Component* control;
    std::function<juce::Rectangle<int>()> mark;
    std::function<void()> keys;
    bool ring = true;
};
} // namespace

// Tab walks each page's controls and the header's buttons, round; each wears its mark while it has the keyboard,
// and no other control wears one, and each answers its keys: a button Space and Return, a table its arrows (the
// program table also Return and Space on the cell that wears the ring: the tuning's list, the name's editor), a
// live-set slot its arrows, the tuning page the arrows that page through a user scale.
TEST_F(MainWindowTest, TabReachesEveryControlAndEachShowsAndAnswersTheKeyboard)
{
    auto& window = openWindow();
    auto* content = getContent(window);
    auto* peer = window.getPeer();
    ASSERT_TRUE(content != nullptr && peer != nullptr);
    auto* tabs = content->getTabs();
    CommandCounter counter;
    const FirstCommandTarget counting(counter);

    // Another test's window may have taken the keyboard: the control gets it back first, as a click would.
    const auto pressIn = [&](juce::Component& control, const juce::KeyPress& key)
    {
        ASSERT_TRUE(uitest::giveKeyboardFocus(control));
        peer->handleKeyPress(key);
    };
    const juce::KeyPress space(juce::KeyPress::spaceKey), returnKey(juce::KeyPress::returnKey);
    const juce::KeyPress left(juce::KeyPress::leftKey), right(juce::KeyPress::rightKey), down(juce::KeyPress::downKey);
    const auto inWindow = [&](juce::Component& control, juce::Rectangle<int> area)
    { return window.getLocalArea(&control, area); };
    const auto whole = [&](juce::Component& control)
    { return [&, c = &control] { return inWindow(*c, c->getLocalBounds()); }; };
    const auto pressesOnSpaceAndReturn = [&](juce::Button& button, const std::function<void()>& check = {})
    {
        return [&, b = &button, check]
        {
            ClickCounter clicks(*b);
            for (const auto& key : {space, returnKey})
            {
                const int before = clicks.clicks;
                pressIn(*b, key);
                EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return clicks.clicks == before + 1; }))
                    << key.getTextDescription();
                if (check)
                    check();
            }
        };
    };
    const auto tableStop =
        [&](const juce::String& name, ui::DraggableTableListBox& table, const std::function<void()>& more = {})
    {
        return TabStop{name, &table, [&, t = &table] { return inWindow(*t, t->getFocusRingArea()); },
                       [&, t = &table, more]
                       {
                           const int before = t->getLastRowSelected();
                           pressIn(*t, down);
                           EXPECT_EQ(t->getLastRowSelected(), before + 1) << "Down selects the next row";
                           if (more)
                               more();
                       }};
    };

    auto& header = *content->getHeader();
    // Row by row: SEND, SEND ALL and the user units' SEND ALL, then the three RECEIVE buttons.
    std::vector<TabStop> headerStops;
    for (int i : {1, 0, 4, 2, 3, 5})
        headerStops.push_back({"header button " + juce::String(i), &header.getButton(i), whole(header.getButton(i)),
                               pressesOnSpaceAndReturn(header.getButton(i))});

    // The program table: its ring sits on the name of the selected row; Right takes it to the tuning, whose list
    // Return opens, and there Down and Return choose the next tuning; Left and Space open the name's editor.
    auto* programPane = dynamic_cast<ProgramPaneComponent*>(tabs->getTabContentComponent(0));
    ASSERT_NE(programPane, nullptr);
    auto& programList = *programPane->getLeftPane()->getProgramListComponent();
    auto& programTable = programList.getTable();
    const auto programKeys = [&]
    {
        EXPECT_EQ(ui::SelectedProgramStatus::getInstance()->selection, std::vector<int>{1});
        pressIn(programTable, right);
        EXPECT_EQ(programTable.getFocusColumn(), 9);
        const auto tuningCell = inWindow(programTable, programTable.getCellPosition(9, 1, true));
        EXPECT_GT(
            uitest::countPixelsNear(window.createComponentSnapshot(window.getLocalBounds()), tuningCell.expanded(2)),
            100)
            << "the tuning cell wears the ring";
        const auto& program = x47390_data::DataCenter::getInstance()->getLibraryData().getProgramData(1);
        ASSERT_EQ(program.binary[51], 0) << "Equal Tempered";
        pressIn(programTable, returnKey);
        ASSERT_TRUE(
            testsupport::runMessageLoopUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }))
            << "the tuning's list opens";
        peer->handleKeyPress(down);
        peer->handleKeyPress(returnKey);
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return program.binary[51] == 1; })) << "Pure Major chosen";
        pressIn(programTable, left);
        EXPECT_EQ(programTable.getFocusColumn(), 2);
        pressIn(programTable, space);
        auto* nameCell = dynamic_cast<ProgramListItemComponentWrapper*>(programTable.getCellComponent(2, 1));
        ASSERT_NE(nameCell, nullptr);
        EXPECT_TRUE(nameCell->label.isBeingEdited()) << "Space opens the name's editor";
        nameCell->label.hideEditor(true);
    };

    // The tuning page: the page itself (its arrows page through the tiles), the user scale and user octave
    // buttons, the 24 key cells as they lie on the picture, then RECEIVE, WRITE, INITIALIZE and TEMPLATE.
    auto* tuningPane = dynamic_cast<TuningPaneComponent*>(tabs->getTabContentComponent(5));
    ASSERT_NE(tuningPane, nullptr);
    auto& page = *tuningPane->getTuningEditor();
    std::vector<TabStop> tuningStops{{"tuning page", &page, [&] { return inWindow(page, page.getTileStripArea()); },
                                      [&]
                                      {
                                          ASSERT_EQ(currentTuningSlot, 6);
                                          const int before = currentTuningPage;
                                          pressIn(page, right);
                                          EXPECT_EQ(currentTuningPage, before + 1);
                                          pressIn(page, left);
                                          EXPECT_EQ(currentTuningPage, before);
                                      }}};
    for (int slot : {6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5})
        tuningStops.push_back(
            {"slot " + juce::String(slot), &page.getSlotButton(slot), whole(page.getSlotButton(slot)),
             pressesOnSpaceAndReturn(page.getSlotButton(slot), [slot] { EXPECT_EQ(currentTuningSlot, slot); })});
    std::vector<TuningEditor::Slider*> cells;
    for (int i = 0; i < 12; ++i)
        cells.insert(cells.end(), {&page.getNoteSlider(i), &page.getCentSlider(i)});
    std::stable_sort(cells.begin(), cells.end(),
                     [](auto* a, auto* b)
                     { return std::make_pair(a->getY(), a->getX()) < std::make_pair(b->getY(), b->getX()); });
    // A key cell (the slider's value box, made anew when its slot changes) opens its editor as Tab reaches it.
    for (auto* cell : cells)
        tuningStops.push_back({"key cell at " + cell->getPosition().toString(),
                               cell,
                               [&, cell]
                               { return inWindow(*cell->getValueBox(), cell->getValueBox()->getLocalBounds()); },
                               {},
                               false});
    for (auto* button :
         {&page.getReceiveButton(), &page.getWriteButton(), &page.getInitializeButton(), &page.getTemplateButton()})
        tuningStops.push_back({button->getButtonText(), button, whole(*button), pressesOnSpaceAndReturn(*button)});

    struct Page
    {
        int tab;
        std::vector<TabStop> stops;
    };
    // The live set below it, slot by slot and bank by bank; a slot's arrows go to the next slot.
    std::vector<TabStop> programStops{tableStop("program table", programTable, programKeys)};
    auto& favorites = programPane->getRightPane()->getFavorites();
    for (int bank = 0; bank < FavoriteEditComponent::numBanks; ++bank)
        for (int s = 0; s < FavoriteEditComponent::numSlots; ++s)
        {
            auto& slot = favorites.getSlot(bank, s);
            programStops.push_back({slot.getName(), &slot, whole(slot),
                                    [&, at = &slot, next = &favorites.getSlot(bank, juce::jmin(s + 1, 7))]
                                    {
                                        pressIn(*at, right);
                                        EXPECT_TRUE(next->hasKeyboardFocus(false)) << "Right goes to the next slot";
                                    }});
        }
    std::vector<Page> pages{{0, programStops}};
    for (int tab = 1; tab <= 4; ++tab)
    {
        auto* unitPane = dynamic_cast<UserUnitPaneComponent*>(tabs->getTabContentComponent(tab));
        ASSERT_NE(unitPane, nullptr);
        pages.push_back({tab, {tableStop("unit table", unitPane->getList().getListBox())}});
    }
    pages.push_back({5, tuningStops});

    for (auto& [tab, stops] : pages)
    {
        stops.insert(stops.end(), headerStops.begin(), headerStops.end());
        tabs->setCurrentTabIndex(tab);
        testsupport::drainMessageLoop();
        ASSERT_TRUE(uitest::giveKeyboardFocus(*stops.front().control));
        content->focusCurrentPage();
        auto before = window.createComponentSnapshot(window.getLocalBounds());
        // Round once, and back at the first.
        for (size_t i = 0; i <= stops.size(); ++i)
        {
            const auto& stop = stops[i % stops.size()];
            SCOPED_TRACE("tab " + juce::String(tab) + ", " + stop.name);
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_TRUE(focused == stop.control || stop.control->isParentOf(focused));
            const auto shot = window.createComponentSnapshot(window.getLocalBounds());
            const auto mark = stop.mark().expanded(2);
            const int inside = uitest::countPixelsNear(shot, mark);
            const int all = uitest::countPixelsNear(shot, shot.getBounds());
            if (stop.ring)
                EXPECT_GT(inside, 100) << "the ring is worn";
            else
            {
                int changed = 0;
                for (int y = mark.getY(); y < mark.getBottom(); ++y)
                    for (int x = mark.getX(); x < mark.getRight(); ++x)
                        changed += shot.getPixelAt(x, y) != before.getPixelAt(x, y) ? 1 : 0;
                EXPECT_GT(changed, 20) << "the cell shows it has the keyboard";
            }
            EXPECT_EQ(all - inside, 0) << "no other control wears the ring";
            if (i == 0 || i == 1)
                testsupport::keepImage(shot, "keyboard/tab-" + juce::String(tab) + "-stop-" + juce::String((int) i));
            if (i == stops.size())
                break;
            if (stop.keys)
                stop.keys();
            if (!stops[(i + 1) % stops.size()].ring)
                before = window.createComponentSnapshot(window.getLocalBounds());
            pressIn(*stop.control, juce::KeyPress(juce::KeyPress::tabKey));
        }
    }
    testsupport::drainMessageLoop();
    EXPECT_GT(counter.performed, 0) << "the command buttons ran their commands";
}

// A command's key works from every window of the program, with the keyboard anywhere in it: the main window, the
// preset window, the debug window. A key the focused control takes itself (the preset list's arrows) stays there.
TEST_F(MainWindowTest, EveryWindowHandsTheCommandKeysToTheCommands)
{
    auto& main = openWindow();
    x47390_ui::PresetWindowManager::getInstance()->showPresetWindow();
    auto* presets = x47390_ui::PresetWindowManager::getInstance()->getPresetWindow();
    x47390_debug::DebugWindowManager::getInstance()->openDebugWindow();
    auto* debug = x47390_debug::DebugWindowManager::getInstance()->getWindow();
    ASSERT_TRUE(presets != nullptr && debug != nullptr);
    auto* content = getContent(main);
    ASSERT_NE(content, nullptr);

    CommandCounter counter;
    const FirstCommandTarget counting(counter);

    // The list of the preset window: the control in it that takes the keyboard.
    std::function<juce::Component*(juce::Component&)> keyboardControlIn = [&](juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* found = child->getWantsKeyboardFocus() ? child : keyboardControlIn(*child))
                return found;
        return static_cast<juce::Component*>(nullptr);
    };
    auto* presetTree = keyboardControlIn(*presets->getContentComponent());
    ASSERT_NE(presetTree, nullptr);

    struct Case
    {
        const char* window;
        juce::Component* focused;
    };
    const Case cases[] = {
        {"main window's table", content->getTabs()->getCurrentContentComponent()},
        {"preset list", presetTree},
        {"preset window itself", presets},
        {"debug window", debug},
    };
    const juce::KeyPress save('s', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress undo('z', juce::ModifierKeys::commandModifier, 0);
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.window);
        counter.ids.clear();
        ASSERT_TRUE(uitest::giveKeyboardFocus(*entry.focused));
        auto* peer = entry.focused->getPeer();
        EXPECT_TRUE(peer->handleKeyPress(save));
        EXPECT_TRUE(peer->handleKeyPress(undo));
        EXPECT_EQ(counter.ids, (std::vector<int>{x47390_menu::cmdSave, x47390_menu::cmdUndo}));
    }

    counter.ids.clear();
    ASSERT_TRUE(uitest::giveKeyboardFocus(*presetTree));
    presetTree->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_TRUE(counter.ids.empty());

    delete x47390_ui::PresetWindowManager::getInstanceWithoutCreating();
    delete x47390_debug::DebugWindowManager::getInstanceWithoutCreating();
}

namespace
{
// Runs each command as a question that the user answers at once, as the header buttons' writes and receives ask
// or report in a dialog of their own; like the program's commands, they are disabled while a dialog runs.
struct DialogCommands : CommandCounter
{
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo("", "", "", 0);
        info.setActive(!ui::ModalDialogState::getInstance()->isModalDialogOpen());
    }
    bool perform(const InvocationInfo& info) override
    {
        CommandCounter::perform(info);
        const ui::ScopedModalDialog modal;
        ui::ShellServices::getCommandManager().commandStatusChanged();
        AlertDialogComponent question(AlertDialogComponent::okCancel, "Go on?");
        uitest::ModalDriver driver;
        driver.then(
            [this](juce::Component& modal)
            {
                // Once the buttons bound to the commands have heard that they are disabled.
                if (pressed == nullptr || pressed->isEnabled())
                    return false;
                disabledMeanwhile = true;
                modal.exitModalState(0);
                return true;
            });
        ui::runModalDialog(question, "Question");
        ui::ShellServices::getCommandManager().commandStatusChanged();
        return true;
    }
    juce::Component* pressed = nullptr;
    bool disabledMeanwhile = false;
};
} // namespace

// A header button pressed from the keyboard (Tab took it there) runs its command; its dialog disables the button
// while it runs, and the keyboard goes back to that button once the dialog has ended and the button is enabled
// again, not to the program table below: the user goes on from where they were.
TEST_F(MainWindowTest, AfterAHeaderButtonsDialogTheButtonHasTheKeyboardAgain)
{
    auto& window = openWindow();
    auto* content = getContent(window);
    auto* peer = window.getPeer();
    ASSERT_TRUE(content != nullptr && peer != nullptr);
    DialogCommands dialogs;
    const FirstCommandTarget asking(dialogs);

    auto& header = *content->getHeader();
    for (int i = 0; i < HeaderComponent::numButtons; ++i)
        for (const auto key : {juce::KeyPress::spaceKey, juce::KeyPress::returnKey})
        {
            auto& button = header.getButton(i);
            SCOPED_TRACE(button.getButtonText() + " " + juce::String(i) + ", key " + juce::String(key));
            ASSERT_TRUE(uitest::giveKeyboardFocus(button));
            dialogs.pressed = &button;
            dialogs.disabledMeanwhile = false;
            const int before = dialogs.performed;
            peer->handleKeyPress(juce::KeyPress(key));
            ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return dialogs.performed == before + 1; }));
            EXPECT_TRUE(dialogs.disabledMeanwhile);
            ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return button.hasKeyboardFocus(false); }))
                << "the keyboard is on "
                << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                        ? typeid(*juce::Component::getCurrentlyFocusedComponent()).name()
                        : "nothing");
        }
}
