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
// through the socket and ends. The socket lies in the runtime folder when that is usable, else in a folder of
// this user's own below /tmp (mode 0700, checked), so that only this user reaches it, and only as a last resort
// at an abstract address, which any account could take first. A folder that takes no lock file (read-only
// preferences), or whose lock file is not a regular file of this user, is locked by a lock file in that own
// folder named after the preferences folder, which no other account can open. Other users' programs, with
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

    // ownFolderParent is where the folder of this user's own is made: the same for every start, whatever its
    // environment.
    SingleInstance(const juce::File& preferencesFolder, const juce::File& runtimeFolder,
                   const juce::File& ownFolderParent = juce::File("/tmp"));
    ~SingleInstance();

    // Before the toolkit starts: takes the lock, or hands the command line over, trying again for up to
    // timeoutMs while the running program starts or ends. Waiting ends at once when stopFd (when given)
    // becomes readable: a signal asked the start to end.
    Role acquireOrHandOver(const juce::String& commandLine, int stopFd = -1, int timeoutMs = 5000);
    // Why a start failed at once (another user's program holds the address, the running program did not take
    // the command line), as a sentence; empty when it only waited in vain.
    juce::String getFailure() const { return failure; }

    // Takes a handed-over command line, on the message thread, and tells the later start why not when it does
    // not (empty when it did). It must not wait for anything: a later start waits for its answer.
    using CommandLineTaker = std::function<juce::String(const juce::String&)>;
    // First start, message thread: from now on each command line a later start hands over reaches the
    // taker, whose answer goes back to that start.
    void startListening(CommandLineTaker onCommandLine);
    // Stops taking command lines and removes the socket; the lock is kept until destruction.
    void stopListening();

    // The lock file in the preferences folder (whether or not it is the one taken).
    juce::File getLockFile() const { return lockFile; }
    // The folder of this user's own: "sonavire-sound-librarian-<user id>" in ownFolderParent.
    juce::File getOwnFolder() const { return ownFolder; }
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
    // What the lock is taken on.
    enum class LockKind
    {
        preferencesFile, // lockFile
        ownFile,         // a file in the own folder named after the preferences folder
        folder           // the preferences folder itself: the last resort, which holds no record
    };
    Lock tryLock();
    bool openLock();
    int openLockFile(const std::string& path);
    void closeLock();
    bool isLockStillNamed() const;
    bool makeOwnFolder();
    std::string getFolderKey() const;
    bool bindSocket();
    bool bindSocketAt(const std::string& name);
    bool recordSocket();
    std::string readRecordedSocket() const;
    enum class HandOver
    {
        done,
        notReached,
        refused, // by the running program, or the address is held by another user's program: failure says why
        stopped
    };
    HandOver handOver(const std::string& name, const juce::String& commandLine,
                      std::chrono::steady_clock::time_point deadline, int stopFd);
    void acceptConnections();
    void readConnection(int fd);
    void closeConnection(int fd);

    juce::File preferencesFolder, runtimeFolder, ownFolder;
    juce::File lockFile;
    std::string lockPath; // of the lock taken, unless it is the folder
    std::string socketName; // as getSocketName, in the bytes of the file system
    std::string socketFolder; // made for the socket alone, removed with it
    int lockFd = -1;
    LockKind lockKind = LockKind::preferencesFile;
    bool lockTaken = false;
    // A lock file in the preferences folder that cannot be used (its other names cannot be given up).
    bool preferencesFileRefused = false;
    // Why no lock could be opened, or the own folder not used, for the message.
    juce::String lockFailure, ownFolderFailure;
    juce::String failure;
    int listenFd = -1;
    bool listening = false;
    CommandLineTaker callback;
    std::map<int, std::string> connections; // pending command lines by socket
};
} // namespace x47390_application
