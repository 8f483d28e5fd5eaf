#include "tests/support/WindowManagerHold.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
// X11 request codes.
constexpr unsigned char reparentWindow = 7, grabServer = 36, ungrabServer = 37;
// Displays are served from TCP port 6000 + the display's number.
constexpr int firstTcpPort = 6000;

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int connectToServer(const juce::String& display)
{
    const auto number = display.fromFirstOccurrenceOf(":", false, false).upToFirstOccurrenceOf(".", false, false);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = "/tmp/.X11-unix/X" + number.toStdString();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Sends what it can of the bytes without waiting; false when the other end has gone.
bool sendSome(int fd, std::string& bytes)
{
    while (!bytes.empty())
    {
        const auto sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        bytes.erase(0, (size_t) sent);
    }
    return true;
}

// Appends what has arrived; false when the other end has gone.
bool receiveSome(int fd, std::string& bytes)
{
    char buffer[65536];
    const auto got = recv(fd, buffer, sizeof buffer, 0);
    if (got > 0)
        bytes.append(buffer, (size_t) got);
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}
} // namespace

struct WindowManagerHold::Line
{
    // One connection of the window manager, and its own connection to the server.
    struct Link
    {
        int client = -1, server = -1;
        std::string unread, toServer, toClient, held;
        bool setUp = false, littleEndian = true, grabbing = false;
    };

    juce::String serverDisplay, ownDisplay;
    unsigned long root = 0;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::list<Link> links;
    std::thread thread;

    std::mutex lock;
    std::condition_variable changed;
    bool armed = false, framed = false, holding = false, stopping = false, releasing = false;

    unsigned read16(const Link& link, size_t at) const
    {
        const auto* b = reinterpret_cast<const unsigned char*>(link.unread.data()) + at;
        return link.littleEndian ? (unsigned) (b[0] | b[1] << 8) : (unsigned) (b[0] << 8 | b[1]);
    }
    unsigned long read32(const Link& link, size_t at) const
    {
        return link.littleEndian ? read16(link, at) | (unsigned long) read16(link, at + 2) << 16
                                 : (unsigned long) read16(link, at) << 16 | read16(link, at + 2);
    }

    // The length of the whole connection set-up or request at the start of what is unread; 0 until all of it came.
    size_t nextUnitLength(Link& link) const
    {
        const auto available = link.unread.size();
        if (!link.setUp)
        {
            if (available < 12)
                return 0;
            link.littleEndian = link.unread[0] == 'l';
            const auto padded = [](size_t n) { return (n + 3) & ~size_t{3}; };
            const size_t length = 12 + padded(read16(link, 6)) + padded(read16(link, 8));
            return available >= length ? length : 0;
        }
        if (available < 4)
            return 0;
        size_t length = read16(link, 2) * size_t{4};
        if (length == 0) // a big request: its length follows
        {
            if (available < 8)
                return 0;
            length = read32(link, 4) * 4;
        }
        return available >= length ? length : 0;
    }

    // Passes each whole request on, or keeps it back while holding, and holds once the window manager has
    // framed a window and no longer grabs the server.
    void forwardRequests(Link& link)
    {
        while (const auto length = nextUnitLength(link))
        {
            if (link.setUp)
            {
                const auto code = (unsigned char) link.unread[0];
                if (code == grabServer)
                    link.grabbing = true;
                else if (code == ungrabServer)
                    link.grabbing = false;
                else if (code == reparentWindow && length >= 12 && read32(link, 8) != root)
                {
                    const std::scoped_lock guard(lock);
                    framed = framed || armed;
                }
            }
            link.setUp = true;
            {
                const std::scoped_lock guard(lock);
                (holding ? link.held : link.toServer).append(link.unread, 0, length);
                if (framed && !link.grabbing && !holding)
                {
                    holding = true;
                    armed = framed = false;
                    changed.notify_all();
                }
            }
            link.unread.erase(0, length);
        }
    }

    void accept()
    {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = connectToServer(serverDisplay);
        if (server < 0)
        {
            close(client);
            return;
        }
        const int on = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setNonBlocking(client);
        setNonBlocking(server);
        Link link;
        link.client = client;
        link.server = server;
        links.push_back(std::move(link));
    }

    void run()
    {
        for (;;)
        {
            {
                const std::scoped_lock guard(lock);
                if (stopping)
                    return;
                if (releasing)
                {
                    for (auto& link : links)
                        link.toServer += std::exchange(link.held, {});
                    holding = releasing = false;
                }
            }
            std::vector<pollfd> watched{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const auto& link : links)
            {
                watched.push_back({link.client, (short) (POLLIN | (link.toClient.empty() ? 0 : POLLOUT)), 0});
                watched.push_back({link.server, (short) (POLLIN | (link.toServer.empty() ? 0 : POLLOUT)), 0});
            }
            if (poll(watched.data(), watched.size(), -1) < 0)
                continue;
            if (watched[0].revents != 0)
            {
                char drained[64];
                [[maybe_unused]] const auto ignored = read(wake[0], drained, sizeof drained);
            }
            if (watched[1].revents & POLLIN)
                accept();

            size_t index = 2;
            for (auto link = links.begin(); link != links.end() && index < watched.size(); index += 2)
            {
                bool open = true;
                if (watched[index].revents != 0)
                {
                    open = receiveSome(link->client, link->unread);
                    forwardRequests(*link);
                }
                if (open && watched[index + 1].revents != 0)
                    open = receiveSome(link->server, link->toClient);
                open = open && sendSome(link->server, link->toServer) && sendSome(link->client, link->toClient);
                if (open)
                {
                    ++link;
                    continue;
                }
                close(link->client);
                close(link->server);
                link = links.erase(link);
            }
        }
    }

    void wakeUp()
    {
        const char byte = 0;
        [[maybe_unused]] const auto ignored = write(wake[1], &byte, 1);
    }
};

WindowManagerHold::WindowManagerHold(const juce::String& serverDisplay, unsigned long root)
    : line(std::make_unique<Line>())
{
    line->serverDisplay = serverDisplay;
    line->root = root;
    if (pipe2(line->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // A display number nobody serves over TCP on this machine.
    for (int number = 100; number < 1000 && line->listener < 0; ++number)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t) (firstTcpPort + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd, 8) == 0)
        {
            line->listener = fd;
            line->ownDisplay = "127.0.0.1:" + juce::String(number);
        }
        else if (fd >= 0)
        {
            close(fd);
        }
    }
    if (line->listener >= 0)
        line->thread = std::thread([this] { line->run(); });
}

WindowManagerHold::~WindowManagerHold()
{
    {
        const std::scoped_lock guard(line->lock);
        line->stopping = true;
    }
    if (line->thread.joinable())
    {
        line->wakeUp();
        line->thread.join();
    }
    for (const auto& link : line->links)
    {
        close(link.client);
        close(link.server);
    }
    for (const int fd : {line->listener, line->wake[0], line->wake[1]})
        if (fd >= 0)
            close(fd);
}

juce::String WindowManagerHold::getDisplayName() const
{
    return line->ownDisplay;
}

void WindowManagerHold::holdAfterNextFraming()
{
    const std::scoped_lock guard(line->lock);
    line->armed = true;
    line->framed = false;
}

bool WindowManagerHold::waitUntilHolding(int timeoutMs)
{
    std::unique_lock guard(line->lock);
    return line->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return line->holding; });
}

void WindowManagerHold::release()
{
    {
        const std::scoped_lock guard(line->lock);
        line->armed = line->framed = false;
        line->releasing = true;
    }
    line->wakeUp();
}
} // namespace testsupport
