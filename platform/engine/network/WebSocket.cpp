#include "network/WebSocket.h"

#define ASIO_STANDALONE
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include <asio/executor_work_guard.hpp>
#include <asio/ssl/host_name_verification.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "network/TransferFailure.h"
#include "platform/FileUtils.h"

namespace cc::network {

namespace {

using PlainClient = websocketpp::client<websocketpp::config::asio_client>;
using TlsClient = websocketpp::client<websocketpp::config::asio_tls_client>;
using SslContext = asio::ssl::context;
using Message = websocketpp::config::asio_client::message_type;
static_assert(std::is_same_v<Message, websocketpp::config::asio_tls_client::message_type>,
              "one pong maker serves both kinds of connection");

// How often a pong owed for the latest ping looks again whether the pong
// before it has been written.
constexpr long kPongRetryMilliseconds = 20;

bool isTlsHandshakeTimeout(const std::error_code& ec)
{
    namespace socket = websocketpp::transport::asio::socket;
    return ec == socket::make_error_code(socket::error::tls_handshake_timeout);
}

bool isTimeout(const std::error_code& ec)
{
    return ec == websocketpp::error::make_error_code(websocketpp::error::open_handshake_timeout) ||
           ec == websocketpp::transport::error::make_error_code(websocketpp::transport::error::timeout) ||
           isTlsHandshakeTimeout(ec);
}

bool isSecure(const std::string& url) { return url.compare(0, 6, "wss://") == 0; }

// Why a connection could not be made, in the words of a log line: refused,
// unreachable, timed out, the handshake refused, or the library's own text.
template <class Connection>
std::string causeOf(Connection& con)
{
    const std::error_code failure = con.get_ec();
    const std::error_code transport = con.get_transport_ec();
    if (failure == websocketpp::error::make_error_code(websocketpp::error::open_handshake_timeout))
        return "the opening handshake timed out";
    if (isTlsHandshakeTimeout(failure) || isTlsHandshakeTimeout(transport))
        return "the TLS handshake timed out";
    if (isTimeout(failure))
        return "timed out connecting";
    // asio's errors are of its own category, not the standard library's.
    for (const std::error_code& ec : {transport, failure}) {
        if (ec == asio::error::connection_refused || ec == std::errc::connection_refused)
            return "connection refused";
        if (ec == asio::error::host_unreachable || ec == asio::error::network_unreachable ||
            ec == std::errc::host_unreachable || ec == std::errc::network_unreachable)
            return "unreachable";
        if (ec == asio::error::timed_out || ec == std::errc::timed_out)
            return "timed out connecting";
    }
    const int status = con.get_response_code();
    if (status != 0 && status != int(websocketpp::http::status_code::switching_protocols))
        return "the server refused the handshake with HTTP status " + std::to_string(status);
    if (transport && transport != failure)
        return failure.message() + ": " + transport.message();
    return failure.message();
}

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
// destroyed after the program's statics; an exit handler stops the thread
// and drops every connection and TLS context before OpenSSL's clean-up.
class NetworkLoop {
public:
    // A trust source read into a TLS context: the system's store or a CA file.
    struct Trust {
        std::shared_ptr<SslContext> context;
        std::string loadError;  // why the certificates could not be read
    };

    // The loop with its thread running; null when the thread cannot be
    // started (a later call tries again) or the program is ending.
    static NetworkLoop* running()
    {
        static NetworkLoop* const loop = create();
        return loop->start() ? loop : nullptr;
    }

    template <class Work>
    void post(Work work)
    {
        asio::post(*_context, std::move(work));
    }

    template <class Client>
    Client& client();

    // Network thread: the context of connections that trust `caFile` (a full
    // path; empty for the system's store), read on first use and shared.
    const Trust& trust(const std::string& caFile);

    // Network thread: `out` made a pong of `payload`, masked as a client's.
    bool preparePong(const std::string& payload, const Message::ptr& out) { return !_framing.prepare_pong(payload, out); }

    // Network thread: `out` made a data frame of `payload`, masked as a
    // client's; the bytes are masked in place and moved, not copied. False
    // for a text that is not UTF-8, which the library would refuse too.
    bool prepareData(std::string& payload, bool binary, Message& out)
    {
        namespace frame = websocketpp::frame;
        const frame::opcode::value opcode = binary ? frame::opcode::binary : frame::opcode::text;
        if (!binary && !websocketpp::utf8_validator::validate(payload))
            return false;
        frame::masking_key_type key;
        key.i = _random();
        frame::byte_mask(payload.begin(), payload.end(), key);
        out.set_header(frame::prepare_header(frame::basic_header(opcode, payload.size(), true, true),
                                             frame::extended_header(payload.size(), key.i)));
        out.get_raw_payload().swap(payload);
        out.set_opcode(opcode);
        out.set_prepared(true);
        return true;
    }

    const Message::con_msg_man_type::ptr& messages() const { return _messages; }

    // The TLS context of the connection being created: the endpoint asks for
    // it while the connection is made, with no way to tell whose.
    std::shared_ptr<SslContext> nextTlsContext;

private:
    using Framing = websocketpp::processor::hybi13<websocketpp::config::asio_client>;

    NetworkLoop()
        : _context(std::in_place), _work(std::in_place, _context->get_executor()),
          _messages(std::make_shared<Message::con_msg_man_type>()), _framing(false, false, _messages, _random)
    {
        setUp(_plain);
        setUp(_tls);
        _tls.set_tls_init_handler([this](websocketpp::connection_hdl) { return nextTlsContext; });
    }

    static NetworkLoop* create()
    {
        // Exit handlers run in the reverse order of their registration, and
        // OpenSSL registers its clean-up when it is first set up: set it up
        // now, so that the handler registered below runs before it. The
        // error categories the thread may still use are made now for the
        // same reason (statics are destroyed like exit handlers).
        OPENSSL_init_ssl(0, nullptr);
        websocketpp::error::get_category();
        websocketpp::transport::error::get_category();
        websocketpp::transport::asio::error::get_category();
        websocketpp::transport::asio::socket::get_socket_category();
        websocketpp::processor::error::get_processor_category();
        static NetworkLoop* const loop = new NetworkLoop();
        std::atexit([] { loop->stop(); });
        return loop;
    }

    template <class Client>
    void setUp(Client& client)
    {
        client.clear_access_channels(websocketpp::log::alevel::all);
        client.clear_error_channels(websocketpp::log::elevel::all);
        client.init_asio(&*_context);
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
                _context->run();
                return;
            } catch (...) {
                // A handler threw: its connection is gone, the others go on.
            }
        }
    }

    // Main thread, at exit: joins the thread, then destroys every connection
    // still held by the event loop and the shared TLS contexts.
    void stop()
    {
        if (_stopped)
            return;
        _stopped = true;
        _context->stop();
        if (_thread.joinable())
            _thread.join();
        _work.reset();
        _context.reset();
        nextTlsContext.reset();
        _trusts.clear();
    }

    std::optional<asio::io_context> _context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> _work;
    PlainClient _plain;
    TlsClient _tls;
    std::map<std::string, Trust> _trusts;
    websocketpp::config::asio_client::rng_type _random;
    Message::con_msg_man_type::ptr _messages;
    Framing _framing;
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

const NetworkLoop::Trust& NetworkLoop::trust(const std::string& caFile)
{
    auto found = _trusts.find(caFile);
    if (found != _trusts.end())
        return found->second;
    Trust trust;
    trust.context = std::make_shared<SslContext>(SslContext::tls_client);
    trust.context->set_options(SslContext::default_workarounds | SslContext::no_sslv2 | SslContext::no_sslv3 |
                               SslContext::no_tlsv1 | SslContext::no_tlsv1_1);
    std::error_code ec;
    if (caFile.empty())
        trust.context->set_default_verify_paths(ec);
    else
        trust.context->load_verify_file(caFile, ec);
    if (ec)
        trust.loadError = "the trusted certificates could not be loaded: " + ec.message();
    trust.context->set_verify_mode(asio::ssl::verify_peer);
    return _trusts.emplace(caFile, std::move(trust)).first->second;
}

// Checks the peer of one secure connection against its trust and the host
// the URL names. Why a certificate was refused goes to `refusal`, which
// outlives the handshake.
void verifyPeer(asio::ssl::stream<asio::ip::tcp::socket>& stream, std::string& refusal, const std::string& host)
{
    stream.set_verify_callback([&refusal, host](bool preverified, asio::ssl::verify_context& verify) {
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
}

} // namespace

// One socket's connection as both threads see it. The socket is reached under
// the lock, so a report is queued whole or not at all once the socket goes;
// `abandoned` is set on the main thread; everything else belongs to the
// network thread. The connection's handlers hold the session, the session
// only a handle of the connection.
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
        abandoned = true;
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

    // Any thread: counts `cost` more against the bound on what the socket's
    // messages not written yet may cost; false, counting nothing, when it
    // does not fit.
    bool reserve(size_t cost)
    {
        size_t now = unwrittenCost.load(std::memory_order_relaxed);
        do {
            if (cost > kMaxQueuedBytes - now)
                return false;
        } while (!unwrittenCost.compare_exchange_weak(now, now + cost, std::memory_order_relaxed));
        return true;
    }
    void unreserve(size_t cost) { unwrittenCost.fetch_sub(cost, std::memory_order_relaxed); }

    // Any thread, once per socket: true for the first caller after the bound
    // was passed, which then ends the connection.
    bool firstToOverflow() { return !overflowed.exchange(true); }

    // Network thread: ends the connection of a peer that does not take what
    // is sent, at once (a closing frame would wait behind the queue); the
    // socket reports error, then close.
    template <class Connection>
    void overflow(Connection& con)
    {
        report([](WebSocket& socket) {
            log("WebSocket: %s: the peer does not take what is sent (more than %zu bytes waiting); closing",
                addressForLog(socket._url).c_str(), kMaxQueuedBytes);
        });
        con.terminate(websocketpp::error::make_error_code(websocketpp::error::send_queue_full));
    }

    // A frame handed to the connection, holding the cost reserved for it
    // until the connection lets it go (written, or dropped with the
    // connection).
    struct Unwritten {
        Unwritten(std::shared_ptr<Session> owner, const Message::con_msg_man_type::ptr& manager, size_t reserved)
            : message(manager), session(std::move(owner)), cost(reserved)
        {
        }
        ~Unwritten() { session->unreserve(cost); }
        Unwritten(const Unwritten&) = delete;
        Unwritten& operator=(const Unwritten&) = delete;

        Message message;
        const std::shared_ptr<Session> session;
        const size_t cost;
    };

    // Network thread: an empty frame that takes over `reserved`.
    Message::ptr frameHolding(NetworkLoop& loop, size_t reserved)
    {
        auto frame = std::make_shared<Unwritten>(shared_from_this(), loop.messages(), reserved);
        return Message::ptr(frame, &frame->message);
    }

    // Network thread: a ping's payload. The pong goes out at once, unless
    // the pong before it still waits to be written: then only the latest
    // ping is answered, once that one has gone.
    template <class Connection>
    void answerPing(NetworkLoop& loop, Connection& con, std::string payload)
    {
        owedPong = std::move(payload);
        if (!owesPong) {
            owesPong = true;
            payOwedPong(loop, con);
        }
    }

    template <class Connection>
    void payOwedPong(NetworkLoop& loop, Connection& con)
    {
        if (con.get_state() != websocketpp::session::state::open)
            return;
        if (!lastPong.expired()) {
            con.set_timer(kPongRetryMilliseconds, [self = shared_from_this(), &loop](const std::error_code& ec) {
                if (!ec)
                    self->withConnection(loop, [&](auto& later) { self->payOwedPong(loop, later); });
            });
            return;
        }
        owesPong = false;
        const size_t cost = owedPong.size() + kQueuedMessageOverhead;
        if (!reserve(cost)) {
            if (firstToOverflow())
                overflow(con);
            return;
        }
        Message::ptr pong = frameHolding(loop, cost);
        if (loop.preparePong(owedPong, pong) && !con.send(pong))
            lastPong = pong;
    }

    template <class Client>
    void connect(NetworkLoop& loop, const std::string& url, const std::vector<std::string>& protocols,
                 const std::string& caFile);

    std::mutex mutex;
    WebSocket* socket;
    const bool secure;
    // Closed or destroyed: a connection not started yet is not made.
    std::atomic<bool> abandoned{false};
    websocketpp::connection_hdl handle;
    // Why the server's certificate was refused; empty when it was not.
    std::string refusal;
    // Set when the socket asked to close (normal) or went (going away).
    websocketpp::close::status::value closeStatus = websocketpp::close::status::blank;
    // The last pong queued, alive until written; the payload of the latest
    // ping not answered yet.
    std::weak_ptr<Message> lastPong;
    std::string owedPong;
    bool owesPong = false;
    // What the socket's messages cost from their send until written: on
    // their way to the network thread, queued, or in the write in progress.
    std::atomic<size_t> unwrittenCost{0};
    std::atomic<bool> overflowed{false};
};

template <class Client>
void WebSocket::Session::connect(NetworkLoop& loop, const std::string& url, const std::vector<std::string>& protocols,
                                 const std::string& caFile)
{
    if (abandoned) {
        report([](WebSocket& socket) { socket.closed(); });
        return;
    }
    Client& client = loop.client<Client>();
    auto self = shared_from_this();
    if constexpr (std::is_same_v<Client, TlsClient>) {
        const NetworkLoop::Trust& trust = loop.trust(caFile);
        refusal = trust.loadError;
        loop.nextTlsContext = trust.context;
    }
    std::error_code ec;
    typename Client::connection_ptr con = client.get_connection(url, ec);
    loop.nextTlsContext = nullptr;
    for (size_t i = 0; !ec && i < protocols.size(); ++i)
        con->add_subprotocol(protocols[i], ec);
    if (ec) {
        report([cause = ec.message()](WebSocket& socket) { socket.failConnecting(cause); });
        return;
    }
    if constexpr (std::is_same_v<Client, TlsClient>)
        verifyPeer(con->get_socket(), refusal, websocketpp::uri(url).get_host());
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
    con->set_ping_handler([self, endpoint, &loop](websocketpp::connection_hdl hdl, std::string payload) {
        self->answerPing(loop, *endpoint->get_con_from_hdl(hdl), std::move(payload));
        return false;  // answered above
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
        const ErrorCode code = isTimeout(failed->get_ec()) ? ErrorCode::TIME_OUT : ErrorCode::CONNECTION_FAILURE;
        std::string cause = self->refusal.empty() ? causeOf(*failed) : "certificate refused: " + self->refusal;
        self->report([code, cause = std::move(cause)](WebSocket& socket) { socket.failConnecting(cause, code); });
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
    std::vector<std::string> offered = protocols ? *protocols : std::vector<std::string>();
    std::string unusable;
    std::string caFile;
    if (!websocketpp::uri(url).get_valid()) {
        unusable = "not a ws:// or wss:// URL";
    } else if (!std::all_of(offered.begin(), offered.end(), isProtocolText)) {
        unusable = "a protocol text the handshake cannot carry";
    } else if (secure && !caFilePath.empty()) {
        FileUtils* files = FileUtils::getInstance();
        if (files->isFileExist(caFilePath))
            caFile = files->fullPathForFilename(caFilePath);
        else
            unusable = "the CA file \"" + caFilePath + "\" cannot be read";
    }
    NetworkLoop* loop = unusable.empty() ? NetworkLoop::running() : nullptr;
    if (!loop) {
        if (unusable.empty())
            unusable = "no network thread could be started";
        // Logged now, reported in a later frame as any failure is.
        log("WebSocket: cannot connect to %s: %s", addressForLog(url).c_str(), unusable.c_str());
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
            loop->nextTlsContext = nullptr;
            // No memory for the connection: reported like any that fails.
            session->report([](WebSocket& socket) { socket.failConnecting("no memory for the connection"); });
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
    // Counted from here, so that sends faster than the network thread takes
    // them are bounded too; past the bound the connection ends.
    const size_t cost = message.size() + kQueuedMessageOverhead;
    if (_session->overflowed)
        return;  // the connection is ending
    if (!_session->reserve(cost)) {
        if (_session->firstToOverflow()) {
            loop->post([loop, session = _session] {
                session->withConnection(*loop, [&](auto& con) { session->overflow(con); });
            });
        }
        return;
    }
    loop->post([loop, session = _session, message = std::move(message), binary, cost]() mutable {
        Message::ptr frame = session->frameHolding(*loop, cost);
        session->withConnection(*loop, [&](auto& con) {
            // Dropped as the library drops it: a text that is not UTF-8.
            if (con.get_state() == websocketpp::session::state::open && loop->prepareData(message, binary, *frame))
                con.send(frame);
        });
    });
}

void WebSocket::closeAsync()
{
    if (!_session || (_state != State::OPEN && _state != State::CONNECTING))
        return;
    _state = State::CLOSING;
    _session->abandoned = true;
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

void WebSocket::failConnecting(const std::string& cause, ErrorCode code)
{
    if (_state == State::CONNECTING)
        log("WebSocket: cannot connect to %s: %s", addressForLog(_url).c_str(), cause.c_str());
    fail(code);
}

void WebSocket::closed()
{
    if (_state == State::CLOSED)
        return;
    _state = State::CLOSED;
    _delegate->onClose(this);
}

} // namespace cc::network
