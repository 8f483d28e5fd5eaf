#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The owner of a draggable table: it decides which drags the table takes and what a drop does.
class DraggableTableListBoxListener
{
public:
    virtual ~DraggableTableListBoxListener() = default;
    virtual bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails&) = 0;
    virtual void itemDropped(const juce::DragAndDropTarget::SourceDetails&) = 0;
};

// A table list box that takes drops. While a drag is over it, it keeps the row a drop would insert
// before and the row under the pointer, so that its owner can paint the matching indicator, and it
// scrolls while the pointer hovers near its top or bottom edge. While it has the keyboard it wears the focus
// ring round the row the keys act on (the last selected), or round one cell of it when the owner names a
// column; round all its rows while none is selected or the row lies out of sight.
class DraggableTableListBox : public juce::TableListBox, public juce::DragAndDropTarget, private juce::Timer
{
public:
    DraggableTableListBox(const juce::String& componentName, juce::TableListBoxModel* model,
                          DraggableTableListBoxListener* listener);
    ~DraggableTableListBox() override;

    // Ctrl with Page Up or Page Down is left to the window (it changes the tab), not taken as a page of rows.
    bool keyPressed(const juce::KeyPress& key) override;

    // Shows these rows selected without telling the model, as when another view chose them. When that clears
    // the selection, the arrows, Page Up, Page Down, Home and End go on from the row the keys acted on last, as
    // if it were still selected, until the selection changes again.
    void showSelectedRows(const juce::SparseSet<int>& rows);

    void paintOverChildren(juce::Graphics&) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;
    void selectedRowsChanged(int lastRowSelected) override;
    // The column whose cell of the row wears the ring; 0 for the whole row.
    void setFocusColumn(int columnId);
    int getFocusColumn() const noexcept { return focusColumn; }
    // Where the ring goes, in the table's own coordinates.
    juce::Rectangle<int> getFocusRingArea() const;

    bool isInterestedInDragSource(const SourceDetails&) override;
    // The drag badge beside the pointer shows what is dragged; the toolkit's picture would hide the rows.
    bool shouldDrawDragImageWhenOver() override { return false; }
    void itemDragEnter(const SourceDetails&) override;
    void itemDragMove(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    // The listener sees the rows of the last move; they are cleared afterwards.
    void itemDropped(const SourceDetails&) override;

    // Scrolling per timer tick as a fraction of the scroll range for a pointer at y; negative upwards.
    double computeAutoScrollSpeed(int y) const;

    // One auto-scroll step (the timer does this every 100 ms while a drag is over the list).
    void timerCallback() override;
    bool isAutoScrollTimerRunning() const noexcept { return isTimerRunning(); }

    DraggableTableListBoxListener* listener;
    bool dragOver = false;
    int insertRow = -1; // 0 to the row count, or -1
    int targetRow = -1; // 0 to the row count - 1, or -1
    double autoScrollSpeed = 0.0;

private:
    void updateRows(juce::Point<int> position);
    void resetDragState();

    int focusColumn = 0;
    // The row the keys go on from while none is selected; -1 when they start at the first.
    int restingRow = -1;
    bool modelTold = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DraggableTableListBox)
};
} // namespace ui
