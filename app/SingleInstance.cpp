#include "app/SingleInstance.h"

#include "platform/system/FileNameBytes.h"
#include "platform/system/StoppableWait.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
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
constexpr const char* socketNamePrefix = "sonavire-sound-librarian-";
// Begins the name of an abstract socket, where the address has a zero byte.
constexpr char abstractMark = '@';
constexpr char acknowledgement = 'A';
constexpr int retryIntervalMs = 50;
// Later starts that are still sending at once; more are turned away.
constexpr size_t maximumPendingConnections = 8;
// The lock file holds the socket's name and a line end; a longer text is not ours.
constexpr size_t maximumRecordSize = 4096;

using Clock = std::chrono::steady_clock;

bool isAbstract(const std::string& name) { return !name.empty() && name[0] == abstractMark; }

// The address of a socket name as getSocketName gives it; false when it is none or does not fit.
bool makeAddress(const std::string& name, sockaddr_un& address, socklen_t& size)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (isAbstract(name))
    {
        // The mark's place takes the zero byte; the name is not terminated.
        if (name.size() < 2 || name.size() > sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path + 1, name.data() + 1, name.size() - 1);
        size = (socklen_t) (offsetof(sockaddr_un, sun_path) + name.size());
        return true;
    }
    if (name.empty() || name[0] != '/' || name.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    size = sizeof(address);
    return true;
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
    return folder != juce::File() && ::stat(platform::fileNameBytes(folder).c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) != 0 &&
           (status.st_mode & S_IXUSR) != 0;
}

// Only a lock file of this user with no other name is written into: another user's, a link (hard or symbolic)
// to a file elsewhere, a FIFO or a device is not ours.
bool isOwnRegularFile(int fd)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
           status.st_nlink == 1;
}

juce::String describeError(int error) { return std::strerror(error); }
} // namespace

juce::File SingleInstance::getRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return juce::File(platform::fileNameFromBytes(runtime));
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

juce::String SingleInstance::getSocketName() const { return platform::fileNameFromBytes(socketName.c_str()); }

bool SingleInstance::openLock()
{
    // Never through a link: the start writes into the lock file, and would write into whatever a link leads to.
    const int fd = ::open(platform::fileNameBytes(lockFile).c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0 && isOwnRegularFile(fd))
    {
        lockFd = fd;
        lockIsFolder = false;
        return true;
    }
    lockFailure = fd >= 0 ? juce::String("not a regular file of this user") : describeError(errno);
    if (fd >= 0)
        ::close(fd);
    // A folder that takes no lock file (read-only preferences) or holds one that is not ours still keeps one
    // program: the folder itself is the lock.
    lockFd = ::open(platform::fileNameBytes(preferencesFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    lockIsFolder = true;
    return lockFd >= 0;
}

SingleInstance::Lock SingleInstance::tryLock()
{
    if (lockFd < 0 && !openLock())
        return Lock::none;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0)
        return Lock::taken;
    if (errno == EWOULDBLOCK)
        return Lock::held;
    // The lock file's own failure is the cause when the folder cannot be locked either.
    if (!lockIsFolder)
        lockFailure = describeError(errno);
    return Lock::none;
}

std::string SingleInstance::getFolderSocketName() const
{
    struct stat status
    {
    };
    if (::stat(platform::fileNameBytes(preferencesFolder).c_str(), &status) != 0)
        return {};
    return abstractMark + std::string(socketNamePrefix) +
           juce::String::toHexString((juce::int64) status.st_dev).toStdString() + "-" +
           juce::String::toHexString((juce::int64) status.st_ino).toStdString();
}

bool SingleInstance::bindSocketAt(const std::string& name)
{
    sockaddr_un address;
    socklen_t size = 0;
    if (!makeAddress(name, address, size))
        return false;
    // Holding the lock, a socket left under this name belongs to a program on these preferences that has ended.
    struct stat left
    {
    };
    if (!isAbstract(name) && ::lstat(name.c_str(), &left) == 0 && S_ISSOCK(left.st_mode))
        ::unlink(name.c_str());
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        return false;
    const auto previousMask = ::umask(0077); // only this user may connect to a socket file
    const bool bound = ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), size) == 0;
    ::umask(previousMask);
    if (bound && ::listen(listenFd, 8) == 0)
    {
        socketName = name;
        return true;
    }
    if (bound && !isAbstract(name))
        ::unlink(name.c_str());
    ::close(listenFd);
    listenFd = -1;
    return false;
}

bool SingleInstance::bindSocket()
{
    const auto folderName = getFolderSocketName();
    if (folderName.empty())
        return false;
    // In the runtime folder only this user reaches the socket; the name tells the preferences folders apart,
    // whose programs may share it. A locked folder holds no record of where its program listens: later starts
    // find the socket by the folder's name alone.
    if (!lockIsFolder && isUsableRuntimeFolder(runtimeFolder) &&
        bindSocketAt(platform::fileNameBytes(runtimeFolder) + "/" + folderName.substr(1) + ".socket"))
        return true;
    // No runtime folder, or a path in it too long for a socket address: a name that fits whatever the paths.
    return bindSocketAt(folderName);
}

bool SingleInstance::recordSocket()
{
    if (lockIsFolder)
        return true;
    const auto record = socketName + "\n";
    return ::pwrite(lockFd, record.data(), record.size(), 0) == (ssize_t) record.size();
}

std::string SingleInstance::readRecordedSocket() const
{
    if (lockIsFolder)
        return getFolderSocketName();
    char record[maximumRecordSize];
    const auto got = ::pread(lockFd, record, sizeof(record), 0);
    // Without its line end the record is still being written (or was never written).
    if (got <= 1 || (size_t) got == sizeof(record) || record[got - 1] != '\n')
        return {};
    return std::string(record, (size_t) got - 1);
}

SingleInstance::HandOver SingleInstance::handOver(const std::string& name, const juce::String& commandLine,
                                                  Clock::time_point deadline, int stopFd)
{
    sockaddr_un address;
    socklen_t size = 0;
    if (!makeAddress(name, address, size))
        return HandOver::notReached;
    // Not blocking: a program that has stopped taking connections must not hold this start past its deadline.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return HandOver::notReached;
    auto outcome = HandOver::notReached;
    // Only a program of this user gets the command line.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && isSameUser(fd))
    {
        // The text and its terminating zero.
        const char* bytes = commandLine.toRawUTF8();
        size_t left = std::strlen(bytes) + 1;
        auto wait = platform::WaitOutcome::ready;
        while (wait == platform::WaitOutcome::ready && left > 0)
        {
            const auto written = ::send(fd, bytes, left, MSG_NOSIGNAL);
            if (written > 0)
            {
                bytes += written;
                left -= (size_t) written;
            }
            else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                wait = platform::waitForEvents(fd, POLLOUT, deadline, stopFd);
            else if (written == 0 || errno != EINTR)
                break;
        }
        if (left == 0)
            wait = platform::waitForEvents(fd, POLLIN, deadline, stopFd);
        char reply = 0;
        if (wait == platform::WaitOutcome::stopped)
            outcome = HandOver::stopped;
        else if (left == 0 && wait == platform::WaitOutcome::ready && ::recv(fd, &reply, 1, 0) == 1 &&
                 reply == acknowledgement)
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
        const auto lock = tryLock();
        if (lock == Lock::taken)
        {
            // What the last holder wrote names a socket that has gone with it.
            if ((!lockIsFolder && ::ftruncate(lockFd, 0) != 0) || !bindSocket() || !recordSocket())
                std::fprintf(stderr, "sonavire Sound Librarian: later starts on %s cannot reach this program.\n",
                             platform::fileNameBytes(preferencesFolder).c_str());
            return Role::first;
        }
        if (lock == Lock::none)
        {
            // Nothing to wait for: whether another program runs on these preferences cannot be known.
            std::fprintf(stderr,
                         "sonavire Sound Librarian: cannot lock %s (%s); a second start on these preferences "
                         "is not noticed.\n",
                         platform::fileNameBytes(lockFile).c_str(), lockFailure.toRawUTF8());
            return Role::first;
        }
        if (Clock::now() >= deadline)
            return Role::failed;
        // The running program may still be starting (no socket yet) or ending (lock about to go).
        if (const auto name = readRecordedSocket(); !name.empty())
        {
            const auto outcome = handOver(name, commandLine, deadline, stopFd);
            if (outcome != HandOver::notReached)
                return outcome == HandOver::done ? Role::handedOver : Role::interrupted;
        }
        const auto retry = std::min(deadline, Clock::now() + std::chrono::milliseconds(retryIntervalMs));
        if (platform::waitForEvents(-1, 0, retry, stopFd) == platform::WaitOutcome::stopped)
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
        if (!isAbstract(socketName))
            ::unlink(socketName.c_str());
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
