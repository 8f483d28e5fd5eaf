/*
 * Builds the top strip of the main window and keeps its program display current. The constructor
 * creates the two-line name display and six image buttons whose text, bounds and command all come
 * from one table, then subscribes to the current program and to data changes. Both notifications,
 * and the constructor itself, go through refreshProgramName, which builds the prefix, the 1-based
 * number and the trimmed name and hands them to the display. The display adds leading blanks to
 * each line before painting it.
 */
#include "ui/shell/HeaderComponent.h"

#include "settings/ApplicationCommandIds.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ImageLibrary.h"
#include "ui/kit/ShellServices.h"

namespace
{
// One header button: its label, its place in the header and the command it runs.
struct ButtonSpec
{
    const char* text;
    juce::Rectangle<int> bounds;
    int command;
};

// "SEND" sits one pixel above "SEND ALL".
const ButtonSpec buttonSpecs[HeaderComponent::numButtons] = {
    {"SEND ALL", {640, 18, 80, 24}, x47390_menu::cmdWriteLibrary},
    {"SEND", {548, 17, 80, 24}, x47390_menu::cmdWriteProgram},
    {"RECEIVE", {548, 43, 80, 24}, x47390_menu::cmdReceiveProgram},
    {"RECEIVE ALL", {640, 43, 80, 24}, x47390_menu::cmdReceiveLibrary},
    {"SEND ALL", {761, 18, 80, 24}, x47390_menu::cmdWriteUserData},
    {"RECEIVE ALL", {761, 43, 80, 24}, x47390_menu::cmdReceiveUserData},
};

const juce::Colour headerBackground(0xff111111);

// A line of the display with the blanks that centre it the display's way: half a blank less per character,
// from 8 blanks down.
juce::String shiftedLine(const juce::String& line)
{
    // The cast truncates toward zero: 4 characters give 6 blanks, 5 give 5.5 and so 5, and 16 or
    // more give none, so those lines are kept as they are.
    const int blanks = (int) ((double) line.length() * -0.5 + 8.0);
    return blanks > 0 ? juce::String::repeatedString(" ", blanks) + line : line;
}
} // namespace

ProgramNameDisplayComponent::ProgramNameDisplayComponent() { setSize(200, 40); }

void ProgramNameDisplayComponent::setText(const juce::String& first, const juce::String& second)
{
    line1 = shiftedLine(first);
    line2 = shiftedLine(second);
    repaint();
}

void ProgramNameDisplayComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xffffffff));
    g.setFont(ui::FontLibrary::getInstance()->getFont("HeaderProgDisplay"));
    g.drawText(line1, 0, 0, 192, 18, juce::Justification::centred, false);
    g.drawText(line2, 0, 18, 192, 18, juce::Justification::centred, false);
}

HeaderComponent::HeaderComponent()
{
    nameDisplay = std::make_unique<ProgramNameDisplayComponent>();
    addAndMakeVisible(*nameDisplay);
    nameDisplay->setName("new component");
    // These bounds are fixed; resized() places only the buttons, never the display.
    nameDisplay->setBounds(283, 23, 204, 40);

    const auto normal = ui::getImage("ButtonDark");
    const auto pressed = ui::getImage("ButtonLit");
    for (int i = 0; i < numButtons; ++i)
    {
        auto button = std::make_unique<ui::ImageTextButton>("new button");
        addAndMakeVisible(*button);
        button->setButtonText(buttonSpecs[i].text);
        // The dark image for the normal state, no image for hovering, and the lit image while
        // pressed.
        button->setImages(false, true, true, normal, 1.0f, juce::Colour(0x00000000), juce::Image(), 1.0f,
                          juce::Colour(0x25333333), pressed, 1.0f, juce::Colour(0x00ffffff), 0.0f);
        // Button i takes the text and command of buttonSpecs[i], and resized() gives it that
        // entry's bounds, so the table's order decides all three.
        buttons[(size_t) i] = std::move(button);
    }

    logoImage = ui::getImage("HeaderLogo");
    displayFrameImage = ui::getImage("HeaderDisplayFrame");
    userUnitCaptionImage = ui::getImage("HeaderUserUnitCaption");
    programCaptionImage = ui::getImage("HeaderProgramCaption");

    const auto& font = ui::FontLibrary::getInstance()->getFont("HeaderModeButton");
    for (auto& button : buttons)
    {
        button->textFont = font;
        button->textColour = juce::Colour(0xffd3d3d3);
    }

    auto& commandManager = ui::ShellServices::getCommandManager();
    // False: no tooltip is made from the command.
    for (int i = 0; i < numButtons; ++i)
        buttons[(size_t) i]->setCommandToTrigger(&commandManager, buttonSpecs[i].command, false);

    x47390_data::CurrentProgramData::getInstance()->addListener(this);
    data::DataChangeBroadcaster::getInstance()->addListener(this);
    // Fills the display at once, before any notification arrives.
    refreshProgramName();
}

HeaderComponent::~HeaderComponent()
{
    // Unsubscribes only from instances that still exist; none is created just to be left.
    if (auto* broadcaster = data::DataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);
    if (auto* current = x47390_data::CurrentProgramData::getInstanceWithoutCreating())
        current->removeListener(this);
}

void HeaderComponent::paint(juce::Graphics& g)
{
    g.fillAll(headerBackground);
    g.setColour(juce::Colour(0xff000000));
    // A black field behind the name display, which sits inside it at 283, 23.
    g.fillRect(276, 20, 212, 42);
    g.drawImage(logoImage, juce::Rectangle<float>(39.0f, 19.0f, 174.0f, 50.0f));
    g.drawImage(displayFrameImage, juce::Rectangle<float>(252.0f, 17.0f, 264.0f, 52.0f));
    // Captions are centred in their boxes and may be shrunk but never enlarged.
    const juce::RectanglePlacement caption(juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    g.drawImage(userUnitCaptionImage, juce::Rectangle<float>(765.0f, 5.0f, 70.0f, 10.0f), caption);
    g.drawImage(programCaptionImage, juce::Rectangle<float>(603.0f, 5.0f, 60.0f, 10.0f), caption);
}

void HeaderComponent::resized()
{
    for (int i = 0; i < numButtons; ++i)
        buttons[(size_t) i]->setBounds(buttonSpecs[i].bounds);
}

void HeaderComponent::currentProgramChanged() { refreshProgramName(); }

void HeaderComponent::dataChanged() { refreshProgramName(); }

void HeaderComponent::refreshProgramName()
{
    const auto* current = x47390_data::CurrentProgramData::getInstance();
    const int kind = current->getKind();
    // With no current program the display shows placeholders and no name is read.
    if (kind == x47390_data::CurrentProgramData::none)
    {
        nameDisplay->setText("Prog ---", "------------");
        return;
    }
    const juce::String prefix = kind == x47390_data::CurrentProgramData::libraryProgram ? "Prog" : "Preset";
    // The stored number counts from 0, so library program 41 shows as Prog 042. The name is
    // trimmed before the display adds its own blanks.
    nameDisplay->setText(prefix + juce::String::formatted(" %03d", current->getProgramNumber() + 1),
                         current->getProgramData().getName().trim());
}
