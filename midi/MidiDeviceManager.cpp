#include "midi/MidiDeviceManager.h"

#include "midi/MidiCommunicationManager.h"

#include <algorithm>

namespace midi
{
bool midiDeviceScanInProgress = false;

MidiDeviceManager::MidiDeviceManager()
{
    midi.createClient("MidiDevice");
    scanner.addListener(this);
}

MidiDeviceManager::~MidiDeviceManager()
{
    // A background send may be under way through the port that goes with this.
    if (auto* communication = x47390_midi::MidiCommunicationManager::getInstanceWithoutCreating())
        communication->stopBackgroundSends();
    scanner.removeListener(this);
    connectionRequests.clear();
    if (scanner.isScanning())
        midiDeviceScanInProgress = false; // the search goes with the scanner
    if (isConnected)
    {
        midi.removeAllListeners();
        midi.closeInput();
        midi.closeOutput();
        isConnected = false;
    }
    midi.disposeClient();
}

bool MidiDeviceManager::startDeviceScan()
{
    if (scanner.isScanning())
        return false;
    isScanDone = false;
    midiDeviceScanInProgress = true;
    return scanner.startScan(familyCode, memberCode);
}

void MidiDeviceManager::scanFinished()
{
    isScanDone = true;
    midiDeviceScanInProgress = false;
    answerConnectionRequests();
    callListeners([](MidiDeviceManagerListener& listener) { listener.deviceScanFinished(); });
}

MidiDeviceManager::Connection MidiDeviceManager::openConnection(const void* requester,
                                                                std::function<void(Connection)> whenSearched)
{
    withdrawConnectionRequest(requester);
    if (isConnected)
        return openFoundPorts();
    if (!isAutoScan)
        return openNamedPorts();
    if (scanner.isScanning())
    {
        // It may have listed the devices before the instrument came: it answers only if it finds it.
        connectionRequests.push_back({requester, std::move(whenSearched), lastSearchIsCurrent});
        return Connection::searching;
    }
    if (isScanDone && (scanner.isFound || lastSearchIsCurrent))
        return openFoundPorts();
    // The user was asked to switch the instrument on and try again: a try searches again.
    startDeviceScan();
    connectionRequests.push_back({requester, std::move(whenSearched), true});
    return Connection::searching;
}

void MidiDeviceManager::withdrawConnectionRequest(const void* requester)
{
    connectionRequests.erase(std::remove_if(connectionRequests.begin(), connectionRequests.end(),
                                            [requester](const auto& request)
                                            { return request.requester == requester; }),
                             connectionRequests.end());
}

void MidiDeviceManager::answerConnectionRequests()
{
    const bool found = scanner.isFound;
    bool searchAgain = false;
    for (auto& request : connectionRequests)
    {
        request.due = found || request.searchBegunSince;
        if (!request.due)
            request.searchBegunSince = searchAgain = true;
    }
    if (searchAgain)
        startDeviceScan();
    // Looked up one by one: an answer may withdraw another request.
    for (;;)
    {
        const auto due = std::find_if(connectionRequests.begin(), connectionRequests.end(),
                                      [](const auto& request) { return request.due; });
        if (due == connectionRequests.end())
            break;
        auto whenSearched = std::move(due->whenSearched);
        connectionRequests.erase(due);
        if (whenSearched)
            whenSearched(found ? openFoundPorts() : Connection::notFound);
    }
}

MidiDeviceManager::Connection MidiDeviceManager::openFoundPorts()
{
    // Once open, the ports stay in use for every later transfer. The instrument may have gone and come back
    // meanwhile: ports whose endpoint went are opened again by name, and without them nothing can be sent.
    if (isConnected)
        return midi.refreshPorts() ? Connection::open : Connection::portsFailed;
    if (!scanner.isFound)
        return Connection::notFound;
    if (!midi.openInput(scanner.foundInputIndex))
        return Connection::portsFailed;
    if (!midi.openOutput(scanner.foundOutputIndex))
    {
        midi.closeInput();
        return Connection::portsFailed;
    }
    isConnected = true;
    return Connection::open;
}

MidiDeviceManager::Connection MidiDeviceManager::openNamedPorts()
{
    int source = -1;
    for (int i = 0; i < midi.getNumSources() && source < 0; ++i)
        if (midi.getSourceName(i) == midiInPortName)
            source = i;
    if (source < 0 || !midi.openInput(source))
        return Connection::portsFailed;

    int destination = -1;
    for (int i = 0; i < midi.getNumDestinations() && destination < 0; ++i)
        if (midi.getDestinationName(i) == midiOutPortName)
            destination = i;
    if (destination < 0 || !midi.openOutput(destination))
    {
        midi.closeInput();
        return Connection::portsFailed;
    }
    isConnected = true;
    return Connection::open;
}
} // namespace midi
