/*
 * Maps between a program's tuning byte and the 35 items of a tuning combo box, and hosts that box
 * with OK and Cancel. Each item's name comes from the parameter description's value text for that
 * item's byte, so the box and the byte map share one numbering.
 */
#include "ui/dialogs/ProgramTuningEditComponent.h"

#include "data/ParameterValueText.h"
#include "ui/kit/DialogKeyboard.h"

namespace
{
// The "Scale Set" row of the common part names every tuning byte.
constexpr ParameterKey tuningParameter{0, 49};
} // namespace

int programTuningItemForByte(int tuningByte)
{
    // Example: byte 5 gives item 6, byte 128 gives 23 and item 24, and byte 139 gives item 35.
    // Bytes 23 to 127, anything past 139 and negative bytes all give item 1.
    int value = tuningByte >= 128 ? tuningByte - 105 : (tuningByte < 23 ? tuningByte : 0);
    if (value >= ProgramTuningEditComponent::numTunings || value < 0)
        value = 0;
    return value + 1;
}

int programTuningByteForItem(int itemId)
{
    const int index = itemId - 1;
    // The inverse of the above: item 23 gives byte 22, and item 24 gives byte 128.
    return index < 23 ? index : index + 105;
}

juce::String ProgramTuningEditComponent::getTuningName(int itemId)
{
    ParameterDescription description{};
    // When the description cannot be found, the item gets an empty name.
    if (!getParameterDescription(nullptr, tuningParameter, description))
        return {};
    return juce::String(getParameterValueText(description, programTuningByteForItem(itemId)));
}

ProgramTuningEditComponent::ProgramTuningEditComponent()
{
    addAndMakeVisible(tuningBox);
    tuningBox.setEditableText(false);
    tuningBox.setJustificationType(juce::Justification::centredLeft);
    tuningBox.setTextWhenNothingSelected({});
    tuningBox.setTextWhenNoChoicesAvailable("(no choices)");
    // Items are numbered 1 to 35, matching programTuningByteForItem.
    for (int id = 1; id <= numTunings; ++id)
        tuningBox.addItem(getTuningName(id), id);
    tuningBox.addListener(this);
    tuningBox.setBounds(32, 24, 150, 24);

    addAndMakeVisible(okButton);
    okButton.setButtonText("OK");
    okButton.addListener(this);
    okButton.setBounds(16, 64, 78, 24);

    addAndMakeVisible(cancelButton);
    cancelButton.setButtonText("Cancel");
    cancelButton.addListener(this);
    cancelButton.setBounds(112, 64, 78, 24);
    ui::setDefaultButton(okButton);
    ui::setEscapeButton(cancelButton);

    setSize(206, 100);
}

ProgramTuningEditComponent::~ProgramTuningEditComponent() { tuningBox.removeListener(this); }

void ProgramTuningEditComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xffffffff)); }

void ProgramTuningEditComponent::buttonClicked(juce::Button* button)
{
    int result = 0;
    if (button == &okButton)
    {
        // With no item selected the ID is 0, so this becomes -1.
        selectedTuning = tuningBox.getSelectedId() - 1;
        result = 1;
    }
    else if (button != &cancelButton)
    {
        // Clicks from any other button end nothing.
        return;
    }
    // Without an enclosing DialogWindow nothing is ended, though OK has already set
    // selectedTuning.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}
