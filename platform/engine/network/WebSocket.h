// The engine's WebSocket client on websocketpp (asio transport). Real: the
// opening handshake with subprotocols, text and binary frames of any bytes
// up to a message cap, the closing handshake, connection errors. Every
// socket's connection runs on the one network thread (one event loop for
// the process), which reports to each socket's delegate on the main thread
// through the scheduler's main-thread queue. No call waits for the network:
// a call hands its work to the event loop, whose wake is a write on its
// interrupter descriptor that never waits for the network thread.
// "wss://" runs the same connection over TLS: the server's certificate is
// checked against the CA file given to init (else the system's trust store)
// and against the URL's host. A connection that fails is an error event with
// a log line naming the URL (without its query or user information) and the cause. Each trust source (the system's store, a CA file) is read once per process
// and shared by the connections that name it. A ping is answered by a pong,
// the latest one only while an earlier pong still waits to be written; what a
// socket's unwritten messages cost is bounded. The network thread is stopped, and
// every TLS context dropped, by an exit handler that runs before OpenSSL's.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "network/MainThreadDelivery.h"

namespace cc::network {

class WebSocket {
public:
    enum class State { CONNECTING, OPEN, CLOSING, CLOSED };
    enum class ErrorCode { TIME_OUT, CONNECTION_FAILURE, UNKNOWN };

    // A message (all its frames) longer than this is refused: the connection
    // is closed with status 1009 and the socket reports error, then close.
    static constexpr size_t kMaxMessageBytes = size_t(32) << 20;
    // What the messages of a socket not written yet (from their send: on
    // their way to the network thread, queued, or in the write in progress)
    // may cost: each counts its payload and a fixed overhead, what a queued
    // message costs besides its payload (its frame header, its record and
    // its place in the queues). A send past it (a peer that does not read)
    // ends the connection: the socket reports error, then close.
    static constexpr size_t kMaxQueuedBytes = size_t(64) << 20;
    static constexpr size_t kQueuedMessageOverhead = 320;

    // One received message; the bytes live for the delegate call only.
    struct Data {
        char* bytes = nullptr;
        ssize_t len = 0;
        ssize_t issued = 0;
        bool isBinary = false;
    };

    // Called on the main thread. After a failed connection or a lost one,
    // onError comes first, then onClose; a socket reports onClose once.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    WebSocket();
    // Nothing reaches the delegate afterwards. An open connection is closed
    // (status 1001) on the network thread; one still connecting is closed
    // once it opens, or ends with its time-out; one the network thread has
    // not started yet is never made. Returns at once.
    virtual ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting; false (with onError and onClose queued) for a URL
    // that cannot be used, a protocol text the handshake cannot carry, for
    // "wss://" a CA file (resolved like any resource) that cannot be read,
    // or a network thread that cannot be started. A connection that cannot
    // be made later (no socket left, refused, timed out) reports the same.
    // A second init on the same socket does nothing and gives false.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr,
              const std::string& caFilePath = "");

    // Queued for the connection; dropped unless the socket is open.
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);
    // Starts the closing handshake; onClose follows when it ends. A
    // connection the network thread has not started yet is never made.
    void closeAsync();
    // Same as closeAsync: the main loop never waits for the network.
    void close() { closeAsync(); }

    State getReadyState() const { return _state; }
    const std::string& getUrl() const { return _url; }
    // The subprotocol the server accepted; empty before the handshake
    // completed or when it accepted none.
    const std::string& getProtocol() const { return _protocol; }
    const std::string& getCaFilePath() const { return _caFilePath; }

private:
    struct Session;
    void sendFrame(std::string message, bool binary);
    void fail(ErrorCode code);
    // A connection that could not be made: the log line, then fail.
    void failConnecting(const std::string& cause, ErrorCode code = ErrorCode::CONNECTION_FAILURE);
    void closed();

    State _state = State::CLOSED;
    std::string _url;
    std::string _protocol;
    std::string _caFilePath;
    Delegate* _delegate = nullptr;
    // Shared with the connection's handlers on the network thread.
    std::shared_ptr<Session> _session;
    MainThreadDelivery<WebSocket> _delivery;
};

} // namespace cc::network
