// Loopback servers that the network tests start themselves: a WebSocket
// echo server on websocketpp (plain or over TLS) and a small HTTP server on
// cpp-httplib, each on an ephemeral port of 127.0.0.1 with its own thread; a
// server that never answers and a hand-driven WebSocket peer, both run by
// the test's own calls.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// Echoes every message with its own opcode. The text "close-me" makes the
// server close the connection, the text "zero-text" brings back the text
// frame "x", zero byte, "y", the text "send:N" a binary message of N bytes
// (byte i is i % 251); a client offering "chat" gets it accepted. A
// plain HTTP request (no upgrade) is answered 200 "plain answer".
class EchoServer {
public:
    struct Impl;

    EchoServer();
    // Over TLS, with the certificate chain and key of these PEM files.
    EchoServer(const std::string& certificateFile, const std::string& keyFile);
    ~EchoServer();

    // "ws://" or "wss://", the host as given, the port.
    std::string url(const std::string& host = "127.0.0.1") const;
    // The subprotocols that the last handshake offered, joined by ",".
    std::string lastOffered() const;
    int messagesReceived() const { return _received; }
    int connectionsClosed() const { return _closed; }
    // TCP connections the server took, whatever became of them.
    int connectionsAccepted() const { return _accepted; }

private:
    std::unique_ptr<Impl> _impl;
    std::atomic<int> _received{0};
    std::atomic<int> _closed{0};
    std::atomic<int> _accepted{0};
};

// Routes: GET /hello (200 "hello", the header "X-Dup" twice: "one" then
// "two"), POST|PUT /echo (200, the body as sent, "X-Method" the method,
// "X-Custom" the request's X-Custom header), DELETE /thing (200 "gone"),
// GET /missing (404 "nope"), GET /broken (500 "bad"), GET /held (200 "late"
// once the test lets it go), GET /data.json (200 {"a":1}), GET /bytes (200,
// the bytes 0 1 255), GET /bytes/N (200, N bytes, byte i is i % 251).
class HttpServer {
public:
    // Without keep-alive every request has a connection of its own, so the
    // server stops at once; with it (benchmarks) connections are reused.
    explicit HttpServer(bool keepAlive = false);
    ~HttpServer();  // lets every held answer go

    std::string url(const std::string& path) const;
    int served() const { return _served; }
    // Lets one answer of /held go, the one waiting or the next to come.
    void releaseHeld();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::atomic<int> _served{0};
};

// A port on 127.0.0.1 that nothing listens on.
int closedPort();

// Listens on 127.0.0.1 and never accepts: connections complete in the
// kernel's backlog and get no answer.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // "ws" or "wss", the address, the port.
    std::string url(const std::string& scheme = "ws") const;
    // Waits until a connection waits in the backlog; false after `limit`.
    bool waitForClient(std::chrono::seconds limit = std::chrono::seconds(10)) const;

private:
    int _fd;
    int _port;
};

// The server end of one WebSocket connection, driven by the test's calls on
// blocking sockets: it reads only when asked, so it can be a peer that never
// reads. Its receive buffer is small, so what it does not read soon fills it.
class RawPeer {
public:
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    std::string url() const;
    // Accepts one client and answers its opening handshake.
    bool accept(std::chrono::seconds limit = std::chrono::seconds(10));
    // An unmasked frame with FIN set, as a server sends it.
    static std::string frame(int opcode, const std::string& payload);
    bool write(const std::string& bytes);
    // Reads the client's next frame and unmasks it; false at the end of the
    // stream or after `limit`.
    bool readFrame(int& opcode, std::string& payload, std::chrono::seconds limit = std::chrono::seconds(10));

private:
    bool read(char* into, size_t length, std::chrono::steady_clock::time_point end);
    int _listener;
    int _client = -1;
    int _port;
};

} // namespace nettest
