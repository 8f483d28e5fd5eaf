#include "ui/presets/PresetWindowManager.h"

#include "settings/PreferencesData.h"
#include "ui/kit/ImageLibrary.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/shell/WindowPlacement.h"

namespace x47390_ui
{
namespace
{
constexpr int minimumSide = 100;
} // namespace

PresetWindowManager::~PresetWindowManager()
{
    cancelPendingUpdate();
    window.reset();
}

void PresetWindowManager::showPresetWindow()
{
    if (window != nullptr)
        return;

    auto newWindow = std::make_unique<PresetWindow>();
    // The natural size is the list's size; the window manager's frame lies outside it.
    newWindow->setUsingNativeTitleBar(true);
    newWindow->setContentOwned(new PresetListComponent(), true);

    auto* preferences = x47390_preferences::PreferencesData::getInstance();
    const int x = preferences->getIntValue("PresetWindowPositionX", -1);
    const int y = preferences->getIntValue("PresetWindowPositionY", -1);
    // A stored size below the minimum (a hand-edited file) would give a window too small to grab.
    const int width = juce::jmax(minimumSide, preferences->getIntValue("PresetWindowWidth", newWindow->getWidth()));
    const int height = juce::jmax(minimumSide, preferences->getIntValue("PresetWindowHeight", newWindow->getHeight()));

    const auto icon = ui::getImage("ApplicationIcon");
    newWindow->setIcon(icon);
    // Made anew by this while on the desktop: done before it shows, the first window mapped stays.
    newWindow->setResizable(true, false);

    // Placed once, before it shows; a stored place is judged knowing the frame it will get.
    const auto screens = ui::getScreenAreas();
    if (x < 0 || y < 0)
    {
        newWindow->setBounds(screens.getFirst().withSizeKeepingCentre(width, height));
    }
    else
    {
        newWindow->setBounds(ui::bringOntoScreens({x, y, width, height}, screens, ui::askForFrame(*newWindow)));
        newWindow->lastBounds = newWindow->getBounds();
    }

    newWindow->setVisible(true);
    // The title bar is the window manager's: it takes the icon from the window itself.
    if (auto* peer = newWindow->getPeer())
        peer->setIcon(icon);

    window = std::move(newWindow);
    preferences->setBoolValue("ShowPresetWindow", true);
}

void PresetWindowManager::handleAsyncUpdate()
{
    if (window == nullptr)
        return;
    window.reset();
    x47390_preferences::PreferencesData::getInstance()->setBoolValue("ShowPresetWindow", false);
}
} // namespace x47390_ui
