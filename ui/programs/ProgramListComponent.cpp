/*
 * Links the table widget with the shared program selection. Selections the user makes go out to
 * the shared status and then to the controller. Selections made elsewhere come back without
 * notification, so they are not published again. A press on a selected row keeps a multi-row
 * selection so it can be dragged. Program rows dropped here are inserted where the gap is, or
 * copied onto rows with Option, and preset drops are copied onto rows. Each drop goes to the
 * controller and then the rows it reached are selected. Keys move the focus ring between the two
 * editable cells and open their editors.
 */
#include "ui/programs/ProgramListComponent.h"

#include "data/DataCenter.h"
#include "ui/kit/DragItems.h"
#include "ui/programs/ProgramListItemComponents.h"

#include <algorithm>

namespace
{
// The drag starts once the horizontal plus vertical distance reaches this: a move of 3 across and
// 2 down makes 5 and starts a drag; 2 and 2 does not.
constexpr int dragThreshold = 5;
// The cells with an editor, which Left and Right move the keyboard between: the name and the tuning.
constexpr int editableColumns[] = {2, 9};

// Reads the modifiers at the moment of the call, not from an event; Option on macOS is JUCE's Alt
// flag.
bool isOptionDown() { return juce::ModifierKeys::getCurrentModifiers().isAltDown(); }
} // namespace

ProgramListComponent::ProgramListComponent(ui::ProgramListViewInterface& listView,
                                           ui::ProgramListControllerInterface& listController)
    : ContentTableComponent(listView, "ProgramList", juce::Colour(0xff555555)), view(&listView),
      controller(&listController)
{
    // The keyboard starts on the name cell.
    table->setFocusColumn(editableColumns[0]);

    view->addListener(this);
    // The table opens on the shared selection without notifying, so constructing the table does
    // not publish that selection back.
    selectRows(ui::SelectedProgramStatus::getInstance()->selection, juce::dontSendNotification);
    data::DataChangeBroadcaster::getInstance()->addListener(this);
    ui::SelectedProgramStatus::getInstance()->addListener(this);
}

ProgramListComponent::~ProgramListComponent()
{
    // The singletons may already be destroyed at shutdown, so they are only detached from when
    // they still exist.
    if (auto* status = ui::SelectedProgramStatus::getInstanceWithoutCreating())
        status->removeListener(this);
    if (auto* broadcaster = data::DataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);
    view->removeListener(this);
    table.reset();
}

bool ProgramListComponent::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress(juce::KeyPress::F2Key))
    {
        // F2 always renames: the focus is moved to the name column first, whichever cell had it.
        table->setFocusColumn(editableColumns[0]);
        return editFocusedCell();
    }
    if (key == juce::KeyPress(juce::KeyPress::leftKey) || key == juce::KeyPress(juce::KeyPress::rightKey))
    {
        const int step = key.isKeyCode(juce::KeyPress::leftKey) ? -1 : 1;
        const bool onFirst = table->getFocusColumn() == editableColumns[0];
        // With two editable columns, the current index plus the step is clamped to 0 and 1. Right
        // on the name gives 0 + 1, the tuning; Right again gives 1 + 1, clamped to 1, so it stays.
        // Any focus column other than the name counts as the tuning.
        table->setFocusColumn(editableColumns[juce::jlimit(0, 1, (onFirst ? 0 : 1) + step)]);
        return true;
    }
    if (key == juce::KeyPress(juce::KeyPress::spaceKey))
        return editFocusedCell();
    return false;
}

void ProgramListComponent::returnKeyPressed(int)
{
    // The row argument is not used; the row the keyboard last selected decides, as for F2 and
    // Space.
    editFocusedCell();
}

bool ProgramListComponent::editFocusedCell()
{
    const int row = table->getLastRowSelected();
    if (row < 0)
        return false;
    // JUCE makes cell components only for visible rows, so the row is scrolled into view before
    // its cell is looked up.
    table->scrollToEnsureRowIsOnscreen(row);
    auto* cell = dynamic_cast<ProgramListItemComponentWrapper*>(table->getCellComponent(table->getFocusColumn(), row));
    // No cell, or a cell of another type in that column, gives false and the key goes unused.
    if (cell == nullptr)
        return false;
    // The tuning's list takes the arrows, Return and Escape while it is open.
    if (cell->mode == ProgramListItemComponentWrapper::tuningMode)
        cell->comboBox.showPopup();
    else
        cell->label.showEditor();
    return true;
}

std::vector<int> ProgramListComponent::getSelectedRows() const
{
    std::vector<int> rows;
    const auto selected = table->getSelectedRows();
    for (int i = 0; i < selected.size(); ++i)
        rows.push_back(selected[i]);
    return rows;
}

void ProgramListComponent::selectRows(const std::vector<int>& rows, juce::NotificationType notification)
{
    juce::SparseSet<int> set;
    // Each row becomes the one-wide range from row to row + 1.
    for (int row : rows)
        set.addRange({row, row + 1});
    // Cleared without a word to the table, by a preset program taken in the preset window: the keys still go on
    // from the row selected before.
    if (notification == juce::dontSendNotification)
    {
        table->showSelectedRows(set);
        return;
    }
    // Here the table's own selection changes, and the notification lets the table report it as it
    // reports a user selection.
    table->setSelectedRows(set, notification);
    table->repaint();
}

void ProgramListComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // A tab switch first pulls the shared selection into the table, then publishes the table's
    // selection, then has the controller set the current program again from it.
    selectedProgramStatusChanged();
    ui::SelectedProgramStatus::getInstance()->setSelection(getSelectedRows());
    controller->refreshSelection();
}

// A drop lands on a row as a copy, instead of going between rows, for a preset drag or when Option
// is held.
bool ProgramListComponent::dropCopiesOntoRow() const { return dropMode == 2 || isOptionDown(); }

void ProgramListComponent::selectedRowsChanged(int)
{
    // The shared status is updated first because the controller reads the new selection from it to
    // choose the current program.
    ui::SelectedProgramStatus::getInstance()->setSelection(getSelectedRows());
    controller->selectionChanged();
}

// The table's own row drags describe the rows they are given, which may differ from the
// component's selection.
juce::var ProgramListComponent::getDragSourceDescription(const juce::SparseSet<int>& currentlySelectedRows)
{
    ui::ProgramListDragItem item;
    item.valid = true;
    item.typeName = programDragTypeName;
    for (int i = 0; i < currentlySelectedRows.size(); ++i)
        item.rows.push_back(currentlySelectedRows[i]);
    return item.toDescription();
}

void ProgramListComponent::dataChanged()
{
    // After a library change the rows are rebuilt and the current program is set again, since its
    // data may have changed.
    table->updateContent();
    table->repaint();
    controller->refreshSelection();
}

void ProgramListComponent::selectedProgramStatusChanged()
{
    selectRows(ui::SelectedProgramStatus::getInstance()->selection, juce::dontSendNotification);
}

void ProgramListComponent::itemMouseDown(int row, const juce::MouseEvent& e)
{
    pressedRowWasSelected = false;
    draggedSincePress = false;
    // A press on a selected row leaves the selection for mouse-up to settle. A press on an
    // unselected row applies the click at once with its modifiers (false: not mouse-up).
    if (table->isRowSelected(row))
    {
        // Keeps a multi-row selection, so that it can be dragged from any of its rows.
        pressedRowWasSelected = true;
        return;
    }
    table->selectRowsBasedOnModifierKeys(row, e.mods, false);
}

void ProgramListComponent::itemMouseUp(int row, const juce::MouseEvent& e)
{
    // A click on a row that was already selected, with no drag, takes effect at mouse-up. Without
    // modifiers it narrows a multi-row selection to that row; a drag leaves the selection whole.
    if (pressedRowWasSelected && !draggedSincePress)
        table->selectRowsBasedOnModifierKeys(row, e.mods, true);
}

void ProgramListComponent::itemMouseDrag(int row, const juce::MouseEvent& e)
{
    // Only one drag at a time, and only from a row that has a component on screen.
    if (isDragAndDropActive() || table->getComponentForRowNumber(row) == nullptr)
        return;
    if (std::abs(e.getDistanceFromDragStartX()) + std::abs(e.getDistanceFromDragStartY()) < dragThreshold)
        return;

    ui::ProgramListDragItem item;
    item.valid = true;
    item.typeName = programDragTypeName;
    // The whole selection is dragged, not only the pressed row.
    item.rows = getSelectedRows();
    if (item.rows.empty())
        return;

    // The drag may reach every component of the window (the live-set favourites), as the table's own row
    // drags do; a badge beside the pointer shows what is dragged.
    const juce::Point<int> offset;
    // Marks the press as a drag, so the coming mouse-up leaves the selection as it is.
    draggedSincePress = true;
    startDragging(item.toDescription(), this, ui::DragBadge::getToolkitDragImage(), true, &offset, &e.source);
}

juce::String ProgramListComponent::getDragBadgeText(const juce::var& description)
{
    ui::ProgramListDragItem item;
    item.fromDescription(description);
    // The badge names the first dragged row and counts the rest. Row 6 gives "007 " followed by
    // that program's name, three digits and one-based. A description with no rows, or a first row
    // out of range, gives empty text.
    if (item.rows.empty() || item.rows.front() < 0 || item.rows.front() >= getNumRows())
        return {};
    const int row = item.rows.front();
    const auto& program = x47390_data::DataCenter::getInstance()->getLibraryData().getProgramData(row);
    return ui::makeDragBadgeText(juce::String::formatted("%03d ", row + 1) + program.getName(), (int) item.rows.size());
}

bool ProgramListComponent::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails& details)
{
    // dropMode records the kind accepted; dropCopiesOntoRow reads it while the drag hovers, so a
    // preset drag is shown landing on a row.
    if (ui::isDragDescriptionOfType(programDragTypeName, details.description))
    {
        dropMode = 1;
        return true;
    }
    if (ui::isDragDescriptionOfType(presetDragTypeName, details.description))
    {
        dropMode = 2;
        return true;
    }
    return false;
}

void ProgramListComponent::itemDropped(const juce::DragAndDropTarget::SourceDetails& details)
{
    // The preset type is tested first; a description of neither type is ignored.
    if (ui::isDragDescriptionOfType(presetDragTypeName, details.description))
        dropPresets(details.description);
    else if (ui::isDragDescriptionOfType(programDragTypeName, details.description))
        dropPrograms(details.description);
}

void ProgramListComponent::dropPresets(const juce::var& description)
{
    // -1 means no row lies under the drop, so nothing is copied.
    const int targetRow = table->targetRow;
    if (targetRow == -1)
        return;

    ui::PresetDataDragItem item;
    item.fromDescription(description);
    // Only keys that name a program of a loaded preset library; a drag without any changes nothing.
    const int libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary().getNumPresetData();
    std::vector<int> keys;
    for (int key : item.keys)
        if (ui::getPresetDragKeyLibrary(key) >= 0 && ui::getPresetDragKeyLibrary(key) < libraries &&
            ui::getPresetDragKeyProgram(key) < x47390_data::PresetData::numPrograms)
            keys.push_back(key);
    if (keys.empty())
        return;

    // targets maps each target row to the key copied there, bounded by the row count. The
    // controller applies them as one undo transaction, and then the target rows are selected with
    // notification so the current program follows.
    ui::DragCopyPreset copy(getNumRows());
    copy.computeTargets(targetRow, keys);
    controller->dragCopyPreset(copy.targets);
    std::vector<int> rows;
    for (const auto& target : copy.targets)
        rows.push_back(target.first);
    selectRows(rows, juce::sendNotification);
}

void ProgramListComponent::dropPrograms(const juce::var& description)
{
    ui::ProgramListDragItem item;
    item.fromDescription(description);
    const int rowCount = getNumRows();
    std::vector<int> sources;
    // Rows outside the table are left out; a drag with none left does nothing.
    for (int row : item.rows)
        if (row >= 0 && row < rowCount)
            sources.push_back(row);
    if (sources.empty())
        return;

    // With Option held at the drop, the sources are copied onto rows starting at the row under the
    // pointer. Without it they are moved to the gap at insertRow.
    if (isOptionDown())
    {
        if (table->targetRow == -1)
            return;
        ui::DragCopyTarget copy(rowCount);
        copy.computeTargets(table->targetRow, sources);
        // Each target row takes the program of the source row paired with it, as one undo
        // transaction.
        controller->dragCopy(copy.targets);
        std::vector<int> rows;
        for (const auto& target : copy.targets)
            rows.push_back(target.first);
        selectRows(rows, juce::sendNotification);
        return;
    }

    if (table->insertRow == -1)
        return;
    // The new order lists, for each position, the row that ends up there. movedPositions holds
    // where the dragged rows landed, and those become the selection.
    const auto allRows = ui::DragInsertOrder::makeRowList(rowCount);
    ui::DragInsertOrder order(allRows);
    order.computeNewOrder(table->insertRow, sources);
    controller->dragInsert(order.newOrder);
    selectRows(order.movedPositions, juce::sendNotification);
}
