/*
 * Checks the application's default look-and-feel: fonts fetched by style from the font library,
 * menu bar title widths that follow the current language, menu bar and popup menu drawing, named
 * faces resolved once it is the default, dialog widgets painted with it, and a progress bar slider
 * that ignores the mouse. Each test gets a fresh font library and language 0, and teardown resets
 * the global default look-and-feel. Drawing is checked by counting light pixels in regions of an
 * image. Mouse handling is checked by feeding hand-built events straight to the component's
 * handlers.
 */
#include "settings/CurrentLanguageModel.h"
#include "tests/support/TestSupport.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ProgressBarComponent.h"

#include <gtest/gtest.h>

namespace
{
class LookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        delete ui::FontLibrary::getInstanceWithoutCreating();
        library = ui::FontLibrary::getInstance();
        // Language 0 is the English layout, so tests that switch it start from the same setting.
        x47390_application::CurrentLanguageModel::getInstance()->language = 0;
    }

    void TearDown() override
    {
        // Restores the default look-and-feel, which the named-faces test replaces with a local
        // one.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        delete ui::FontLibrary::getInstanceWithoutCreating();
    }

    ui::FontLibrary* library = nullptr;
};

int countPixels(const juce::Image& image, juce::Rectangle<int> area, const std::function<bool(juce::Colour)>& test)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

bool isLight(juce::Colour c)
{
    // A brightness of 0.6 separates light text from the 0x11 to 0x33 greys behind it.
    return c.getBrightness() > 0.6f;
}

juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // Arguments follow the juce::MouseEvent constructor: a left-button event at the given position
    // on the component, with the press recorded at (1, 10), one click, and the dragged flag as
    // given.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, {1.0f, 10.0f}, now, 1, dragged);
}
} // namespace

TEST_F(LookAndFeelTest, FontsComeFromTheLibraryAndUnknownStylesGiveTheDefault)
{
    x47390_ui::DefaultLookAndFeel lookAndFeel;
    juce::TextButton button("b");
    juce::Label label("l");
    label.setFont(juce::Font(40.0f));

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lookAndFeel.getTextButtonFont(button, 30), library->defaultFont);
    EXPECT_EQ(lookAndFeel.getLabelFont(label), library->defaultFont);
    // One line per unknown style, in the order they were asked for.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Font not found: TextButton\nFont not found: Label\n");

    library->addFont("TextButton", library->makeFont("Arial Unicode MS", 16.0f));
    library->addFont("Label", library->makeFont("Arial Unicode MS", 13.0f));
    library->addFont("PopupMenu", library->makeFont("Arial Unicode MS", 15.0f));
    EXPECT_FLOAT_EQ(lookAndFeel.getTextButtonFont(button, 30).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ(lookAndFeel.getLabelFont(label).getHeight(), 13.0f); // whatever the label's own font
    EXPECT_FLOAT_EQ(lookAndFeel.getPopupMenuFont().getHeight(), 15.0f);
}

TEST_F(LookAndFeelTest, MenuBarTitleWidthsFollowTheLanguage)
{
    x47390_ui::DefaultLookAndFeel lookAndFeel;
    juce::MenuBarComponent bar;
    auto& language = x47390_application::CurrentLanguageModel::getInstance()->language;

    // Widths depend on the title's index, not its text: every call passes File, and only index 0
    // widens for language 1.
    const int english[] = {40, 40, 80, 50, 40};
    const int japanese[] = {60, 40, 80, 50, 40};
    for (int index = 0; index < 5; ++index)
    {
        language = 0;
        EXPECT_EQ(lookAndFeel.getMenuBarItemWidth(bar, index, "File"), english[index]) << index;
        language = 1;
        EXPECT_EQ(lookAndFeel.getMenuBarItemWidth(bar, index, "File"), japanese[index]) << index;
    }
    // The fixed bar height matches the 20 pixel images the drawing tests use.
    EXPECT_EQ(lookAndFeel.getDefaultMenuBarHeight(), 20);
}

TEST_F(LookAndFeelTest, MenuBarTitleIsHighlightedOnlyWhileItsMenuIsOpen)
{
    x47390_ui::DefaultLookAndFeel lookAndFeel;
    library->addFont("PopupMenu", library->makeFont("Arial Unicode MS", 16.0f));
    juce::MenuBarComponent bar;

    for (bool open : {false, true})
    {
        juce::Image image(juce::Image::RGB, 80, 20, true);
        juce::Graphics g(image);
        // Title index 2 with the mouse over both the item and the bar, and only the open flag
        // changing, so the fill must follow the open menu and not hover.
        lookAndFeel.drawMenuBarItem(g, 80, 20, 2, "MIDI", true, open, true, bar);

        EXPECT_EQ(image.getPixelAt(1, 1).getARGB(), open ? 0xff333333u : 0xff222222u);
        EXPECT_GT(countPixels(image, image.getBounds(), isLight), 20); // the title is drawn
    }
}

TEST_F(LookAndFeelTest, NamedFacesResolveThroughTheLookAndFeel)
{
    // Fonts built elsewhere by name, in styles the library never made, and the default sans-serif
    // font named after the application face, are drawn once this look-and-feel is the default one.
    x47390_ui::DefaultLookAndFeel lookAndFeel;
    // A font built by height alone, like Font(20.0f), asks for the default sans-serif name, which
    // now names the application face.
    lookAndFeel.setDefaultSansSerifTypefaceName("Arial Unicode MS");
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    // Cached typefaces are cleared so these fonts are looked up again through the new default
    // look-and-feel.
    juce::Typeface::clearTypefaceCache();

    for (const auto& font : {juce::Font("Arial Unicode MS", 20.0f, juce::Font::bold), juce::Font(20.0f)})
    {
        SCOPED_TRACE(font.getTypefaceName());
        juce::Image image(juce::Image::ARGB, 200, 40, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::white);
            g.setFont(font);
            g.drawText("Bold title", 0, 0, 200, 40, juce::Justification::centred, false);
        }
        EXPECT_GT(countPixels(image, image.getBounds(), [](juce::Colour c) { return c.getAlpha() > 0; }), 50);
    }
}

TEST_F(LookAndFeelTest, DialogWidgetsPaintTheirTextsAndTheProgressBar)
{
    // Registered first so the widgets draw with these fonts and print no not-found lines.
    library->addFont("TextButton", library->makeFont("Arial Unicode MS", 16.0f));
    library->addFont("Label", library->makeFont("Arial Unicode MS", 16.0f));
    x47390_ui::DefaultLookAndFeel lookAndFeel;

    juce::Component dialog;
    dialog.setLookAndFeel(&lookAndFeel);
    dialog.setSize(460, 150);

    juce::Label status("StatusMessage", "Receiving programs");
    status.setJustificationType(juce::Justification::centredTop);
    juce::TextButton cancel("CancelButton");
    cancel.setButtonText("Cancel");
    ui::ProgressBarComponent bar("ProgressBar");
    bar.setRange(0.0, 100.0, 1.0);
    bar.setTextBoxIsEditable(false);
    bar.setSliderStyle(juce::Slider::LinearBar);
    bar.setTextValueSuffix("%");
    bar.setValue(40.0, juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*>{&status, &cancel, &bar})
    {
        child->setLookAndFeel(&lookAndFeel);
        dialog.addAndMakeVisible(child);
    }
    status.setBounds(20, 24, 420, 40);
    bar.setBounds(20, 64, 420, 24);
    cancel.setBounds(352, 104, 88, 24);

    juce::Image image(juce::Image::RGB, 460, 150, true);
    {
        juce::Graphics g(image);
        // The dark fill stands behind the widgets, so isLight picks out what they draw.
        g.fillAll(juce::Colour(0xff333333));
        dialog.paintEntireComponent(g, true);
    }

    EXPECT_GT(countPixels(image, status.getBounds(), isLight), 100);
    EXPECT_GT(countPixels(image, cancel.getBounds(), isLight), 30);
    // The filled part of the bar differs from the empty part, and the value text is drawn.
    EXPECT_NE(image.getPixelAt(30, 66), image.getPixelAt(430, 66));
    EXPECT_GT(countPixels(image, bar.getBounds(), isLight), 10);

    // Every component lets go of the local look-and-feel before the locals are destroyed.
    for (auto* child : dialog.getChildren())
        child->setLookAndFeel(nullptr);
    dialog.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, ProgressBarIgnoresTheMouse)
{
    ui::ProgressBarComponent bar;
    juce::Slider plain;
    // Built without a name, the bar names itself ProgressBar.
    EXPECT_EQ(bar.getName(), "ProgressBar");

    for (juce::Slider* slider : {static_cast<juce::Slider*>(&bar), &plain})
    {
        slider->setRange(0.0, 100.0, 1.0);
        slider->setSliderStyle(juce::Slider::LinearBar);
        slider->setBounds(0, 0, 420, 24);
        slider->setValue(10.0, juce::dontSendNotification);

        // x 300 of 420 is far from the value 10, so a slider that reacts to the press would
        // change.
        slider->mouseDown(mouseEventAt(*slider, {300.0f, 10.0f}, false));
        slider->mouseDrag(mouseEventAt(*slider, {350.0f, 10.0f}, true));
        slider->mouseUp(mouseEventAt(*slider, {350.0f, 10.0f}, true));
        slider->mouseDoubleClick(mouseEventAt(*slider, {350.0f, 10.0f}, false));
        // A vertical wheel movement of 1.0, not reversed, not smooth, not inertial.
        juce::MouseWheelDetails wheel{0.0f, 1.0f, false, false, false};
        slider->mouseWheelMove(mouseEventAt(*slider, {350.0f, 10.0f}, false), wheel);
    }

    EXPECT_EQ(bar.getValue(), 10.0);
    EXPECT_NE(plain.getValue(), 10.0); // the same events move an ordinary slider
}

// The letter that opens a menu with Alt is underlined: a line below the first letter alone.
TEST_F(LookAndFeelTest, MenuBarTitleUnderlinesTheLetterThatOpensItsMenu)
{
    x47390_ui::DefaultLookAndFeel lookAndFeel;
    library->addFont("PopupMenu", library->makeFont("Arial Unicode MS", 16.0f));
    juce::MenuBarComponent bar;

    for (const char* title : {"File", "MIDI"})
    {
        SCOPED_TRACE(title);
        juce::Image image(juce::Image::RGB, 80, 20, true);
        {
            juce::Graphics g(image);
            // Index 0, not hovered, menu closed, so the light pixels are the title and its
            // underline.
            lookAndFeel.drawMenuBarItem(g, 80, 20, 0, title, false, false, false, bar);
        }
        juce::Rectangle<int> ink;
        // Grows a bounding box over every light pixel.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x)
                if (isLight(image.getPixelAt(x, y)))
                    ink = ink.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
        ASSERT_FALSE(ink.isEmpty());
        // The letters of the right half end on the baseline (none of them reaches below it); the line lies lower.
        const auto rightHalf = ink.withTrimmedLeft(ink.getWidth() / 2);
        int baseline = -1;
        // The lowest inked row of the right half is taken as the baseline, since the letters there
        // have no descenders.
        for (int y = rightHalf.getY(); y < rightHalf.getBottom(); ++y)
            if (countPixels(image, rightHalf.withY(y).withHeight(1), isLight) > 0)
                baseline = y;
        const auto below = ink.withTop(baseline + 1);
        EXPECT_GE(countPixels(image, below, isLight), 4) << "a line below the first letter";
        // Below the baseline, the right half must stay dark, so the line runs under the first
        // letter alone.
        EXPECT_EQ(countPixels(image, below.withTrimmedLeft(ink.getWidth() / 2), isLight), 0)
            << "nothing below the other letters";
    }
}

// A menu item's shortcut text keeps a margin from the menu's right edge, highlighted or not, and the item's name
// stays at its left.
TEST_F(LookAndFeelTest, PopupMenuShortcutsKeepAMarginFromTheRightEdge)
{
    x47390_ui::DefaultLookAndFeel lookAndFeel;
    library->addFont("PopupMenu", library->makeFont("Arial Unicode MS", 16.0f));
    const juce::Rectangle<int> area(0, 0, 220, 22);

    for (const bool highlighted : {false, true})
    {
        SCOPED_TRACE(highlighted ? "highlighted" : "plain");
        juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g(image);
            lookAndFeel.drawPopupMenuBackground(g, area.getWidth(), area.getHeight());
            // Arguments follow drawPopupMenuItem: not a separator, active, no tick or submenu,
            // named Save with the shortcut Ctrl+S, and no icon or text colour.
            lookAndFeel.drawPopupMenuItem(g, area, false, true, highlighted, false, false, "Save", "Ctrl+S", nullptr,
                                          nullptr);
        }
        // Tracks the rightmost light pixel, which should belong to the shortcut.
        int right = -1;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (isLight(image.getPixelAt(x, y)))
                    right = std::max(right, x);
        EXPECT_GE(area.getRight() - 1 - right, x47390_ui::DefaultLookAndFeel::popupMenuShortcutMargin)
            << "the shortcut ends at " << right;
        EXPECT_GT(countPixels(image, area.withTrimmedLeft(140), isLight), 20) << "the shortcut is drawn at the right";
        EXPECT_GT(countPixels(image, area.withRight(80), isLight), 20) << "the name is drawn at the left";
    }
}
