/*
 * Creates the tooltip window only on first call, so later calls keep the first window and its
 * delay.
 */
#include "ui/shell/TooltipWindowManager.h"

namespace x47390_ui
{
void TooltipWindowManager::createTooltipWindow(int delayMs)
{
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow>(nullptr, delayMs);
}
} // namespace x47390_ui
