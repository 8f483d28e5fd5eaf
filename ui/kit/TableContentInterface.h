#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// What a table shows: its rows, its columns (ids 1 to getNumColumns) and how each is painted.
class TableContentInterface
{
public:
    virtual ~TableContentInterface() = default;

    virtual int getNumRows() = 0;
    virtual int getNumColumns() = 0;
    virtual juce::String getColumnName(int columnId) = 0;
    virtual int getColumnWidth(int columnId) = 0;
    virtual int getColumnMinimumWidth(int columnId) = 0;
    virtual int getColumnPropertyFlags(int columnId) = 0;
    virtual void paintRowBackground(juce::Graphics&, int row, int width, int height, bool rowIsSelected) = 0;
    virtual void paintCell(juce::Graphics&, int row, int columnId, int width, int height, bool rowIsSelected) = 0;
    virtual juce::Component* refreshComponentForCell(int row, int columnId, bool rowIsSelected,
                                                     juce::Component* existingComponent) = 0;
};
} // namespace ui
