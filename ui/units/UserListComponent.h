#pragma once

#include "data/DataChangeBroadcaster.h"
#include "ui/kit/ContentTableComponent.h"
#include "ui/kit/DragBadge.h"
#include "ui/kit/DragItems.h"
#include "ui/units/UserListInterfaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui
{
// The slot rows dragged inside a user-unit list; the same list form as dragged program rows.
class UserListDragItem : public ProgramListDragItem
{
};
} // namespace ui

// The table of a user-unit page. Rows, columns and painting come from its view; selections, moves and
// copies go to its controller. Dragging selected rows moves them; holding Option (alt) at the drop
// copies them onto the rows from the one under the pointer. The rows that received units are
// selected afterwards.
class UserListComponent : public ui::ContentTableComponent,
                          public data::DataChangeObserver,
                          public ui::DragBadgeContainer,
                          public ui::DragBadgeSource,
                          public ui::UserListViewListener,
                          public juce::ChangeListener
{
public:
    // The view and the controller outlive the component.
    UserListComponent(ui::UserListViewInterface* view, ui::UserListControllerInterface* controller);
    ~UserListComponent() override;

    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& currentlySelectedRows) override;

    void dataChanged() override;

    void itemMouseDown(int row) override;
    void itemMouseUp(int row) override;
    void itemMouseDrag(int row, const juce::MouseEvent& event) override;

    juce::String getDragBadgeText(const juce::var& description) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails&) override;

    ui::DraggableTableListBox& getListBox() noexcept { return *table; }

    juce::String dragTypeName{"UserListDrag"};
    bool pressedRowWasSelected = false;

protected:
    bool dropCopiesOntoRow() const override;

private:
    std::vector<int> getSelectedRows() const;
    void selectRows(const std::vector<int>& rows);
    void dropCopy(const std::vector<int>& draggedRows);
    void dropMove(const std::vector<int>& draggedRows);

    ui::UserListViewInterface* view;
    ui::UserListControllerInterface* controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UserListComponent)
};
