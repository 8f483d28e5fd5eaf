#pragma once

#include "data/ProgramData.h"
#include "data/Singleton.h"
#include "data/TuneOctData.h"
#include "data/TuneScaleData.h"
#include "midi/AsyncCurrentDataTransmitters.h"
#include "midi/MidiDeviceManager.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace midi
{
class MidiCommunicationProcess;
}

namespace x47390_midi
{
// The one place through which the rest of the system talks to the instrument. It runs a transfer process under the
// modal communication dialog, and owns the three background senders that keep the instrument's edit buffer in step
// with the current program, user scale and user octave. Message thread.
class MidiCommunicationManager : public Singleton<MidiCommunicationManager>, public juce::DeletedAtShutdown
{
public:
    MidiCommunicationManager() = default;
    // Stops the octave, then the scale, then the program sender.
    ~MidiCommunicationManager() override;

    // Hand a copy to the sender, which sends it in the background; the caller never waits for the instrument. Each
    // copies what its sender sends (a program whole, a tuning's notes and MD5 text only). While isCommunicating is
    // set the hand-over is dropped. Before the ports are open, the copy waits until they have been opened as for a
    // transfer (after a search, when none has found the instrument yet); when they cannot be, it is dropped.
    void transmitCurrentProgram(const x47390_data::ProgramData& program);
    void transmitCurrentTuneScale(const x47390_data::TuneScaleData& scale);
    void transmitCurrentTuneOct(const x47390_data::TuneOctData& octave);

    // Makes the current program, user scale and user octave holders hand their changes to the manager (made on
    // the first hand-over). At start-up, before the holders exist.
    static void connectCurrentData();

    // Stops the background senders (dropping what is pending, finishing a send under way), then runs the process
    // under the modal communication dialog. 0 when the process succeeded, 1 otherwise. The caller owns the process.
    int executeProcess(midi::MidiCommunicationProcess* process);

    // Drops what the background senders hold and waits for a send under way: before a transfer, and before the
    // port they send through goes.
    void stopBackgroundSends();

    // For a program asked to end: cancels the running transfer without waiting for the user, and calls then once the
    // transfer's command has had its result. False when no transfer runs; then is not called.
    bool cancelTransfer(std::function<void()> then);

    // The window a transfer runs under, which the windows connect at start-up: runModal shows it over the process
    // until the process has ended and returns 0 when it succeeded, else 1; cancelAndCloseRunning ends a running one
    // for a program asked to end, false when none runs. Unconnected, no transfer runs.
    struct TransferWindow
    {
        std::function<int(midi::MidiCommunicationProcess&)> runModal;
        std::function<bool()> cancelAndCloseRunning;
    };
    static TransferWindow transferWindow;

    // Transfers run so far that succeeded.
    int getNumSucceededTransfers() const { return succeededTransfers; }

    // Hand-overs taken so far and the latest copy of each kind.
    int getNumProgramHandOvers() const { return programHandOvers; }
    int getNumTuneScaleHandOvers() const { return tuneScaleHandOvers; }
    int getNumTuneOctHandOvers() const { return tuneOctHandOvers; }
    x47390_data::ProgramData getPendingProgram() const { return programSender.getPendingCopy(); }
    x47390_data::TuneScaleData getPendingTuneScale() const { return scaleSender.getPendingCopy(); }
    x47390_data::TuneOctData getPendingTuneOct() const { return octaveSender.getPendingCopy(); }

    AsyncCurrentProgramTransmitter& getProgramSender() { return programSender; }
    AsyncCurrentTuneScaleTransmitter& getTuneScaleSender() { return scaleSender; }
    AsyncCurrentTuneOctTransmitter& getTuneOctSender() { return octaveSender; }

    // Set by the transfer commands around a modal transfer; read and written on the message thread.
    bool isCommunicating = false;

private:
    // Sends what the senders keep once the ports are open, opening them first when they are not.
    void sendWhenConnected();
    void connectionSettled(midi::MidiDeviceManager::Connection connection);

    template <class Fn>
    void forEachSender(Fn&& fn)
    {
        fn(programSender);
        fn(scaleSender);
        fn(octaveSender);
    }

    AsyncCurrentProgramTransmitter programSender;
    AsyncCurrentTuneScaleTransmitter scaleSender;
    AsyncCurrentTuneOctTransmitter octaveSender;
    std::function<void()> afterCancel;
    bool awaitingConnection = false; // a search must end before the ports can be opened
    int succeededTransfers = 0;
    int programHandOvers = 0;
    int tuneScaleHandOvers = 0;
    int tuneOctHandOvers = 0;

    JUCE_DECLARE_NON_COPYABLE(MidiCommunicationManager)
};
} // namespace x47390_midi
