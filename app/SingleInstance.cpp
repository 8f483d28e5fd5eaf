#include "app/SingleInstance.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace x47390_application
{
namespace
{
constexpr const char* lockFileName = "sonavire-sound-librarian.lock";
constexpr const char* socketFileName = "sonavire-sound-librarian.socket";
constexpr char acknowledgement = 'A';
constexpr int retryIntervalMs = 50;
// Later starts that are still sending at once; more are turned away.
constexpr size_t maximumPendingConnections = 8;
// The lock file holds the socket's path and a line end; a longer text is not ours.
constexpr size_t maximumRecordSize = 4096;

using Clock = std::chrono::steady_clock;

bool makeAddress(const std::string& path, sockaddr_un& address)
{
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

enum class Wait
{
    ready,
    timedOut,
    stopped
};

// Waits for the events on fd (none when fd is negative) until the deadline, or until stopFd is readable.
Wait waitFor(int fd, short events, Clock::time_point deadline, int stopFd)
{
    pollfd entries[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int result = ::poll(entries, 2, (int) std::max<long long>(0, left));
        if (result < 0 && errno == EINTR)
            continue;
        if (result > 0 && entries[1].revents != 0)
            return Wait::stopped;
        if (result > 0 && entries[0].revents != 0)
            return Wait::ready;
        if (result < 0 || left <= 0)
            return Wait::timedOut;
    }
}

bool isSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

// The runtime folder takes the socket only when it is this user's and writable: one kept from another user
// (su without -) is not, even when root could write there.
bool isUsableRuntimeFolder(const juce::File& folder)
{
    struct stat status
    {
    };
    return folder != juce::File() && ::stat(folder.getFullPathName().toRawUTF8(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) != 0 &&
           (status.st_mode & S_IXUSR) != 0;
}
} // namespace

juce::File SingleInstance::getRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return juce::File(juce::String::fromUTF8(runtime));
    return {};
}

SingleInstance::SingleInstance(const juce::File& preferences, const juce::File& runtime)
    : preferencesFolder(preferences), runtimeFolder(runtime), lockFile(preferences.getChildFile(lockFileName))
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
    if (lockFd >= 0)
        ::close(lockFd);
}

bool SingleInstance::tryLock()
{
    if (lockFd < 0)
    {
        const auto path = lockFile.getFullPathName().toStdString();
        lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        lockWritable = lockFd >= 0;
        // Another user's lock file still locks; this start then cannot tell later ones where it listens.
        if (lockFd < 0)
            lockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    return lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0;
}

bool SingleInstance::bindSocketIn(const juce::File& folder, const juce::String& name)
{
    socketFile = folder.getChildFile(name);
    const auto path = socketFile.getFullPathName().toStdString();
    sockaddr_un address;
    if (makeAddress(path, address))
    {
        // Holding the lock, a socket left under this name belongs to a program on these preferences that has
        // ended.
        ::unlink(address.sun_path);
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listenFd >= 0)
        {
            const auto previousMask = ::umask(0077); // only this user may connect
            const bool bound = ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            ::umask(previousMask);
            if (bound && ::listen(listenFd, 8) == 0)
                return true;
            if (bound)
                ::unlink(address.sun_path);
            ::close(listenFd);
            listenFd = -1;
        }
    }
    socketFile = juce::File();
    return false;
}

bool SingleInstance::bindSocket()
{
    // In the runtime folder the name tells the preferences folders apart, whose programs may share it.
    struct stat status
    {
    };
    if (isUsableRuntimeFolder(runtimeFolder) && ::stat(preferencesFolder.getFullPathName().toRawUTF8(), &status) == 0)
    {
        const auto name = "sonavire-sound-librarian-" + juce::String::toHexString((juce::int64) status.st_dev) + "-" +
                          juce::String::toHexString((juce::int64) status.st_ino) + ".socket";
        if (bindSocketIn(runtimeFolder, name))
            return true;
    }
    // A path too long for a socket address, or a runtime folder that cannot take it.
    return bindSocketIn(preferencesFolder, socketFileName);
}

bool SingleInstance::recordSocket()
{
    const auto record = socketFile.getFullPathName().toStdString() + "\n";
    return ::pwrite(lockFd, record.data(), record.size(), 0) == (ssize_t) record.size();
}

juce::String SingleInstance::readRecordedSocket() const
{
    char record[maximumRecordSize];
    const auto got = ::pread(lockFd, record, sizeof(record), 0);
    // Without its line end the record is still being written (or was never written).
    if (got <= 1 || (size_t) got == sizeof(record) || record[got - 1] != '\n')
        return {};
    return juce::String::fromUTF8(record, (int) got - 1);
}

SingleInstance::HandOver SingleInstance::handOver(const juce::String& path, const juce::String& commandLine,
                                                  Clock::time_point deadline, int stopFd)
{
    sockaddr_un address;
    if (!makeAddress(path.toStdString(), address))
        return HandOver::notReached;
    // Not blocking: a program that has stopped taking connections must not hold this start past its deadline.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return HandOver::notReached;
    auto outcome = HandOver::notReached;
    // Only a program of this user gets the command line.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && isSameUser(fd))
    {
        // The text and its terminating zero.
        const char* bytes = commandLine.toRawUTF8();
        size_t left = std::strlen(bytes) + 1;
        auto wait = Wait::ready;
        while (wait == Wait::ready && left > 0)
        {
            const auto written = ::send(fd, bytes, left, MSG_NOSIGNAL);
            if (written > 0)
            {
                bytes += written;
                left -= (size_t) written;
            }
            else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                wait = waitFor(fd, POLLOUT, deadline, stopFd);
            else if (written == 0 || errno != EINTR)
                break;
        }
        if (left == 0)
            wait = waitFor(fd, POLLIN, deadline, stopFd);
        char reply = 0;
        if (wait == Wait::stopped)
            outcome = HandOver::stopped;
        else if (left == 0 && wait == Wait::ready && ::recv(fd, &reply, 1, 0) == 1 && reply == acknowledgement)
            outcome = HandOver::done;
    }
    ::close(fd);
    return outcome;
}

SingleInstance::Role SingleInstance::acquireOrHandOver(const juce::String& commandLine, int stopFd, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;)
    {
        if (tryLock())
        {
            // What the last holder wrote names a socket that has gone with it.
            if (!lockWritable || ::ftruncate(lockFd, 0) != 0 || !bindSocket() || !recordSocket())
                std::fprintf(stderr, "sonavire Sound Librarian: later starts on %s cannot reach this program.\n",
                             preferencesFolder.getFullPathName().toRawUTF8());
            return Role::first;
        }
        if (lockFd < 0 || errno != EWOULDBLOCK)
        {
            // Nothing to wait for: whether another program runs on these preferences cannot be known.
            std::fprintf(stderr,
                         "sonavire Sound Librarian: cannot lock %s (%s); a second start on these preferences "
                         "is not noticed.\n",
                         lockFile.getFullPathName().toRawUTF8(), std::strerror(errno));
            return Role::first;
        }
        if (Clock::now() >= deadline)
            return Role::failed;
        // The running program may still be starting (no socket yet) or ending (lock about to go).
        if (const auto path = readRecordedSocket(); path.isNotEmpty())
        {
            const auto outcome = handOver(path, commandLine, deadline, stopFd);
            if (outcome != HandOver::notReached)
                return outcome == HandOver::done ? Role::handedOver : Role::interrupted;
        }
        if (waitFor(-1, 0, std::min(deadline, Clock::now() + std::chrono::milliseconds(retryIntervalMs)), stopFd) ==
            Wait::stopped)
            return Role::interrupted;
    }
}

void SingleInstance::startListening(std::function<void(const juce::String&)> onCommandLine)
{
    callback = std::move(onCommandLine);
    if (listenFd < 0 || listening)
        return;
    listening = true;
    juce::LinuxEventLoop::registerFdCallback(listenFd, [this](int) { acceptConnections(); });
}

void SingleInstance::stopListening()
{
    while (!connections.empty())
        closeConnection(connections.begin()->first);
    if (listening)
        juce::LinuxEventLoop::unregisterFdCallback(listenFd);
    listening = false;
    if (listenFd >= 0)
    {
        ::close(listenFd);
        listenFd = -1;
        // Only while the lock is held: the socket of a later first start must stay.
        ::unlink(socketFile.getFullPathName().toRawUTF8());
    }
}

void SingleInstance::acceptConnections()
{
    for (;;)
    {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!isSameUser(fd) || connections.size() >= maximumPendingConnections)
        {
            ::close(fd);
            continue;
        }
        connections[fd];
        juce::LinuxEventLoop::registerFdCallback(fd, [this](int ready) { readConnection(ready); });
    }
}

void SingleInstance::readConnection(int fd)
{
    auto found = connections.find(fd);
    if (found == connections.end())
        return;
    auto& text = found->second;
    char buffer[4096];
    for (;;)
    {
        const auto got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the rest comes later
        if (got <= 0)
        {
            closeConnection(fd); // ended before the whole command line came
            return;
        }
        text.append(buffer, (size_t) got);
        const auto end = text.find('\0');
        if (end != std::string::npos)
        {
            const auto commandLine = juce::String::fromUTF8(text.data(), (int) end);
            ::send(fd, &acknowledgement, 1, MSG_NOSIGNAL);
            closeConnection(fd);
            // Not inside this callback: opening a file may run a dialog with a loop of its own.
            juce::MessageManager::callAsync(
                [this, commandLine]
                {
                    if (listening && callback)
                        callback(commandLine);
                });
            return;
        }
        if (text.size() > maximumCommandLineSize)
        {
            closeConnection(fd);
            return;
        }
    }
}

void SingleInstance::closeConnection(int fd)
{
    juce::LinuxEventLoop::unregisterFdCallback(fd);
    ::close(fd);
    connections.erase(fd);
}
} // namespace x47390_application
