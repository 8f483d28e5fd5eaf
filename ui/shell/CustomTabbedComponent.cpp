/*
 * Publishes every change of the current tab, its index and name, to the shared selected-tab
 * status.
 */
#include "ui/shell/CustomTabbedComponent.h"

#include "ui/kit/SelectedTabStatus.h"

namespace ui
{
void CustomTabbedComponent::currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName)
{
    SelectedTabStatus::getInstance()->setTab(newCurrentTabIndex, newCurrentTabName);
}
} // namespace ui
