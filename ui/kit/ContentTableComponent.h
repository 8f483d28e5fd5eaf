#pragma once

#include "ui/kit/DraggableTableListBox.h"
#include "ui/kit/TableContentInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui
{
// A page's table whose rows, columns and cells come from its content, in a list box that takes drops: while rows
// are dragged over it, it marks where a drop would insert them, or the row it would copy them onto. What a
// selection, a drag or a drop does is the subclass's.
class ContentTableComponent : public juce::Component,
                              public juce::TableListBoxModel,
                              public DraggableTableListBoxListener
{
public:
    ~ContentTableComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics&, int row, int width, int height, bool rowIsSelected) override;
    void paintCell(juce::Graphics&, int row, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool rowIsSelected,
                                             juce::Component* existingComponent) override;

    juce::Colour insertIndicatorColour;
    juce::Colour copyTargetColour;

protected:
    // The content outlives the component. The table is named tableName, for tests and tools that look for it.
    ContentTableComponent(TableContentInterface& content, const juce::String& tableName, juce::Colour markColour);

    // True while a drop would copy onto the row under the pointer instead of inserting the dragged rows.
    virtual bool dropCopiesOntoRow() const = 0;

    TableContentInterface& content;
    std::unique_ptr<DraggableTableListBox> table;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ContentTableComponent)
};
} // namespace ui
