/*
 * Support for transfer-command tests: a fixture that gives each test a temporary config folder,
 * fresh selection and preference singletons, an in-process pasteboard, registered dialog fonts and
 * a device manager already connected to a simulated instrument on a virtual MIDI fabric. Every
 * modal dialog is routed through a script that records its title and fails the test unless the
 * test has set dialogScript; answerWarnings sets that script for write confirmations. Transfer
 * dialogs that run their own modal loop are answered instead by a CommunicationDialogAnswerer
 * polling the topmost modal window.
 */
#pragma once

#include "midi/MidiDeviceManager.h"
#include "platform/clipboard/Pasteboard.h"
#include "platform/midi/VirtualMidiFabric.h"
#include "settings/PreferencesData.h"
#include "tests/data/EditTestSupport.h"
#include "tools/simulator/FabricInstrument.h"
#include "ui/dialogs/MidiCommunicationDialog.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/FontLibrary.h"
#include "ui/kit/SelectedTabStatus.h"
#include "ui/units/SelectedUserDelFXStatus.h"
#include "ui/units/SelectedUserModFXStatus.h"
#include "ui/units/SelectedUserOscStatus.h"
#include "ui/units/SelectedUserRevFXStatus.h"

#include <functional>

namespace transfercommandtest
{
using simulator::MessageKind;
using Bytes = std::vector<std::uint8_t>;

// Searches direct children only, not grandchildren; a child with the right name but another type
// is skipped and the search goes on.
template <class T>
T* findChild(juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            if (auto* found = dynamic_cast<T*>(child))
                return found;
    return nullptr;
}

// Answers the communication dialogs of the transfers a test runs (a transfer that succeeds may close its
// dialog before this sees it): OK once a failure is shown, and
// Cancel when the test's condition holds while the transfer runs.
class CommunicationDialogAnswerer : private juce::Timer
{
public:
    // Polls every 5 ms on the message thread, so it acts only while the test keeps the message
    // loop running.
    CommunicationDialogAnswerer() { startTimer(5); }
    ~CommunicationDialogAnswerer() override { stopTimer(); }

    // Asked on each tick while this window's Cancel button shows and has not yet been clicked;
    // left empty, no transfer is cancelled.
    std::function<bool()> cancelWhen;
    // Called once the transfer's thread has been asked to stop.
    std::function<void()> whenCancelled;
    // One per dialog window, however long its OK button stays visible.
    int failuresAcknowledged = 0;

private:
    void timerCallback() override
    {
        // Only the topmost modal component counts, and only when it is a DocumentWindow whose
        // content is a MidiCommunicationDialog.
        auto* window = dynamic_cast<juce::DocumentWindow*>(
            juce::ModalComponentManager::getInstance()->getModalComponent(0));
        auto* dialog = window != nullptr ? dynamic_cast<midi::MidiCommunicationDialog*>(window->getContentComponent())
                                         : nullptr;
        if (dialog == nullptr)
            return;
        // Each transfer shows a window of its own; the pointer forgets it when it goes.
        if (shown.getComponent() != window)
        {
            // A new window clears the flags, so each transfer can be cancelled and acknowledged
            // once.
            shown = window;
            cancelled = false;
            cancelSeen = false;
            acknowledged = false;
        }
        // The Cancel click happens later in a tick, so the thread's stop request is seen on a
        // following tick; whenCancelled fires at most once per window.
        if (cancelled && !cancelSeen && dialog->getThread() != nullptr && dialog->getThread()->threadShouldExit())
        {
            cancelSeen = true;
            if (whenCancelled)
                whenCancelled();
        }
        auto* ok = findChild<juce::TextButton>(*dialog, "Button");
        auto* cancel = findChild<juce::TextButton>(*dialog, "CancelButton");
        // A visible, enabled OK wins over Cancel: once a failure shows, cancelWhen is no longer
        // asked.
        if (ok != nullptr && ok->isVisible() && ok->isEnabled())
        {
            if (!acknowledged)
            {
                acknowledged = true;
                ++failuresAcknowledged;
                ok->triggerClick();
            }
        }
        else if (!cancelled && cancelWhen && cancel != nullptr && cancel->isVisible() && cancelWhen())
        {
            cancelled = true;
            cancel->triggerClick();
        }
    }

    juce::Component::SafePointer<juce::Component> shown;
    bool acknowledged = false;
    bool cancelled = false;
    bool cancelSeen = false;
};

// How a test answers a write confirmation.
enum class Answer
{
    cancel,
    closeWindow, // the escape key or the window's close button
    ok,
    okAndDoNotAskAgain
};

// Fresh library, history, selections and preferences, with the simulated instrument plugged into a
// virtual MIDI system and the in-process pasteboard, for each test.
class TransferCommandTest : public edittest::EditFixture
{
protected:
    void SetUp() override
    {
        // Set before the preferences singleton is deleted, so the instance created next reads and
        // writes inside the temporary folder.
        setenv("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
        resetSelections();
        platform::clipboard::Pasteboard::setDefault(std::make_shared<platform::clipboard::InProcessPasteboard>());

        auto* fonts = ui::FontLibrary::getInstance();
        fonts->addFont("MidiCommunicationDialogStatus", fonts->makeFont("Arial Unicode MS", 18.0f));
        fonts->addFont("MidiCommunicationDialogDetail", fonts->makeFont("Arial Unicode MS", 16.0f));
        for (const auto* key : {"DialogText", "Label", "TextButton"})
            fonts->addFont(key, fonts->makeFont("Arial Unicode MS", 16.0f));

        useMidiBackend(fabric);
        // The script's return value becomes the dialog's result; an unscripted dialog fails the
        // test and returns 0.
        ui::setModalDialogScript(
            [this](juce::Component& content, const juce::String& title)
            {
                dialogTitles.add(title);
                if (dialogScript)
                    return dialogScript(content, title);
                ADD_FAILURE() << "unexpected dialog " << title;
                return 0;
            });
    }

    void TearDown() override
    {
        // Cleared first, so a dialog shown during teardown no longer reaches this fixture's lambda
        // or members.
        ui::setModalDialogScript({});
        delete midi::MidiDeviceManager::getInstanceWithoutCreating();
        platform::clipboard::Pasteboard::setDefault(nullptr);
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
        resetSelections();
        // Runs queued messages now, so none of them outlives this test's objects.
        testsupport::drainMessageLoop();
    }

    // A device manager on the backend that opens the instrument's ports by name.
    static void useMidiBackend(std::shared_ptr<platform::midi::MidiBackend> backend)
    {
        // The old manager goes first, so getInstance builds a new one on the backend just set.
        delete midi::MidiDeviceManager::getInstanceWithoutCreating();
        platform::midi::MidiBackend::setDefault(std::move(backend));
        auto* device = midi::MidiDeviceManager::getInstance();
        device->familyCode = 0x0135;
        device->isAutoScan = false;
        device->midiInPortName = device->midiOutPortName = "sonavire - Port 1";
        // Open as after a first transfer, so hand-overs to the background senders reach the instrument.
        ASSERT_TRUE(device->getMidi().openInput(0));
        ASSERT_TRUE(device->getMidi().openOutput(0));
        device->isConnected = true;
    }

    static void resetSelections()
    {
        delete ui::SelectedTabStatus::getInstanceWithoutCreating();
        delete ui::SelectedUserOscStatus::getInstanceWithoutCreating();
        delete ui::SelectedUserModFXStatus::getInstanceWithoutCreating();
        delete ui::SelectedUserDelFXStatus::getInstanceWithoutCreating();
        delete ui::SelectedUserRevFXStatus::getInstanceWithoutCreating();
        delete ui::SelectedProgramStatus::getInstanceWithoutCreating();
    }

    static x47390_preferences::PreferencesData& preferences()
    {
        return *x47390_preferences::PreferencesData::getInstance();
    }

    // Answers every write confirmation as given and counts them.
    void answerWarnings(Answer answer)
    {
        // Replaces any earlier script; the answer is captured by value and applies to every later
        // confirmation.
        dialogScript = [this, answer](juce::Component& content, const juce::String&)
        {
            ++warningsShown;
            auto* ok = findChild<juce::TextButton>(content, "OkButton");
            auto* cancel = findChild<juce::TextButton>(content, "CancelButton");
            auto* toggle = findChild<juce::ToggleButton>(content, "DontWarning");
            auto* listener = dynamic_cast<juce::Button::Listener*>(&content);
            // Content lacking any of the three buttons, or not a Button::Listener, is reported as
            // not a write confirmation.
            if (ok == nullptr || cancel == nullptr || toggle == nullptr || listener == nullptr)
            {
                ADD_FAILURE() << "not a write confirmation";
                return 0;
            }
            switch (answer)
            {
            case Answer::cancel:
                listener->buttonClicked(cancel);
                return 0;
            // No button is clicked, as when the window is dismissed, and the result is 0.
            case Answer::closeWindow:
                return 0;
            case Answer::ok:
                listener->buttonClicked(ok);
                return 1;
            case Answer::okAndDoNotAskAgain:
                // The toggle is set with a synchronous notification before OK is clicked, so the
                // content sees "do not ask again" ahead of the OK.
                toggle->setToggleState(true, juce::sendNotificationSync);
                listener->buttonClicked(ok);
                return 1;
            }
            return 0;
        };
    }

    testsupport::TemporaryFolder config;
    // Declared before instrument and attached, so it is built before them and destroyed after
    // them.
    std::shared_ptr<platform::midi::VirtualMidiFabric> fabric = platform::midi::VirtualMidiFabric::create();
    simulator::SimulatedInstrument instrument;
    // Joins the simulated instrument to the fabric that the device manager's ports open on.
    simulator::FabricInstrument attached{fabric, instrument};
    std::function<int(juce::Component&, const juce::String&)> dialogScript;
    // Holds the title of every scripted dialog, unexpected ones included, in the order shown.
    juce::StringArray dialogTitles;
    int warningsShown = 0;
};

// A copy as a plain byte vector, comparable with the simulator's Bytes.
inline Bytes bytesOf(const x47390_data::ProgramBinary& binary) { return Bytes(binary.begin(), binary.end()); }

template <class Notes>
Bytes notesOf(const Notes& notes)
{
    return Bytes(notes.begin(), notes.end());
}
} // namespace transfercommandtest
