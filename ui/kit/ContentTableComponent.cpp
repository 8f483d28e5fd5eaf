/*
 * Adapts a page's table content to a draggable list box. The constructor builds the header from
 * the content's column descriptions, and the row and cell painting calls are passed straight to
 * the content. paintRowBackground then adds a drop mark while rows are dragged over the table. It
 * paints either a filled copy target or a two-pixel insertion line, depending on the subclass's
 * dropCopiesOntoRow().
 */
#include "ui/kit/ContentTableComponent.h"

namespace ui
{
ContentTableComponent::ContentTableComponent(TableContentInterface& tableContent, const juce::String& tableName,
                                             juce::Colour markColour)
    : insertIndicatorColour(markColour), copyTargetColour(markColour), content(tableContent)
{
    // The component is passed as both the list box's model and its drag listener, so it must
    // outlive the table it owns.
    table = std::make_unique<DraggableTableListBox>(juce::String(), this, this);
    addAndMakeVisible(*table);
    table->setName(tableName);

    auto& header = table->getHeader();
    // Column ids run from 1 to the content's column count; 0 is not used as an id.
    for (int id = 1; id <= content.getNumColumns(); ++id)
        header.addColumn(content.getColumnName(id), id, content.getColumnWidth(id), content.getColumnMinimumWidth(id),
                         -1, content.getColumnPropertyFlags(id));
    header.setColour(juce::TableHeaderComponent::textColourId, juce::Colours::white);
    header.setColour(juce::TableHeaderComponent::backgroundColourId, juce::Colour(0xff111111));
    header.setColour(juce::TableHeaderComponent::highlightColourId, juce::Colour(0xff111111));
    header.setPopupMenuActive(false);
    table->setMultipleSelectionEnabled(true);
    setSize(600, 400);
}

ContentTableComponent::~ContentTableComponent() = default;

void ContentTableComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff111111)); }

void ContentTableComponent::resized() { table->setBounds(getLocalBounds()); }

int ContentTableComponent::getNumRows() { return content.getNumRows(); }

void ContentTableComponent::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool rowIsSelected)
{
    content.paintRowBackground(g, row, width, height, rowIsSelected);
    // The content's background is always painted first; the drop marks are drawn over it only
    // during a drag.
    if (!table->dragOver)
        return;

    // In copy mode only the target row is filled, so there is never an insertion line at the same
    // time.
    if (dropCopiesOntoRow())
    {
        if (row == table->targetRow)
        {
            g.setColour(copyTargetColour);
            g.fillRect(0, 0, width, height);
        }
        return;
    }
    // The line goes above the row a drop would insert before, or below the last row.
    const int insertRow = table->insertRow;
    // A negative insertRow means there is no insertion point, so no line is drawn.
    if (insertRow < 0)
        return;
    const bool afterLast = insertRow == getNumRows();
    // With 5 rows, insertRow 2 draws the line at the top of row 2, while insertRow 5 (after the
    // last row) draws it at the bottom of row 4, at height - 2.
    if (row != (afterLast ? insertRow - 1 : insertRow))
        return;
    g.setColour(insertIndicatorColour);
    g.fillRect(0, afterLast ? height - 2 : 0, width, 2);
}

void ContentTableComponent::paintCell(juce::Graphics& g, int row, int columnId, int width, int height,
                                      bool rowIsSelected)
{
    content.paintCell(g, row, columnId, width, height, rowIsSelected);
}

juce::Component* ContentTableComponent::refreshComponentForCell(int row, int columnId, bool rowIsSelected,
                                                                juce::Component* existingComponent)
{
    return content.refreshComponentForCell(row, columnId, rowIsSelected, existingComponent);
}
} // namespace ui
