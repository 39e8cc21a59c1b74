#include "network/WebSocket.h"

#define ASIO_STANDALONE
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <thread>
#include <utility>

namespace cc::network {

namespace {

using Client = websocketpp::client<websocketpp::config::asio_client>;

bool isTimeout(const std::error_code& ec)
{
    return ec == websocketpp::error::make_error_code(websocketpp::error::open_handshake_timeout) ||
           ec == websocketpp::transport::error::make_error_code(websocketpp::transport::error::timeout);
}

} // namespace

// The connection side: the endpoint, its one connection and the thread that
// runs them. Everything here but the constructor and stop() runs on that thread.
struct WebSocket::Connection {
    Client client;
    Client::connection_ptr connection;
    std::thread thread;

    Connection()
    {
        client.clear_access_channels(websocketpp::log::alevel::all);
        client.clear_error_channels(websocketpp::log::elevel::all);
    }

    // Main thread: runs `work` on the connection thread.
    template <class Work>
    void post(Work work)
    {
        asio::post(client.get_io_service(), std::move(work));
    }

    // Main thread: sends a closing frame when the connection is open, stops
    // the endpoint and joins the thread.
    void stop()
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
};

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

    auto connection = std::make_unique<Connection>();
    std::error_code ec;
    connection->client.init_asio(ec);
    if (!ec)
        connection->connection = connection->client.get_connection(url, ec);
    if (!ec && protocols) {
        for (const auto& protocol : *protocols) {
            connection->connection->add_subprotocol(protocol, ec);
            if (ec)
                break;
        }
    }
    if (ec) {
        _delivery.post([](WebSocket& socket) { socket.fail(ErrorCode::CONNECTION_FAILURE); });
        return false;
    }

    // Handlers reach the connection through its handle: a connection that
    // held itself would never close its socket.
    Client* client = &connection->client;
    Client::connection_ptr con = connection->connection;
    con->set_open_handler([this, client](websocketpp::connection_hdl hdl) {
        // The client side learns the accepted protocol from the answer only.
        std::string protocol = client->get_con_from_hdl(hdl)->get_response_header("Sec-WebSocket-Protocol");
        _delivery.post([protocol = std::move(protocol)](WebSocket& socket) {
            if (socket._state != State::CONNECTING)
                return;
            socket._protocol = protocol;
            socket._state = State::OPEN;
            socket._delegate->onOpen(&socket);
        });
    });
    con->set_message_handler([this](websocketpp::connection_hdl, Client::message_ptr message) {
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
    con->set_fail_handler([this, client](websocketpp::connection_hdl hdl) {
        const std::error_code ec = client->get_con_from_hdl(hdl)->get_ec();
        const ErrorCode code = isTimeout(ec) ? ErrorCode::TIME_OUT : ErrorCode::CONNECTION_FAILURE;
        _delivery.post([code](WebSocket& socket) { socket.fail(code); });
    });
    connection->client.connect(con);
    connection->thread = std::thread([client] {
        try {
            client->run();
        } catch (...) {
            // A handler threw: the connection is gone; the socket stays as
            // its last report left it.
        }
    });
    _connection = std::move(connection);
    return true;
}

void WebSocket::send(const std::string& message)
{
    if (_state != State::OPEN || !_connection)
        return;
    _connection->post([con = _connection->connection, message] {
        con->send(message, websocketpp::frame::opcode::text);
    });
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    if (_state != State::OPEN || !_connection || (!binaryMsg && len > 0))
        return;
    std::string message(reinterpret_cast<const char*>(binaryMsg), len);
    _connection->post([con = _connection->connection, message = std::move(message)] {
        con->send(message, websocketpp::frame::opcode::binary);
    });
}

void WebSocket::closeAsync()
{
    if (!_connection || (_state != State::OPEN && _state != State::CONNECTING))
        return;
    _state = State::CLOSING;
    _connection->post([con = _connection->connection] {
        std::error_code ignored;
        con->close(websocketpp::close::status::normal, "", ignored);
    });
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
