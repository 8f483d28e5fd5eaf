/*
 * Starts Xvfb as a forked child and learns its display number through a pipe passed with
 * -displayfd, stopping and reaping it on failure, on stop and on destruction.
 */
#include "tests/support/PrivateXServer.h"

#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <string>

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport
{
PrivateXServer::~PrivateXServer() { stop(); }

bool PrivateXServer::start()
{
    // Started already: the running server is kept.
    if (pid > 0)
        return true;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid = fork();
    if (pid == 0)
    {
        // A test that crashes leaves no server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // The pipe's write end is the one descriptor kept open, since its number is what Xvfb is
        // told to write to.
        closeInheritedDescriptors(fds[1]);
        redirectOutput("/dev/null");
        const auto fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", (char*) nullptr);
        _exit(127);
    }
    // The parent keeps only the read end, so the read sees end of file once Xvfb exits, e.g. when
    // exec failed.
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        return false;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(hangMs);
    while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos)
    {
        // Polling in 100 ms slices lets the deadline be checked even while nothing arrives.
        if (poll(&readable, 1, 100) > 0)
        {
            char buffer[16];
            const auto got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, (size_t) got);
        }
    }
    close(fds[0]);
    if (number.empty())
    {
        // Ends and reaps whatever was started, e.g. a server that did not answer in time.
        stop();
        return false;
    }
    // "12\n" becomes ":12".
    displayName = ":" + juce::String(number).trim();
    return true;
}

void PrivateXServer::stop()
{
    // With no server started pid is -1 and stopChild does nothing, so stop may run again from the
    // destructor.
    stopChild(pid, false);
    pid = -1;
    displayName.clear();
}
} // namespace testsupport
