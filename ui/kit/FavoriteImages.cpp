// The frames of the live-set slots.
#include "ui/kit/ImagePainters.h"

namespace ui::painters
{
namespace
{
// Insets the whole image by 3 pixels on each side, leaving a margin outside the frame for the
// rim's outer half and the highlight's glow.
juce::Rectangle<float> slotArea(int width, int height)
{
    return juce::Rectangle<float>(0.0f, 0.0f, (float) width, (float) height).reduced(3.0f);
}
} // namespace

void paintFavoriteNormal(juce::Graphics& g, int width, int height)
{
    const auto area = slotArea(width, height);
    // The corner radius follows the height: 12% of 80 gives 9.6 pixels on the 168 x 80 slot image.
    const float corner = (float) height * 0.12f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff242424), 0.0f, area.getY(), juce::Colour(0xff0c0c0c), 0.0f,
                                           area.getBottom(), false));
    g.fillRoundedRectangle(area, corner);
    g.setColour(juce::Colour(0xff444444));
    g.drawRoundedRectangle(area, corner, 2.0f);
}

void paintFavoriteHighlight(juce::Graphics& g, int width, int height)
{
    const auto area = slotArea(width, height);
    const float corner = (float) height * 0.12f;
    // A red glow spreading outward from the rim.
    for (int i = 3; i >= 1; --i)
    {
        g.setColour(juce::Colour(0xffe0312b).withAlpha(0.18f));
        // Widest first: i=3 draws a 5.4-wide stroke on an outline pushed out 1.2, i=1 a 1.8-wide
        // one pulled in 0.6.
        g.drawRoundedRectangle(area.expanded((float) i * 0.9f - 1.5f), corner + (float) i, (float) i * 1.8f);
    }
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a1514), 0.0f, area.getY(), juce::Colour(0xff140606), 0.0f,
                                           area.getBottom(), false));
    // Painted after the glow, the fill covers its inner strokes; inset by 1, its edge hides under
    // the 2.5-wide rim's inner 1.25.
    g.fillRoundedRectangle(area.reduced(1.0f), corner);
    g.setColour(juce::Colour(0xffe0312b));
    g.drawRoundedRectangle(area, corner, 2.5f);
}
} // namespace ui::painters
