/*
 * Builds the cells that edit a program's name and tuning, and passes their mouse events upward.
 * The label and the combo box each send presses, drags and releases to their item listeners
 * instead of handling them. The wrapper that holds them listens to both and sends each event on
 * again with itself as the component, so whoever listens to the wrapper gets one source per cell
 * and can read its row. The combo box owns a look-and-feel that draws its text in full and colours
 * its popup. The label recolours its in-place editor when it opens and sets its own text colour
 * from rowSelected when the editor closes.
 */
#include "ui/programs/ProgramListItemComponents.h"

#include "data/ProgramData.h"
#include "settings/PreferencesData.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/WholeText.h"

#include <algorithm>

int getProgramListRowHeight()
{
    // Read again on every call, so a wrapper built or switched after the preference changes takes
    // the new height.
    return x47390_preferences::PreferencesData::getInstance()->getIntValue("ProgramListHeight", 0);
}

void ProgramListItemMouseListenerHolder::addItemMouseListener(ProgramListItemMouseListener* listener)
{
    // There is no duplicate check: a listener added twice is called twice per event, and each
    // removeItemMouseListener call takes out one copy.
    mouseListeners.push_back(listener);
}

void ProgramListItemMouseListenerHolder::removeItemMouseListener(ProgramListItemMouseListener* listener)
{
    const auto found = std::find(mouseListeners.begin(), mouseListeners.end(), listener);
    if (found != mouseListeners.end())
        mouseListeners.erase(found);
}

template <class Call>
void ProgramListItemMouseListenerHolder::forward(Call&& call)
{
    // A listener may remove itself meanwhile: stop when the list has become shorter.
    const size_t count = mouseListeners.size();
    // The count is taken before the loop, so a listener added during forwarding is first called on
    // the next event; the second bound keeps the index inside the vector when one is removed.
    for (size_t i = 0; i < count && i < mouseListeners.size(); ++i)
        call(*mouseListeners[i]);
}

void ProgramListItemMouseListenerHolder::forwardMouseDown(juce::Component* c, const juce::MouseEvent& e)
{
    forward([&](ProgramListItemMouseListener& l) { l.itemMouseDown(c, e); });
}

void ProgramListItemMouseListenerHolder::forwardMouseUp(juce::Component* c, const juce::MouseEvent& e)
{
    forward([&](ProgramListItemMouseListener& l) { l.itemMouseUp(c, e); });
}

void ProgramListItemMouseListenerHolder::forwardMouseDrag(juce::Component* c, const juce::MouseEvent& e)
{
    forward([&](ProgramListItemMouseListener& l) { l.itemMouseDrag(c, e); });
}

ProgramListItemComboBoxLookAndFeel::ProgramListItemComboBoxLookAndFeel()
{
    // Colours of the popup list that opens from a tuning cell.
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff333333));
    setColour(juce::PopupMenu::textColourId, juce::Colour(0xffd3d3d3));
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xffd3d3d3));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xff666666));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xffffffff));
}

juce::Font ProgramListItemComboBoxLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    // The same font key the column table gives the tuning column.
    return ui::FontLibrary::getInstance()->getFont("ProgramListScaleSet");
}

void ProgramListItemComboBoxLookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box,
                                                                             juce::Label& label)
{
    g.setColour(box.findColour(juce::ComboBox::textColourId));
    // The label's border is taken off its bounds, as in drawLabel, so the placeholder sits where a
    // chosen entry's text would.
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    ui::drawTextWhole(g, box.getTextWhenNothingSelected(), label.getLookAndFeel().getLabelFont(label), area,
                      label.getJustificationType());
}

void ProgramListItemComboBoxLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // The combo box's text: whole at every row height, where the toolkit would cut it short with dots.
    if (label.isBeingEdited() || dynamic_cast<juce::ComboBox*>(label.getParentComponent()) == nullptr)
    {
        // Labels being edited, and labels not inside a combo box, keep the toolkit's drawing; only
        // a combo box's own text label reaches the code below.
        LookAndFeel_V3::drawLabel(g, label);
        return;
    }
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    // Drawn at half opacity while disabled.
    g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(label.isEnabled() ? 1.0f : 0.5f));
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    ui::drawTextWhole(g, label.getText(), getLabelFont(label), area, label.getJustificationType());
}

ProgramListItemLabel::ProgramListItemLabel() : juce::Label(juce::String(), juce::String())
{
    setColour(juce::Label::textColourId, juce::Colour(0xff808080));
    setColour(juce::Label::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::Label::outlineColourId, juce::Colour(0x00000000));
    // No editing on a single click, editing on a double-click, and losing focus throws the edit
    // away.
    setEditable(false, true, true);
    // Keyboard focus stays with the table, so the arrow keys keep moving the selection.
    setWantsKeyboardFocus(false);
}

// The Label base's press handling is not called from these; double-click editing still runs
// through the base class, which is not overridden here.
void ProgramListItemLabel::mouseDown(const juce::MouseEvent& e) { forwardMouseDown(this, e); }
void ProgramListItemLabel::mouseDrag(const juce::MouseEvent& e) { forwardMouseDrag(this, e); }
void ProgramListItemLabel::mouseUp(const juce::MouseEvent& e) { forwardMouseUp(this, e); }

void ProgramListItemLabel::editorShown(juce::TextEditor* editor)
{
    // The base class sets up the editor first; its colours are then replaced.
    juce::Label::editorShown(editor);
    if (editor == nullptr)
        return;
    editor->setColour(juce::TextEditor::textColourId, juce::Colour(0xffffffff));
    editor->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff555555));
    editor->setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xffffffff));
    for (auto id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                    juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId})
        editor->setColour(id, juce::Colour(0x00000000));
    // The editor's text takes the new colour only when set again.
    editor->applyColourToAllText(juce::Colour(0xffffffff));
    // No more characters than the program stores: a longer name would be cut without a word. The padding is
    // not part of the name, or it would fill the room typing needs.
    editor->setInputRestrictions(x47390_data::ProgramData::nameLength);
    // The stored name carries trailing padding; it is trimmed so the editor opens with only the
    // visible name, all of it selected so typing replaces it.
    editor->setText(getText().trimEnd(), false);
    editor->selectAll();
}

void ProgramListItemLabel::editorAboutToBeHidden(juce::TextEditor* editor)
{
    juce::Label::editorAboutToBeHidden(editor);
    // Sets back the colour refreshComponentForCell gives a selected or unselected row, whatever
    // the editing changed.
    setColour(juce::Label::textColourId, juce::Colour(rowSelected ? 0xffffffff : 0xffd3d3d3));
}

ProgramListItemComboBox::ProgramListItemComboBox()
    : juce::ComboBox(juce::String()), ownLookAndFeel(std::make_unique<ProgramListItemComboBoxLookAndFeel>())
{
    setColour(juce::ComboBox::textColourId, juce::Colour(0xff808080));
    setColour(juce::ComboBox::arrowColourId, juce::Colour(0xffd3d3d3));
    setColour(juce::ComboBox::buttonColourId, juce::Colour(0x00000000));
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000));
    // Fixed entries only; nothing can be typed into the box.
    setEditableText(false);
    setEnabled(true);
    // The look-and-feel belongs to this box and is detached in the destructor.
    setLookAndFeel(ownLookAndFeel.get());
    setWantsKeyboardFocus(false);
}

// Members are destroyed after this body, so the look-and-feel is detached while it still exists.
ProgramListItemComboBox::~ProgramListItemComboBox() { setLookAndFeel(nullptr); }

void ProgramListItemComboBox::mouseDown(const juce::MouseEvent& e) { forwardMouseDown(this, e); }
void ProgramListItemComboBox::mouseDrag(const juce::MouseEvent& e) { forwardMouseDrag(this, e); }
void ProgramListItemComboBox::mouseUp(const juce::MouseEvent& e) { forwardMouseUp(this, e); }
void ProgramListItemComboBox::colourChanged()
{
    const auto text = findColour(juce::ComboBox::textColourId);
    // Both colour ids are set on each child label, so its text and any editor it opens take the
    // box's text colour.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            label->setColour(juce::Label::textColourId, text);
            label->setColour(juce::TextEditor::textColourId, text);
        }
    repaint();
}

// Single presses go to the listeners, so the base press handling, which opens the list, is reached
// only here, on a double-click.
void ProgramListItemComboBox::mouseDoubleClick(const juce::MouseEvent& e) { juce::ComboBox::mouseDown(e); }

ProgramListItemComponentWrapper::ProgramListItemComponentWrapper()
{
    const int height = getProgramListRowHeight();
    // The wrapper and both children start at the same size; setMode narrows the combo box to 140
    // for tuning cells.
    setSize(220, height);
    label.setSize(220, height);
    comboBox.setSize(220, height);
    // The wrapper listens to its own two children, which live exactly as long as it does; the
    // destructor removes it again.
    label.addItemMouseListener(this);
    comboBox.addItemMouseListener(this);
}

ProgramListItemComponentWrapper::~ProgramListItemComponentWrapper()
{
    label.removeItemMouseListener(this);
    comboBox.removeItemMouseListener(this);
}

void ProgramListItemComponentWrapper::itemMouseDown(juce::Component*, const juce::MouseEvent& e)
{
    // The pressed child is dropped and the wrapper passed instead, so a listener can cast to the
    // wrapper and read its rowIndex.
    forwardMouseDown(this, e);
}

void ProgramListItemComponentWrapper::itemMouseUp(juce::Component*, const juce::MouseEvent& e)
{
    forwardMouseUp(this, e);
}

void ProgramListItemComponentWrapper::itemMouseDrag(juce::Component*, const juce::MouseEvent& e)
{
    forwardMouseDrag(this, e);
}

void ProgramListItemComponentWrapper::setMode(int newMode)
{
    mode = newMode;
    const int height = getProgramListRowHeight();
    // Only the child of the new mode is resized; the other keeps its last size.
    if (mode == tuningMode)
        comboBox.setSize(140, height);
    else
        label.setSize(220, height);
}
