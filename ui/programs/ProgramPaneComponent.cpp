/*
 * Lays out the PROGRAM page, with the program list pane on top and the favourites pane below, both
 * made in the constructor. There the favourites' makeProgramCurrent is wired to select that
 * program's row in the list's table. Files dropped on the page go to the library drop helpers.
 */
#include "ui/programs/ProgramPaneComponent.h"

#include "ui/programs/FavoriteEditComponent.h"
#include "ui/programs/LibraryFileDrop.h"

namespace
{
// The favourites reach 16 pixels below the page; those pixels are never shown.
constexpr int rightPaneTop = 286;
constexpr int rightPaneHeight = 302;
} // namespace

ProgramPaneComponent::ProgramPaneComponent()
{
    rightPane = std::make_unique<RightPaneComponent>();
    addAndMakeVisible(*rightPane);
    leftPane = std::make_unique<LeftPaneComponent>();
    addAndMakeVisible(*leftPane);
    rightPane->getFavorites().makeProgramCurrent = [this](int program)
    {
        if (auto* list = leftPane->getProgramListComponent())
            list->getTable().selectRow(program);
    };
    setSize(790, 550);
}

ProgramPaneComponent::~ProgramPaneComponent()
{
    leftPane.reset();
    rightPane.reset();
}

void ProgramPaneComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff111111)); }

void ProgramPaneComponent::resized()
{
    // With the 550 height set in the constructor, the left pane covers y 0 to 264 and the right
    // pane y 264 to 566.
    rightPane->setBounds(0, getHeight() - rightPaneTop, getWidth(), rightPaneHeight);
    leftPane->setBounds(0, 0, getWidth(), getHeight() - rightPaneTop);
}

bool ProgramPaneComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    return ui::isInterestedInLibraryFileDrag(files);
}

void ProgramPaneComponent::filesDropped(const juce::StringArray& files, int, int)
{
    ui::handleLibraryFileDrop(files);
}
