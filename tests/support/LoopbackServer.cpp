/*
 * Opens a listening socket on the loopback address with a port the kernel picks, then hands it to
 * a thread that polls it together with every accepted connection. The thread reads each connection
 * until its first line ends in CRLF and records that line under the mutex. In Answer mode it then
 * writes a fixed page and closes the connection; in Silent mode the connection stays open until
 * the client closes it or the thread ends. The destructor stops and joins the thread before
 * closing the listening socket.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace korvana::test {

LoopbackServer::LoopbackServer(Mode mode, int lifetimeMs)
    : m_mode(mode)
{
    // On any failure m_socket stays -1, no thread starts, and listening() reports false.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(s, 16) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(s);
        return;
    }
    m_socket = s;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, lifetimeMs] { serve(lifetimeMs); });
}

LoopbackServer::~LoopbackServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

QString LoopbackServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}

QStringList LoopbackServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::serve(int lifetimeMs)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(lifetimeMs);
    struct Client
    {
        int socket;
        QByteArray head;
        bool answered;
    };
    std::vector<Client> clients;
    while (!m_stop && Clock::now() < end) {
        // The listener is always entry 0, so watched entry i belongs to clients[i - 1]; clients
        // accepted in this round are appended after the list was built and are first watched in
        // the next round.
        std::vector<pollfd> watched{{m_socket, POLLIN, 0}};
        for (const Client &c : clients)
            watched.push_back({c.socket, POLLIN, 0});
        // The 20 ms timeout bounds how long m_stop and the lifetime go unchecked.
        if (::poll(watched.data(), watched.size(), 20) <= 0)
            continue;
        if (watched[0].revents & POLLIN) {
            const int c = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                ++m_connections;
                clients.push_back({c, {}, false});
            }
        }
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Client &c = clients[i - 1];
            char buffer[4096];
            const ssize_t n = ::read(c.socket, buffer, sizeof buffer);
            // Zero means the client closed and negative an error; either way the socket is marked
            // -1 and dropped only at the end of the round, so the index pairing holds until then.
            if (n <= 0) {
                ::close(c.socket);
                c.socket = -1;
                continue;
            }
            c.head.append(buffer, n);
            const qsizetype lineEnd = c.head.indexOf("\r\n");
            // Only the first line is recorded; later bytes on the same connection are read and
            // ignored.
            if (c.answered || lineEnd < 0)
                continue;
            c.answered = true;
            {
                const std::lock_guard lock(m_mutex);
                m_requests << QString::fromLatin1(c.head.left(lineEnd));
            }
            if (m_mode == Mode::Answer) {
                const QByteArray body = "<html><body>loopback</body></html>";
                const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n"
                                         "Content-Length: " + QByteArray::number(body.size())
                                         + "\r\nConnection: close\r\n\r\n" + body;
                [[maybe_unused]] const ssize_t written = ::write(c.socket, reply.constData(), reply.size());
                ::close(c.socket);
                c.socket = -1;
            }
        }
        std::erase_if(clients, [](const Client &c) { return c.socket < 0; });
    }
    for (const Client &c : clients)
        ::close(c.socket);
}

} // namespace korvana::test
