#pragma once

#include "data/ListenerHolder.h"
#include "data/Singleton.h"
#include "midi/CJQZMidi.h"
#include "midi/MidiDeviceScanner.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace midi
{
class MidiDeviceManagerListener
{
public:
    virtual void deviceScanFinished() {} // message thread
    virtual ~MidiDeviceManagerListener() = default;
};

// Set by whoever starts an instrument search, cleared when its end is handled (message thread).
extern bool midiDeviceScanInProgress;

// The application-wide owner of the MIDI connection: the port object, the settings that decide
// which ports a transfer opens, the instrument's family code, and the instrument search.
class MidiDeviceManager : public Singleton<MidiDeviceManager>,
                          public ListenerHolder<MidiDeviceManagerListener>,
                          public MidiDeviceScannerListener,
                          public juce::DeletedAtShutdown
{
public:
    ~MidiDeviceManager() override;

    void scanFinished() override;

    // What every caller does to search: clears isScanDone, sets midiDeviceScanInProgress and
    // starts the scanner with the family and member codes. False (and nothing changed) while a
    // search runs.
    bool startDeviceScan();

    enum class Connection
    {
        open,        // the port object's input and output are open for transfers
        portsFailed, // the ports chosen or found could not be opened
        notFound,    // no search found the instrument
        searching    // a search must end first
    };

    // Message thread. Opens the port object's ports for transfers: the ports open already, else the
    // ports named in the settings, or with automatic search the ports the search found. When no
    // search has found the instrument yet (none has ended, or the last found nothing: the instrument
    // may have been switched on since), a search is started and the answer is searching; whenSearched
    // then hears the outcome once a search that began after this call has ended, or any search has
    // found the instrument. One request per requester; a new one replaces it.
    Connection openConnection(const void* requester, std::function<void(Connection)> whenSearched);

    // Forgets the requester's request that waits for a search, if any; the search goes on.
    void withdrawConnectionRequest(const void* requester);

    // While set, a request takes the outcome of the last search (or of the one under way) as it is,
    // also when it found nothing: the receive at start follows the search at start directly.
    bool lastSearchIsCurrent = false;

    CJQZMidi& getMidi() noexcept { return midi; }
    MidiDeviceScanner& getScanner() noexcept { return scanner; }

    int familyCode = -1;
    int memberCode = -1;      // any member
    bool isConnected = false; // the port object's input and output are open for transfers
    bool isAutoScan = true;
    bool isScanDone = false;
    juce::String midiInPortName;  // used when auto-scan is off, as CJQZMidi::getSourceName gives it
    juce::String midiOutPortName; // as CJQZMidi::getDestinationName gives it

private:
    friend class Singleton<MidiDeviceManager>;
    MidiDeviceManager();

    struct ConnectionRequest
    {
        const void* requester;
        std::function<void(Connection)> whenSearched;
        bool searchBegunSince; // the search under way began after the request
        bool due = false;      // answered by the search that has just ended
    };

    // At the end of a search.
    void answerConnectionRequests();

    // The ports of the last search, or those open already.
    Connection openFoundPorts();
    Connection openNamedPorts();

    // Declared in this order so the port object goes before the scanner.
    MidiDeviceScanner scanner;
    CJQZMidi midi;
    std::vector<ConnectionRequest> connectionRequests;
};
} // namespace midi
