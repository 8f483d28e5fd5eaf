#pragma once

#include "data/Singleton.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/shell/MainAppWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace x47390_ui
{
// Where the main window opens, from the stored position and height.
struct MainWindowPlacement
{
    juce::Rectangle<int> bounds;
    bool centred = false; // no stored position: centred, resizable without limits
};

// The window is 940 wide from the first start on, with the height kept between 620 and 1400 once a position
// is stored.
constexpr int mainWindowWidth = 940;
constexpr int mainWindowMinimumHeight = 620;
constexpr int mainWindowMaximumHeight = 1400;

// A negative stored coordinate centres the window on the main screen (the first of the screens'
// usable areas), 940 wide with the stored height (else its current one); otherwise the window goes to the stored
// position, 940 wide, the height clamped, and brought onto the screens with the window manager's frame
// (bringOntoScreens): a screen that is gone, or a position stored at another scale, leaves no window out of
// reach.
MainWindowPlacement computeMainWindowPlacement(int storedX, int storedY, int storedHeight,
                                               juce::Rectangle<int> currentBounds,
                                               const juce::Array<juce::Rectangle<int>>& screenAreas,
                                               juce::BorderSize<int> frame);

// Owns the main window and the look-and-feel it draws with once handed over.
class MainWindowManager : public Singleton<MainWindowManager>, public juce::DeletedAtShutdown
{
public:
    ~MainWindowManager() override;

    MainAppWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    // Takes the window and gives it this manager's look-and-feel.
    void setMainWindow(std::unique_ptr<MainAppWindow> window);
    // Deletes the window (it stores its bounds) and forgets it.
    void deleteMainWindow();

    // Builds, places and shows the main window with its menu bar, key mappings, title, icon and the
    // shared tooltip window, unless a window exists already.
    void createMainWindow(const juce::String& title);

    // Calls fn once the main window has been drawn for the first time, from the message loop after that
    // drawing; at once when it has been drawn already or there is no main window. A window deleted before its
    // first drawing drops what waits.
    void callAfterFirstPaint(std::function<void()> fn);
    // Another window of the program has been drawn: what waits for the main window's first drawing waits no
    // longer, since a main window kept iconic or covered whole at its start may not be drawn for a long time.
    void anotherWindowDrawn();

private:
    friend class Singleton<MainWindowManager>;
    MainWindowManager() = default;

    std::unique_ptr<MainAppWindow> mainWindow;
    std::vector<std::function<void()>> waitingForFirstPaint;
    DefaultLookAndFeel lookAndFeel;
};
} // namespace x47390_ui
