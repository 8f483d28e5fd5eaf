#include "midi/MidiCommunicationManager.h"

#include "data/CurrentDataHandOver.h"
#include "midi/MidiDeviceManager.h"

#include <utility>

namespace x47390_midi
{
void MidiCommunicationManager::transmitCurrentProgram(const x47390_data::ProgramData& program)
{
    if (isCommunicating)
        return;
    ++programHandOvers;
    programSender.handOver(program, false);
    sendWhenConnected();
}

void MidiCommunicationManager::transmitCurrentTuneScale(const x47390_data::TuneScaleData& scale)
{
    if (isCommunicating)
        return;
    ++tuneScaleHandOvers;
    scaleSender.handOver(scale, false);
    sendWhenConnected();
}

void MidiCommunicationManager::transmitCurrentTuneOct(const x47390_data::TuneOctData& octave)
{
    if (isCommunicating)
        return;
    ++tuneOctHandOvers;
    octaveSender.handOver(octave, false);
    sendWhenConnected();
}

MidiCommunicationManager::TransferWindow MidiCommunicationManager::transferWindow;

void MidiCommunicationManager::connectCurrentData()
{
    auto& handOver = x47390_data::CurrentDataHandOver::get();
    handOver.program = [](const x47390_data::ProgramData& program) { getInstance()->transmitCurrentProgram(program); };
    handOver.tuneScale = [](const x47390_data::TuneScaleData& scale) { getInstance()->transmitCurrentTuneScale(scale); };
    handOver.tuneOct = [](const x47390_data::TuneOctData& octave) { getInstance()->transmitCurrentTuneOct(octave); };
}

MidiCommunicationManager::~MidiCommunicationManager()
{
    if (auto* device = midi::MidiDeviceManager::getInstanceWithoutCreating())
        device->withdrawConnectionRequest(this);
}

void MidiCommunicationManager::sendWhenConnected()
{
    auto* device = midi::MidiDeviceManager::getInstance();
    if (device->isConnected)
    {
        // A send opens again by name ports whose instrument went and came back.
        connectionSettled(midi::MidiDeviceManager::Connection::open);
        return;
    }
    if (awaitingConnection)
        return;
    // As a transfer does: the ports are opened, after a search when none has found the instrument yet.
    const auto connection = device->openConnection(this, [this](auto outcome) { connectionSettled(outcome); });
    awaitingConnection = connection == midi::MidiDeviceManager::Connection::searching;
    if (!awaitingConnection)
        connectionSettled(connection);
}

void MidiCommunicationManager::connectionSettled(midi::MidiDeviceManager::Connection connection)
{
    awaitingConnection = false;
    if (isCommunicating)
        return; // the transfer has dropped what was kept
    const bool open = connection == midi::MidiDeviceManager::Connection::open;
    forEachSender(
        [open](auto& sender)
        {
            // Without ports nothing can reach the instrument: like a failed send, it leaves no trace.
            if (open)
                sender.sendPending();
            else
                sender.dropPending();
        });
}

void MidiCommunicationManager::stopBackgroundSends()
{
    forEachSender([](auto& sender) { sender.stop(); });
}

int MidiCommunicationManager::executeProcess(midi::MidiCommunicationProcess* process)
{
    // A transfer and a background send never share the port. The senders stay stopped; the next hand-over starts
    // them again.
    stopBackgroundSends();

    const int result = transferWindow.runModal ? transferWindow.runModal(*process) : 1;
    if (result == 0)
        ++succeededTransfers;
    if (afterCancel)
        juce::MessageManager::callAsync(std::exchange(afterCancel, nullptr));
    return result;
}

bool MidiCommunicationManager::cancelTransfer(std::function<void()> then)
{
    if (!transferWindow.cancelAndCloseRunning || !transferWindow.cancelAndCloseRunning())
        return false;
    afterCancel = std::move(then);
    return true;
}
} // namespace x47390_midi
