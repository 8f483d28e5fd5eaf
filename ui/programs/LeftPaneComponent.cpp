/*
 * Builds the program table over the library's view and controller and gives it its colours, header
 * and drag type names. It also re-applies the row height each time the preferences change,
 * listening from construction until destruction.
 */
#include "ui/programs/LeftPaneComponent.h"

#include "data/DataCenter.h"
#include "ui/kit/DragItems.h"

LeftPaneComponent::LeftPaneComponent()
    : view(x47390_data::DataCenter::getInstance()->getLibraryData()),
      controller(x47390_data::DataCenter::getInstance()->getLibraryData())
{
    // The list keeps references to the view and controller, which the constructor's initialiser
    // list has already built from the same library data.
    list = std::make_unique<ProgramListComponent>(view, controller);
    addAndMakeVisible(*list);
    list->setName("Program List");

    auto& table = list->getTable();
    // The row height comes from the preference as it stands now, the same way every later
    // preference change applies it.
    applyRowHeight();
    table.setHeaderHeight(28);
    table.resized();
    list->programDragTypeName = ui::programListDragItemTypeName;
    list->presetDragTypeName = ui::presetDataDragItemTypeName;
    table.setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff000000));
    list->setLookAndFeel(&listLookAndFeel);
    list->copyTargetColour = juce::Colour(0xdd333333);
    list->insertIndicatorColour = juce::Colour(0xff333333);

    setSize(1110, 400);
    application::PreferencesDataChangeBroadcaster::getInstance()->addListener(this);
}

LeftPaneComponent::~LeftPaneComponent()
{
    // At shutdown the broadcaster may already be gone; getInstanceWithoutCreating avoids making a
    // new one only to detach from it.
    if (auto* broadcaster = application::PreferencesDataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);
    // The list is detached from the look-and-feel member before the list is destroyed.
    list->setLookAndFeel(nullptr);
    list.reset();
}

void LeftPaneComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff111111)); }

void LeftPaneComponent::resized() { list->setBounds(getLocalBounds()); }

void LeftPaneComponent::applyRowHeight()
{
    auto& table = list->getTable();
    table.setRowHeight(getProgramListRowHeight());
    // Rows and cells read their fonts again.
    table.sendLookAndFeelChange();
}

// Every preference change re-reads the row height, whichever preference changed.
void LeftPaneComponent::preferencesDataChanged() { applyRowHeight(); }
