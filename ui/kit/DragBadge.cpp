/*
 * Gives a drag a small opaque label that follows the pointer. When a drag starts, the container
 * walks up from the drag's source component to the first DragBadgeSource that returns text. If one
 * does, it swaps the toolkit's drag image for a single pixel and creates a badge. The badge sizes
 * itself from its text and listens to mouse drags across the whole desktop, so each drag step
 * moves it. Each move finds the area to keep clear under the pointer, then places the badge beside
 * it within the pointer's display. Ending the drag destroys the badge, which removes its listener.
 */
#include "ui/kit/DragBadge.h"

#include "ui/kit/FontLibrary.h"

namespace ui
{
namespace
{
const juce::Colour badgeColour(0xff222222);
const juce::Colour badgeEdgeColour(0xff808080);
const juce::Colour badgeTextColour(0xffd3d3d3);

// Room for the pointer's arrow right of its tip, and between the badge and what it keeps clear.
constexpr int pointerWidth = 14;
constexpr int gap = 3;
// Insert bars lie on a row's edges and reach this far beyond them.
constexpr int insertBarReach = 2;
// Drop targets taller than this (a whole pane) keep only a band around the pointer clear.
constexpr int largestTargetHeight = 120;
constexpr int bandHalfHeight = 12;
constexpr int textMargin = 6;
constexpr int maximumWidth = 320;
} // namespace

// Trailing spaces are trimmed, and two spaces come before the count of extra items: "Pad" with
// count 3 gives "Pad  +2", while a count of 1 or less gives the label alone.
juce::String makeDragBadgeText(const juce::String& firstItem, int count)
{
    return firstItem.trimEnd() + (count > 1 ? "  +" + juce::String(count - 1) : juce::String());
}

struct DragBadge::PointerWatcher : public juce::MouseListener
{
    explicit PointerWatcher(DragBadge& owner) : badge(owner) {}
    void mouseDrag(const juce::MouseEvent& e) override { badge.follow(e.getScreenPosition()); }
    DragBadge& badge;
};

DragBadge::DragBadge(const juce::String& badgeText) : text(badgeText), watcher(std::make_unique<PointerWatcher>(*this))
{
    setOpaque(true);
    // The badge takes no clicks, for itself or its children, so pointer events during the drag
    // reach the components beneath it.
    setInterceptsMouseClicks(false, false);
    setAlwaysOnTop(true);
    const auto font = FontLibrary::getInstance()->makeFont("Arial Unicode MS", 14.0f);
    // The width is the text width plus a margin on each side, capped at maximumWidth; paint
    // squeezes or cuts longer text. The height is the font height plus both margins less 4, so a
    // font height of 16 gives 16 + 12 - 4 = 24.
    const int width = juce::jmin(maximumWidth, juce::roundToInt(font.getStringWidthFloat(text)) + 2 * textMargin);
    setSize(width, juce::roundToInt(font.getHeight()) + 2 * textMargin - 4);
    juce::Desktop::getInstance().addGlobalMouseListener(watcher.get());
}

DragBadge::~DragBadge()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(watcher.get());
}

void DragBadge::paint(juce::Graphics& g)
{
    g.fillAll(badgeColour);
    g.setColour(badgeEdgeColour);
    g.drawRect(getLocalBounds());
    g.setColour(badgeTextColour);
    g.setFont(FontLibrary::getInstance()->makeFont("Arial Unicode MS", 14.0f));
    // One line inside the side margins, squeezed horizontally to at most 0.8 of its width before
    // it is cut.
    g.drawFittedText(text, getLocalBounds().reduced(textMargin, 0), juce::Justification::centredLeft, 1, 0.8f);
}

void DragBadge::follow(juce::Point<int> pointer)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(pointer);
    // With no display at the point, a square reaching 4096 pixels from the pointer in each
    // direction serves as the screen, so the edge checks in placeBeside keep the default place.
    const auto screen = display != nullptr ? display->totalArea : juce::Rectangle<int>(pointer, pointer).expanded(4096);
    setBounds(placeBeside(pointer, findAreaToKeepClear(pointer), getLocalBounds(), screen));
    // The badge goes onto the desktop only on its first move, so it never shows before it has a
    // position.
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
    setVisible(true);
}

juce::Rectangle<int> DragBadge::placeBeside(juce::Point<int> pointer, juce::Rectangle<int> keepClear,
                                            juce::Rectangle<int> badge, juce::Rectangle<int> screen)
{
    // Example: pointer at (1000, 500), badge 100 wide, screen right edge 1080. The default x of
    // 1014 would end at 1114, so x becomes 1000 - 3 - 100 = 897. The y goes below the kept-clear
    // area, or above it when the bottom would pass the screen's. Only x is held at the screen's
    // left edge.
    int x = pointer.x + pointerWidth;
    if (x + badge.getWidth() > screen.getRight())
        x = pointer.x - gap - badge.getWidth();
    int y = keepClear.getBottom() + gap;
    if (y + badge.getHeight() > screen.getBottom())
        y = keepClear.getY() - gap - badge.getHeight();
    return badge.withPosition(juce::jmax(screen.getX(), x), y);
}

juce::Rectangle<int> DragBadge::findAreaToKeepClear(juce::Point<int> pointer)
{
    // A strip one pixel wide, running bandHalfHeight above and below the pointer, is always kept
    // clear.
    const auto band = juce::Rectangle<int>(pointer.x, pointer.y - bandHalfHeight, 1, 2 * bandHalfHeight);
    // The walk goes from the innermost component under the pointer up to the top, and the first
    // list box or small enough drop target decides the area.
    for (auto* c = juce::Desktop::getInstance().findComponentAt(pointer); c != nullptr; c = c->getParentComponent())
    {
        if (auto* list = dynamic_cast<juce::ListBox*>(c))
        {
            const auto local = list->getLocalPoint(nullptr, pointer);
            const int row = list->getRowContainingPosition(local.x, local.y);
            // Over a row, the area is that row. Past the last row, it is a strip two rows tall
            // centred on the pointer. The area is then turned into screen coordinates and grown by
            // insertBarReach at top and bottom.
            const auto area =
                row >= 0 ? list->getRowPosition(row, true)
                         : juce::Rectangle<int>(local.x, local.y - list->getRowHeight(), 1, 2 * list->getRowHeight());
            return list->localAreaToGlobal(area).expanded(0, insertBarReach).getUnion(band);
        }
        // A taller target is passed over, so an enclosing one or the bare band decides.
        if (dynamic_cast<juce::DragAndDropTarget*>(c) != nullptr && c->getHeight() <= largestTargetHeight)
            return c->getScreenBounds().getUnion(band);
    }
    return band;
}

juce::ScaledImage DragBadge::getToolkitDragImage()
{
    juce::Image pixel(juce::Image::ARGB, 1, 1, false);
    pixel.setPixelAt(0, 0, juce::Colour(0xff111111));
    return juce::ScaledImage(pixel);
}

DragBadgeContainer::~DragBadgeContainer() = default;

void DragBadgeContainer::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details)
{
    juce::String text;
    // A source that returns empty text does not end the search; its parents are still asked.
    for (auto* c = details.sourceComponent.get(); c != nullptr && text.isEmpty(); c = c->getParentComponent())
        if (auto* source = dynamic_cast<DragBadgeSource*>(c))
            text = source->getDragBadgeText(details.description);
    // Without text, the toolkit's own drag image stays and no badge is made.
    if (text.isEmpty())
        return;

    // The toolkit's picture of the rows gives way to the badge.
    setCurrentDragImage(DragBadge::getToolkitDragImage());
    badge = std::make_unique<DragBadge>(text);
    // The badge is placed at once, not at the first mouse drag.
    badge->follow(juce::Desktop::getMousePosition());
}

void DragBadgeContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&)
{
    // Destroying the badge removes its global mouse listener.
    badge.reset();
}
} // namespace ui
