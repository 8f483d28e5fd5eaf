#pragma once

#include "data/DataChangeBroadcaster.h"
#include "ui/kit/ContentTableComponent.h"
#include "ui/kit/DragBadge.h"
#include "ui/programs/ProgramListController.h"
#include "ui/programs/ProgramListView.h"
#include "ui/programs/SelectedProgramStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program table on the PROGRAM tab. It publishes its selected rows, follows the selection when
// others change it, starts drags of the selected programs, takes drops of programs and presets, and
// refreshes itself when the library changes or the user switches tabs (it listens to the tab bar).
class ProgramListComponent : public ui::ContentTableComponent,
                             public data::DataChangeObserver,
                             public ui::DragBadgeContainer,
                             public ui::DragBadgeSource,
                             public ui::SelectedProgramStatusObserver,
                             public ui::ProgramListViewListener,
                             public juce::ChangeListener
{
public:
    ProgramListComponent(ui::ProgramListViewInterface& view, ui::ProgramListControllerInterface& controller);
    ~ProgramListComponent() override;

    // The keys of the row the keyboard last selected: F2 renames it, as a double-click on its name does; Left and
    // Right move the focus ring between its name and its tuning; Return or Space edits the cell that wears it.
    bool keyPressed(const juce::KeyPress& key) override;
    void returnKeyPressed(int lastRowSelected) override;

    // The tab bar changed its tab.
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& currentlySelectedRows) override;

    void dataChanged() override;
    void selectedProgramStatusChanged() override;

    void itemMouseDown(int row, const juce::MouseEvent&) override;
    void itemMouseUp(int row, const juce::MouseEvent&) override;
    void itemMouseDrag(int row, const juce::MouseEvent&) override;

    juce::String getDragBadgeText(const juce::var& description) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails&) override;

    ui::DraggableTableListBox& getTable() const noexcept { return *table; }

    juce::String programDragTypeName{"ProgramListDrag"};
    juce::String presetDragTypeName{"PresetDataDrag"};
    // The kind of the drag last accepted: 0 none, 1 program rows, 2 presets.
    int dropMode = 0;
    bool pressedRowWasSelected = false;

protected:
    bool dropCopiesOntoRow() const override;

private:
    // Opens the name editor or the tuning list of the row the keyboard last selected, as its focus column says;
    // false when no row is selected.
    bool editFocusedCell();
    std::vector<int> getSelectedRows() const;
    void selectRows(const std::vector<int>& rows, juce::NotificationType);
    void dropPresets(const juce::var& description);
    void dropPrograms(const juce::var& description);

    ui::ProgramListViewInterface* view;
    ui::ProgramListControllerInterface* controller;
    bool draggedSincePress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramListComponent)
};
