#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace x47390_application
{
// One running program per preferences folder. The first start holds a lock file in the preferences folder,
// the state it guards, and listens on a Unix socket whose address it writes into that lock file; a later start
// on the same folder finds the lock taken, reads the address, hands its command line to the running program
// through the socket and ends. The socket lies in the runtime folder when that is usable, so that only this
// user reaches it; else it is an abstract socket named after the preferences folder, whose name fits whatever
// the paths. A folder that takes no lock file (read-only preferences), or whose lock file is not a regular file
// of this user, is locked itself, and its programs meet at that abstract socket. Other users' programs, with
// other preferences folders, never count.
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
    // The socket this first start listens on: a path, or "@" and the name of an abstract socket; empty before the
    // lock is taken or when no socket could be made.
    juce::String getSocketName() const;

    // Command lines longer than this are refused.
    static constexpr size_t maximumCommandLineSize = 64 * 1024;

private:
    enum class Lock
    {
        taken,
        held, // by another program on these preferences
        none  // nothing could be locked
    };
    Lock tryLock();
    bool openLock();
    std::string getFolderSocketName() const;
    bool bindSocket();
    bool bindSocketAt(const std::string& name);
    bool recordSocket();
    std::string readRecordedSocket() const;
    enum class HandOver
    {
        done,
        notReached,
        stopped
    };
    HandOver handOver(const std::string& name, const juce::String& commandLine,
                      std::chrono::steady_clock::time_point deadline, int stopFd);
    void acceptConnections();
    void readConnection(int fd);
    void closeConnection(int fd);

    juce::File preferencesFolder, runtimeFolder;
    juce::File lockFile;
    std::string socketName; // as getSocketName, in the bytes of the file system
    int lockFd = -1;
    bool lockIsFolder = false;
    // Why no lock could be opened, for the message.
    juce::String lockFailure;
    int listenFd = -1;
    bool listening = false;
    std::function<void(const juce::String&)> callback;
    std::map<int, std::string> connections; // pending command lines by socket
};
} // namespace x47390_application
