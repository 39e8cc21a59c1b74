// The engine's WebSocket client on websocketpp (asio transport). Real: the
// opening handshake with subprotocols, text and binary frames of any bytes,
// the closing handshake, connection errors; each socket runs its connection
// on a thread of its own and reports to its delegate on the main thread
// through the scheduler's main-thread queue. No call waits for the network.
// "wss://" runs the same connection over TLS: the server's certificate is
// checked against the CA file given to init (else the system's trust store)
// and against the URL's host; a failed check is an error event with a log line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "network/MainThreadDelivery.h"

namespace cc::network {

class WebSocket {
public:
    enum class State { CONNECTING, OPEN, CLOSING, CLOSED };
    enum class ErrorCode { TIME_OUT, CONNECTION_FAILURE, UNKNOWN };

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
    // Stops the connection thread and joins it: nothing reaches the delegate
    // afterwards. An open connection is dropped without the closing handshake.
    virtual ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting; false (with onError and onClose queued) for a URL
    // that cannot be used, a protocol text the handshake cannot carry or, for
    // "wss://", a CA file (resolved like any resource) that cannot be read.
    // A second init on the same socket does nothing and gives false.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr,
              const std::string& caFilePath = "");

    // Queued for the connection; dropped unless the socket is open.
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);
    // Starts the closing handshake; onClose follows when it ends.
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
    struct Connection;
    template <class Client>
    struct Endpoint;
    template <class Client>
    std::unique_ptr<Connection> connect(const std::vector<std::string>* protocols, const std::string& caFile);
    void fail(ErrorCode code);
    void closed();

    State _state = State::CLOSED;
    std::string _url;
    std::string _protocol;
    std::string _caFilePath;
    Delegate* _delegate = nullptr;
    std::unique_ptr<Connection> _connection;
    MainThreadDelivery<WebSocket> _delivery;
};

} // namespace cc::network
