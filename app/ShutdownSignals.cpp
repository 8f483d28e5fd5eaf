#include "app/ShutdownSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace x47390_application
{
namespace
{
volatile sig_atomic_t signalWriteFd = -1;
volatile sig_atomic_t lastSignal = 0;
// A closed terminal (SIGHUP) ends the program as a session's end (SIGTERM) and Ctrl+C (SIGINT) do.
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(handledSignals)];

void onSignal(int signal)
{
    const int savedErrno = errno;
    lastSignal = signal;
    const char byte = 1;
    if (signalWriteFd >= 0)
        [[maybe_unused]] const auto written = ::write(signalWriteFd, &byte, 1);
    errno = savedErrno;
}

// Keeps the handlers it replaces in previous, when given. A signal that the program was started to ignore
// (nohup, a background job) stays ignored.
void installHandlers(struct sigaction* previous)
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < std::size(handledSignals); ++i)
    {
        if (previous != nullptr)
            ::sigaction(handledSignals[i], nullptr, &previous[i]);
        const bool ignoredAtStart = previousActions[i].sa_handler == SIG_IGN;
        ::sigaction(handledSignals[i], ignoredAtStart ? &ignore : &action, nullptr);
    }
}
} // namespace

ShutdownSignals::ShutdownSignals()
{
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    signalWriteFd = pipeFds[1];
    installHandlers(previousActions);
}

ShutdownSignals::~ShutdownSignals()
{
    stopDelivering();
    if (pipeFds[0] < 0)
        return;
    for (size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &previousActions[i], nullptr);
    signalWriteFd = -1;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

int ShutdownSignals::getLastSignal() noexcept { return lastSignal; }

void ShutdownSignals::startDelivering(std::function<void()> onSignalReceived)
{
    callback = std::move(onSignalReceived);
    if (pipeFds[0] < 0 || delivering)
        return;
    delivering = true;
    // The toolkit puts a handler of its own on SIGINT when it starts: every signal takes this path.
    installHandlers(nullptr);
    // The toolkit watches the pipe from its event loop; a byte written before now is read at once.
    juce::LinuxEventLoop::registerFdCallback(pipeFds[0],
                                             [this](int fd)
                                             {
                                                 char bytes[16];
                                                 while (::read(fd, bytes, sizeof(bytes)) > 0)
                                                 {
                                                 }
                                                 if (callback)
                                                     callback();
                                             });
}

void ShutdownSignals::stopDelivering()
{
    if (!delivering)
        return;
    delivering = false;
    juce::LinuxEventLoop::unregisterFdCallback(pipeFds[0]);
}
} // namespace x47390_application
