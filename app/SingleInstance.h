#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace x47390_application
{
// One running program per preferences folder. The first start holds a lock file in the preferences folder,
// the state it guards, and listens on a Unix socket whose path it writes into that lock file; a later start
// on the same folder finds the lock taken, reads the path, hands its command line to the running program
// through the socket and ends. The socket lies in the runtime folder when that is usable, else beside the
// lock, so a start with another runtime folder, or none, still finds it; other users' programs, with other
// preferences folders, never count.
class SingleInstance
{
public:
    enum class Role
    {
        first,      // this process holds the lock
        handedOver, // the running program took the command line
        failed,     // a program runs but could not be reached in time
        interrupted // the stop descriptor became readable while waiting for the running program
    };

    // $XDG_RUNTIME_DIR, none when it is not set or not an absolute path. Whether it can take the socket is
    // decided when the lock is taken.
    static juce::File getRuntimeFolder();

    SingleInstance(const juce::File& preferencesFolder, const juce::File& runtimeFolder);
    ~SingleInstance();

    // Before the toolkit starts: takes the lock, or hands the command line over, trying again for up to
    // timeoutMs while the running program starts or ends. Waiting ends at once when stopFd (when given)
    // becomes readable: a signal asked the start to end.
    Role acquireOrHandOver(const juce::String& commandLine, int stopFd = -1, int timeoutMs = 5000);

    // First start, message thread: from now on each command line a later start hands over reaches the
    // callback, on the message thread, in a later turn of the event loop.
    void startListening(std::function<void(const juce::String&)> onCommandLine);
    // Stops taking command lines and removes the socket; the lock is kept until destruction.
    void stopListening();

    juce::File getLockFile() const { return lockFile; }
    // The socket this first start listens on; none before the lock is taken or when no socket could be made.
    juce::File getSocketFile() const { return socketFile; }

    // Command lines longer than this are refused.
    static constexpr size_t maximumCommandLineSize = 64 * 1024;

private:
    bool tryLock();
    bool bindSocket();
    bool bindSocketIn(const juce::File& folder, const juce::String& name);
    bool recordSocket();
    juce::String readRecordedSocket() const;
    enum class HandOver
    {
        done,
        notReached,
        stopped
    };
    HandOver handOver(const juce::String& path, const juce::String& commandLine,
                      std::chrono::steady_clock::time_point deadline, int stopFd);
    void acceptConnections();
    void readConnection(int fd);
    void closeConnection(int fd);

    juce::File preferencesFolder, runtimeFolder;
    juce::File lockFile;
    juce::File socketFile;
    int lockFd = -1;
    bool lockWritable = false;
    int listenFd = -1;
    bool listening = false;
    std::function<void(const juce::String&)> callback;
    std::map<int, std::string> connections; // pending command lines by socket
};
} // namespace x47390_application
