/*
 * Edits the live sets: a grid of numBanks rows by numSlots slots, each slot showing the program
 * stored for it in the library's favorite data, or dashes when the entry is above 499. A slot
 * changes by a drop (a favorite from another slot swaps, or copies with Alt held; a program-table
 * row sets), by a double click (empties), or by keys that resolveFavoriteKey turns into move,
 * take, put, clear or let-go actions, which the page carries out. Each change is one named undo
 * transaction followed by a data-change broadcast, which every slot hears and answers by
 * refreshing its text. The page holds at most one taken slot, drawn with the highlight image until
 * it is put, let go, or focus moves to another control of the same window.
 */
#include "ui/programs/FavoriteEditComponent.h"

#include "data/ApplicationUndoManager.h"
#include "data/DataCenter.h"
#include "data/ProgramEditActions.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/DragItems.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ImageLibrary.h"
#include "ui/programs/FavoriteKeys.h"
#include "ui/programs/SelectedProgramStatus.h"

#include <cmath>

namespace
{
// Distance in pixels, summed across x and y, that the mouse must move from where it entered before
// a drag starts; e.g. 3 right and 2 down sums to 5 and starts one.
constexpr int dragThreshold = 5;

x47390_data::LibraryData& library() { return x47390_data::DataCenter::getInstance()->getLibraryData(); }

int entryOf(int bank, int slot)
{
    // Bank and slot are not checked here and must lie inside the favorite grid.
    return library().getFavoriteData().entries[(size_t) bank][(size_t) slot];
}

// One named undo step of live-set assignments, then the views refresh at once.
void assignFavorites(const char* transactionName, std::initializer_list<std::array<int, 3>> assignments)
{
    // Each array is bank, slot, program. Putting every assignment in one transaction means a
    // single undo reverts both writes of a swap together, and the broadcast goes out once, after
    // all of them.
    auto* undoManager = application::ApplicationUndoManager::getInstance();
    undoManager->beginNewTransaction(transactionName);
    for (const auto& a : assignments)
        undoManager->perform(new x47390_action::SetFavoriteParameterAction(a[0], a[1], a[2]));
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
}

void emptyFavorite(int bank, int slot)
{
    assignFavorites("NoAssignFavoriteData", {{bank, slot, x47390_data::FavoriteData::emptyEntry}});
}
} // namespace

FavoriteDisplayComponent::FavoriteDisplayComponent(int bankIndex, int slotIndex)
    : bank(bankIndex), slot(slotIndex), highlightImage(ui::getImage("FavoriteHighlight")),
      normalImage(ui::getImage("FavoriteNormal"))
{
    // Fixed size; the page's resized() lays slots out from this width.
    setSize(84, 40);
    setWantsKeyboardFocus(true);
}

FavoriteDisplayComponent::~FavoriteDisplayComponent()
{
    // Only removes the listener when the broadcaster still exists, so a slot deleted late does not
    // create it again.
    if (auto* broadcaster = data::DataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);
}

void FavoriteDisplayComponent::refresh()
{
    // Compares against the cached program and name so that a repaint happens only on a real
    // change; the name is read every time, since renaming a program changes it while the entry
    // stays the same. E.g. entry 41 shows "042".
    const int program = entryOf(bank, slot);
    bool needsRepaint = false;
    if (program != shownProgram)
    {
        shownProgram = program;
        numberText = program > 499 ? juce::String("---") : juce::String::formatted("%03d", program + 1);
        needsRepaint = true;
    }
    const auto name = program > 499 ? juce::String("------") : library().getProgramData(program).getName();
    if (name != nameText)
    {
        nameText = name;
        needsRepaint = true;
    }
    if (needsRepaint)
        repaint();
}

void FavoriteDisplayComponent::dataChanged() { refresh(); }

void FavoriteDisplayComponent::mouseEnter(const juce::MouseEvent& e)
{
    // The drag origin is where the mouse entered, and the flag allows one new drag per hover.
    dragStarted = false;
    dragOrigin = e.getPosition();
}

void FavoriteDisplayComponent::mouseDrag(const juce::MouseEvent& e)
{
    // Without this check each further move of the same gesture would start another drag.
    if (dragStarted)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    const auto position = e.getPosition();
    if (std::abs(position.x - dragOrigin.x) + std::abs(position.y - dragOrigin.y) < dragThreshold)
        return;
    // A zero offset, and the toolkit's drag image, whose text comes from getDragBadgeText.
    const juce::Point<int> offset;
    container->startDragging(ui::FavoriteDataDragItem::makeDescription(bank, slot), this,
                             ui::DragBadge::getToolkitDragImage(), false, &offset, &e.source);
    dragStarted = true;
}

juce::String FavoriteDisplayComponent::getDragBadgeText(const juce::var&)
{
    return ui::makeDragBadgeText(numberText + " " + nameText, 1);
}

void FavoriteDisplayComponent::mouseDoubleClick(const juce::MouseEvent&) { emptyFavorite(bank, slot); }

bool FavoriteDisplayComponent::keyPressed(const juce::KeyPress& key)
{
    // Without a page the key is reported as unused, so it goes on to other handlers.
    auto* page = findParentComponentOfClass<FavoriteEditComponent>();
    return page != nullptr && page->slotKeyPressed(*this, key);
}

void FavoriteDisplayComponent::focusGained(FocusChangeType) { repaint(); }

void FavoriteDisplayComponent::focusLost(FocusChangeType)
{
    repaint();
    // Lets the page decide whether the taken slot is let go.
    if (auto* page = findParentComponentOfClass<FavoriteEditComponent>())
        page->slotFocusLost();
}

void FavoriteDisplayComponent::paint(juce::Graphics& g)
{
    g.setOpacity(1.0f);
    // The highlight marks either a drag hovering over the slot or the slot taken by the keys.
    g.drawImage(dropHighlighted || taken ? highlightImage : normalImage, getLocalBounds().toFloat());

    g.setColour(juce::Colour(0xffd3d3d3));
    // The text block is 70 px wide and starts 36 px left of centre; at width 84 that is x = 42 -
    // 36 = 6.
    const int left = juce::roundToInt(getWidth() / 2.0) - 36;
    auto* fonts = ui::FontLibrary::getInstance();
    g.setFont(fonts->getFont("FavoriteDisplayNumber"));
    g.drawText(numberText, left, 3, 70, 20, juce::Justification::centred, false);
    g.setFont(fonts->getFont("FavoriteDisplayName"));
    g.drawFittedText(nameText, left, 18, 70, 20, juce::Justification::centred, 1, 0.0f);

    if (hasKeyboardFocus(false))
        x47390_ui::DefaultLookAndFeel::drawFocusRing(g, getLocalBounds().toFloat());
}

bool FavoriteDisplayComponent::isInterestedInDragSource(const SourceDetails& details)
{
    // Rows from the program table are always accepted; a favorite only when it comes from another
    // slot, so a drag back onto its own slot neither highlights nor drops.
    if (ui::isDragDescriptionOfType(ui::programListDragItemTypeName, details.description))
        return true;
    if (!ui::FavoriteDataDragItem::isFavoriteDataDragItem(details.description))
        return false;
    ui::FavoriteDataDragItem item;
    item.fromDescription(details.description);
    return item.valid && (item.bank != bank || item.slot != slot);
}

void FavoriteDisplayComponent::itemDragEnter(const SourceDetails&)
{
    dropHighlighted = true;
    repaint();
}

void FavoriteDisplayComponent::itemDragExit(const SourceDetails&)
{
    dropHighlighted = false;
    repaint();
}

void FavoriteDisplayComponent::itemDropped(const SourceDetails& details)
{
    dropHighlighted = false;
    repaint();

    if (ui::FavoriteDataDragItem::isFavoriteDataDragItem(details.description))
    {
        ui::FavoriteDataDragItem item;
        item.fromDescription(details.description);
        if (!item.valid)
            return;
        // Both entries are read before the transaction, so the swap writes the values as they were
        // before either write.
        const int program = entryOf(item.bank, item.slot);
        if (juce::ModifierKeys::getCurrentModifiers().isAltDown())
            assignFavorites("CopyFavoriteData", {{bank, slot, program}});
        else
            assignFavorites("SwapFavoriteData", {{bank, slot, program}, {item.bank, item.slot, entryOf(bank, slot)}});
        return;
    }

    if (ui::isDragDescriptionOfType(ui::programListDragItemTypeName, details.description))
    {
        ui::ProgramListDragItem item;
        item.fromDescription(details.description);
        // Only the first of several dragged rows is assigned.
        if (!item.rows.empty())
            assignFavorites("SetFavoriteData", {{bank, slot, item.rows.front()}});
    }
}

FavoriteEditComponent::FavoriteEditComponent()
{
    for (int b = 0; b < numBanks; ++b)
    {
        // Banks are named by letter from 'A', with rows 48 px apart to match the slot rows.
        auto label = std::make_unique<juce::Label>("new label", "LIVE SET " + juce::String::charToString((juce::juce_wchar) ('A' + b)));
        addAndMakeVisible(*label);
        label->setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setEditable(false, false, false);
        label->setColour(juce::Label::textColourId, juce::Colour(0xffffffff));
        label->setBounds(5, 16 + 48 * b, 80, 24);
        labels[(size_t) b] = std::move(label);
    }

    for (int b = 0; b < numBanks; ++b)
        for (int s = 0; s < numSlots; ++s)
        {
            auto favorite = std::make_unique<FavoriteDisplayComponent>(b, s);
            // Refreshed before it is registered, so it shows its entry before the first broadcast.
            favorite->refresh();
            data::DataChangeBroadcaster::getInstance()->addListener(favorite.get());
            addAndMakeVisible(*favorite);
            favorite->setName("Favorite " + juce::String(b) + ":" + juce::String(s));
            slots[(size_t) b][(size_t) s] = std::move(favorite);
        }
    setSize(1110, 240);
}

FavoriteEditComponent::~FavoriteEditComponent() = default;

bool FavoriteEditComponent::slotKeyPressed(FavoriteDisplayComponent& target, const juce::KeyPress& key)
{
    // The action depends on the key and on this slot's place in the grid; for moveFocus it carries
    // the slot to go to.
    const auto action = ui::resolveFavoriteKey(key, target.bank, target.slot, numBanks, numSlots);
    switch (action.kind)
    {
    case ui::FavoriteKeyAction::moveFocus: getSlot(action.bank, action.slot).grabKeyboardFocus(); return true;
    case ui::FavoriteKeyAction::clear: emptyFavorite(target.bank, target.slot); return true;
    case ui::FavoriteKeyAction::takeToCopy: take(TakenSlot{target.bank, target.slot, true}); return true;
    case ui::FavoriteKeyAction::takeToSwap: take(TakenSlot{target.bank, target.slot, false}); return true;
    case ui::FavoriteKeyAction::put: put(target); return true;
    case ui::FavoriteKeyAction::letGo:
        // With nothing taken the key is left unused for other handlers.
        if (!taken)
            return false;
        take(std::nullopt);
        return true;
    case ui::FavoriteKeyAction::makeCurrent:
    {
        const int program = entryOf(target.bank, target.slot);
        // Entries outside the program range, such as emptied ones, do nothing, yet the key still
        // counts as used.
        if (program >= 0 && program < x47390_data::LibraryData::numPrograms && makeProgramCurrent)
            makeProgramCurrent(program);
        return true;
    }
    case ui::FavoriteKeyAction::none: break;
    }
    return false;
}

void FavoriteEditComponent::take(std::optional<TakenSlot> slot)
{
    // The old mark is cleared before the new one is set, so taking the same slot again (say,
    // switching from copy to swap) leaves it marked; nullopt only clears.
    if (taken)
    {
        auto& before = getSlot(taken->bank, taken->slot);
        before.taken = false;
        before.repaint();
    }
    taken = slot;
    if (taken)
    {
        auto& now = getSlot(taken->bank, taken->slot);
        now.taken = true;
        now.repaint();
    }
}

void FavoriteEditComponent::put(FavoriteDisplayComponent& target)
{
    // Nothing taken: the program table's selection, as a drag of its rows carries it.
    if (!taken)
    {
        const auto& selection = ui::SelectedProgramStatus::getInstance()->selection;
        if (!selection.empty())
            assignFavorites("SetFavoriteData", {{target.bank, target.slot, selection.front()}});
        return;
    }
    // As a drag that ends on the slot it came from.
    if (taken->bank == target.bank && taken->slot == target.slot)
        return;
    // Copied, because take(nullopt) below resets the optional.
    const auto source = *taken;
    const int program = entryOf(source.bank, source.slot);
    if (source.toCopy)
    {
        // Stays taken: the same slot may be copied to more.
        assignFavorites("CopyFavoriteData", {{target.bank, target.slot, program}});
        return;
    }
    take(std::nullopt);
    // Read before the transaction, so the source slot receives the target's old program.
    const int replaced = entryOf(target.bank, target.slot);
    assignFavorites("SwapFavoriteData", {{target.bank, target.slot, program}, {source.bank, source.slot, replaced}});
}

void FavoriteEditComponent::slotFocusLost()
{
    // A window that is left keeps what was taken in it; another control of the window lets it go, so that Ctrl+V
    // then puts what was chosen there.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // A null focus, as when the application loses focus, keeps what was taken, and so does focus
    // moving to another slot of this page.
    if (taken && focused != nullptr && !isParentOf(focused))
        take(std::nullopt);
}

void FavoriteEditComponent::resized()
{
    for (int b = 0; b < numBanks; ++b)
    {
        // Slots start right of the labels with 13 px gaps: x = 85, 182, 279 for 84-px slots.
        int x = 85;
        for (int s = 0; s < numSlots; ++s)
        {
            auto& favorite = *slots[(size_t) b][(size_t) s];
            favorite.setTopLeftPosition(x, 7 + 48 * b);
            x = favorite.getRight() + 13;
        }
    }
}
