#pragma once

#include "midi/MidiCommunicationProcess.h"
#include "midi/MidiCommunicationThread.h"
#include "midi/MidiDeviceManager.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/ProgressBarComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace midi
{
// The window of a transfer: the user ends it through the dialog's buttons. Its title bar is the window
// manager's, asked for no buttons; a close request that comes all the same (a window manager that draws its
// buttons anyway, its close key) does what Escape does: Cancel while Cancel is offered, OK once finished.
class DialogWithNoCloseButton : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;
    ~DialogWithNoCloseButton() override = default;

    void closeButtonPressed() override;
};

// The modal progress dialog of one transfer. It opens the MIDI ports when it first appears, after an instrument search
// when one is needed (or tells why it cannot), runs the process on its own communication thread, shows progress,
// status and detail texts, lets the user cancel, closes itself on success and waits for OK otherwise.
class MidiCommunicationDialog : public juce::Component,
                                public juce::Button::Listener,
                                public MidiCommunicationProcessObserver,
                                public MidiCommunicationThreadListener,
                                public juce::AsyncUpdater
{
public:
    static constexpr int dialogWidth = 460;
    static constexpr int plainHeight = 150;
    static constexpr int detailHeight = 193;

    explicit MidiCommunicationDialog(MidiCommunicationProcess* process);
    ~MidiCommunicationDialog() override;

    // Runs the process under the dialog in a modal window titled with the process's title; returns 0 when the
    // process succeeded, 1 otherwise (also when the ports could not be opened, or the program quit meanwhile).
    // Message thread.
    static int runModal(MidiCommunicationProcess& process);

    // For a program asked to end: asks the running process to stop, as Cancel does, and closes the dialog as soon
    // as it has, without waiting for OK. False when no dialog runs.
    static bool cancelAndCloseRunning();

    // Makes the communication manager run its transfers under this dialog, the commands disabled meanwhile. At
    // start-up.
    static void connectToManager();

    void visibilityChanged() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}
    void processStateChanged() override;
    void communicationFinished() override;

    // The dialog's asynchronous update: the ports could not be opened.
    void handleAsyncUpdate() override { showOpenError(); }
    void showOpenError();

    void showOkButton();
    // Ends the modal state of the hosting window: 0 after success, else 1.
    void closeDialog();

    bool isSuccess() const noexcept { return success; }
    MidiCommunicationThread* getThread() const noexcept { return thread.get(); }

private:
    // The ports opened (the thread starts) or could not be opened (the error is shown).
    void connectionSettled(MidiDeviceManager::Connection connection);

    x47390_ui::DefaultLookAndFeel lookAndFeel;
    MidiCommunicationProcess* process;
    std::unique_ptr<MidiCommunicationThread> thread;
    bool success = false;
    bool appeared = false;
    bool closeWhenFinished = false;
    bool running = false;       // from the thread's start until its end has been reported
    bool searching = false;     // waits for an instrument search before it can open the ports
    bool portsFailed = false;   // else the instrument was not found
    bool searchedPorts = false; // the ports that failed were found by a search, not chosen in Preferences

    std::unique_ptr<ui::ProgressBarComponent> progressBar;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextEditor> detailBox;
    std::unique_ptr<juce::Label> statusLabel;

    JUCE_DECLARE_NON_COPYABLE(MidiCommunicationDialog)
};
} // namespace midi
