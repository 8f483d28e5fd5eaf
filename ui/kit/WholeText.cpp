/*
 * Fits one line of text into a width by squeezing the font sideways, and also shrinking it once
 * the squeeze would go below the minimum scale. drawTextWhole draws the text with the fitted font
 * so that no glyph is dropped at the edge.
 */
#include "ui/kit/WholeText.h"

namespace ui
{
namespace
{
// Rounding must not push the last glyph past the edge.
constexpr float safety = 0.98f;
} // namespace

juce::Font fitFontToWidth(const juce::String& text, juce::Font font, float width, float minimumHorizontalScale)
{
    const float natural = font.getStringWidthFloat(text);
    if (natural <= width || natural <= 0.0f || width <= 0.0f)
        return font;

    // For example, natural width 200 and width 100 give a scale of 0.49, below 0.75. The scale is
    // then set to 0.75 and the height becomes 0.49 / 0.75 ≈ 0.65 of the original, so the text
    // measures about 98.
    const float scale = width * safety / natural;
    if (scale >= minimumHorizontalScale)
    {
        font.setHorizontalScale(font.getHorizontalScale() * scale);
        return font;
    }
    font.setHorizontalScale(font.getHorizontalScale() * minimumHorizontalScale);
    return font.withHeight(font.getHeight() * scale / minimumHorizontalScale);
}

void drawTextWhole(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                   juce::Justification justification)
{
    g.setFont(fitFontToWidth(text, font, (float) area.getWidth()));
    g.drawText(text, area, justification, false);
}
} // namespace ui
