#include "midi/MidiCommunicationManager.h"

#include "data/CurrentDataHandOver.h"


#include <utility>

namespace x47390_midi
{
void MidiCommunicationManager::transmitCurrentProgram(const x47390_data::ProgramData& program)
{
    if (isCommunicating)
        return;
    ++programHandOvers;
    programSender.handOver(program);
}

void MidiCommunicationManager::transmitCurrentTuneScale(const x47390_data::TuneScaleData& scale)
{
    if (isCommunicating)
        return;
    ++tuneScaleHandOvers;
    scaleSender.handOver(scale);
}

void MidiCommunicationManager::transmitCurrentTuneOct(const x47390_data::TuneOctData& octave)
{
    if (isCommunicating)
        return;
    ++tuneOctHandOvers;
    octaveSender.handOver(octave);
}

MidiCommunicationManager::TransferWindow MidiCommunicationManager::transferWindow;

void MidiCommunicationManager::connectCurrentData()
{
    auto& handOver = x47390_data::CurrentDataHandOver::get();
    handOver.program = [](const x47390_data::ProgramData& program) { getInstance()->transmitCurrentProgram(program); };
    handOver.tuneScale = [](const x47390_data::TuneScaleData& scale) { getInstance()->transmitCurrentTuneScale(scale); };
    handOver.tuneOct = [](const x47390_data::TuneOctData& octave) { getInstance()->transmitCurrentTuneOct(octave); };
}

void MidiCommunicationManager::stopBackgroundSends()
{
    programSender.stop();
    scaleSender.stop();
    octaveSender.stop();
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
