/*
 * Shows the preset libraries as a tree: one top-level row per library, which opens into its
 * program rows, and selecting a program row makes that program current. Preset data changes keep
 * the library rows in step with the library, without rebuilding unchanged rows, and show or hide a
 * sign with the reading progress. Preference changes rebuild every row at the new row height. The
 * nested Tree handles the keyboard itself: a first-row selection, Return and Space, and a focus
 * ring on the selected row. Selected programs leave the list as drag descriptions and through the
 * copy key.
 */
#include "ui/presets/PresetListComponent.h"

#include "data/CurrentProgramData.h"
#include "data/DataCenter.h"
#include "settings/CJQZResource.h"
#include "settings/PreferencesData.h"
#include "ui/kit/DragItems.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ShellServices.h"
#include "ui/programs/SelectedProgramStatus.h"

#include <unordered_map>

namespace
{
const juce::Colour listColour(0xff111111);
const juce::Colour textColour(0xffd3d3d3);
const juce::Colour selectedRowColour(0xff333333);
const juce::Colour signColour(0xff222222);
const juce::Colour barColour(0xff333333);

// The row height is read from the preferences on every call, with 0 when the value is absent; both
// kinds of row use it.
int listRowHeight()
{
    return x47390_preferences::PreferencesData::getInstance()->getIntValue("ProgramListHeight", 0);
}

const x47390_data::PresetLibrary& presetLibrary() { return x47390_data::DataCenter::getInstance()->getPresetLibrary(); }

// A library's "NumOfProg" outside 1 to 500 cannot be trusted: all 500 slots are listed then.
int programRowCount(const x47390_data::PresetData& preset)
{
    const int count = preset.information.numOfProg;
    return count >= 1 && count <= x47390_data::PresetData::numPrograms ? count : x47390_data::PresetData::numPrograms;
}

juce::Font rowFont() { return ui::FontLibrary::getInstance()->getFont("PresetListItemProgram"); }

void drawRowText(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setFont(rowFont());
    g.setColour(textColour);
    // Text starts 5 pixels in, and a text too long for the row ends in an ellipsis.
    g.drawText(text, 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

// A row that the tree shows, scrolled into sight or not.
bool isInOpenLibrary(const juce::TreeViewItem& row)
{
    // Each ancestor is checked in turn; one closed ancestor is enough to hide the row.
    for (auto* parent = row.getParentItem(); parent != nullptr; parent = parent->getParentItem())
        if (!parent->isOpen())
            return false;
    return true;
}

bool isRowMovingKey(int code)
{
    using Key = juce::KeyPress;
    // These keys move the selection. Return, Space and letters are not among them, so the code
    // below treats them differently.
    for (int moving : {Key::upKey, Key::downKey, Key::leftKey, Key::rightKey, Key::homeKey, Key::pageUpKey,
                       Key::pageDownKey})
        if (code == moving)
            return true;
    return false;
}
} // namespace

// The text of a read in the background and a bar of how far it has come.
class PresetListComponent::ReadingSign : public juce::Component
{
public:
    ReadingSign() { setInterceptsMouseClicks(false, false); }

    void show(const juce::String& newText, float newFraction)
    {
        text = newText;
        // Clamped so the filled part of the bar never exceeds the bar.
        fraction = juce::jlimit(0.0f, 1.0f, newFraction);
        repaint();
    }

    // The height covers the text, a 4-pixel margin, the 3-pixel bar and 6 more pixels; a 14-pixel
    // font gives 27.
    int getPreferredHeight() const { return juce::roundToInt(rowFont().getHeight()) + textMargin + barHeight + 6; }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(signColour);
        const auto area = getLocalBounds().reduced(5, 0);
        g.setFont(rowFont());
        g.setColour(textColour);
        g.drawText(text, area.withTrimmedBottom(barHeight + 4), juce::Justification::centredLeft, true);

        // The bar spans the inset width 4 pixels above the bottom, and its filled part grows from
        // the left in proportion to the fraction.
        const auto bar = area.withTop(getHeight() - barHeight - 4).withHeight(barHeight).toFloat();
        g.setColour(barColour);
        g.fillRect(bar);
        g.setColour(textColour);
        g.fillRect(bar.withWidth(bar.getWidth() * fraction));
    }

private:
    static constexpr int barHeight = 3;
    static constexpr int textMargin = 4;

    juce::String text;
    float fraction = 0.0f;
};

PresetListComponent::Tree::Tree() : juce::TreeView("Preset List")
{
    // The tree keeps the keyboard itself, also after a click on a row, so it wears the ring.
    getViewport()->setWantsKeyboardFocus(false);
}

bool PresetListComponent::Tree::selectFirstRowIfNoneIs()
{
    // Returns true only when it selected a row: it does nothing when a selection exists or the
    // tree is empty.
    if (getSelectedItem(0) != nullptr || getNumRowsInTree() == 0)
        return false;
    // A library's row: selecting it makes no program current.
    auto* first = getItemOnRow(0);
    // Passing true deselects every other row, and the first row is brought into view.
    first->setSelected(true, true);
    scrollToKeepItemVisible(first);
    return true;
}

bool PresetListComponent::Tree::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    auto* row = getSelectedItem(0);
    if (row == nullptr)
    {
        // The toolkit would start one row below the first.
        if (key.getModifiers().isAnyModifierKeyDown() || !isRowMovingKey(code) || !selectFirstRowIfNoneIs())
            return juce::TreeView::keyPressed(key);
        // A plain moving key pressed with nothing selected is used up in selecting the first row.
        return true;
    }

    if ((code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
        && !key.getModifiers().isAnyModifierKeyDown())
    {
        // Return or Space makes a program row current; on a library row it toggles the row open,
        // which creates the program rows on the first opening.
        if (auto* program = dynamic_cast<PresetDataItem*>(row))
            program->makeCurrentProgram();
        else
            row->setOpen(!row->isOpen());
        return true;
    }
    return juce::TreeView::keyPressed(key);
}

juce::Rectangle<int> PresetListComponent::Tree::getFocusRingArea() const
{
    auto* viewport = getViewport();
    const juce::Rectangle<int> rows(viewport->getX(), viewport->getY(), viewport->getMaximumVisibleWidth(),
                                    viewport->getMaximumVisibleHeight());
    const auto* row = getSelectedItem(0);
    if (row == nullptr || !isInOpenLibrary(*row))
        return rows;
    // A row scrolled out of sight gives a strip outside the viewport, so the intersection is empty
    // and the ring falls back to all visible rows.
    const auto position = row->getItemPosition(true);
    const auto area = juce::Rectangle<int>(rows.getX(), rows.getY() + position.getY(), rows.getWidth(),
                                           row->getItemHeight())
                          .getIntersection(rows);
    return area.isEmpty() ? rows : area;
}

void PresetListComponent::Tree::paintOverChildren(juce::Graphics& g)
{
    // The ring is drawn after the rows so it lies over them; focus on a child of the tree also
    // counts.
    juce::TreeView::paintOverChildren(g);
    if (hasKeyboardFocus(true))
        x47390_ui::DefaultLookAndFeel::drawFocusRing(g, getFocusRingArea().toFloat());
}

void PresetListComponent::Tree::focusGained(FocusChangeType cause)
{
    // A click selects its own row; a first row selected before it would anchor a Shift+click's range.
    if (cause != focusChangedByMouseClick)
        selectFirstRowIfNoneIs();
    // The repaint shows the ring, and focusLost's repaint removes it.
    repaint();
}

void PresetListComponent::Tree::focusLost(FocusChangeType) { repaint(); }

PresetListComponent::PresetListComponent()
{
    treeView = std::make_unique<Tree>();
    treeView->setRootItemVisible(false);
    treeView->setColour(juce::TreeView::backgroundColourId, listColour);
    treeView->setColour(juce::TreeView::linesColourId, juce::Colour(0x80ffffff));
    treeView->setDefaultOpenness(false);
    treeView->setMultiSelectEnabled(true);
    // The look and feel is a member, so it must be detached from the tree before it is destroyed.
    treeView->setLookAndFeel(&lookAndFeel);
    addAndMakeVisible(*treeView);

    readingSign = std::make_unique<ReadingSign>();
    addChildComponent(*readingSign);

    // The rows are built before the tree receives the root.
    rebuildTree();
    treeView->setRootItem(rootItem.get());
    setSize(250, 500);
    // This call matches the reading sign to any read already under way.
    presetDataChanged();

    // The listeners are registered last, so their callbacks find the tree and the sign already
    // built.
    data::PresetDataChangeBroadcaster::getInstance()->addListener(this);
    application::PreferencesDataChangeBroadcaster::getInstance()->addListener(this);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PresetListComponent::~PresetListComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // The broadcasters are looked up without creating them, so an instance already gone at
    // shutdown is not built again.
    if (auto* broadcaster = data::PresetDataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);
    if (auto* broadcaster = application::PreferencesDataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);

    // The tree is detached from the root before the root is destroyed, because the tree only
    // points at it.
    treeView->setRootItem(nullptr);
    treeView->setLookAndFeel(nullptr);
    treeView.reset();
    rootItem.reset();
}

void PresetListComponent::paint(juce::Graphics& g) { g.fillAll(listColour); }

void PresetListComponent::resized()
{
    auto area = getLocalBounds();
    // The sign takes a strip at the top only while it is visible; the tree gets the rest.
    if (readingSign->isVisible())
        readingSign->setBounds(area.removeFromTop(readingSign->getPreferredHeight()));
    treeView->setBounds(area);
}

bool PresetListComponent::keyPressed(const juce::KeyPress& key)
{
    // Taken here, before the window's Copy, which would copy the program table's selection.
    if (key == juce::KeyPress('c', juce::ModifierKeys::commandModifier, 0))
    {
        copySelectedProgram();
        return true;
    }
    return false;
}

void PresetListComponent::globalFocusChanged(juce::Component* focused)
{
    // The window itself would take the keyboard when it is activated with nothing in it focused.
    if (focused != nullptr && focused != this && focused == getTopLevelComponent() && treeView->isShowing())
        treeView->grabKeyboardFocus();
}

void PresetListComponent::presetDataChanged()
{
    // The rows are brought up to date first, so the first-row selection below sees the current
    // rows.
    followPresetLibraries();
    // Libraries read while the list has the keyboard, or gone with the selected row.
    if (treeView->hasKeyboardFocus(true))
        treeView->selectFirstRowIfNoneIs();

    const auto progress = presetLibrary().getReadingProgress();
    const bool reading = progress.isReading();
    if (reading)
        readingSign->show(getReadingText(), (float) progress.done / (float) progress.total);
    // The layout changes only when reading starts or stops.
    if (readingSign->isVisible() != reading)
    {
        readingSign->setVisible(reading);
        resized();
    }
}

juce::Component& PresetListComponent::getReadingSign() noexcept { return *readingSign; }

juce::String PresetListComponent::getReadingText() const
{
    const auto progress = presetLibrary().getReadingProgress();
    // In the resource text, %1 is replaced by the count done and %2 by the total, for example 3
    // and 12.
    return CJQZResource::getInstance()
        ->getString("PresetWindowReading")
        .replace("%1", juce::String(progress.done))
        .replace("%2", juce::String(progress.total));
}

void PresetListComponent::preferencesDataChanged()
{
    // The root is detached first because rebuildTree replaces it, and the old root is destroyed
    // with it. Every library row comes back closed at the new row height.
    treeView->setRootItem(nullptr);
    rebuildTree();
    treeView->setRootItem(rootItem.get());
    if (treeView->hasKeyboardFocus(true))
        treeView->selectFirstRowIfNoneIs();
    // The sign's text follows the list's font size.
    resized();
}

void PresetListComponent::rebuildTree()
{
    // The new root starts empty and is filled from the library, in its order.
    rootItem = std::make_unique<RootItem>();
    followPresetLibraries();
}

// The rows of the leading libraries that are unchanged are kept; the rows after them are taken out
// and handed back by identity. With libraries A, B, C listed and now A, C, one row is kept, C's
// row is reused at index 1, and B's row is deleted with the map. A reused row keeps its openness
// and its program rows.
void PresetListComponent::followPresetLibraries()
{
    const auto& presets = presetLibrary();
    const int count = presets.getNumPresetData();
    const auto rowAt = [this](int index) { return static_cast<PresetRootItem*>(rootItem->getSubItem(index)); };

    int kept = 0;
    // The cast relies on the root receiving only PresetRootItem rows, which this function alone
    // adds.
    while (kept < count && kept < rootItem->getNumSubItems() && rowAt(kept)->isRowOf(presets.getPresetData(kept)))
        ++kept;
    if (kept == count && kept == rootItem->getNumSubItems())
        return;

    // Past the first library that changed, the rows of libraries still listed move to their new places;
    // the others go.
    std::unordered_map<std::uint64_t, std::unique_ptr<PresetRootItem>> rest;
    // Rows are removed from the end without being deleted, and the map takes ownership. For two
    // rows with the same identity, the one at the lower index stays in the map.
    for (int index = rootItem->getNumSubItems(); --index >= kept;)
    {
        auto* row = rowAt(index);
        rootItem->removeSubItem(index, false);
        rest[row->getRecordIdentity()].reset(row);
    }
    for (int index = kept; index < count; ++index)
    {
        const auto& preset = presets.getPresetData(index);
        // A library with no matching row, or one whose program count changed, gets a new row; the
        // old row is freed when the map goes.
        auto row = std::move(rest[preset.getIdentity()]);
        if (row == nullptr || !row->isRowOf(preset))
            row = std::make_unique<PresetRootItem>(index, preset);
        // Reused rows may have moved, so each row's index is set again.
        row->setLibraryIndex(index);
        rootItem->addSubItem(row.release());
    }
}

PresetRootItem::PresetRootItem(int index, const x47390_data::PresetData& preset)
    : libraryIndex(index), recordIdentity(preset.getIdentity()), programRows(programRowCount(preset))
{
}

bool PresetRootItem::isRowOf(const x47390_data::PresetData& preset) const noexcept
{
    return recordIdentity == preset.getIdentity() && programRows == programRowCount(preset);
}

int PresetRootItem::getItemHeight() const { return listRowHeight(); }

juce::String PresetRootItem::getUniqueName() const { return presetLibrary().getPresetData(libraryIndex).information.dataID; }

void PresetRootItem::paintItem(juce::Graphics& g, int width, int height)
{
    drawRowText(g, presetLibrary().getPresetData(libraryIndex).information.name, width, height);
}

void PresetRootItem::itemOpennessChanged(bool isNowOpen)
{
    // Program rows are created on the first opening only and stay after the row closes.
    if (!isNowOpen || getNumSubItems() > 0)
        return;
    for (int program = 0; program < programRows; ++program)
        addSubItem(new PresetDataItem(program));
}

void PresetRootItem::itemSelectionChanged(bool)
{
    // The focus ring follows the first selected row.
    if (auto* tree = getOwnerView())
        tree->repaint();
}

int PresetDataItem::getLibraryIndex() const noexcept
{
    auto* library = dynamic_cast<PresetRootItem*>(getParentItem());
    // The library index is -1 for a row without a library parent.
    return library != nullptr ? library->getLibraryIndex() : -1;
}

int PresetDataItem::getItemHeight() const { return listRowHeight(); }

juce::String PresetDataItem::getUniqueName() const
{
    return "Preset:" + juce::String(getLibraryIndex()) + "-" + juce::String(programIndex);
}

juce::String PresetDataItem::getRowText() const
{
    const auto& preset = presetLibrary().getPresetData(getLibraryIndex());
    // Programs are numbered from 1 with three digits, so program index 0 reads "[001] ".
    return juce::String::formatted("[%03d] ", programIndex + 1) + preset.getProgramData(programIndex).getName();
}

void PresetDataItem::paintItem(juce::Graphics& g, int width, int height)
{
    if (isSelected())
        g.fillAll(selectedRowColour);
    drawRowText(g, getRowText(), width, height);
}

void PresetDataItem::itemSelectionChanged(bool isNowSelected)
{
    if (auto* tree = getOwnerView())
        tree->repaint();
    // Every program row that becomes selected, including through Shift or Command clicks, makes
    // its program current.
    if (isNowSelected)
        makeCurrentProgram();
}

void PresetDataItem::makeCurrentProgram()
{
    const int libraryIndex = getLibraryIndex();
    auto* current = x47390_data::CurrentProgramData::getInstance();
    // A program that is already current returns early, so the program table's selection is not
    // cleared again.
    if (current->getKind() == x47390_data::CurrentProgramData::presetProgram
        && current->getPresetLibraryNumber() == libraryIndex && current->getProgramNumber() == programIndex)
        return;

    current->setPresetProgram(libraryIndex, programIndex);
    ui::SelectedProgramStatus::getInstance()->setSelection({});
}

bool PresetListComponent::copySelectedProgram()
{
    // Only the first selected program row, in tree order, is copied; library rows are skipped. The
    // result is true once a program row is found, even if the shell has no copy hook.
    for (int index = 0; auto* row = treeView->getSelectedItem(index); ++index)
        if (auto* program = dynamic_cast<PresetDataItem*>(row))
        {
            if (auto& copy = ui::ShellServices::get().copyProgram)
                copy(presetLibrary().getPresetData(program->getLibraryIndex()).getProgramData(program->programIndex));
            return true;
        }
    return false;
}

juce::String PresetListComponent::getDragBadgeText(const juce::var& description)
{
    ui::PresetDataDragItem item;
    item.fromDescription(description);
    // The badge shows the first dragged program's name along with the number of keys dragged. It
    // is empty when there are no keys or when the first key's indices are out of range.
    if (item.keys.empty())
        return {};
    const int library = ui::getPresetDragKeyLibrary(item.keys.front());
    const int program = ui::getPresetDragKeyProgram(item.keys.front());
    const auto& presets = presetLibrary();
    if (library < 0 || library >= presets.getNumPresetData() || program < 0
        || program >= x47390_data::PresetData::numPrograms)
        return {};
    const auto& preset = presets.getPresetData(library);
    return ui::makeDragBadgeText(juce::String::formatted("[%03d] ", program + 1) + preset.getProgramData(program).getName(),
                                 (int) item.keys.size());
}

juce::var PresetDataItem::getDragSourceDescription()
{
    ui::PresetDataDragItem item;
    item.valid = true;
    auto* tree = getOwnerView();
    auto* root = tree != nullptr ? tree->getRootItem() : nullptr;
    // Whichever row starts the drag, the description holds every selected program row of every
    // library. Each library's position under the root gives the library index, and
    // followPresetLibraries keeps that position equal to the row's stored library index.
    if (root != nullptr)
    {
        // In tree order, as the tree lists its selected items; library rows add nothing.
        for (int library = 0; library < root->getNumSubItems(); ++library)
        {
            auto* libraryItem = root->getSubItem(library);
            for (int program = 0; program < libraryItem->getNumSubItems(); ++program)
                if (libraryItem->getSubItem(program)->isSelected())
                    item.keys.push_back(ui::makePresetDragKey(library, program));
        }
    }
    return item.toDescription();
}
