#include "ui/programs/RightPaneComponent.h"

#include "ui/programs/FavoriteEditComponent.h"

namespace
{
// A viewport that neither the wheel nor a drag moves, nor the keys: Tab passes it by.
void makeFixed(juce::Viewport& viewport)
{
    viewport.setScrollBarsShown(false, false, false, false);
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
    viewport.setScrollBarThickness(18);
    viewport.setWantsKeyboardFocus(false);
}
} // namespace

RightPaneComponent::RightPaneComponent() : favorites(new FavoriteEditComponent())
{
    addAndMakeVisible(viewport);
    makeFixed(viewport);
    viewport.setViewedComponent(favorites, true);
    setSize(870, 220);
}

RightPaneComponent::~RightPaneComponent() = default;

void RightPaneComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff111111)); }

void RightPaneComponent::resized() { viewport.setBounds(getLocalBounds()); }
