#include "network/WebSocket.h"

#define ASIO_STANDALONE
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include <asio/ssl/host_name_verification.hpp>
#include <openssl/x509.h>

#include <thread>
#include <utility>

#include "platform/FileUtils.h"

namespace cc::network {

namespace {

using PlainClient = websocketpp::client<websocketpp::config::asio_client>;
using TlsClient = websocketpp::client<websocketpp::config::asio_tls_client>;
using SslContext = asio::ssl::context;

bool isTimeout(const std::error_code& ec)
{
    return ec == websocketpp::error::make_error_code(websocketpp::error::open_handshake_timeout) ||
           ec == websocketpp::transport::error::make_error_code(websocketpp::transport::error::timeout);
}

bool isSecure(const std::string& url) { return url.compare(0, 6, "wss://") == 0; }

} // namespace

// The connection side, whatever its transport: its thread, and the work the
// main thread hands it. Everything but post() and stop() runs on that thread.
struct WebSocket::Connection {
    std::thread thread;

    virtual ~Connection() = default;
    virtual void send(std::string message, bool binary) = 0;
    virtual void close() = 0;
    // Main thread: sends a closing frame when the connection is open, stops
    // the endpoint and joins the thread.
    virtual void stop() = 0;
};

// One endpoint with its one connection, plain or over TLS.
template <class Client>
struct WebSocket::Endpoint final : WebSocket::Connection {
    Client client;
    typename Client::connection_ptr connection;
    // Why the server's certificate was refused; empty when it was not.
    std::string refusal;

    Endpoint()
    {
        client.clear_access_channels(websocketpp::log::alevel::all);
        client.clear_error_channels(websocketpp::log::elevel::all);
    }

    template <class Work>
    void post(Work work)
    {
        asio::post(client.get_io_service(), std::move(work));
    }

    void send(std::string message, bool binary) override
    {
        post([con = connection, message = std::move(message), binary] {
            con->send(message, binary ? websocketpp::frame::opcode::binary : websocketpp::frame::opcode::text);
        });
    }

    void close() override
    {
        post([con = connection] {
            std::error_code ignored;
            con->close(websocketpp::close::status::normal, "", ignored);
        });
    }

    void stop() override
    {
        if (!thread.joinable())
            return;
        post([this] {
            std::error_code ignored;
            if (connection && connection->get_state() == websocketpp::session::state::open)
                connection->close(websocketpp::close::status::going_away, "", ignored);
            client.stop();
        });
        thread.join();
    }

    // Connection thread: why the connection failed, in words.
    std::string failure() const
    {
        if (!refusal.empty())
            return "certificate refused: " + refusal;
        const std::error_code ec = connection->get_ec();
        const std::error_code transport = connection->get_transport_ec();
        return transport && transport != ec ? ec.message() + ": " + transport.message() : ec.message();
    }
};

namespace {

// The TLS context of one secure connection: the peer verified against the CA
// file, or the system's trust store, and against the host the URL names.
template <class Endpoint>
std::shared_ptr<SslContext> makeTlsContext(Endpoint& endpoint, const std::string& caFile, const std::string& host)
{
    auto context = std::make_shared<SslContext>(SslContext::tls_client);
    context->set_options(SslContext::default_workarounds | SslContext::no_sslv2 | SslContext::no_sslv3 |
                         SslContext::no_tlsv1 | SslContext::no_tlsv1_1);
    std::error_code ec;
    if (caFile.empty())
        context->set_default_verify_paths(ec);
    else
        context->load_verify_file(caFile, ec);
    if (ec)
        endpoint.refusal = "the trusted certificates could not be loaded: " + ec.message();
    context->set_verify_mode(asio::ssl::verify_peer);
    context->set_verify_callback([&endpoint, host](bool preverified, asio::ssl::verify_context& verify) {
        if (!preverified) {
            if (endpoint.refusal.empty())
                endpoint.refusal = X509_verify_cert_error_string(X509_STORE_CTX_get_error(verify.native_handle()));
            return false;
        }
        if (!asio::ssl::host_name_verification(host)(true, verify)) {
            endpoint.refusal = "it is not issued to " + host;
            return false;
        }
        return true;
    });
    return context;
}

} // namespace

WebSocket::WebSocket() : _delivery(this) {}

WebSocket::~WebSocket()
{
    _delivery.detach();
    if (_connection)
        _connection->stop();
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols,
                     const std::string& caFilePath)
{
    if (_delegate)
        return false;
    _delegate = &delegate;
    _url = url;
    _caFilePath = caFilePath;
    _state = State::CONNECTING;

    std::unique_ptr<Connection> connection;
    if (!isSecure(url)) {
        connection = connect<PlainClient>(protocols, "");
    } else {
        std::string caFile;
        if (!caFilePath.empty()) {
            FileUtils* files = FileUtils::getInstance();
            if (files->isFileExist(caFilePath))
                caFile = files->fullPathForFilename(caFilePath);
            else
                log("WebSocket: cannot connect to %s: the CA file \"%s\" cannot be read", url.c_str(),
                    caFilePath.c_str());
        }
        if (caFilePath.empty() || !caFile.empty())
            connection = connect<TlsClient>(protocols, caFile);
    }
    if (!connection) {
        _delivery.post([](WebSocket& socket) { socket.fail(ErrorCode::CONNECTION_FAILURE); });
        return false;
    }
    _connection = std::move(connection);
    return true;
}

template <class Client>
std::unique_ptr<WebSocket::Connection> WebSocket::connect(const std::vector<std::string>* protocols,
                                                          const std::string& caFile)
{
    auto endpoint = std::make_unique<Endpoint<Client>>();
    Endpoint<Client>* self = endpoint.get();
    if constexpr (std::is_same_v<Client, TlsClient>) {
        endpoint->client.set_tls_init_handler([self, caFile, host = websocketpp::uri(_url).get_host()](
                                                  websocketpp::connection_hdl) {
            return makeTlsContext(*self, caFile, host);
        });
    }
    std::error_code ec;
    endpoint->client.init_asio(ec);
    if (!ec)
        endpoint->connection = endpoint->client.get_connection(_url, ec);
    if (!ec && protocols) {
        for (const auto& protocol : *protocols) {
            endpoint->connection->add_subprotocol(protocol, ec);
            if (ec)
                break;
        }
    }
    if (ec)
        return nullptr;

    // Handlers reach the connection through its handle: a connection that
    // held itself would never close its socket.
    auto con = endpoint->connection;
    con->set_open_handler([this, self](websocketpp::connection_hdl hdl) {
        // The client side learns the accepted protocol from the answer only.
        std::string protocol = self->client.get_con_from_hdl(hdl)->get_response_header("Sec-WebSocket-Protocol");
        _delivery.post([protocol = std::move(protocol)](WebSocket& socket) {
            if (socket._state != State::CONNECTING)
                return;
            socket._protocol = protocol;
            socket._state = State::OPEN;
            socket._delegate->onOpen(&socket);
        });
    });
    con->set_message_handler([this](websocketpp::connection_hdl, typename Client::message_ptr message) {
        const bool binary = message->get_opcode() == websocketpp::frame::opcode::binary;
        _delivery.post([payload = std::move(message->get_raw_payload()), binary](WebSocket& socket) mutable {
            if (socket._state != State::OPEN)
                return;
            Data data;
            data.bytes = payload.data();
            data.len = ssize_t(payload.size());
            data.issued = data.len;
            data.isBinary = binary;
            socket._delegate->onMessage(&socket, data);
        });
    });
    con->set_close_handler([this](websocketpp::connection_hdl) {
        _delivery.post([](WebSocket& socket) { socket.closed(); });
    });
    con->set_fail_handler([this, self](websocketpp::connection_hdl) {
        const std::error_code ec = self->connection->get_ec();
        const ErrorCode code = isTimeout(ec) ? ErrorCode::TIME_OUT : ErrorCode::CONNECTION_FAILURE;
        std::string reason = std::is_same_v<Client, TlsClient> ? self->failure() : std::string();
        _delivery.post([code, reason = std::move(reason)](WebSocket& socket) {
            if (!reason.empty() && socket._state == State::CONNECTING)
                log("WebSocket: cannot connect to %s: %s", socket._url.c_str(), reason.c_str());
            socket.fail(code);
        });
    });
    endpoint->client.connect(con);
    endpoint->thread = std::thread([self] {
        try {
            self->client.run();
        } catch (...) {
            // A handler threw: the connection is gone; the socket stays as
            // its last report left it.
        }
    });
    return endpoint;
}

void WebSocket::send(const std::string& message)
{
    if (_state != State::OPEN || !_connection)
        return;
    _connection->send(message, false);
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    if (_state != State::OPEN || !_connection || (!binaryMsg && len > 0))
        return;
    _connection->send(std::string(reinterpret_cast<const char*>(binaryMsg), len), true);
}

void WebSocket::closeAsync()
{
    if (!_connection || (_state != State::OPEN && _state != State::CONNECTING))
        return;
    _state = State::CLOSING;
    _connection->close();
}

void WebSocket::fail(ErrorCode code)
{
    if (_state == State::CLOSED)
        return;  // already reported
    const bool wanted = _state == State::CLOSING;
    _state = State::CLOSED;
    if (!wanted) {
        // The delegate may destroy this socket.
        const auto alive = _delivery.watch();
        _delegate->onError(this, code);
        if (!*alive)
            return;
    }
    _delegate->onClose(this);
}

void WebSocket::closed()
{
    if (_state == State::CLOSED)
        return;
    _state = State::CLOSED;
    _delegate->onClose(this);
}

} // namespace cc::network
