/*
 * Connects a user-unit table to its view and controller. Selection changes become ascending row
 * lists for the controller. Mouse callbacks decide between leaving the selection alone, changing
 * it and starting a drag. A drop is decoded from its drag description and turned into either an
 * order (a move) or a target map (a copy) by the drag helpers. That result goes to the controller,
 * and the receiving rows are then selected through the table.
 */
#include "ui/units/UserListComponent.h"

namespace
{
// The drag threshold is measured as |dx| + |dy|: a move of 3 across and 1 down (4) stays a click,
// while 3 and 2 (5) starts a drag.
constexpr int dragThreshold = 5;

// The key is read at the moment of asking, so the state at the drop counts, not the state when the
// drag started.
bool isCopyKeyDown() { return juce::ModifierKeys::getCurrentModifiers().isAltDown(); }
} // namespace

UserListComponent::UserListComponent(ui::UserListViewInterface* listView, ui::UserListControllerInterface* listController)
    : ContentTableComponent(*listView, "userList", juce::Colour(0xffd3d3d3)), view(listView),
      controller(listController)
{
    view->addListener(this);
    // The view listener and the members are set before this, and the table starts with the first
    // slot selected.
    table->selectRow(0);

    data::DataChangeBroadcaster::getInstance()->addListener(this);
}

// The view outlives this component, which therefore stays in the view's listener list.
UserListComponent::~UserListComponent()
{
    // Skipped when no broadcaster instance exists any more.
    if (auto* broadcaster = data::DataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);
    table.reset();
}

std::vector<int> UserListComponent::getSelectedRows() const
{
    // Walks every row the view reports and keeps the selected ones, so the result is ascending and
    // holds no duplicates.
    std::vector<int> rows;
    const int count = view->getNumRows();
    for (int row = 0; row < count; ++row)
        if (table->isRowSelected(row))
            rows.push_back(row);
    return rows;
}

void UserListComponent::selectRows(const std::vector<int>& rows)
{
    // Each row becomes a one-row range; sending the notification lets selectedRowsChanged pass the
    // new selection on to the controller.
    juce::SparseSet<int> selection;
    for (int row : rows)
        selection.addRange({row, row + 1});
    table->setSelectedRows(selection, juce::sendNotification);
}

void UserListComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Any change message resends the current selection before the refresh notice.
    controller->selectionChanged(getSelectedRows());
    controller->listRefreshed();
}

// Uses the same Alt test as itemDropped, so the base table's choice and the outcome of the drop
// agree.
bool UserListComponent::dropCopiesOntoRow() const { return isCopyKeyDown(); }

void UserListComponent::selectedRowsChanged(int)
{
    controller->selectionChanged(getSelectedRows());
    controller->selectionFinished();
}

juce::var UserListComponent::getDragSourceDescription(const juce::SparseSet<int>& currentlySelectedRows)
{
    ui::UserListDragItem item;
    item.valid = true;
    item.typeName = dragTypeName;
    for (int i = 0; i < currentlySelectedRows.size(); ++i)
        item.rows.push_back(currentlySelectedRows[i]);
    return item.toDescription();
}

void UserListComponent::dataChanged()
{
    table->updateContent();
    table->repaint();
    controller->listRefreshed();
}

void UserListComponent::itemMouseDown(int row)
{
    // A press on an already selected row leaves the selection as it is, so a group of selected
    // rows can be dragged together; the release then applies the click instead.
    pressedRowWasSelected = false;
    if (table->isRowSelected(row))
    {
        pressedRowWasSelected = true;
        return;
    }
    table->selectRowsBasedOnModifierKeys(row, juce::ModifierKeys::getCurrentModifiers(), false);
}

void UserListComponent::itemMouseUp(int row)
{
    // Applies the deferred click with the mouse-up flag set, and only when the press found the row
    // already selected.
    if (pressedRowWasSelected)
        table->selectRowsBasedOnModifierKeys(row, juce::ModifierKeys::getCurrentModifiers(), true);
}

void UserListComponent::itemMouseDrag(int row, const juce::MouseEvent& event)
{
    auto* rowComponent = table->getComponentForRowNumber(row);
    // Every mouse-drag event arrives here, so an active drag or a row without a component starts
    // nothing new.
    if (isDragAndDropActive() || rowComponent == nullptr)
        return;
    if (std::abs(event.getDistanceFromDragStartX()) + std::abs(event.getDistanceFromDragStartY()) < dragThreshold)
        return;

    ui::UserListDragItem item;
    item.valid = true;
    item.typeName = ui::userListDragItemTypeName;
    // The drag carries the whole current selection, not only the pressed row; an empty selection
    // starts no drag.
    item.rows = getSelectedRows();
    if (item.rows.empty())
        return;

    const juce::Point<int> offset;
    startDragging(item.toDescription(), this, ui::DragBadge::getToolkitDragImage(), false, &offset, &event.source);
}

juce::String UserListComponent::getDragBadgeText(const juce::var& description)
{
    ui::UserListDragItem item;
    item.fromDescription(description);
    // Example: rows {2, 5} give the badge for slot 3 with a count of 2.
    if (item.rows.empty())
        return {};
    // The slot number, as the list's first column shows it.
    return ui::makeDragBadgeText(juce::String(item.rows.front() + 1), (int) item.rows.size());
}

bool UserListComponent::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails& details)
{
    return ui::isDragDescriptionOfType(dragTypeName, details.description);
}

void UserListComponent::itemDropped(const juce::DragAndDropTarget::SourceDetails& details)
{
    // A description of another drag type is ignored.
    if (!ui::isDragDescriptionOfType(dragTypeName, details.description))
        return;
    ui::UserListDragItem item;
    item.fromDescription(details.description);
    if (isCopyKeyDown())
        dropCopy(item.rows);
    else
        dropMove(item.rows);
}

void UserListComponent::dropCopy(const std::vector<int>& draggedRows)
{
    // A negative target row means the drop was not onto a row, and nothing is copied.
    const int targetRow = table->targetRow;
    if (targetRow < 0)
        return;
    ui::DragCopyTarget copy(view->getNumRows());
    const auto targets = copy.computeTargets(targetRow, draggedRows);
    controller->dragCopy(targets, targetRow);

    // The map keys are the target rows in ascending order, and they are the rows selected after
    // the copy.
    std::vector<int> received;
    for (const auto& [target, source] : targets)
        received.push_back(target);
    selectRows(received);
}

void UserListComponent::dropMove(const std::vector<int>& draggedRows)
{
    // A negative insert row means there is no insertion point, and nothing moves.
    const int insertRow = table->insertRow;
    if (insertRow < 0)
        return;
    // The order is built over every row of the view, not only the dragged ones.
    const auto allRows = ui::DragInsertOrder::makeRowList(view->getNumRows());
    ui::DragInsertOrder order(allRows);
    const auto newOrder = order.computeNewOrder(insertRow, draggedRows);
    controller->dragInsert(newOrder, insertRow);
    // Selects the positions the helper reports for the moved rows, after the controller has
    // performed the new order.
    selectRows(order.movedPositions);
}
