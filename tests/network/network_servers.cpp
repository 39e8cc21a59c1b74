#include "network_servers.h"

#define ASIO_STANDALONE
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include <websocketpp/base64/base64.hpp>
#include <websocketpp/sha1/sha1.hpp>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <stdexcept>

namespace nettest {

using PlainServer = websocketpp::server<websocketpp::config::asio>;
using TlsServer = websocketpp::server<websocketpp::config::asio_tls>;

struct EchoServer::Impl {
    std::thread thread;
    int port = 0;
    bool secure = false;
    mutable std::mutex mutex;
    std::string offered;

    virtual ~Impl() = default;
    virtual void stop() = 0;
};

namespace {

template <class Server>
struct EchoImpl final : EchoServer::Impl {
    Server server;

    void stop() override { server.stop(); }

    // Handlers, listening and the thread: the same over either transport.
    void start(std::atomic<int>& received, std::atomic<int>& closed, std::atomic<int>& accepted)
    {
        server.clear_access_channels(websocketpp::log::alevel::all);
        server.clear_error_channels(websocketpp::log::elevel::all);
        server.init_asio();
        server.set_reuse_addr(true);
        server.set_validate_handler([this](websocketpp::connection_hdl hdl) {
            auto con = server.get_con_from_hdl(hdl);
            std::string joined;
            for (const auto& protocol : con->get_requested_subprotocols()) {
                joined += (joined.empty() ? "" : ",") + protocol;
                if (protocol == "chat")
                    con->select_subprotocol(protocol);
            }
            std::lock_guard<std::mutex> lock(mutex);
            offered = joined;
            return true;
        });
        server.set_http_handler([this](websocketpp::connection_hdl hdl) {
            auto con = server.get_con_from_hdl(hdl);
            con->set_body("plain answer");
            con->set_status(websocketpp::http::status_code::ok);
        });
        server.set_message_handler([this, &received](websocketpp::connection_hdl hdl,
                                                     typename Server::message_ptr message) {
            ++received;
            const bool text = message->get_opcode() == websocketpp::frame::opcode::text;
            if (text && message->get_payload() == "close-me") {
                server.close(hdl, websocketpp::close::status::normal, "bye");
                return;
            }
            if (text && message->get_payload().compare(0, 5, "send:") == 0) {
                std::string bytes(std::stoul(message->get_payload().substr(5)), '\0');
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = char(i % 251);
                server.send(hdl, bytes, websocketpp::frame::opcode::binary);
                return;
            }
            if (text && message->get_payload() == "zero-text") {
                server.send(hdl, std::string("x\0y", 3), websocketpp::frame::opcode::text);
                return;
            }
            server.send(hdl, message->get_payload(), message->get_opcode());
        });
        server.set_close_handler([&closed](websocketpp::connection_hdl) { ++closed; });
        server.set_tcp_pre_init_handler([&accepted](websocketpp::connection_hdl) { ++accepted; });
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        server.listen(endpoint);
        std::error_code ec;
        port = server.get_local_endpoint(ec).port();
        server.start_accept();
        thread = std::thread([this] { server.run(); });
    }
};

} // namespace

EchoServer::EchoServer()
{
    auto impl = std::make_unique<EchoImpl<PlainServer>>();
    impl->start(_received, _closed, _accepted);
    _impl = std::move(impl);
}

EchoServer::EchoServer(const std::string& certificateFile, const std::string& keyFile)
{
    auto impl = std::make_unique<EchoImpl<TlsServer>>();
    impl->secure = true;
    impl->server.set_tls_init_handler([certificateFile, keyFile](websocketpp::connection_hdl) {
        auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
        context->use_certificate_chain_file(certificateFile);
        context->use_private_key_file(keyFile, asio::ssl::context::pem);
        return context;
    });
    impl->start(_received, _closed, _accepted);
    _impl = std::move(impl);
}

EchoServer::~EchoServer()
{
    _impl->stop();
    _impl->thread.join();
}

std::string EchoServer::url(const std::string& host) const
{
    return std::string(_impl->secure ? "wss://" : "ws://") + host + ":" + std::to_string(_impl->port) + "/";
}

std::string EchoServer::lastOffered() const
{
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->offered;
}

struct HttpServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Answers of /held that may go, and the end of the server.
    std::mutex mutex;
    std::condition_variable released;
    int releases = 0;
    bool stopping = false;
};

HttpServer::HttpServer(bool keepAlive) : _impl(std::make_unique<Impl>())
{
    httplib::Server& server = _impl->server;
    auto echo = [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("X-Method", request.method);
        response.set_header("X-Custom", request.get_header_value("X-Custom"));
        response.set_content(request.body, "application/octet-stream");
    };
    server.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.headers.emplace("X-Dup", "one");
        response.headers.emplace("X-Dup", "two");
        response.set_content("hello", "text/plain");
    });
    server.Post("/echo", echo);
    server.Put("/echo", echo);
    server.Get("/echo", echo);
    server.Delete("/thing", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("gone", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("nope", "text/plain");
    });
    server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content("bad", "text/plain");
    });
    server.Get("/held", [impl = _impl.get()](const httplib::Request&, httplib::Response& response) {
        std::unique_lock<std::mutex> lock(impl->mutex);
        impl->released.wait(lock, [impl] { return impl->releases > 0 || impl->stopping; });
        if (impl->releases > 0)
            --impl->releases;
        response.set_content("late", "text/plain");
    });
    server.Get("/data.json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{\"a\":1}", "application/json");
    });
    server.Get("/bytes", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string("\x00\x01\xff", 3), "application/octet-stream");
    });
    server.Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        std::string bytes(std::stoul(request.matches[1]), '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % 251);
        response.set_content(bytes, "application/octet-stream");
    });
    // Answers go out at once, not after the peer's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    // A connection kept alive holds the server's stop for its keep-alive time.
    if (keepAlive)
        server.set_keep_alive_max_count(1000000).set_keep_alive_timeout(1);
    else
        server.set_keep_alive_max_count(1);
    server.set_logger([this](const httplib::Request&, const httplib::Response&) { ++_served; });
    _impl->port = server.bind_to_any_port("127.0.0.1");
    if (_impl->port <= 0)
        throw std::runtime_error("no port for the test HTTP server");
    _impl->thread = std::thread([this] { _impl->server.listen_after_bind(); });
    // A stop before the listening loop runs would be lost, and the join wait forever.
    while (!_impl->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer()
{
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        _impl->stopping = true;
    }
    _impl->released.notify_all();
    _impl->server.stop();
    _impl->thread.join();
}

std::string HttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_impl->port) + path;
}

void HttpServer::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        ++_impl->releases;
    }
    _impl->released.notify_all();
}

namespace {

// A socket bound to an ephemeral port of 127.0.0.1; the port goes to `port`.
int boundSocket(int& port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before listening, so that accepted sockets have it too.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Waits until `fd` is ready for `events`; false after `end`.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd entry{fd, events, 0};
    return ::poll(&entry, 1, int(left.count())) == 1;
}

} // namespace

int closedPort()
{
    int port = 0;
    ::close(boundSocket(port));
    return port;
}

SilentServer::SilentServer() : _fd(boundSocket(_port)) { ::listen(_fd, 1024); }

SilentServer::~SilentServer() { ::close(_fd); }

std::string SilentServer::url(const std::string& scheme) const
{
    return scheme + "://127.0.0.1:" + std::to_string(_port) + "/";
}

bool SilentServer::waitForClient(std::chrono::seconds limit) const
{
    return waitFor(_fd, POLLIN, std::chrono::steady_clock::now() + limit);
}

RawPeer::RawPeer() : _listener(boundSocket(_port, 4096)) { ::listen(_listener, 1); }

RawPeer::~RawPeer()
{
    if (_client >= 0)
        ::close(_client);
    ::close(_listener);
}

std::string RawPeer::url() const { return "ws://127.0.0.1:" + std::to_string(_port) + "/"; }

bool RawPeer::accept(std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    if (!waitFor(_listener, POLLIN, end))
        return false;
    _client = ::accept(_listener, nullptr, nullptr);
    if (_client < 0)
        return false;
    std::string request;
    char c;
    while (request.size() < 8192 && request.find("\r\n\r\n") == std::string::npos) {
        if (!read(&c, 1, end))
            return false;
        request += c;
    }
    const std::string field = "Sec-WebSocket-Key: ";
    const size_t at = request.find(field);
    if (at == std::string::npos)
        return false;
    const size_t from = at + field.size();
    const std::string key = request.substr(from, request.find("\r\n", from) - from) +
                            "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[20];
    websocketpp::sha1::calc(key.data(), key.size(), digest);
    return write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: " +
                 websocketpp::base64_encode(digest, sizeof digest) + "\r\n\r\n");
}

std::string RawPeer::frame(int opcode, const std::string& payload)
{
    std::string bytes(1, char(0x80 | opcode));
    const size_t length = payload.size();
    if (length < 126) {
        bytes += char(length);
    } else if (length < 65536) {
        bytes += char(126);
        bytes += char(length >> 8);
        bytes += char(length & 0xff);
    } else {
        bytes += char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += char((length >> shift) & 0xff);
    }
    return bytes + payload;
}

bool RawPeer::write(const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::send(_client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

bool RawPeer::read(char* into, size_t length, std::chrono::steady_clock::time_point end)
{
    for (size_t done = 0; done < length;) {
        if (!waitFor(_client, POLLIN, end))
            return false;
        const ssize_t got = ::recv(_client, into + done, length - done, 0);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool RawPeer::readFrame(int& opcode, std::string& payload, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    unsigned char head[2];
    if (!read(reinterpret_cast<char*>(head), 2, end))
        return false;
    opcode = head[0] & 0x0f;
    uint64_t length = head[1] & 0x7f;
    if (length >= 126) {
        unsigned char extended[8];
        const size_t size = length == 126 ? 2 : 8;
        if (!read(reinterpret_cast<char*>(extended), size, end))
            return false;
        length = 0;
        for (size_t i = 0; i < size; ++i)
            length = (length << 8) | extended[i];
    }
    char mask[4] = {0, 0, 0, 0};
    if ((head[1] & 0x80) && !read(mask, 4, end))
        return false;
    payload.resize(size_t(length));
    if (length > 0 && !read(&payload[0], payload.size(), end))
        return false;
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(payload[i] ^ mask[i % 4]);
    return true;
}

} // namespace nettest
