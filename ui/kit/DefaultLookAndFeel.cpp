/*
 * Gives the whole application one dark look by overriding LookAndFeel_V3. The constructor fills a
 * colour table, and the font getters take their fonts from the shared font library by a widget
 * key. The button, toggle, slider and combo box painters first draw the toolkit's version and then
 * add a focus ring or a default-button mark; which one is decided by the dialog keyboard helpers.
 * The menu bar uses fixed title widths that grow for long titles and underlines the mnemonic
 * letter. Tabs are drawn as the V3 gradient tab, with the text laid out on a single line.
 */
#include "ui/kit/DefaultLookAndFeel.h"

#include "settings/CurrentLanguageModel.h"
#include "ui/kit/DialogKeyboard.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/MenuMnemonic.h"
#include "ui/kit/WholeText.h"

namespace x47390_ui
{
namespace
{
// Every font getter goes through this, so a widget's face and size are set by its key in the font
// library.
juce::Font libraryFont(const char* key)
{
    return ui::FontLibrary::getInstance()->getFont(key);
}

// The only check is whether the language model's language equals 1; it is used to widen the first
// menu title.
bool isJapaneseInterface()
{
    return x47390_application::CurrentLanguageModel::getInstance()->language == 1;
}

// Room left and right of a menu bar title, and of a tab's text.
constexpr int menuBarTitleMargin = 5;
constexpr float tabTextMargin = 3.0f;
// A tab text narrower than this share of its natural width gets a smaller font instead.
constexpr float minimumTabTextScale = 0.8f;

const juce::Colour menuBarColour(0xff222222);
const juce::Colour panelColour(0xff333333);
const juce::Colour lightTextColour(0xffd3d3d3);

// Disabled controls never show the ring, even when they hold the keyboard focus.
bool hasFocusMark(const juce::Component& control) { return control.isEnabled() && control.hasKeyboardFocus(false); }
} // namespace

DefaultLookAndFeel::DefaultLookAndFeel()
{
    using namespace juce;
    // Each entry pairs a toolkit colour id with an ARGB value. A widget that also sets its own
    // colour overrides the entry for that widget.
    const std::pair<int, uint32> table[] = {
        {PopupMenu::backgroundColourId, 0xff333333},
        {PopupMenu::textColourId, 0xffd3d3d3},
        {PopupMenu::headerTextColourId, 0xffd3d3d3},
        {PopupMenu::highlightedBackgroundColourId, 0xff666666},
        {PopupMenu::highlightedTextColourId, 0xffffffff},
        {ToggleButton::textColourId, 0xffd3d3d3},
        {ToggleButton::tickColourId, 0xff000000},
        {ToggleButton::tickDisabledColourId, 0xffd3d3d3},
        // Translucent: buttons are grey over whatever lies behind them.
        {TextButton::buttonColourId, 0x49666666},
        {TextButton::buttonOnColourId, 0x69999999},
        {TextButton::textColourOffId, 0xffffffff},
        {TextButton::textColourOnId, 0xffffffff},
        {ProgressBar::backgroundColourId, 0xff333333},
        {ProgressBar::foregroundColourId, 0xff666666},
        {TextEditor::backgroundColourId, 0xff333333},
        {TextEditor::textColourId, 0xffd3d3d3},
        {TextEditor::highlightColourId, 0xff111111},
        {TextEditor::highlightedTextColourId, 0xffffffff},
        {TextEditor::outlineColourId, 0xff333333},
        {TextEditor::focusedOutlineColourId, 0xff333333},
        {TextEditor::shadowColourId, 0xff333333},
        {Slider::backgroundColourId, 0xff333333},
        {Slider::thumbColourId, 0xff666666},
        {Slider::trackColourId, 0xff666666},
        {Slider::textBoxTextColourId, 0xffd3d3d3},
        {Label::textColourId, 0xffffffff},
        {ComboBox::backgroundColourId, 0xff111111},
        {ComboBox::textColourId, 0xffd3d3d3},
        {ComboBox::outlineColourId, 0xff111111},
        {ComboBox::buttonColourId, 0xff111111},
        {ComboBox::arrowColourId, 0xff333333},
        {TreeView::backgroundColourId, 0xff111111},
        {TreeView::linesColourId, 0xffd3d3d3},
        {TreeView::dragAndDropIndicatorColourId, 0xff333333},
        {TreeView::selectedItemBackgroundColourId, 0xff333333},
        {TreeView::oddItemsColourId, 0xff111111},
        {TreeView::evenItemsColourId, 0xff111111},
    };

    for (const auto& [id, argb] : table)
        setColour(id, Colour(argb));
}

DefaultLookAndFeel::~DefaultLookAndFeel() = default;

void DefaultLookAndFeel::drawFocusRing(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Both marks are static and stateless, so other painters can draw the same ring without an
    // instance.
    g.setColour(juce::Colour(focusRingColour));
    // The ring is inset by 1 and is 2 pixels wide, so it stays inside the area. The default mark
    // below is inset by 0.5 and is 1 pixel wide, so the two cannot be confused.
    g.drawRoundedRectangle(area.reduced(1.0f), 3.0f, 2.0f);
}

void DefaultLookAndFeel::drawDefaultButtonMark(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(juce::Colour(defaultMarkColour));
    g.drawRoundedRectangle(area.reduced(0.5f), 3.0f, 1.0f);
}

juce::Typeface::Ptr DefaultLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // Not created here: at shutdown the library may already be gone.
    if (auto* library = ui::FontLibrary::getInstanceWithoutCreating())
        if (auto face = library->getTypefaceFor(font))
            return face;
    // The toolkit's lookup is used when the library has not been created or has no face for this
    // font.
    return LookAndFeel_V3::getTypefaceForFont(font);
}

void DefaultLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    juce::LookAndFeel_V3::drawButtonBackground(g, button, backgroundColour, isHighlighted, isDown);
    // The ring takes precedence: a focused default button shows only the ring. Both tests also
    // require the button to be inside a marked dialog body.
    if (ui::showsFocusRing(button))
        drawFocusRing(g, button.getLocalBounds().toFloat());
    else if (ui::showsDefaultButtonMark(button))
        drawDefaultButtonMark(g, button.getLocalBounds().toFloat());
}

void DefaultLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted,
                                          bool isDown)
{
    LookAndFeel_V3::drawToggleButton(g, button, isHighlighted, isDown);
    if (!hasFocusMark(button))
        return;
    // Around the tick box and the text as the toolkit lays them out, not the whole width of the button.
    const float fontSize = juce::jmin(15.0f, (float) button.getHeight() * 0.75f);
    // The sum rebuilds the tick-box and text widths. For a 20 pixel high button, fontSize is
    // min(15, 15) = 15, so textRight = 4 + 17 + 5 + textWidth + 4 = 30 + textWidth.
    const float textRight = 4.0f + std::round(fontSize * 1.1f) + 5.0f
                            + juce::Font(fontSize).getStringWidthFloat(button.getButtonText()) + 4.0f;
    // The right edge is clamped to the button's width, so a long text never pushes the ring
    // outside the component.
    drawFocusRing(g, button.getLocalBounds().toFloat().withRight(juce::jmin((float) button.getWidth(), textRight)));
}

void DefaultLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    LookAndFeel_V3::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    if (hasFocusMark(slider))
        drawFocusRing(g, slider.getLocalBounds().toFloat());
}

void DefaultLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                      int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    LookAndFeel_V3::drawComboBox(g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    if (hasFocusMark(box))
        drawFocusRing(g, box.getLocalBounds().toFloat());
}

juce::Font DefaultLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return libraryFont("TextButton");
}

juce::Font DefaultLookAndFeel::getAlertWindowTitleFont()
{
    return libraryFont("AlertWindowTitle");
}

juce::Font DefaultLookAndFeel::getAlertWindowMessageFont()
{
    return libraryFont("AlertWindowMessage");
}

juce::Font DefaultLookAndFeel::getAlertWindowFont()
{
    return libraryFont("AlertWindow");
}

void DefaultLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                                  bool isOpen, bool isMouseOver)
{
    // The colour passed in is ignored; the plus and minus box always uses the light text colour.
    LookAndFeel_V2::drawTreeviewPlusMinusBox(g, area, lightTextColour, isOpen, isMouseOver);
}

bool DefaultLookAndFeel::areLinesDrawnForTreeView(juce::TreeView&)
{
    return true;
}

void DefaultLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(panelColour);
}

juce::Font DefaultLookAndFeel::getPopupMenuFont()
{
    return libraryFont("PopupMenu");
}

void DefaultLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // An empty shortcut is passed so the base class draws no shortcut; it is drawn below with its
    // own margin instead.
    LookAndFeel_V3::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, {},
                                      icon, textColour);
    // Separators and items without a shortcut are finished after the base drawing.
    if (isSeparator || shortcutKeyText.isEmpty())
        return;

    // The shortcut in the toolkit's colour and smaller face, but clear of the menu's right edge.
    auto colour = isHighlighted ? findColour(juce::PopupMenu::highlightedTextColourId)
                                : (textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId));
    // An inactive item keeps its colour but at 30% of its alpha, so it reads as dimmed.
    if (!isActive)
        colour = colour.withMultipliedAlpha(0.3f);
    auto font = getPopupMenuFont();
    // The height is capped by the row, then taken at 75%. For example, a 26 pixel row allows 20,
    // so a 16 pixel font becomes 12.
    font.setHeight(juce::jmin(font.getHeight(), (float) area.getHeight() / 1.3f) * 0.75f);
    font.setHorizontalScale(0.95f);
    g.setColour(colour);
    g.setFont(font);
    // The final argument lets drawText shorten a shortcut that is too long with an ellipsis rather
    // than overflow it.
    g.drawText(shortcutKeyText, area.withTrimmedRight(popupMenuShortcutMargin), juce::Justification::centredRight,
               true);
}

void DefaultLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(menuBarColour);
}

int DefaultLookAndFeel::getMenuBarItemWidth(juce::MenuBarComponent&, int itemIndex, const juce::String& itemText)
{
    // Titles at index 0, 2 and 3 get their own base widths, and every other index gets 40.
    int width = 40;
    switch (itemIndex)
    {
    case 0:
        width = isJapaneseInterface() ? 60 : 40;
        break;
    case 2:
        width = 80;
        break;
    case 3:
        width = 50;
        break;
    default:
        break;
    }
    // The fixed widths suit short titles; a longer title (another language, a larger face) gets
    // the room it needs, so it is never cut.
    const auto textWidth = (int) std::ceil(libraryFont("PopupMenu").getStringWidthFloat(itemText));
    // For example, a title measuring 53 pixels needs 53 + 2 * 5 = 63, which replaces a base of 40.
    // Titles are measured in the same "PopupMenu" font that drawMenuBarItem uses, so the width
    // matches what is drawn.
    return juce::jmax(width, textWidth + 2 * menuBarTitleMargin);
}

juce::Font DefaultLookAndFeel::getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&)
{
    return libraryFont("PopupMenu");
}

int DefaultLookAndFeel::getDefaultMenuBarHeight()
{
    return 20;
}

void DefaultLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                         bool, bool isMenuOpen, bool, juce::MenuBarComponent&)
{
    // Only an open menu highlights its title; hovering does not.
    g.fillAll(isMenuOpen ? panelColour : menuBarColour);
    // The text colour is fixed, so an open title and a closed one differ only by their background.
    g.setColour(lightTextColour);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(libraryFont("PopupMenu"), itemText, 0.0f, 0.0f);
    // Glyphs are laid out first and centred in the item, so the mnemonic's glyph index gives its
    // drawn position.
    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), 0.0f, 0.0f, (float) width, (float) height,
                         juce::Justification::centred);
    glyphs.draw(g);
    const int mnemonic = ui::findMenuMnemonic(itemText);
    // A negative result means there is no mnemonic. The upper bound guards against an index past
    // the glyphs that were actually laid out.
    if (mnemonic >= 0 && mnemonic < glyphs.getNumGlyphs())
    {
        const auto& glyph = glyphs.getGlyph(mnemonic);
        // The underline is a 1 pixel bar 2 pixels below the baseline, exactly as wide as the
        // glyph.
        g.fillRect(juce::Rectangle<float>(glyph.getLeft(), glyph.getBaselineY() + 2.0f,
                                          glyph.getRight() - glyph.getLeft(), 1.0f));
    }
}

juce::Font DefaultLookAndFeel::getLabelFont(juce::Label&)
{
    return libraryFont("Label");
}

int DefaultLookAndFeel::getTabButtonBestWidth(juce::TabBarButton&, int)
{
    // Every tab asks for the same 180 pixels, whatever its text.
    return 180;
}

juce::Font DefaultLookAndFeel::getTabButtonFont(juce::TabBarButton&, float)
{
    return libraryFont("TabButton");
}

void DefaultLookAndFeel::createSingleLineTabTextLayout(const juce::TabBarButton& button, float length, float depth,
                                                       juce::Colour colour, juce::TextLayout& textLayout)
{
    // The toolkit's tab text, but always on one line: a text wider than its tab is narrowed a little,
    // and beyond that drawn smaller, rather than wrapped onto a second line the tab has no room for.
    juce::Font font(depth * 0.5f);
    // The underline is how a tab shows that it holds the keyboard focus; there is no ring for
    // tabs.
    font.setUnderline(button.hasKeyboardFocus(false));
    const auto text = button.getButtonText().trim();
    // For example, a 180 pixel length leaves 174 for text. The floor of 1 keeps the width positive
    // for tiny tabs.
    const float room = juce::jmax(1.0f, length - 2.0f * tabTextMargin);
    // The smallest scale passed is 0.8, per minimumTabTextScale.
    font = ui::fitFontToWidth(text, font, room, minimumTabTextScale);

    juce::AttributedString string;
    string.setJustification(juce::Justification::centred);
    string.setWordWrap(juce::AttributedString::none);
    string.append(text, font, colour);
    // The layout width is the full length, not the room, so centring uses the whole tab while the
    // font was fitted to the inner room.
    textLayout.createLayout(string, length);
}
} // namespace x47390_ui

namespace x47390_ui
{
// The third-generation tab (gradient, outline, text colour), with the text on one line.
void DefaultLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                       bool isMouseDown)
{
    using juce::TabbedButtonBar;
    const auto activeArea = button.getActiveArea();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const auto background = button.getTabBackgroundColour();

    // The selected tab is filled flat with its background colour; the others get a gradient from
    // brighter to darker.
    if (button.getToggleState())
    {
        g.setColour(background);
    }
    else
    {
        // The gradient runs from the edge nearest the tabs' side toward the opposite edge, so the
        // shading matches how the bar is oriented.
        juce::Point<int> from, to;
        switch (orientation)
        {
        case TabbedButtonBar::TabsAtBottom:
            from = activeArea.getBottomLeft();
            to = activeArea.getTopLeft();
            break;
        case TabbedButtonBar::TabsAtRight:
            from = activeArea.getTopRight();
            to = activeArea.getTopLeft();
            break;
        case TabbedButtonBar::TabsAtLeft:
            from = activeArea.getTopLeft();
            to = activeArea.getTopRight();
            break;
        case TabbedButtonBar::TabsAtTop:
        default:
            from = activeArea.getTopLeft();
            to = activeArea.getBottomLeft();
            break;
        }
        g.setGradientFill(juce::ColourGradient(background.brighter(0.2f), from.toFloat(), background.darker(0.1f),
                                               to.toFloat(), false));
    }
    g.fillRect(activeArea);

    // Each edge is drawn as a 1 pixel strip removed from the area, except the side opposite the
    // tabs' position. For example, with tabs at the top, the top, left and right edges are drawn
    // and the bottom is left open.
    g.setColour(button.findColour(TabbedButtonBar::tabOutlineColourId));
    auto outline = activeArea;
    if (orientation != TabbedButtonBar::TabsAtBottom)
        g.fillRect(outline.removeFromTop(1));
    if (orientation != TabbedButtonBar::TabsAtTop)
        g.fillRect(outline.removeFromBottom(1));
    if (orientation != TabbedButtonBar::TabsAtRight)
        g.fillRect(outline.removeFromLeft(1));
    if (orientation != TabbedButtonBar::TabsAtLeft)
        g.fillRect(outline.removeFromRight(1));

    // The alpha is 1.0 under the mouse, 0.8 when idle and 0.3 when disabled. It affects only the
    // fallback contrasting colour, not a specified one.
    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    auto colour = background.contrasting().withMultipliedAlpha(alpha);
    // A text colour set on the bar wins, then one set on this look and feel; only when neither is
    // set is the contrasting colour kept.
    if (auto* bar = button.findParentComponentOfClass<TabbedButtonBar>())
    {
        const auto id = button.isFrontTab() ? TabbedButtonBar::frontTextColourId : TabbedButtonBar::tabTextColourId;
        if (bar->isColourSpecified(id))
            colour = bar->findColour(id);
        else if (isColourSpecified(id))
            colour = findColour(id);
    }

    const auto area = button.getTextArea().toFloat();
    float length = area.getWidth();
    float depth = area.getHeight();
    // For vertical tabs the length and depth are swapped, so the text is laid out as if the tab
    // were horizontal and then rotated into place.
    if (button.getTabbedButtonBar().isVertical())
        std::swap(length, depth);

    juce::TextLayout layout;
    createSingleLineTabTextLayout(button, length, depth, colour, layout);

    juce::AffineTransform transform;
    switch (orientation)
    {
    case TabbedButtonBar::TabsAtLeft:
        // A left tab rotates the text a quarter turn anticlockwise, anchored at the bottom-left of
        // the text area, so it reads upwards; a right tab turns it clockwise from the top-right.
        transform = transform.rotated(juce::MathConstants<float>::pi * -0.5f).translated(area.getX(), area.getBottom());
        break;
    case TabbedButtonBar::TabsAtRight:
        transform = transform.rotated(juce::MathConstants<float>::pi * 0.5f).translated(area.getRight(), area.getY());
        break;
    default:
        transform = transform.translated(area.getX(), area.getY());
        break;
    }
    g.addTransform(transform);
    // The rectangle is in the unrotated frame, with length by depth, because the transform already
    // places it.
    layout.draw(g, juce::Rectangle<float>(length, depth));
}
} // namespace x47390_ui
