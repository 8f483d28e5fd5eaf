/*
 * Paints the user-unit tables from the slot data each time a cell is drawn, so a change to the
 * slots shows at the table's next repaint. Column names come from the resource strings. Cell text
 * comes from getCellText, which the kind subclasses feed through getSlot.
 */
#include "ui/units/UserListViews.h"

#include "settings/CJQZResource.h"
#include "files/UnitManifestValidation.h"
#include "ui/kit/FontLibrary.h"

namespace x47390_ui
{
namespace
{
const juce::Colour rowLineColour(0x44aaaaaa);
const juce::Colour selectedTextColour(0xffd3d3d3);
const juce::Colour textColour(0xff808080);
constexpr int textIndent = 12;

// A unit counts as present only when the slot is on the instrument or waiting to upload, and its
// header word is nonzero; a slot in any other state shows blank cells.
bool isUnitPresent(const x47390_data::UserUnitSlotData& slot)
{
    return (slot.state == x47390_data::UserUnitSlotData::stateOnInstrument
            || slot.state == x47390_data::UserUnitSlotData::stateToUpload)
           && slot.getHeaderWord() != 0;
}
} // namespace

juce::String makeUnitVersionText(juce::uint32 versionField)
{
    // Each part is its byte shifted down and masked to 7 bits: 0x00020305 gives 2, 3 and 5. Byte 3
    // is ignored, and a byte of 0x81 reads as 1.
    const auto part = [versionField](int byte) { return (std::uint8_t) ((versionField >> (8 * byte)) & 0x7F); };
    return juce::String(makeVersionText(part(2), part(1), part(0)));
}

UserUnitListView::UserUnitListView(x47390_data::UserData* data, int rows) : userData(data), numRows(rows) {}

juce::String UserUnitListView::getColumnName(int columnId)
{
    // The slot column falls to the default and has no header text.
    auto* resource = CJQZResource::getInstance();
    switch (columnId)
    {
        case nameColumn:
            return resource->getString("UserListColumnName");
        case versionColumn:
            return resource->getString("UserListColumnVersion");
        case apiColumn:
            return resource->getString("UserListColumnAPI");
        default:
            return {};
    }
}

int UserUnitListView::getColumnWidth(int columnId)
{
    switch (columnId)
    {
        case slotColumn:
            return 48;
        case nameColumn:
            return 180;
        case versionColumn:
        case apiColumn:
            return 80;
        // Any unknown column id gets 100.
        default:
            return 100;
    }
}

void UserUnitListView::paintRowBackground(juce::Graphics& g, int, int width, int height, bool rowIsSelected)
{
    g.setColour(rowLineColour);
    // A selected row is filled with the line colour; any other row gets a 1-pixel line at its
    // bottom, at y = 23 for a row 24 high.
    if (rowIsSelected)
        g.fillAll();
    else
        g.drawLine(0.0f, (float) (height - 1), (float) width, (float) (height - 1), 1.0f);
}

juce::String UserUnitListView::getCellText(int row, int columnId) const
{
    // The slot number is shown for every row, empty or not: row 0 reads 1.
    if (columnId == slotColumn)
        return juce::String(row + 1);

    const auto& slot = getSlot(row);
    if (slot.state == x47390_data::UserUnitSlotData::stateEmpty)
        return "---";
    if (!isUnitPresent(slot))
        return {};

    switch (columnId)
    {
        case nameColumn:
            return slot.getUnitName();
        case versionColumn:
            return makeUnitVersionText(slot.getUnitVersion());
        case apiColumn:
            return makeUnitVersionText(slot.getApiVersion());
        default:
            return {};
    }
}

void UserUnitListView::paintCell(juce::Graphics& g, int row, int columnId, int width, int height,
                                 bool rowIsSelected)
{
    const char* fontKey = columnId == slotColumn ? "ProgramListNumber"
                          : columnId == nameColumn ? "ProgramListName"
                                                   : "ProgramListCategory";
    g.setFont(ui::FontLibrary::getInstance()->getFont(fontKey));
    // The name stays white whether the row is selected or not; the other columns switch to the
    // lighter colour when selected.
    if (columnId == nameColumn)
        g.setColour(juce::Colours::white);
    else
        g.setColour(rowIsSelected ? selectedTextColour : textColour);
    // The text starts 12 pixels in, and its width shrinks by the same amount.
    g.drawText(getCellText(row, columnId), textIndent, 0, width - textIndent, height,
               juce::Justification::centredLeft, false);
}
} // namespace x47390_ui
