/*
 * Constructs the progress slider by handing its component name on to juce::Slider.
 */
#include "ui/kit/ProgressBarComponent.h"

namespace ui
{
ProgressBarComponent::ProgressBarComponent(const juce::String& componentName) : juce::Slider(componentName) {}
} // namespace ui
