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
// Begins a refusal, whose reason follows up to a zero byte.
constexpr char refusal = 'R';
constexpr size_t maximumReplySize = 1024;
// Bounds the loop of a start whose lock file other starts keep replacing under it.
constexpr int maximumLockTries = 100;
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

// The user id of the program at the other end of a connected socket; -1 when it cannot be told.
long peerUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 ? (long) credentials.uid : -1;
}

bool isSameUser(int fd) { return peerUser(fd) == (long) ::geteuid(); }

// The runtime folder takes the socket only when it is this user's, writable, and writable by nobody else: one kept
// from another user (su without -) is not, even when root could write there, and in one that others may write
// to they could take the socket's name first.
bool isUsableRuntimeFolder(const juce::File& folder)
{
    struct stat status
    {
    };
    return folder != juce::File() && ::stat(platform::fileNameBytes(folder).c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) != 0 &&
           (status.st_mode & S_IXUSR) != 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Only a regular file of this user is locked: another user's, a symbolic link, a FIFO or a device is not ours.
// (A file with another name as well is locked, but not written into: see tryLock.)
bool isOwnRegularFile(int fd)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// A program at the other end of a socket, as the messages name it by its user id (-1: unknown).
juce::String describeProgramOf(long user)
{
    if (user >= 0 && user != (long) ::geteuid())
        return "a program of another user (" + juce::String(user) + ")";
    return "another program";
}

// Who holds an abstract address that could not be bound, for the message.
juce::String describeHolder(const sockaddr_un& address, socklen_t size)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return describeProgramOf(-1);
    const long user = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 ? peerUser(fd) : -1;
    ::close(fd);
    return describeProgramOf(user);
}

juce::String describeError(int error) { return std::strerror(error); }
} // namespace

juce::File SingleInstance::getRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return juce::File(platform::fileNameFromBytes(runtime));
    return {};
}

SingleInstance::SingleInstance(const juce::File& preferences, const juce::File& runtime,
                               const juce::File& ownFolderParent)
    : preferencesFolder(preferences), runtimeFolder(runtime),
      ownFolder(ownFolderParent.getChildFile(socketNamePrefix + juce::String((juce::int64) ::geteuid()))),
      lockFile(preferences.getChildFile(lockFileName))
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
    // Removed while it is held: a start that opened it meanwhile finds the name gone once it has the lock, and
    // opens the name again. The lock file in the preferences folder stays, as its folder's.
    if (lockTaken && lockKind == LockKind::ownFile)
        ::unlink(lockPath.c_str());
    closeLock();
}

juce::String SingleInstance::getSocketName() const { return platform::fileNameFromBytes(socketName.c_str()); }

int SingleInstance::openLockFile(const std::string& path)
{
    // Never through a link: the start writes into the lock file, and would write into whatever a link leads to.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0 && isOwnRegularFile(fd))
        return fd;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    lockFailure = fd >= 0 ? juce::String("not a regular file of this user") : describeError(error);
    return -1;
}

void SingleInstance::closeLock()
{
    if (lockFd >= 0)
        ::close(lockFd);
    lockFd = -1;
    lockTaken = false;
}

bool SingleInstance::makeOwnFolder()
{
    const auto path = platform::fileNameBytes(ownFolder);
    ::mkdir(path.c_str(), 0700);
    // Made by another account first, or open to others, it is no folder of this user's own.
    struct stat status
    {
    };
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & 0077) == 0)
        return true;
    ownFolderFailure = "\"" + ownFolder.getFullPathName() + "\" is not a folder of this user's own";
    return false;
}

bool SingleInstance::openLock()
{
    if (!preferencesFileRefused)
        if (const int fd = openLockFile(platform::fileNameBytes(lockFile)); fd >= 0)
        {
            lockFd = fd;
            lockKind = LockKind::preferencesFile;
            lockPath = platform::fileNameBytes(lockFile);
            return true;
        }
    // A folder that takes no lock file (read-only preferences) or holds one that is not ours still keeps one
    // program: by a lock file in the own folder, which no other account can open or hold.
    if (const auto key = getFolderKey(); !key.empty() && makeOwnFolder())
    {
        const auto path = platform::fileNameBytes(ownFolder) + "/" + key + ".lock";
        if (const int fd = openLockFile(path); fd >= 0)
        {
            lockFd = fd;
            lockKind = LockKind::ownFile;
            lockPath = path;
            return true;
        }
    }
    // Last of all the folder itself: any account that can read it could hold that lock.
    lockFd = ::open(platform::fileNameBytes(preferencesFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    lockKind = LockKind::folder;
    return lockFd >= 0;
}

bool SingleInstance::isLockStillNamed() const
{
    struct stat named
    {
    }, held{};
    return ::lstat(lockPath.c_str(), &named) == 0 && ::fstat(lockFd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

SingleInstance::Lock SingleInstance::tryLock()
{
    for (int tries = 0; tries < maximumLockTries; ++tries)
    {
        if (lockFd < 0 && !openLock())
            return Lock::none;
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno == EWOULDBLOCK)
                return Lock::held;
            // The lock file's own failure is the cause when the folder cannot be locked either.
            if (lockKind != LockKind::folder)
                lockFailure = describeError(errno);
            return Lock::none;
        }
        lockTaken = true;
        if (lockKind == LockKind::folder)
            return Lock::taken;
        // The program that held it before may have removed the file at its end: a lock on a file that has lost
        // its name keeps nobody out.
        if (!isLockStillNamed())
        {
            closeLock();
            continue;
        }
        struct stat status
        {
        };
        if (::fstat(lockFd, &status) != 0 || status.st_nlink == 1)
            return Lock::taken;
        // A file with another name as well (a hard-link backup of the folder, a file elsewhere given this name) is
        // not written into: the name is given up and a lock file of its own made. A program that runs holds the
        // file whatever its names, so later starts still find it.
        if (::unlink(lockPath.c_str()) != 0 && lockKind == LockKind::preferencesFile)
            preferencesFileRefused = true;
        closeLock();
    }
    lockFailure = "other starts keep replacing it";
    return Lock::none;
}

std::string SingleInstance::getFolderKey() const
{
    struct stat status
    {
    };
    if (::stat(platform::fileNameBytes(preferencesFolder).c_str(), &status) != 0)
        return {};
    return std::string(socketNamePrefix) + juce::String::toHexString((juce::int64) status.st_dev).toStdString() +
           "-" + juce::String::toHexString((juce::int64) status.st_ino).toStdString();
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
    const int bindError = errno;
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
    // Nothing of this user's holds the address while the lock is held: another account took it first.
    if (!bound && bindError == EADDRINUSE && isAbstract(name))
        std::fprintf(stderr, "sonavire Sound Librarian: the address \"%s\" is taken by %s.\n", name.c_str(),
                     describeHolder(address, size).toRawUTF8());
    return false;
}

bool SingleInstance::bindSocket()
{
    const auto key = getFolderKey();
    if (key.empty())
        return false;
    // In the runtime folder or the own folder only this user reaches the socket; the name tells the preferences
    // folders apart, whose programs may share the folder. The lock file records where it is, so later starts with
    // another runtime folder find it.
    if (lockKind != LockKind::folder)
    {
        if (isUsableRuntimeFolder(runtimeFolder) &&
            bindSocketAt(platform::fileNameBytes(runtimeFolder) + "/" + key + ".socket"))
            return true;
        if (makeOwnFolder() && bindSocketAt(platform::fileNameBytes(ownFolder) + "/" + key + ".socket"))
            return true;
        // Another account made the own folder first: one whose name nobody can know beforehand.
        auto pattern = platform::fileNameBytes(ownFolder.getParentDirectory()) + "/" + socketNamePrefix + "XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            if (bindSocketAt(pattern + "/" + key + ".socket"))
            {
                socketFolder = pattern;
                return true;
            }
            ::rmdir(pattern.c_str());
        }
    }
    // A locked folder holds no record of where its program listens, and a path may not fit an address: a name
    // that fits whatever the paths, found by the folder's name alone.
    return bindSocketAt(abstractMark + key);
}

bool SingleInstance::recordSocket()
{
    if (lockKind == LockKind::folder)
        return true;
    const auto record = socketName + "\n";
    return ::pwrite(lockFd, record.data(), record.size(), 0) == (ssize_t) record.size();
}

std::string SingleInstance::readRecordedSocket() const
{
    if (lockKind == LockKind::folder)
    {
        const auto key = getFolderKey();
        return key.empty() ? std::string() : abstractMark + key;
    }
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
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0)
    {
        // Only a program of this user gets the command line. Another user's at the address will not go away by
        // waiting: the start says so at once.
        if (const long user = peerUser(fd); user != (long) ::geteuid())
        {
            failure = "sonavire Sound Librarian runs already, but its address \"" +
                      platform::fileNameFromBytes(name.c_str()) + "\" is taken by " + describeProgramOf(user) +
                      ": it cannot be reached.";
            ::close(fd);
            return HandOver::refused;
        }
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
        // The answer: the acknowledgement, or a refusal and its reason, up to the zero byte or the end.
        std::string reply;
        while (left == 0 && wait == platform::WaitOutcome::ready && reply.size() < maximumReplySize &&
               (reply.empty() || (reply[0] == refusal && reply.back() != '\0')))
        {
            wait = platform::waitForEvents(fd, POLLIN, deadline, stopFd);
            if (wait != platform::WaitOutcome::ready)
                break;
            char buffer[256];
            const auto got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got > 0)
                reply.append(buffer, (size_t) got);
            else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                break;
        }
        if (wait == platform::WaitOutcome::stopped)
            outcome = HandOver::stopped;
        else if (!reply.empty() && reply[0] == acknowledgement)
            outcome = HandOver::done;
        else if (!reply.empty() && reply[0] == refusal)
        {
            const auto reason = juce::String::fromUTF8(reply.data() + 1, (int) std::strlen(reply.c_str() + 1));
            failure = "sonavire Sound Librarian runs already but did not take the command line: " + reason + ".";
            outcome = HandOver::refused;
        }
    }
    ::close(fd);
    return outcome;
}

SingleInstance::Role SingleInstance::acquireOrHandOver(const juce::String& commandLine, int stopFd, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    failure.clear();
    for (;;)
    {
        const auto lock = tryLock();
        if (lock == Lock::taken)
        {
            // What the last holder wrote names a socket that has gone with it.
            if ((lockKind != LockKind::folder && ::ftruncate(lockFd, 0) != 0) || !bindSocket() || !recordSocket())
                std::fprintf(stderr, "sonavire Sound Librarian: later starts on %s cannot reach this program.\n",
                             platform::fileNameBytes(preferencesFolder).c_str());
            else if (lockKind == LockKind::folder)
                std::fprintf(stderr,
                             "sonavire Sound Librarian: no lock file can be made for %s (%s; %s): programs of other "
                             "users could keep later starts from this one.\n",
                             platform::fileNameBytes(preferencesFolder).c_str(), lockFailure.toRawUTF8(),
                             ownFolderFailure.toRawUTF8());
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
            switch (handOver(name, commandLine, deadline, stopFd))
            {
            case HandOver::done:
                return Role::handedOver;
            case HandOver::refused:
                return Role::failed;
            case HandOver::stopped:
                return Role::interrupted;
            case HandOver::notReached:
                break;
            }
        }
        const auto retry = std::min(deadline, Clock::now() + std::chrono::milliseconds(retryIntervalMs));
        if (platform::waitForEvents(-1, 0, retry, stopFd) == platform::WaitOutcome::stopped)
            return Role::interrupted;
    }
}

void SingleInstance::startListening(CommandLineTaker onCommandLine)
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
        if (!socketFolder.empty())
            ::rmdir(socketFolder.c_str());
        socketFolder.clear();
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
            // The later start ends with 0 only once the command line is taken; else it says why.
            const auto reason = callback ? callback(commandLine) : juce::String("it takes no command lines");
            std::string reply(1, acknowledgement);
            if (reason.isNotEmpty())
                reply = refusal + std::string(reason.toRawUTF8()).substr(0, maximumReplySize - 2) + '\0';
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            closeConnection(fd);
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
