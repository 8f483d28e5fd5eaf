#pragma once

#include "midi/MidiCommunicationProcess.h"

class CJQZMidi;

// What the transfer processes share: the port, the identity check that opens every run and the common texts.
namespace x47390_midi
{
// The device manager's port object.
CJQZMidi* communicationPort();

struct IdentityCheck
{
    int result = 0;
    int channel = 0;
    int identity[3] = {0, 0, 0}; // identity reply bytes 10, 11 and 12
};

// Runs the identity exchange on the device manager's port.
IdentityCheck checkIdentity();

// The start of every run: progress 0, the status text of the key, an empty detail text, then the identity check.
// A failed check is reported on the process (status and detail texts of its code).
IdentityCheck startRun(midi::MidiCommunicationProcess& process, const char* statusKey);

// Sets the status text of a cancel (the detail text stays) and returns 1.
int reportCancel(midi::MidiCommunicationProcess& process);

// Sets the status and detail texts of a failure and returns its code.
int reportFailure(midi::MidiCommunicationProcess& process, int result);

// Transfers the items 0 to count - 1 in turn: a cancel test before each, transfer(i) (a result code), then the
// progress i / count. Stops at a cancel, which the caller reports (0), or at the first failure, which is reported
// and whose code is returned.
template <class Transfer>
int transferEach(midi::MidiCommunicationProcess& process, int count, Transfer&& transfer)
{
    for (int i = 0; i < count; ++i)
    {
        if (process.isCancelRequested())
            break;
        if (const int e = transfer(i); e != 0)
            return reportFailure(process, e);
        process.setProgress((float) i / (float) count);
    }
    return 0;
}
} // namespace x47390_midi
