#pragma once
// A bounded HTTP server on 127.0.0.1 for tests of what must never reach the network: it
// runs on a thread of its own (so a client that blocks the test's thread is still seen),
// records the first line of every request, and either answers each with a small page or
// keeps every connection silent. It stops by itself after its lifetime, or when destroyed.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

namespace korvana::test {

class LoopbackServer
{
public:
    enum class Mode { Answer, Silent };

    explicit LoopbackServer(Mode mode = Mode::Answer, int lifetimeMs = 60000);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    bool listening() const { return m_socket >= 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by `path`.
    QString url(const QString &path = QString()) const;
    // Connections accepted so far (a client that connected but sent nothing counts too).
    int connections() const { return m_connections.load(); }
    // The first line of each request received so far.
    QStringList requests() const;

private:
    void serve(int lifetimeMs);

    Mode m_mode;                        // answer or stay silent
    int m_socket = -1;                  // the listening socket
    quint16 m_port = 0;                 // its port
    std::atomic<bool> m_stop{false};    // the thread ends
    std::atomic<int> m_connections{0};  // accepted so far
    mutable std::mutex m_mutex;         // guards m_requests
    QStringList m_requests;             // first lines received
    std::thread m_thread;               // accepts and reads
};

} // namespace korvana::test
