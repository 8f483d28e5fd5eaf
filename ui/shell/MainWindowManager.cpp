#include "ui/shell/MainWindowManager.h"

#include "settings/PreferencesData.h"
#include "ui/kit/ImageLibrary.h"
#include "ui/kit/ShellServices.h"
#include "ui/shell/TooltipWindowManager.h"
#include "ui/shell/WindowPlacement.h"

#include <utility>

namespace x47390_ui
{
MainWindowPlacement computeMainWindowPlacement(int storedX, int storedY, int storedHeight,
                                               juce::Rectangle<int> currentBounds,
                                               const juce::Array<juce::Rectangle<int>>& screenAreas,
                                               juce::BorderSize<int> frame)
{
    const auto mainScreen = screenAreas.isEmpty() ? juce::Rectangle<int>() : screenAreas.getFirst();
    MainWindowPlacement placement;
    if (storedX < 0 || storedY < 0)
    {
        placement.centred = true;
        // The height stays as stored, but a window needs one. The width is the one every later start gives
        // (the content's own is narrower than the pages it shows).
        const int height = storedHeight > 0 ? storedHeight : currentBounds.getHeight();
        placement.bounds = mainScreen.withSizeKeepingCentre(mainWindowWidth, height);
        return placement;
    }

    const int height = juce::jlimit(mainWindowMinimumHeight, mainWindowMaximumHeight, storedHeight);
    placement.bounds = {storedX, storedY, mainWindowWidth, height};
    placement.bounds = ui::bringOntoScreens(placement.bounds, screenAreas, frame);
    return placement;
}

MainWindowManager::~MainWindowManager() { deleteMainWindow(); }

void MainWindowManager::setMainWindow(std::unique_ptr<MainAppWindow> window)
{
    mainWindow = std::move(window);
    if (mainWindow != nullptr)
        mainWindow->setLookAndFeel(&lookAndFeel);
}

void MainWindowManager::deleteMainWindow()
{
    if (mainWindow != nullptr)
        mainWindow->setLookAndFeel(nullptr);
    mainWindow.reset();
    waitingForFirstPaint.clear();
}

void MainWindowManager::callAfterFirstPaint(std::function<void()> fn)
{
    if (mainWindow != nullptr && mainWindow->afterFirstPaint)
        waitingForFirstPaint.push_back(std::move(fn));
    else
        fn();
}

void MainWindowManager::anotherWindowDrawn()
{
    if (mainWindow != nullptr && mainWindow->afterFirstPaint)
        juce::MessageManager::callAsync(std::exchange(mainWindow->afterFirstPaint, nullptr));
}

void MainWindowManager::createMainWindow(const juce::String& title)
{
    if (mainWindow != nullptr)
        return;

    auto window = std::make_unique<MainAppWindow>(title);
    const auto naturalBounds = window->getBounds();

    auto* preferences = x47390_preferences::PreferencesData::getInstance();
    const int storedX = preferences->getIntValue("MainWindowPositionX", -1);
    const int storedY = preferences->getIntValue("MainWindowPositionY", -1);
    const int storedHeight = preferences->getIntValue("MainWindowHeight", window->getHeight());

    auto& shell = ui::ShellServices::get();
    window->setMenuBar(shell.menuBar ? shell.menuBar() : nullptr, 20);
    ui::ShellServices::addCommandKeys(*window);

    window->updateTitle();
    window->setUsingNativeTitleBar(true);
    // Each of these makes the window anew while it is on the desktop: done before it shows, the first window
    // mapped is the one that stays, and nothing flickers.
    window->setResizable(true, false);

    // Placed once, before it shows, knowing the frame it will get.
    const auto frame = ui::askForFrame(*window);
    const auto placement =
        computeMainWindowPlacement(storedX, storedY, storedHeight, naturalBounds, ui::getScreenAreas(), frame);
    // The toolkit's limits hold the window manager's frame.
    if (!placement.centred)
        window->setResizeLimits(
            mainWindowWidth + frame.getLeftAndRight(), mainWindowMinimumHeight + frame.getTopAndBottom(),
            mainWindowWidth + frame.getLeftAndRight(), mainWindowMaximumHeight + frame.getTopAndBottom());
    window->setBounds(placement.bounds);
    window->rememberBounds(placement.bounds);

    window->afterFirstPaint = []
    {
        if (auto* manager = getInstanceWithoutCreating())
            for (auto& fn : std::exchange(manager->waitingForFirstPaint, {}))
                fn();
    };
    window->setVisible(true);
    const auto icon = ui::getImage("ApplicationIcon");
    window->setIcon(icon);
    // The title bar is the window manager's: it takes the icon from the window itself.
    if (auto* peer = window->getPeer())
        peer->setIcon(icon);

    TooltipWindowManager::getInstance()->createTooltipWindow(700);

    application::DataEditStatus::getInstance()->addListener(window.get());
    application::LastSavedFileStatus::getInstance()->addListener(window.get());
    setMainWindow(std::move(window));
}
} // namespace x47390_ui
