#pragma once

#include "tests/support/TestSupport.h"
#include "ui/kit/DefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
// Gives a component on the screen the keyboard, as a window manager and a click would: its window first, then the
// component. No window manager runs here, and another test's window on the shared display may take the keyboard
// meanwhile: tries again until the component has it.
inline bool giveKeyboardFocus(juce::Component& component)
{
    return testsupport::runMessageLoopUntil(
        [&]
        {
            auto* peer = component.getPeer();
            if (peer == nullptr)
                return false;
            if (!peer->isFocused())
            {
                peer->grabFocus();
                return false;
            }
            if (!component.hasKeyboardFocus(true))
                component.grabKeyboardFocus();
            return component.hasKeyboardFocus(true);
        });
}

// Pixels of a picture inside an area that are near a colour: the focus ring's unless told otherwise.
inline int countPixelsNear(const juce::Image& image, juce::Rectangle<int> area,
                           juce::Colour colour = juce::Colour(x47390_ui::DefaultLookAndFeel::focusRingColour))
{
    area = area.getIntersection(image.getBounds());
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const auto near = [](int a, int b) { return std::abs(a - b) < 30; };
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = pixels.getPixelColour(x, y);
            count += near(pixel.getRed(), colour.getRed()) && near(pixel.getGreen(), colour.getGreen()) &&
                             near(pixel.getBlue(), colour.getBlue())
                         ? 1
                         : 0;
        }
    return count;
}
} // namespace uitest
