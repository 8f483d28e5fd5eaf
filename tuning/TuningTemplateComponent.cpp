/*
 * Lets the user pick one of the factory scale templates from a combo box and applies it to the
 * current tuning slot as soon as the selection changes. OK only closes the enclosing dialog. For
 * slots up to 5, notes 60..71 of the template are copied into the octave edit buffer and committed
 * through an undo transaction. Higher slots paste the scale by index instead. Either way a global
 * data-changed notification follows.
 */
#include "tuning/TuningTemplateComponent.h"

#include "data/ApplicationUndoManager.h"
#include "data/CurrentTuneOctData.h"
#include "data/CurrentTuneScaleData.h"
#include "data/DataChangeBroadcaster.h"
#include "data/FactoryScaleTemplates.h"
#include "data/ParameterValueFormat.h"
#include "data/TuneEditActions.h"
#include "data/TuningSelection.h"
#include "tuning/TuningNoteMath.h"
#include "ui/kit/DialogKeyboard.h"

#include <cstdio>

namespace
{
// The program tuning names: values 0..22 name the factory tunings.
constexpr int tuningNameFormat = 38;

juce::String templateName(int id)
{
    // Template ids are 1-based, so id 1 reads valueNames[0].
    return parameterValueFormatTable[tuningNameFormat].valueNames[id - 1];
}

void reportInvalid(int id)
{
    std::printf("Preset Numbre is invalid:%03d\n", id - 1);
    std::fflush(stdout);
}

// Notes 60..71 of the template, folded into the octave range, become the octave edit buffer.
void applyToOctave(const FactoryScaleTemplate& source)
{
    auto* holder = x47390_data::CurrentTuneOctData::getInstance();
    auto& buffer = x47390_data::CurrentTuneOctData::editBuffer;
    for (int k = 0; k < 12; ++k)
    {
        // Each template holds three bytes per note, so note 60+k starts at byte (60+k)*3; for k=0
        // that is byte 180.
        const auto* entry = &source[(size_t) (60 + k) * 3];
        // The first byte is a note number; subtracting 60 makes it relative to the template's C,
        // and the folded result is stored in 7 bits.
        const int offset = TuningEditor::foldIntoOctaveRange((int) entry[0] - 60);
        buffer[(size_t) k * 3] = (juce::uint8) (offset & 0x7F);
        buffer[(size_t) k * 3 + 1] = entry[1];
        buffer[(size_t) k * 3 + 2] = entry[2];
    }
    // All 12 entries are written before the action is performed, and listeners are told only
    // afterwards.
    auto* undoManager = application::ApplicationUndoManager::getInstance();
    undoManager->beginNewTransaction("PasteTuneOct");
    undoManager->perform(new x47390_action::SetTuneOctEditAction(currentTuningSlot));
    holder->tuneOctChanged();
}
} // namespace

// Does nothing when the component is not inside a DialogWindow.
void closeEnclosingDialog(juce::Component& component, int result)
{
    if (auto* dialog = component.findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(result);
}

TuningTemplateComponent::TuningTemplateComponent()
{
    setLookAndFeel(&lookAndFeel);

    addAndMakeVisible(comboBox);
    comboBox.setEditableText(false);
    comboBox.setJustificationType(juce::Justification::centredLeft);
    comboBox.setTextWhenNothingSelected({});
    comboBox.setTextWhenNoChoicesAvailable("(no choices)");
    // Item IDs start at 1 because a JUCE ComboBox uses 0 to mean nothing is selected.
    for (int id = 1; id <= numFactoryScaleTemplates; ++id)
        comboBox.addItem(templateName(id), id);
    comboBox.addListener(this);
    comboBox.setLookAndFeel(&comboLookAndFeel);
    comboBox.setBounds(32, 24, 184, 24);

    addAndMakeVisible(okButton);
    okButton.setButtonText("OK");
    okButton.addListener(this);
    okButton.setBounds(136, 64, 78, 24);
    ui::setDefaultButton(okButton);

    setSize(250, 100);
}

TuningTemplateComponent::~TuningTemplateComponent()
{
    // Look-and-feel pointers are cleared so that no child still refers to the member LookAndFeel
    // objects when they are destroyed.
    comboBox.removeListener(this);
    okButton.removeListener(this);
    comboBox.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void TuningTemplateComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
}

void TuningTemplateComponent::comboBoxChanged(juce::ComboBox* box)
{
    // A selection takes effect immediately, not on OK.
    if (box == &comboBox)
        applyTemplate(comboBox.getSelectedId());
}

void TuningTemplateComponent::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
        closeEnclosingDialog(*this, 1);
}

void TuningTemplateComponent::applyTemplate(int id)
{
    // Also rejects 0, the id reported when nothing is selected.
    if (id < 1 || id > numFactoryScaleTemplates)
    {
        reportInvalid(id);
        return;
    }
    if (currentTuningSlot <= 5)
    {
        applyToOctave(factoryScaleTemplates[(size_t) (id - 1)]);
    }
    else
    {
        auto* holder = x47390_data::CurrentTuneScaleData::getInstance();
        holder->pasteTuneScale((unsigned int) (id - 1));
        holder->tuneScaleChanged();
    }
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
}

juce::StringArray TuningTemplateComponent::getTemplateNames()
{
    // Same order and names as the combo box items.
    juce::StringArray names;
    for (int id = 1; id <= numFactoryScaleTemplates; ++id)
        names.add(templateName(id));
    return names;
}
