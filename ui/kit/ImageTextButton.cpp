#include "ui/kit/ImageTextButton.h"

#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/FontLibrary.h"

namespace ui
{
ImageTextButton::ImageTextButton(const juce::String& name)
    : juce::ImageButton(name), textFont(FontLibrary::getInstance()->getFont("ImageTextButton"))
{
    // The page keeps the keyboard after a click, so its own keys (the arrows) still work.
    setMouseClickGrabsKeyboardFocus(false);
}

void ImageTextButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::ImageButton::paintButton(g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    g.setFont(textFont);
    g.setColour(textColour);
    g.drawText(getButtonText(), 0, 0, getWidth(), getHeight(), juce::Justification::centred, true);
    if (isEnabled() && hasKeyboardFocus(false))
        x47390_ui::DefaultLookAndFeel::drawFocusRing(g, getLocalBounds().toFloat());
}

bool ImageTextButton::keyPressed(const juce::KeyPress& key)
{
    // The toolkit's button answers Return only.
    if (isEnabled() && key == juce::KeyPress(juce::KeyPress::spaceKey))
    {
        triggerClick();
        return true;
    }
    return juce::ImageButton::keyPressed(key);
}
} // namespace ui
