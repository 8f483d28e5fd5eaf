/*
 * Fills the program table from the library: a fixed column layout, painted text for the number and
 * parameter columns, and reused wrapper components for the name and tuning cells. Painted cells
 * read each program's binary through the parameter description helpers. Name and tuning cells are
 * refreshed from the program without sending change notices. When the user edits one of them,
 * labelTextChanged or comboBoxChanged compares the new value with the stored one, performs one
 * undoable action for a real change and then broadcasts a data change. Mouse events from the
 * wrappers reach the view's listeners with the cell's row, and free helpers map tuning bytes to
 * combo box ids and clean typed names.
 */
#include "ui/programs/ProgramListView.h"

#include "data/ApplicationUndoManager.h"
#include "data/DataChangeBroadcaster.h"
#include "data/LibraryData.h"
#include "data/ParameterValueText.h"
#include "data/ProgramEditActions.h"
#include "settings/CJQZResource.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/WholeText.h"

#include <array>

namespace ui
{
namespace
{
constexpr int numColumns = 9;

// One entry per table column, indexed by column id minus one: title resource key, default width,
// the parameter whose text the cell paints, and font key.
struct Column
{
    const char* titleKey; // null: no title
    int width;
    ParameterKey parameter; // group -1: not a parameter column
    const char* fontKey;
};

// Columns 1 to 9.
constexpr std::array<Column, numColumns> columns{{
    {nullptr, 48, {-1, 0}, "ProgramListNumber"},
    {"ProgramListColumnProgramName", 180, {-1, 0}, "ProgramListName"},
    {"ProgramListColumnCategory", 110, {0, 25}, "ProgramListCategory"},
    {"ProgramListColumnLike", 48, {0, 45}, "ProgramListLike"},
    {"ProgramListColumnTimbType", 80, {0, 19}, "ProgramListTimbType"},
    {"ProgramListColumnVco1Wave", 80, {1, 4}, "ProgramListVco1Wave"},
    {"ProgramListColumnVco2Wave", 80, {1, 10}, "ProgramListVco2Wave"},
    {"ProgramListColumnMultiType", 80, {1, 17}, "ProgramListMultiType"},
    {"ProgramListColumnScaleSet", 140, {-1, 0}, "ProgramListScaleSet"},
}};

constexpr int nameColumn = 2;
constexpr int likeColumn = 4;
constexpr int tuningColumn = 9;
// Room kept free between a cell's text and the next column.
constexpr int cellGap = 4;

const Column* findColumn(int columnId)
{
    // Column ids start at 1: id 1 gives columns[0] and id 9 gives columns[8]; 0, negative ids and
    // ids above 9 give null.
    return columnId >= 1 && columnId <= numColumns ? &columns[(size_t) columnId - 1] : nullptr;
}

// The four "Like" flags are one value spread over four bytes.
juce::String getLikeText(const juce::uint8* binary)
{
    // The text uses the first byte's description with the four packed values ORed together; if any
    // of the four descriptions is missing, the cell is empty.
    ParameterDescription first{};
    int combined = 0;
    for (int16_t index = 45; index <= 48; ++index)
    {
        ParameterDescription description{};
        if (!getParameterDescription(binary, {0, index}, description))
            return {};
        if (index == 45)
            first = description;
        combined |= (juce::uint16) getPackedParameterValue(binary, 0, description);
    }
    return juce::String(getParameterValueText(first, combined));
}

// The characters a typed name may keep; cleanProgramName turns every other character into a space.
const juce::String allowedNameCharacters(
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?#$%&'()*+,-./:;<=>@");

const juce::Colour rowLineColour(0x44aaaaaa);
} // namespace

int getTuningIdForByte(int tuningByte)
{
    // Bytes 0 to 22 map to ids 1 to 23 and bytes 128 to 139 to ids 24 to 35: byte 130 gives id 26,
    // while byte 23 or 140 gives 0.
    if (tuningByte >= 0 && tuningByte <= 22)
        return tuningByte + 1;
    if (tuningByte >= 128 && tuningByte <= 139)
        return tuningByte - 104;
    return 0;
}

int getTuningByteForId(int id)
{
    // The inverse of getTuningIdForByte: id 26 gives 130 and id 1 gives 0; id 0, meaning no entry
    // chosen, gives -1, which comboBoxChanged ignores.
    if (id >= 1 && id <= 23)
        return id - 1;
    if (id >= 24 && id <= 35)
        return id + 104;
    return -1;
}

const juce::StringArray& getTuningNames()
{
    // Built once, on the first call: 23 named tunings, then six user scales and six user octaves,
    // 35 in all. Bytes 128 to 133 therefore show User Scale 1 to 6, and bytes 134 to 139 show User
    // Octave 1 to 6.
    static const juce::StringArray names = [] {
        juce::StringArray list{"Equal Tempered", "Pure Major",      "Pure Minor",      "Pythagorean", "Werckmeister",
                               "kirnberger",     "Slendro",         "Pelog",           "Ionian",      "Dorian",
                               "Aelian",         "Major Pentatonic", "Minor Pentatonic", "Reverse",     "XQV001",
                               "XQV002",         "XQV003",          "XQV004",          "XQV005",      "XQV006",
                               "KW001",          "KW002",           "KW003"};
        for (int i = 1; i <= 6; ++i)
            list.add("User Scale " + juce::String(i));
        for (int i = 1; i <= 6; ++i)
            list.add("User Octave " + juce::String(i));
        return list;
    }();
    return names;
}

juce::String cleanProgramName(const juce::String& text, int& replaced)
{
    replaced = 0;
    juce::String cleaned;
    // Each input character yields exactly one output character, so the length is kept: "Bass~1"
    // becomes "Bass 1" with replaced set to 1.
    cleaned.preallocateBytes((size_t) text.length() + 1);
    for (auto c : text)
    {
        if (allowedNameCharacters.containsChar(c))
        {
            cleaned += c;
        }
        else
        {
            cleaned += ' ';
            ++replaced;
        }
    }
    return cleaned;
}

juce::String getProgramParameterText(const juce::uint8* binary, ParameterKey key)
{
    // Only groups 0 to 2 have descriptions; the number, name and tuning columns use group -1 and
    // so get no text here.
    if (key.group < 0 || key.group > 2)
        return {};
    ParameterDescription description{};
    if (!getParameterDescription(binary, key, description))
        return {};
    return juce::String(getParameterValueText(description, getPackedParameterValue(binary, key.group, description)));
}
} // namespace ui

namespace x47390_ui
{
ProgramListView::ProgramListView(x47390_data::LibraryData& libraryData) : library(&libraryData) {}

// A fixed row count: every row is one program of the library, whatever it holds.
int ProgramListView::getNumRows() { return x47390_data::LibraryData::numPrograms; }

int ProgramListView::getNumColumns() { return ui::numColumns; }

juce::String ProgramListView::getColumnName(int columnId)
{
    const auto* column = ui::findColumn(columnId);
    if (column == nullptr || column->titleKey == nullptr)
        return {};
    return CJQZResource::getInstance()->getString(column->titleKey);
}

int ProgramListView::getColumnWidth(int columnId)
{
    const auto* column = ui::findColumn(columnId);
    // 100 for an id outside the table.
    return column != nullptr ? column->width : 100;
}

int ProgramListView::getColumnMinimumWidth(int) { return 20; }

int ProgramListView::getColumnPropertyFlags(int)
{
    // Every column is only visible and resizable.
    return juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
}

void ProgramListView::paintRowBackground(juce::Graphics& g, int, int width, int height, bool rowIsSelected)
{
    // Selected rows are filled with the line colour; other rows get a line along their bottom
    // pixel row.
    g.setColour(ui::rowLineColour);
    if (rowIsSelected)
        g.fillAll();
    else
        g.drawLine(0.0f, (float) height - 1.0f, (float) width, (float) height - 1.0f);
}

juce::String ProgramListView::getCellText(int row, int columnId)
{
    const auto* column = ui::findColumn(columnId);
    if (column == nullptr)
        return {};
    // Rows count from 0 and numbers are shown from 1: row 0 shows 1.
    if (columnId == 1)
        return juce::String(row + 1);
    const auto* binary = library->getProgramData(row).binary.data();
    // The like column's parameter key is not used; its text comes from four bytes.
    if (columnId == ui::likeColumn)
        return ui::getLikeText(binary);
    // Empty for the name and tuning columns, whose parameter group is -1; their cells show
    // components instead.
    return ui::getProgramParameterText(binary, column->parameter);
}

void ProgramListView::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool rowIsSelected)
{
    const auto* column = ui::findColumn(columnId);
    if (column == nullptr)
        return;
    g.setColour(juce::Colour(rowIsSelected ? 0xffd3d3d3 : 0xff808080));
    // For example, the number column at width 48 draws its text from x 12 with a width of 48 - 4 -
    // 12 = 32.
    const int left = columnId == 1 ? 12 : 0;
    // A gap before the next column's text.
    ui::drawTextWhole(g, getCellText(row, columnId), ui::FontLibrary::getInstance()->getFont(column->fontKey),
                      {left, 0, width - ui::cellGap - left, height}, juce::Justification::centredLeft);
}

juce::Component* ProgramListView::refreshComponentForCell(int row, int columnId, bool rowIsSelected,
                                                          juce::Component* existingComponent)
{
    // Other columns are painted: any component left from an earlier use of the cell is deleted,
    // and none is returned.
    if (columnId != ui::nameColumn && columnId != ui::tuningColumn)
    {
        delete existingComponent;
        return nullptr;
    }

    // The table passes back the component it received for this cell last time; anything that is
    // not a wrapper is replaced.
    auto* wrapper = dynamic_cast<ProgramListItemComponentWrapper*>(existingComponent);
    if (wrapper == nullptr)
    {
        delete existingComponent;
        wrapper = new ProgramListItemComponentWrapper();
    }
    auto& label = wrapper->label;
    auto& comboBox = wrapper->comboBox;

    // Registered exactly once, however often the cell is refreshed.
    label.removeListener(this);
    comboBox.removeListener(this);
    // The wrapper's item listener is removed as well; all three are added back at the end.
    wrapper->removeItemMouseListener(this);

    // The table refreshes its cells a moment after a click changes the selection: by then the click after
    // it may have opened the name editor of this very row (a double-click on a row that was not selected),
    // and setting the label's text would close the editor again.
    const bool editingThisRow = label.isBeingEdited() && label.rowIndex == row;
    // The editing test above reads the label's old row, so it has to run before these assignments.
    wrapper->rowIndex = label.rowIndex = comboBox.rowIndex = row;
    wrapper->rowSelected = label.rowSelected = comboBox.rowSelected = rowIsSelected;
    // Text colours follow the selection; editorAboutToBeHidden sets the same colours again after
    // an edit.
    const juce::Colour textColour(rowIsSelected ? 0xffffffff : 0xffd3d3d3);
    label.setColour(juce::Label::textColourId, textColour);
    comboBox.setColour(juce::ComboBox::textColourId, textColour);

    const auto& program = library->getProgramData(row);
    if (columnId == ui::tuningColumn)
    {
        // A wrapper last used in the other editable column holds the other child; it is swapped so
        // that only the combo box is a child.
        if (comboBox.getParentComponent() != wrapper)
        {
            wrapper->removeAllChildren();
            wrapper->addAndMakeVisible(comboBox);
        }
        // Showing a program never edits it: the list is filled and the entry chosen without a change
        // notice, and a byte that names no tuning leaves no entry chosen, so choosing "Equal Tempered"
        // for it still counts as a choice.
        if (comboBox.getNumItems() != ui::getTuningNames().size())
        {
            // Rebuilt only when the item count differs, so a reused box keeps its items; ids start
            // at 1 to match getTuningIdForByte.
            comboBox.clear(juce::dontSendNotification);
            comboBox.addItemList(ui::getTuningNames(), 1);
            comboBox.setTextWhenNothingSelected(ui::getTuningNames()[0]);
        }
        const int id = ui::getTuningIdForByte(program.binary[(size_t) x47390_data::ProgramData::tuningOffset]);
        // Set only when it differs, so an unchanged cell is not selected again.
        if (comboBox.getSelectedId() != id)
            comboBox.setSelectedId(id, juce::dontSendNotification);
        wrapper->setMode(ProgramListItemComponentWrapper::tuningMode);
    }
    else
    {
        if (label.getParentComponent() != wrapper)
        {
            wrapper->removeAllChildren();
            wrapper->addAndMakeVisible(label);
        }
        label.setFont(ui::FontLibrary::getInstance()->getFont("ProgramListName"));
        // The text is left alone only while this row's editor is open and the label already shows
        // the stored name.
        if (!editingThisRow || label.getText() != program.getName())
            label.setText(program.getName(), juce::dontSendNotification);
        wrapper->setMode(ProgramListItemComponentWrapper::nameMode);
    }

    label.addListener(this);
    comboBox.addListener(this);
    wrapper->addItemMouseListener(this);
    return wrapper;
}

void ProgramListView::labelTextChanged(juce::Label* changed)
{
    auto* label = dynamic_cast<ProgramListItemLabel*>(changed);
    // Only name labels are handled; the label's rowIndex says which program was edited.
    if (label == nullptr)
        return;
    const int row = label->rowIndex;
    const auto currentName = library->getProgramData(row).getName();
    const auto typed = label->getText();
    // An unchanged name, including one the code below has just set back, makes no action.
    if (typed == currentName)
        return;

    int replaced = 0;
    const auto cleaned = ui::cleanProgramName(typed, replaced);
    // Cut to nameLength and padded with spaces up to it, so a typed name that differs from the
    // stored one only by trailing spaces counts as unchanged.
    const auto stored = cleaned.substring(0, x47390_data::ProgramData::nameLength)
                            .paddedRight(' ', x47390_data::ProgramData::nameLength);
    // Nothing usable typed, or the name the program already has: no undo step.
    if (typed.isEmpty() || replaced == typed.length() || stored == currentName)
    {
        // For example, typing "~~" replaces both characters, so the label goes back to the current
        // name and no undo step is made.
        label->setText(currentName, juce::dontSendNotification);
        return;
    }

    auto* undoManager = application::ApplicationUndoManager::getInstance();
    undoManager->beginNewTransaction("PasteProgramName");
    // The action gets the cleaned text, and the broadcast after it lets other views pick up the
    // new name.
    undoManager->perform(new x47390_action::SetProgramNameAction(row, cleaned));
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
}

void ProgramListView::comboBoxChanged(juce::ComboBox* changed)
{
    auto* comboBox = dynamic_cast<ProgramListItemComboBox*>(changed);
    if (comboBox == nullptr)
        return;
    const int row = comboBox->rowIndex;
    // Id 0 (nothing chosen) or an id outside 1 to 35 gives -1 and is ignored, and so is a choice
    // equal to the stored byte.
    const int tuningByte = ui::getTuningByteForId(comboBox->getSelectedId());
    if (tuningByte < 0 ||
        tuningByte == library->getProgramData(row).binary[(size_t) x47390_data::ProgramData::tuningOffset])
        return;

    auto* undoManager = application::ApplicationUndoManager::getInstance();
    undoManager->beginNewTransaction("PasteProgramTuning");
    // The byte fits in uint8: past the check, getTuningByteForId gives only 0 to 22 or 128 to 139.
    undoManager->perform(new x47390_action::SetProgramTuningAction(row, (juce::uint8) tuningByte));
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
}

void ProgramListView::itemMouseDown(juce::Component* component, const juce::MouseEvent& e)
{
    // Item events come from the wrapper, which passes itself as the component; the row sent is the
    // one the last refresh gave it.
    if (auto* wrapper = dynamic_cast<ProgramListItemComponentWrapper*>(component))
        callListeners([&](ui::ProgramListViewListener& l) { l.itemMouseDown(wrapper->rowIndex, e); });
}

void ProgramListView::itemMouseUp(juce::Component* component, const juce::MouseEvent& e)
{
    if (auto* wrapper = dynamic_cast<ProgramListItemComponentWrapper*>(component))
        callListeners([&](ui::ProgramListViewListener& l) { l.itemMouseUp(wrapper->rowIndex, e); });
}

void ProgramListView::itemMouseDrag(juce::Component* component, const juce::MouseEvent& e)
{
    if (auto* wrapper = dynamic_cast<ProgramListItemComponentWrapper*>(component))
        callListeners([&](ui::ProgramListViewListener& l) { l.itemMouseDrag(wrapper->rowIndex, e); });
}
} // namespace x47390_ui
