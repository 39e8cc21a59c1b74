#include "network/WebSocket.h"

#define ASIO_STANDALONE
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include <asio/executor_work_guard.hpp>
#include <asio/ssl/host_name_verification.hpp>
#include <openssl/x509.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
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

// What the handshake can offer: a non-empty HTTP token.
bool isProtocolText(const std::string& text)
{
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        return websocketpp::http::is_not_token_char(static_cast<unsigned char>(c));
    });
}

// The one network thread: one event loop runs every socket's connection,
// through one plain and one TLS client endpoint, both touched on that thread
// only. Made with the first socket and never freed, since a socket may be
// destroyed after the program's statics; the thread is joined at exit.
class NetworkLoop {
public:
    // The loop with its thread running; null when the thread cannot be
    // started (a later call tries again) or the program is ending.
    static NetworkLoop* running()
    {
        static NetworkLoop* const loop = new NetworkLoop();
        // Stops the thread before the libraries' own clean-up at exit.
        static const struct Stopper {
            ~Stopper() { loop->stop(); }
        } stopper;
        static_cast<void>(stopper);
        return loop->start() ? loop : nullptr;
    }

    template <class Work>
    void post(Work work)
    {
        asio::post(_context, std::move(work));
    }

    template <class Client>
    Client& client();

    // Makes the TLS context of the connection being created: the endpoint
    // asks for it while the connection is made, with no way to tell whose.
    std::function<std::shared_ptr<asio::ssl::context>()> tlsContextOfNext;

private:
    NetworkLoop() : _work(asio::make_work_guard(_context))
    {
        setUp(_plain);
        setUp(_tls);
        _tls.set_tls_init_handler([this](websocketpp::connection_hdl) {
            return tlsContextOfNext ? tlsContextOfNext() : nullptr;
        });
    }

    template <class Client>
    void setUp(Client& client)
    {
        client.clear_access_channels(websocketpp::log::alevel::all);
        client.clear_error_channels(websocketpp::log::elevel::all);
        client.init_asio(&_context);
        client.set_max_message_size(WebSocket::kMaxMessageBytes);
    }

    bool start()
    {
        if (_thread.joinable())
            return true;
        if (_stopped)
            return false;
        try {
            _thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void run()
    {
        for (;;) {
            try {
                _context.run();
                return;
            } catch (...) {
                // A handler threw: its connection is gone, the others go on.
            }
        }
    }

    void stop()
    {
        _stopped = true;
        _context.stop();
        if (_thread.joinable())
            _thread.join();
    }

    asio::io_context _context;
    asio::executor_work_guard<asio::io_context::executor_type> _work;
    PlainClient _plain;
    TlsClient _tls;
    std::thread _thread;
    bool _stopped = false;
};

template <>
PlainClient& NetworkLoop::client<PlainClient>()
{
    return _plain;
}

template <>
TlsClient& NetworkLoop::client<TlsClient>()
{
    return _tls;
}

// The TLS context of one secure connection: the peer verified against the CA
// file, or the system's trust store, and against the host the URL names. Why
// a certificate was refused goes to `refusal`, which outlives the handshake.
std::shared_ptr<SslContext> makeTlsContext(std::string& refusal, const std::string& caFile, const std::string& host)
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
        refusal = "the trusted certificates could not be loaded: " + ec.message();
    context->set_verify_mode(asio::ssl::verify_peer);
    context->set_verify_callback([&refusal, host](bool preverified, asio::ssl::verify_context& verify) {
        if (!preverified) {
            if (refusal.empty())
                refusal = X509_verify_cert_error_string(X509_STORE_CTX_get_error(verify.native_handle()));
            return false;
        }
        if (!asio::ssl::host_name_verification(host)(true, verify)) {
            refusal = "it is not issued to " + host;
            return false;
        }
        return true;
    });
    return context;
}

} // namespace

// One socket's connection as both threads see it. The socket is reached under
// the lock, so a report is queued whole or not at all once the socket goes;
// everything else belongs to the network thread. The connection's handlers
// hold the session, the session only a handle of the connection.
struct WebSocket::Session : std::enable_shared_from_this<WebSocket::Session> {
    Session(WebSocket* owner, bool isSecure) : socket(owner), secure(isSecure) {}

    // Any thread: `work(WebSocket&)` runs on the main thread if the socket
    // still exists then.
    template <class Work>
    void report(Work work)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (socket)
            socket->_delivery.post(std::move(work));
    }

    // Main thread, from the socket's destructor: nothing is reported after.
    void cut()
    {
        std::lock_guard<std::mutex> lock(mutex);
        socket = nullptr;
    }

    // Network thread: `use(connection)` while the connection exists.
    template <class Use>
    void withConnection(NetworkLoop& loop, Use use)
    {
        std::error_code ec;
        if (secure) {
            if (auto con = loop.client<TlsClient>().get_con_from_hdl(handle, ec))
                use(*con);
        } else if (auto con = loop.client<PlainClient>().get_con_from_hdl(handle, ec)) {
            use(*con);
        }
    }

    // Network thread: closes an open connection; one still connecting is
    // closed when it opens.
    template <class Connection>
    void closeWith(Connection& con, websocketpp::close::status::value status)
    {
        closeStatus = status;
        std::error_code ignored;
        if (con.get_state() == websocketpp::session::state::open)
            con.close(status, "", ignored);
    }

    template <class Client>
    void connect(NetworkLoop& loop, const std::string& url, const std::vector<std::string>& protocols,
                 const std::string& caFile);

    std::mutex mutex;
    WebSocket* socket;
    const bool secure;
    websocketpp::connection_hdl handle;
    // Why the server's certificate was refused; empty when it was not.
    std::string refusal;
    // Set when the socket asked to close (normal) or went (going away).
    websocketpp::close::status::value closeStatus = websocketpp::close::status::blank;
};

template <class Client>
void WebSocket::Session::connect(NetworkLoop& loop, const std::string& url, const std::vector<std::string>& protocols,
                                 const std::string& caFile)
{
    Client& client = loop.client<Client>();
    auto self = shared_from_this();
    if constexpr (std::is_same_v<Client, TlsClient>) {
        loop.tlsContextOfNext = [self, caFile, host = websocketpp::uri(url).get_host()] {
            return makeTlsContext(self->refusal, caFile, host);
        };
    }
    std::error_code ec;
    typename Client::connection_ptr con = client.get_connection(url, ec);
    loop.tlsContextOfNext = nullptr;
    for (size_t i = 0; !ec && i < protocols.size(); ++i)
        con->add_subprotocol(protocols[i], ec);
    if (ec) {
        report([](WebSocket& socket) { socket.fail(ErrorCode::CONNECTION_FAILURE); });
        return;
    }
    handle = con->get_handle();
    Client* endpoint = &client;
    con->set_open_handler([self, endpoint](websocketpp::connection_hdl hdl) {
        auto opened = endpoint->get_con_from_hdl(hdl);
        if (self->closeStatus != websocketpp::close::status::blank) {
            self->closeWith(*opened, self->closeStatus);
            return;
        }
        // The client side learns the accepted protocol from the answer only.
        std::string protocol = opened->get_response_header("Sec-WebSocket-Protocol");
        self->report([protocol = std::move(protocol)](WebSocket& socket) {
            if (socket._state != State::CONNECTING)
                return;
            socket._protocol = protocol;
            socket._state = State::OPEN;
            socket._delegate->onOpen(&socket);
        });
    });
    con->set_message_handler([self](websocketpp::connection_hdl, typename Client::message_ptr message) {
        const bool binary = message->get_opcode() == websocketpp::frame::opcode::binary;
        self->report([payload = std::move(message->get_raw_payload()), binary](WebSocket& socket) mutable {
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
    con->set_close_handler([self, endpoint](websocketpp::connection_hdl hdl) {
        // A connection lost or timed out, or closed by this side for a
        // message past the cap, did not end as asked: error, then close.
        auto ended = endpoint->get_con_from_hdl(hdl);
        const bool lost = ended->get_ec() ||
                          ended->get_local_close_code() == websocketpp::close::status::message_too_big;
        self->report([lost](WebSocket& socket) {
            if (lost)
                socket.fail(ErrorCode::UNKNOWN);
            else
                socket.closed();
        });
    });
    con->set_fail_handler([self, endpoint](websocketpp::connection_hdl hdl) {
        auto failed = endpoint->get_con_from_hdl(hdl);
        const std::error_code failure = failed->get_ec();
        const ErrorCode code = isTimeout(failure) ? ErrorCode::TIME_OUT : ErrorCode::CONNECTION_FAILURE;
        std::string reason;
        if (std::is_same_v<Client, TlsClient>) {
            const std::error_code transport = failed->get_transport_ec();
            if (!self->refusal.empty())
                reason = "certificate refused: " + self->refusal;
            else if (transport && transport != failure)
                reason = failure.message() + ": " + transport.message();
            else
                reason = failure.message();
        }
        self->report([code, reason = std::move(reason)](WebSocket& socket) {
            if (!reason.empty() && socket._state == State::CONNECTING)
                log("WebSocket: cannot connect to %s: %s", socket._url.c_str(), reason.c_str());
            socket.fail(code);
        });
    });
    client.connect(con);
}

WebSocket::WebSocket() : _delivery(this) {}

WebSocket::~WebSocket()
{
    _delivery.detach();
    if (!_session)
        return;
    _session->cut();
    if (NetworkLoop* loop = NetworkLoop::running()) {
        loop->post([loop, session = std::move(_session)] {
            session->withConnection(*loop, [&](auto& con) { session->closeWith(con, websocketpp::close::status::going_away); });
        });
    }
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

    const bool secure = isSecure(url);
    bool usable = websocketpp::uri(url).get_valid();
    std::vector<std::string> offered = protocols ? *protocols : std::vector<std::string>();
    usable = usable && std::all_of(offered.begin(), offered.end(), isProtocolText);
    std::string caFile;
    if (usable && secure && !caFilePath.empty()) {
        FileUtils* files = FileUtils::getInstance();
        if (files->isFileExist(caFilePath))
            caFile = files->fullPathForFilename(caFilePath);
        else
            log("WebSocket: cannot connect to %s: the CA file \"%s\" cannot be read", url.c_str(), caFilePath.c_str());
        usable = !caFile.empty();
    }
    NetworkLoop* loop = usable ? NetworkLoop::running() : nullptr;
    if (!loop) {
        _delivery.post([](WebSocket& socket) { socket.fail(ErrorCode::CONNECTION_FAILURE); });
        return false;
    }
    _session = std::make_shared<Session>(this, secure);
    loop->post([loop, session = _session, url, offered = std::move(offered), caFile] {
        try {
            if (session->secure)
                session->connect<TlsClient>(*loop, url, offered, caFile);
            else
                session->connect<PlainClient>(*loop, url, offered, caFile);
        } catch (const std::exception&) {
            loop->tlsContextOfNext = nullptr;
            // No memory for the connection: reported like any that fails.
            session->report([](WebSocket& socket) { socket.fail(ErrorCode::CONNECTION_FAILURE); });
        }
    });
    return true;
}

void WebSocket::send(const std::string& message)
{
    if (_state != State::OPEN || !_session)
        return;
    sendFrame(message, false);
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    if (_state != State::OPEN || !_session || (!binaryMsg && len > 0))
        return;
    sendFrame(std::string(reinterpret_cast<const char*>(binaryMsg), len), true);
}

void WebSocket::sendFrame(std::string message, bool binary)
{
    NetworkLoop* loop = NetworkLoop::running();
    if (!loop)
        return;
    loop->post([loop, session = _session, message = std::move(message), binary] {
        session->withConnection(*loop, [&](auto& con) {
            // Refused only when the connection is no longer open.
            con.send(message, binary ? websocketpp::frame::opcode::binary : websocketpp::frame::opcode::text);
        });
    });
}

void WebSocket::closeAsync()
{
    if (!_session || (_state != State::OPEN && _state != State::CONNECTING))
        return;
    _state = State::CLOSING;
    if (NetworkLoop* loop = NetworkLoop::running()) {
        loop->post([loop, session = _session] {
            session->withConnection(*loop, [&](auto& con) { session->closeWith(con, websocketpp::close::status::normal); });
        });
    }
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
