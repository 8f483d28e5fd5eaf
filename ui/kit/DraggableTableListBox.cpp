/*
 * Extends a table list box with drops and keyboard focus behaviour. It is a drop target that
 * passes interest and drops to a listener. While a drag is over it, it tracks an insert row and a
 * target row under the pointer, and scrolls its viewport on a timer near the top and bottom edges.
 * When showSelectedRows clears the selection, the last selected row is kept as a resting row, so
 * the next movement key starts from it. selectedRowsChanged clears the resting row and records
 * that the model was told. While the list has the keyboard focus, a ring is drawn over the last
 * selected row, or one cell of it.
 */
#include "ui/kit/DraggableTableListBox.h"

#include "ui/kit/DefaultLookAndFeel.h"

#include <cmath>

namespace ui
{
namespace
{
// One scroll step every 100 ms, ten steps a second.
constexpr int autoScrollIntervalMs = 100;

bool isRowMovingKey(int code)
{
    using Key = juce::KeyPress;
    for (int moving : {Key::upKey, Key::downKey, Key::pageUpKey, Key::pageDownKey, Key::homeKey, Key::endKey})
        if (code == moving)
            return true;
    return false;
}
} // namespace

DraggableTableListBox::DraggableTableListBox(const juce::String& componentName, juce::TableListBoxModel* model,
                                             DraggableTableListBoxListener* dropListener)
    : juce::TableListBox(componentName, model), listener(dropListener)
{
}

DraggableTableListBox::~DraggableTableListBox() { stopTimer(); }

bool DraggableTableListBox::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Ctrl+Page Up and Ctrl+Page Down are returned unused, so the list's parents get them.
    if (key.getModifiers().isCtrlDown() && (code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey))
        return false;
    // The resting row is used only when it is within the rows, nothing is selected, and the key
    // moves the selection; every other case gets the toolkit's handling.
    if (restingRow < 0 || restingRow >= getNumRows() || getNumSelectedRows() > 0 || !isRowMovingKey(code))
        return juce::TableListBox::keyPressed(key);

    // The toolkit moves on from its last selected row, which it forgot when the selection was cleared.
    juce::SparseSet<int> resting;
    resting.addRange({restingRow, restingRow + 1});
    setSelectedRows(resting, juce::dontSendNotification);
    // modelTold is set only by selectedRowsChanged, so after the key it shows whether the toolkit
    // told the model about the move.
    modelTold = false;
    juce::TableListBox::keyPressed(key);
    // The key kept that row (Up on the first): the model has still to hear that it is selected.
    if (!modelTold)
        selectedRowsChanged(getLastRowSelected());
    return true;
}

void DraggableTableListBox::showSelectedRows(const juce::SparseSet<int>& rows)
{
    // An empty set keeps the row that was last selected as the resting row; with nothing selected
    // before either, the resting row stays as it was.
    const int last = getLastRowSelected();
    setSelectedRows(rows, juce::dontSendNotification);
    if (!rows.isEmpty())
        restingRow = -1;
    else if (last >= 0)
        restingRow = last;
    // The ring follows the last selected row also when nobody was told.
    repaint();
}

void DraggableTableListBox::paintOverChildren(juce::Graphics& g)
{
    juce::TableListBox::paintOverChildren(g);
    if (hasKeyboardFocus(false))
        x47390_ui::DefaultLookAndFeel::drawFocusRing(g, getFocusRingArea().toFloat());
}

juce::Rectangle<int> DraggableTableListBox::getFocusRingArea() const
{
    // Without a usable selected row, the ring goes round the viewport's bounds, the rows' area.
    auto* viewport = getViewport();
    const auto rows = viewport != nullptr ? viewport->getBounds() : getLocalBounds();
    const int row = getLastRowSelected();
    if (row < 0 || !isRowSelected(row))
        return rows;
    const auto area =
        (focusColumn != 0 ? getCellPosition(focusColumn, row, true) : getRowPosition(row, true)).getIntersection(rows);
    return area.isEmpty() ? rows : area;
}

void DraggableTableListBox::focusGained(FocusChangeType)
{
    repaint();
}

void DraggableTableListBox::focusLost(FocusChangeType)
{
    repaint();
}

void DraggableTableListBox::selectedRowsChanged(int lastRowSelected)
{
    modelTold = true;
    restingRow = -1;
    // The row that kept its selection may have worn the ring.
    if (hasKeyboardFocus(false))
        repaint();
    juce::TableListBox::selectedRowsChanged(lastRowSelected);
}

void DraggableTableListBox::setFocusColumn(int columnId)
{
    focusColumn = columnId;
    repaint();
}

bool DraggableTableListBox::isInterestedInDragSource(const SourceDetails& details)
{
    return listener != nullptr && listener->isInterestedInDragSource(details);
}

void DraggableTableListBox::itemDragEnter(const SourceDetails& details)
{
    dragOver = true;
    // Only while a drag is over the list: a list at rest never wakes the program.
    startTimer(autoScrollIntervalMs);
    // The first move runs at once, so the rows and the scroll speed are set before the first timer
    // tick.
    itemDragMove(details);
}

void DraggableTableListBox::itemDragMove(const SourceDetails& details)
{
    updateRows(details.localPosition);
    repaint();
}

void DraggableTableListBox::itemDragExit(const SourceDetails&)
{
    resetDragState();
    repaint();
}

void DraggableTableListBox::itemDropped(const SourceDetails& details)
{
    if (listener != nullptr)
        listener->itemDropped(details);
    resetDragState();
    repaint();
}

void DraggableTableListBox::resetDragState()
{
    dragOver = false;
    // -1 means no insert row and no target row.
    insertRow = -1;
    targetRow = -1;
    autoScrollSpeed = 0.0;
    stopTimer();
}

void DraggableTableListBox::updateRows(juce::Point<int> position)
{
    const int x = position.x;
    const int y = position.y;
    // The speed is worked out before the horizontal check, so it is kept even while the pointer is
    // left or right of the list.
    autoScrollSpeed = computeAutoScrollSpeed(y);

    if (x < 0 || x >= getWidth())
    {
        insertRow = targetRow = -1;
        return;
    }
    const int rowHeight = juce::jmax(1, getRowHeight());
    const int rows = getNumRows();
    auto* viewport = getViewport();
    const int scrollY = viewport != nullptr ? viewport->getViewPositionY() : 0;
    const int top = viewport != nullptr ? viewport->getY() : 0;

    // Integer division truncates toward zero, so a pointer less than a row above the rows counts as row 0.
    insertRow = juce::jlimit(0, rows, (y + scrollY + rowHeight / 2 - top) / rowHeight);
    const int under = (y + scrollY - top) / rowHeight;
    targetRow = under < 0 || under >= rows ? -1 : under;
}

double DraggableTableListBox::computeAutoScrollSpeed(int y) const
{
    const int headerHeight = getHeaderHeight();
    const int half = getRowHeight() / 2;
    const int height = getHeight();
    auto square = [](int d) { return (double) d * (double) d; };

    // The speed is a share of the scroll range per tick: negative scrolls up and positive scrolls
    // down. Over the header it is fixed. Within half a row of the header or the bottom edge it
    // grows with the square of the depth. With rows 20 high, the header gives -100 / 3600, about
    // -0.028.
    if (y < headerHeight)
        return -square(half) / 3600.0;
    if (y < headerHeight + half)
        return -square(headerHeight + half - y) / 3600.0;
    if (y > height - half)
        return square(y - (height - half) + 1) / 3600.0;
    return 0.0;
}

void DraggableTableListBox::timerCallback()
{
    if (!dragOver || autoScrollSpeed == 0.0)
        return;
    auto* viewport = getViewport();
    auto* content = viewport != nullptr ? viewport->getViewedComponent() : nullptr;
    if (content == nullptr)
        return;

    const int range = content->getHeight() - viewport->getHeight();
    // Example: range 1000, view at 500, speed 0.028 gives newY = round(0.528 * 1000) = 528.
    // Content no taller than the viewport gives position 0.
    const double position = range > 0 ? (double) viewport->getViewPositionY() / range : 0.0;
    int newY = juce::roundToInt((position + autoScrollSpeed) * range);
    // Anything below 1, negative values included, becomes exactly the top.
    if (newY < 1)
        newY = 0;
    viewport->setViewPosition(viewport->getViewPositionX(), newY);
}
} // namespace ui
