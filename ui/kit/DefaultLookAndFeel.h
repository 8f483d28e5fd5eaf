#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace x47390_ui
{
// The application's one dark grey look: a colour table for the standard widgets, fonts from the
// font library by widget kind, a 20 pixel menu bar with fixed title widths and fixed-width tabs.
// Each user keeps an instance of its own.
class DefaultLookAndFeel : public juce::LookAndFeel_V3
{
public:
    DefaultLookAndFeel();
    ~DefaultLookAndFeel() override;

    // Faces missing here are drawn with the installed face that stands for them.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;

    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    // Draws the focus ring on a dialog's focused button, and the default mark on the button Return presses.
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isHighlighted, bool isDown) override;
    // Where the keyboard is: a blue ring round the control that has it.
    static void drawFocusRing(juce::Graphics&, juce::Rectangle<float> area);
    static constexpr juce::uint32 focusRingColour = 0xff5aa9ff;
    // The button Return presses while no other has the keyboard: a thin light outline, never taken for the ring.
    static void drawDefaultButtonMark(juce::Graphics&, juce::Rectangle<float> area);
    static constexpr juce::uint32 defaultMarkColour = 0xffd3d3d3;
    // The other controls that take the keyboard wear the same ring while they have it.
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                  bool isOpen, bool isMouseOver) override;
    bool areLinesDrawnForTreeView(juce::TreeView&) override;

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    // The toolkit's item, with a margin right of the shortcut text.
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    static constexpr int popupMenuShortcutMargin = 12;

    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    int getMenuBarItemWidth(juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    juce::Font getMenuBarFont(juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    int getDefaultMenuBarHeight() override;
    // The title, with the letter that opens its menu together with Alt underlined.
    void drawMenuBarItem(juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    juce::Font getLabelFont(juce::Label&) override;
    int getTabButtonBestWidth(juce::TabBarButton&, int tabDepth) override;
    juce::Font getTabButtonFont(juce::TabBarButton&, float height) override;
    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    // The text of a tab as the toolkit lays it out, but always on one line within the given length.
    static void createSingleLineTabTextLayout(const juce::TabBarButton&, float length, float depth, juce::Colour,
                                              juce::TextLayout&);
};
} // namespace x47390_ui
