/*
 * Builds and runs the microtuning editing page. Twelve note sliders and twelve cent sliders edit
 * one 3-byte entry per key in the edit buffer of the current user octave (slots 0..5) or user
 * scale (slots 6..11). Scales are paged twelve notes at a time across eleven pages. Slider
 * callbacks write through entryAt and negativeCentsAt straight into the holders' buffers, and a
 * finished drag adds one undo step and queues an async update. handleAsyncUpdate is the shared
 * refresh path: it repaints the tiles, reloads slider values and page labels, and, once a slot has
 * been chosen, copies the edit buffer back into the library.
 */
#include "tuning/TuningEditComponent.h"

#include "data/ApplicationUndoManager.h"
#include "data/CurrentTuneOctData.h"
#include "data/CurrentTuneScaleData.h"
#include "data/TuneEditActions.h"
#include "data/TuningSelection.h"
#include "midi/MidiNoteReceiveTask.h"
#include "settings/ApplicationCommandIds.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ImageLibrary.h"
#include "ui/kit/ImageTextButton.h"
#include "ui/kit/ShellServices.h"
#include "ui/kit/TuningKeyLayout.h"

#include <algorithm>
#include <utility>
#include <vector>

using TuningEditor::Slider;
using TuningEditor::TuningKind;

namespace
{
const juce::Colour blackKeyText(0xffffffff);
const juce::Colour whiteKeyText(0xff000000);
const juce::Colour hiddenText(0x00ffffff);
const juce::Colour dimmedLabel(0x80ffffff);

// Left edges of the six slot buttons in each row; index k serves both the scale row (y 40) and the
// octave row (y 104).
constexpr int slotButtonX[6] = {113, 206, 299, 393, 486, 579};
// Top-left of each pitch class's note slider, indexed 0..11 from C: black keys sit in the upper
// row (y 240), white keys in the lower (y 320), which setTabOrder relies on when it sorts the
// cells by position.
constexpr int noteSliderPosition[12][2] = {{127, 320}, {152, 240}, {191, 320}, {230, 240}, {255, 320}, {319, 320},
                                           {344, 240}, {383, 320}, {415, 240}, {447, 320}, {486, 240}, {511, 320}};
// Each cent box lies 3 px right of and 32 px above its note box, e.g. 127,320 becomes 130,288.
constexpr int centSliderPosition[12][2] = {{130, 288}, {155, 208}, {194, 288}, {233, 208}, {258, 288}, {322, 288},
                                           {347, 208}, {386, 288}, {418, 208}, {450, 288}, {489, 208}, {514, 288}};
// Eleven pages of twelve notes span positions 0..131, so the last page has entries only for notes
// 120..127 and its positions 8..11 have none.
constexpr int numPages = 11;
constexpr int tileWidth = 42;
constexpr int tileY = 364;
// Highest page index the arrow keys can reach, equal to numPages - 1.
constexpr int lastPage = 10;

// Text colour follows the key colour, so each value box reads against the key it sits on.
juce::Colour keyTextColour(int pitchClass)
{
    return TuningEditor::keyLayout::isBlackKey(pitchClass) ? blackKeyText : whiteKeyText;
}

std::unique_ptr<ui::ImageTextButton> makeButton(const juce::String& text)
{
    auto button = std::make_unique<ui::ImageTextButton>("new button");
    button->setButtonText(text);
    return button;
}

// Shared look of the four command buttons: the dark image at rest, the lit image when pressed, and
// a translucent overlay on hover and press; images rescale with the button.
void setUpCommandButton(ui::ImageTextButton& button)
{
    button.textFont = ui::FontLibrary::getInstance()->getFont("HeaderModeButton");
    button.textColour = juce::Colour(0xffd3d3d3);
    const auto dark = ui::getImage("ButtonDark");
    const auto lit = ui::getImage("ButtonLit");
    const juce::Colour overlay(0x25e4e4e4);
    button.setImages(false, true, false, dark, 1.0f, juce::Colours::transparentBlack, juce::Image(), 1.0f, overlay,
                     lit, 1.0f, overlay);
}

// Common to note and cent sliders: the value box sits above the track in the key's text colour,
// and with snapping off a click does not jump the value to the pointer.
void setUpSlider(Slider& slider, int pitchClass)
{
    slider.setName("new component");
    slider.setColour(juce::Slider::textBoxTextColourId, keyTextColour(pitchClass));
    slider.setColour(juce::Slider::textBoxOutlineColourId, keyTextColour(pitchClass));
    slider.setTextBoxStyle(juce::Slider::TextBoxAbove, false, 80, 20);
    slider.setSliderSnapsToMousePosition(false);
}
} // namespace

TuningEditComponent::TuningEditComponent()
{
    setLookAndFeel(&pageLookAndFeel);
    writeButton = makeButton("WRITE");
    receiveButton = makeButton("RECEIVE");
    initializeButton = makeButton("INITIALIZE");
    for (int k = 0; k < 6; ++k)
    {
        // Both rows are numbered 1..6; button k of the octave row is tuning slot k, button k of
        // the scale row is tuning slot 6 + k.
        scaleSlotButtons[(size_t) k] = makeButton(juce::String(k + 1));
        octaveSlotButtons[(size_t) k] = makeButton(juce::String(k + 1));
    }
    for (int i = 0; i < 12; ++i)
    {
        noteSliders[(size_t) i] = std::make_unique<Slider>();
        centSliders[(size_t) i] = std::make_unique<Slider>();
    }
    for (int p = 0; p < numPages; ++p)
    {
        // Page p starts at note 12p and is named by octave: page 0 is C-1, page 1 is C 0, and so
        // on up to page 10 as C 9.
        auto label = std::make_unique<juce::Label>("new label", p == 0 ? juce::String("C-1") : "C " + juce::String(p - 1));
        auto* fonts = ui::FontLibrary::getInstance();
        label->setFont(fonts->makeFont(fonts->defaultTypefaceName, 11.0f).withTypefaceStyle("Regular"));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setEditable(false, false, false);
        label->setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
        label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
        // Labels line up under the tiles, 42 px apart from x 113, so page 10's label sits at x
        // 533.
        label->setBounds(113 + tileWidth * p, 385, 27, 15);
        pageLabels[(size_t) p] = std::move(label);
    }
    templateButton = makeButton("TEMPLATE");

    // Stacking order: later children lie above earlier ones.
    for (auto* button : {writeButton.get(), receiveButton.get(), initializeButton.get()})
        addAndMakeVisible(*button);
    for (auto& button : scaleSlotButtons)
        addAndMakeVisible(*button);
    for (auto& button : octaveSlotButtons)
        addAndMakeVisible(*button);
    for (auto& slider : noteSliders)
        addAndMakeVisible(*slider);
    for (auto& slider : centSliders)
        addAndMakeVisible(*slider);
    for (auto& label : pageLabels)
        addAndMakeVisible(*label);
    addAndMakeVisible(*templateButton);

    receiveButton->setBounds(579, 163, 80, 24);
    writeButton->setBounds(579, 198, 80, 24);
    initializeButton->setBounds(579, 286, 80, 24);
    templateButton->setBounds(579, 325, 80, 24);
    for (int k = 0; k < 6; ++k)
    {
        scaleSlotButtons[(size_t) k]->setBounds(slotButtonX[k], 40, 80, 24);
        octaveSlotButtons[(size_t) k]->setBounds(slotButtonX[k], 104, 80, 24);
    }
    for (auto* button : {writeButton.get(), receiveButton.get(), initializeButton.get(), templateButton.get()})
    {
        setUpCommandButton(*button);
        button->addListener(this);
    }
    for (int k = 0; k < 6; ++k)
    {
        scaleSlotButtons[(size_t) k]->addListener(this);
        octaveSlotButtons[(size_t) k]->addListener(this);
    }
    for (int i = 0; i < 12; ++i)
    {
        auto& cent = *centSliders[(size_t) i];
        // Cents are whole steps from -50 to 49, a hundred values in all.
        cent.setRange(-50.0, 49.0, 1.0);
        cent.setSliderStyle(juce::Slider::LinearVertical);
        setUpSlider(cent, i);
        if (i != 2)
            cent.setColour(juce::Slider::textBoxHighlightColourId, juce::Colour(0xff808080));
        cent.setBounds(centSliderPosition[i][0], centSliderPosition[i][1], 32, 18);

        auto& note = *noteSliders[(size_t) i];
        // Starts in absolute mode over all 128 notes; updateSliderRanges switches to the relative
        // range when an octave slot is current.
        note.setRelativeOctaveMode(false);
        note.setRange(0.0, 127.0, 1.0);
        note.setSliderStyle(juce::Slider::LinearBarVertical);
        setUpSlider(note, i);
        note.setColour(juce::Slider::textBoxHighlightColourId, juce::Colour(0xff808080));
        note.setBounds(noteSliderPosition[i][0], noteSliderPosition[i][1], 38, 18);

        // A click opens the value box for typing, a drag changes the value, on every slider alike.
        for (auto* slider : {&cent, &note})
        {
            slider->setTextBoxIsEditable(true);
            slider->addListener(this);
        }
    }

    for (int p = 0; p < numPages; ++p)
    {
        tiles[(size_t) p] = std::make_unique<KbdDisplayComponent>(p);
        tiles[(size_t) p]->addListener(this);
        addAndMakeVisible(*tiles[(size_t) p]);
    }
    for (int pc = 0; pc < 12; ++pc)
    {
        octaveGuides[(size_t) pc] = std::make_unique<OctGuidDisplayComponent>(pc);
        addAndMakeVisible(*octaveGuides[(size_t) pc]);
    }
    for (int n = 0; n < 128; ++n)
    {
        keyGuides[(size_t) n] = std::make_unique<KbdGuidDisplayComponent>(n);
        addAndMakeVisible(*keyGuides[(size_t) n]);
    }

    // Ranges must match the slot before any value is shown; this call is repeated once the
    // starting slot is set below.
    updateSliderRanges();

    auto& commands = ui::ShellServices::getCommandManager();
    // These three buttons act through application commands, so buttonClicked handles only
    // INITIALIZE and the slot buttons.
    writeButton->setCommandToTrigger(&commands, x47390_menu::cmdWriteTuning, false);
    receiveButton->setCommandToTrigger(&commands, x47390_menu::cmdReceiveTuning, false);
    templateButton->setCommandToTrigger(&commands, x47390_menu::cmdTuningTemplate, false);

    // The sliders lie above the octave guides, the tiles above the labels.
    for (auto& tile : tiles)
        tile->toFront(false);
    for (auto& slider : noteSliders)
        slider->toFront(false);
    for (auto& slider : centSliders)
        slider->toFront(false);
    // Listening to its own keys lets keyPressed page with the arrows while the page holds focus.
    addKeyListener(this);
    setWantsKeyboardFocus(true);
    setSize(790, 450);
    setTabOrder();

    data::DataChangeBroadcaster::getInstance()->addListener(this);
    ui::SelectedTabStatus::getInstance()->addListener(this);

    // Starts on slot 6, the first user scale, and loads scale 0 to match (slot - 6).
    // tuningSlotSelected stays false, so the refresh queued here shows the buffer without writing
    // it back to the library.
    currentTuningSlot = 6;
    x47390_data::CurrentTuneScaleData::getInstance()->setTuneScale(0);
    updateSliderRanges();
    updateSlotButtonImages();
    triggerAsyncUpdate();

    noteOnOffReceiver = std::make_unique<x47390_midi::NoteOnOffReceiver>();
    noteOnOffReceiver->addListener(this);
}

TuningEditComponent::~TuningEditComponent()
{
    // Listeners are removed and the pending async update is cancelled first, so no callback
    // reaches the page while its children are being released.
    noteOnOffReceiver->removeListener(this);
    if (auto* broadcaster = data::DataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);
    if (auto* tabStatus = ui::SelectedTabStatus::getInstanceWithoutCreating())
        tabStatus->removeListener(this);
    cancelPendingUpdate();
    removeKeyListener(this);

    writeButton.reset();
    receiveButton.reset();
    initializeButton.reset();
    for (auto& button : scaleSlotButtons)
        button.reset();
    for (auto& button : octaveSlotButtons)
        button.reset();
    for (auto& slider : noteSliders)
        slider.reset();
    for (auto& slider : centSliders)
        slider.reset();
    for (auto& label : pageLabels)
        label.reset();
    templateButton.reset();
    for (auto& tile : tiles)
        tile.reset();
    for (auto& guide : octaveGuides)
        guide.reset();
    for (auto& guide : keyGuides)
        guide.reset();
    noteOnOffReceiver.reset();
    // Detached before the pageLookAndFeel member is destroyed; JUCE asserts when a LookAndFeel is
    // deleted while a component still uses it.
    setLookAndFeel(nullptr);
}

//==============================================================================
void TuningEditComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff000000));
    // Drawn as shapes: a picture of it would hold 3 MB from the start for a page seldom shown.
    ui::drawImageShapes(g, "TuningKeyboard", juce::Rectangle<float>(113.0f, 0.0f, 545.0f, 349.0f));
}

void TuningEditComponent::resized()
{
    // Tiles are laid edge to edge from x 113 by each tile's own width, so the strip follows the
    // tiles' size rather than tileWidth.
    int x = 113;
    for (auto& tile : tiles)
    {
        tile->setTopLeftPosition(x, tileY);
        x += tile->getWidth();
    }
    for (auto& guide : octaveGuides)
        guide->setTopLeftPosition(113, 163);
    for (auto& guide : keyGuides)
    {
        // Each key guide lies on its page's tile: note 61 is on page 61 / 12 = 5, at x 113 + 5 *
        // width. toFront keeps the guides above the tiles.
        guide->setTopLeftPosition(113 + (guide->getNoteNumber() / 12) * guide->getWidth(), tileY);
        guide->toFront(false);
    }
}

void TuningEditComponent::mouseDown(const juce::MouseEvent&)
{
    // The arrow keys page through a user scale once the page has the keyboard.
    grabKeyboardFocus();
}

void TuningEditComponent::setTabOrder()
{
    // After the page itself (its arrows page through the tiles): what to edit, the key cells as they lie on the
    // picture (row by row), then the commands down the right.
    std::vector<juce::Component*> order;
    for (auto& button : scaleSlotButtons)
        order.push_back(button.get());
    for (auto& button : octaveSlotButtons)
        order.push_back(button.get());
    std::vector<juce::Component*> cells;
    for (auto* sliders : {&noteSliders, &centSliders})
        for (auto& slider : *sliders)
            cells.push_back(slider.get());
    // Sorting by (y, x) gives reading order: black-key cents (y 208), black-key notes (240),
    // white-key cents (288), white-key notes (320), each row left to right; ties keep their
    // insertion order.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const juce::Component* a, const juce::Component* b)
                     { return std::make_pair(a->getY(), a->getX()) < std::make_pair(b->getY(), b->getX()); });
    order.insert(order.end(), cells.begin(), cells.end());
    for (auto* button : {receiveButton.get(), writeButton.get(), initializeButton.get(), templateButton.get()})
        order.push_back(button);
    // Numbering starts at 1 because JUCE treats an explicit focus order of 0 as unset.
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->setExplicitFocusOrder((int) i + 1);
}

// Worked out: x 110, y 361, width 11 * 42 + 6 = 468, height 385 + 15 - 364 + 6 = 42, a 3 px margin
// round the tiles (top 364) and the labels (bottom 400).
juce::Rectangle<int> TuningEditComponent::getTileStripArea() const
{
    // The tiles and the page names below them, with room for the ring.
    return {113 - 3, tileY - 3, numPages * tileWidth + 6, 385 + 15 - tileY + 6};
}

void TuningEditComponent::paintOverChildren(juce::Graphics& g)
{
    // The ring shows only while the page itself has focus, not a slider's text box, since only
    // then do the arrows page.
    if (hasKeyboardFocus(false))
        x47390_ui::DefaultLookAndFeel::drawFocusRing(g, getTileStripArea().toFloat());
}

void TuningEditComponent::focusGained(FocusChangeType)
{
    // Only the strip is repainted, as only the ring depends on focus.
    repaint(getTileStripArea());
}

void TuningEditComponent::focusLost(FocusChangeType)
{
    repaint(getTileStripArea());
}

//==============================================================================
bool TuningEditComponent::octaveSlotSelected() const
{
    // Slots 0..5 are user octaves and 6..11 user scales; every octave/scale branch in this file
    // goes through this test.
    return currentTuningSlot <= 5;
}

TuningKind TuningEditComponent::currentKind() const
{
    return octaveSlotSelected() ? TuningKind::octave : TuningKind::scale;
}

std::uint8_t* TuningEditComponent::entryAt(int base, int i)
{
    // An octave has just twelve entries, so the page offset is ignored and i indexes the buffer
    // directly, 3 bytes per entry.
    if (octaveSlotSelected())
        return &x47390_data::CurrentTuneOctData::editBuffer[(size_t) i * 3];
    // A scale has 128 entries; on page 10, positions 8..11 give 128..131 and yield nullptr, which
    // every caller checks.
    const int pos = base + i;
    if (pos > 127)
        return nullptr;
    return &x47390_data::CurrentTuneScaleData::editBuffer[(size_t) pos * 3];
}

juce::uint8* TuningEditComponent::negativeCentsAt(int base, int i)
{
    // One flag per entry, indexed like entryAt; callers dereference it only for a position where
    // entryAt gave an entry.
    if (octaveSlotSelected())
        return &x47390_data::CurrentTuneOctData::getInstance()->displayFlags[(size_t) i];
    const int pos = base + i;
    if (pos > 127)
        return nullptr;
    return &x47390_data::CurrentTuneScaleData::getInstance()->displayFlags[(size_t) pos];
}

// Writes the cents into the entry and keeps in the position's flag what TuningEditor::storeCents
// returns; a position without an entry is skipped.
void TuningEditComponent::storeCents(int cents, int base, int i)
{
    auto* entry = entryAt(base, i);
    if (entry == nullptr)
        return;
    *negativeCentsAt(base, i) = TuningEditor::storeCents(entry, cents) ? 1 : 0;
}

void TuningEditComponent::storeNote(int note, int base, int i)
{
    // The note is encoded with the flag left by the last cent store, so storeCents runs first when
    // both change. tuningValueEdited is set even when no entry exists.
    if (auto* entry = entryAt(base, i))
        TuningEditor::storeNote(entry, note, *negativeCentsAt(base, i) != 0, currentKind());
    tuningValueEdited = true;
}

void TuningEditComponent::storeNoteWithUndo(int note, int base, int i)
{
    // Stores first, then records one undo transaction per edit: octave actions take the slot 0..5,
    // scale actions the scale index slot - 6 (slot 8 gives 2).
    if (entryAt(base, i) != nullptr)
    {
        storeNote(note, base, i);
        auto* undoManager = application::ApplicationUndoManager::getInstance();
        if (octaveSlotSelected())
        {
            undoManager->beginNewTransaction("PasteTuneOct");
            undoManager->perform(new x47390_action::SetTuneOctEditAction(currentTuningSlot));
        }
        else
        {
            undoManager->beginNewTransaction("PasteTuneScale");
            undoManager->perform(new x47390_action::SetTuneScaleEditAction(currentTuningSlot - 6));
        }
    }
    tuningValueEdited = true;
}

void TuningEditComponent::centSliderChanged(int i, bool withUndo)
{
    const int base = 12 * currentTuningPage;
    const int cents = (int) centSliders[(size_t) i]->getValue();
    const int note = (int) noteSliders[(size_t) i]->getValue();
    const bool atLowest = note == TuningEditor::lowestShownNote(currentKind());
    // Negative cents are not kept at the lowest note the slider shows: with the note at
    // lowestShownNote and cents -20, 0 is stored. The note is stored again as well, so the entry
    // holds the shown pair.
    storeCents(cents < 0 && atLowest ? 0 : cents, base, i);
    // After an explicit cent edit the stored fraction matches what is shown.
    heldAtLimit[(size_t) i] = false;
    if (withUndo)
        storeNoteWithUndo(note, base, i);
    else
        storeNote(note, base, i);
}

void TuningEditComponent::noteSliderChanged(int i, bool withUndo)
{
    const int base = 12 * currentTuningPage;
    const int cents = (int) centSliders[(size_t) i]->getValue();
    const int note = (int) noteSliders[(size_t) i]->getValue();
    const bool atLowest = note == TuningEditor::lowestShownNote(currentKind());
    // Cents are rewritten only where needed: forced to 0 at the lowest note, or set to the shown
    // cents when the position was held at a limit. Otherwise the stored fraction stays and only
    // the note changes.
    if (cents < 0 && atLowest)
        storeCents(0, base, i);
    else if (heldAtLimit[(size_t) i])
        storeCents(cents, base, i); // the stored fraction differs from the shown cents: store what is shown
    heldAtLimit[(size_t) i] = false;
    if (withUndo)
        storeNoteWithUndo(note, base, i);
    else
        storeNote(note, base, i);
}

// Linear search over the twelve sliders; -1 when the slider belongs to the other array.
int TuningEditComponent::indexOf(const std::array<std::unique_ptr<Slider>, 12>& sliders, const Slider* slider) const
{
    for (int i = 0; i < 12; ++i)
        if (sliders[(size_t) i].get() == slider)
            return i;
    return -1;
}

void TuningEditComponent::sliderValueChanged(Slider* slider)
{
    // Live changes while dragging or typing store without undo; sliderDragEnded adds the single
    // undo step.
    if (const int i = indexOf(centSliders, slider); i >= 0)
        centSliderChanged(i, false);
    else if (const int j = indexOf(noteSliders, slider); j >= 0)
        noteSliderChanged(j, false);
}

void TuningEditComponent::sliderDragStarted(Slider* slider)
{
    int position = indexOf(centSliders, slider);
    if (position < 0)
        position = indexOf(noteSliders, slider);
    const int base = 12 * currentTuningPage;
    auto* entry = position >= 0 ? entryAt(base, position) : nullptr;
    if (entry == nullptr)
    {
        dragStart = {};
        return;
    }
    // Snapshot of the entry bytes, its flag, heldAtLimit and the edited flag, taken before any
    // live change writes to them. With no entry, position stays -1 and nothing is restored later.
    dragStart = {currentTuningSlot, base, position, {entry[0], entry[1], entry[2]}, *negativeCentsAt(base, position),
                 heldAtLimit[(size_t) position], tuningValueEdited};
}

void TuningEditComponent::restoreDragStart()
{
    // Restores only while the slot and page are still those the drag began on; otherwise the saved
    // position would name another entry.
    if (dragStart.position < 0 || dragStart.slot != currentTuningSlot || dragStart.base != 12 * currentTuningPage)
        return;
    if (auto* entry = entryAt(dragStart.base, dragStart.position))
    {
        std::copy(dragStart.entry.begin(), dragStart.entry.end(), entry);
        *negativeCentsAt(dragStart.base, dragStart.position) = dragStart.negativeCents;
        heldAtLimit[(size_t) dragStart.position] = dragStart.heldAtLimit;
        tuningValueEdited = dragStart.valueEdited;
    }
}

void TuningEditComponent::sliderDragEnded(Slider* slider)
{
    // Compares whole values: a drag that returns to its start value is undone by restoring the
    // snapshot and leaves no undo step.
    const bool unchanged = (int) slider->getValue() == (int) slider->getMouseDownValue();
    if (unchanged)
        restoreDragStart();
    else if (const int i = indexOf(centSliders, slider); i >= 0)
        centSliderChanged(i, true);
    else if (const int j = indexOf(noteSliders, slider); j >= 0)
        noteSliderChanged(j, true);
    // The snapshot is cleared so a later end without a start restores nothing.
    dragStart = {};
    // Refresh and write-back run once per gesture, not on every live value change.
    if (tuningValueEdited)
    {
        tuningValueEdited = false;
        triggerAsyncUpdate();
    }
    // After a typed value the arrow keys page on at once.
    if (isShowing() && !hasKeyboardFocus(true))
        grabKeyboardFocus();
}

//==============================================================================
void TuningEditComponent::setPositionUsable(int i, bool usable)
{
    auto& note = *noteSliders[(size_t) i];
    auto& cent = *centSliders[(size_t) i];
    // An unusable position keeps its sliders but shows their text fully transparent and ignores
    // mouse and typing.
    const auto colour = usable ? keyTextColour(i) : hiddenText;
    for (auto* slider : {&note, &cent})
    {
        slider->setColour(juce::Slider::textBoxTextColourId, colour);
        slider->setColour(juce::Slider::textBoxOutlineColourId, colour);
        slider->setMouseInteractionEnabled(usable);
        slider->setTextBoxIsEditable(usable);
    }
}

void TuningEditComponent::updateSliderValues()
{
    // Values are shown without notification: showing a page never writes a note back.
    const auto kind = currentKind();
    const int base = 12 * currentTuningPage;
    for (int i = 0; i < 12; ++i)
    {
        auto* entry = entryAt(base, i);
        if (entry == nullptr)
        {
            centSliders[(size_t) i]->setValue(0.0, juce::dontSendNotification);
            noteSliders[(size_t) i]->setValue(0.0, juce::dontSendNotification);
            heldAtLimit[(size_t) i] = false;
            setPositionUsable(i, false);
            continue;
        }
        // showEntry gives the note and cents to show and reports whether the stored pitch lay
        // beyond what the sliders can show.
        const auto shown = TuningEditor::showEntry(entry, kind);
        *negativeCentsAt(base, i) = shown.negativeCents ? 1 : 0;
        heldAtLimit[(size_t) i] = shown.heldAtLimit;
        centSliders[(size_t) i]->setValue(shown.cents, juce::dontSendNotification);
        noteSliders[(size_t) i]->setValue(shown.note, juce::dontSendNotification);
        // Only positions 8..11 can lack an entry (page 10), so only they are ever disabled and
        // need re-enabling.
        if (i >= 8)
            setPositionUsable(i, true);
    }
}

void TuningEditComponent::updateSliderRanges()
{
    const bool octave = octaveSlotSelected();
    for (auto& slider : noteSliders)
    {
        // Octave slots show relative notes in -12..23; scales show absolute note numbers 0..127.
        slider->setRelativeOctaveMode(octave);
        if (octave)
            slider->setRange(-12.0, 23.0, 1.0);
        else
            slider->setRange(0.0, 127.0, 1.0);
    }
}

ui::ImageTextButton& TuningEditComponent::getSlotButton(int slot)
{
    // Slots 0..5 map to the octave row and 6..11 to the scale row, e.g. slot 7 is scale button 1.
    return slot <= 5 ? *octaveSlotButtons[(size_t) slot] : *scaleSlotButtons[(size_t) (slot - 6)];
}

void TuningEditComponent::updateSlotButtonImages()
{
    const auto dark = ui::getImage("ButtonDark");
    const auto lit = ui::getImage("ButtonLit");
    for (int slot = 0; slot < 12; ++slot)
    {
        // Exactly the current slot's button is lit; the same image serves all states, so hovering
        // changes nothing.
        const auto& image = slot == currentTuningSlot ? lit : dark;
        getSlotButton(slot).setImages(false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f,
                                      juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack);
    }
}

void TuningEditComponent::updatePageLabels()
{
    for (int p = 0; p < numPages; ++p)
    {
        // In octave mode no page applies, so every label is dimmed.
        const bool current = !octaveSlotSelected() && p == currentTuningPage;
        pageLabels[(size_t) p]->setColour(juce::Label::textColourId, current ? juce::Colours::white : dimmedLabel);
    }
}

//==============================================================================
void TuningEditComponent::selectTuningSlot(std::uint8_t slot)
{
    currentTuningSlot = slot;
    // Slots above 11 load nothing but are still recorded as current.
    if (slot <= 5)
        x47390_data::CurrentTuneOctData::getInstance()->setTuneOct(slot);
    else if (slot <= 11)
        x47390_data::CurrentTuneScaleData::getInstance()->setTuneScale(slot - 6);
    updateSliderRanges();
    // Guides light by pitch class only for octaves; switching to a scale clears them.
    if (slot > 5)
        clearPitchClassGuides();
    updateSlotButtonImages();
    // From now on each async refresh also writes the buffer back to the library.
    tuningSlotSelected = true;
    triggerAsyncUpdate();
}

void TuningEditComponent::storeEditBufferToTuningList()
{
    if (currentTuningSlot <= 5)
        x47390_data::CurrentTuneOctData::setTuneOctToTuningList(currentTuningSlot);
    else if (currentTuningSlot <= 11)
        x47390_data::CurrentTuneScaleData::setTuneScaleToTuningList(currentTuningSlot - 6);
}

void TuningEditComponent::handleAsyncUpdate()
{
    for (auto& tile : tiles)
        tile->repaint();
    updateSliderValues();
    updatePageLabels();
    // Before any slot choice or data change this skips the write-back, so the library is not
    // overwritten at start-up.
    if (tuningSlotSelected)
        storeEditBufferToTuningList();
}

void TuningEditComponent::dataChanged()
{
    // Reselecting the current slot reloads it from the changed data and enables write-back on
    // later refreshes.
    selectTuningSlot(currentTuningSlot);
}

void TuningEditComponent::kbdDisplayComponentClicked(int)
{
    // Refreshes at once rather than through handleAsyncUpdate, so a tile click shows the new page
    // without writing the buffer to the library; the tile index is not used.
    for (auto& tile : tiles)
        tile->repaint();
    updateSliderRanges();
    updateSliderValues();
    updatePageLabels();
    if (!octaveSlotSelected())
        clearPitchClassGuides();
}

void TuningEditComponent::noteStateChanged(int note)
{
    // Notes outside 0..127 have no guide and are ignored.
    if (note < 0 || note > 127)
        return;
    // Repaints both the pitch-class guide (note 61 gives 61 % 12 = 1) and the note's own key
    // guide.
    octaveGuides[(size_t) (note % 12)]->repaint();
    keyGuides[(size_t) note]->repaint();
}

bool TuningEditComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Paging applies only to scales; off screen, in octave mode or with any modifier the key is
    // passed on.
    if (!isShowing() || octaveSlotSelected())
        return false;
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    int step = 0;
    if (key.getKeyCode() == juce::KeyPress::leftKey)
        step = -1;
    else if (key.getKeyCode() == juce::KeyPress::rightKey)
        step = 1;
    else
        return false;
    // Clamped to 0..10: right on page 10 stays on 10, left on page 0 stays on 0.
    currentTuningPage = (std::uint8_t) juce::jlimit(0, lastPage, (int) currentTuningPage + step);
    // As with a tile: a note held from another page would never be released on this one.
    clearPitchClassGuides();
    triggerAsyncUpdate();
    return true;
}

void TuningEditComponent::initializeCurrentSlot()
{
    if (octaveSlotSelected())
    {
        // Octave slots are reset through the octave holder alone; the scale path below also calls
        // tuneScaleChanged.
        x47390_data::CurrentTuneOctData::getInstance()->pasteTuneOct();
        return;
    }
    auto* holder = x47390_data::CurrentTuneScaleData::getInstance();
    holder->pasteTuneScale(0);
    holder->tuneScaleChanged();
}

void TuningEditComponent::buttonClicked(juce::Button* button)
{
    if (button == initializeButton.get())
    {
        initializeCurrentSlot();
        // The refresh writes the reset buffer back only if a slot has been chosen before.
        triggerAsyncUpdate();
        return;
    }
    // Each button matches at most one slot; a scale-row button selects 6 + k, an octave-row button
    // k.
    for (int k = 0; k < 6; ++k)
    {
        if (button == scaleSlotButtons[(size_t) k].get())
            selectTuningSlot((std::uint8_t) (6 + k));
        else if (button == octaveSlotButtons[(size_t) k].get())
            selectTuningSlot((std::uint8_t) k);
    }
}

//==============================================================================
void TuningEditComponent::clearPitchClassGuides()
{
    // Clears every stored pitch-class state, then repaints all twelve guides so none stays lit.
    octGuidNoteStates.fill(0);
    for (auto& guide : octaveGuides)
        guide->repaint();
}

void TuningEditComponent::clearNoteGuides()
{
    // Same for all 128 key guides.
    kbdGuidNoteStates.fill(0);
    for (auto& guide : keyGuides)
        guide->repaint();
}

void TuningEditComponent::tuningTabShown()
{
    // Live transmission is on only between tuningTabShown and tuningTabHidden.
    tuningLiveTransmission = true;
    // The instrument gets the tuning being edited as soon as the page shows. It is taken from the library,
    // so a library replaced meanwhile is never overwritten by what the page held before.
    selectTuningSlot(currentTuningSlot);
    clearNoteGuides();
    if (isShowing())
        grabKeyboardFocus();
}

void TuningEditComponent::tuningTabHidden()
{
    tuningLiveTransmission = false;
}

void TuningEditComponent::selectedTabStatusChanged()
{
    // Tab 5 is this page; any other index counts as hidden.
    if (ui::SelectedTabStatus::getInstance()->tabIndex == microtuningTabIndex)
        tuningTabShown();
    else
        tuningTabHidden();
}

void TuningEditComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // Only tab bar broadcasts are acted on; other sources are ignored.
    if (auto* bar = dynamic_cast<juce::TabbedButtonBar*>(source))
    {
        if (bar->getCurrentTabIndex() == microtuningTabIndex)
            tuningTabShown();
        else
            tuningTabHidden();
    }
}
