#include "network_servers.h"

#define ASIO_STANDALONE
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
    void start(std::atomic<int>& received, std::atomic<int>& closed)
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
    impl->start(_received, _closed);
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
    impl->start(_received, _closed);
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
    server.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        response.set_content("late", "text/plain");
    });
    server.Get("/data.json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{\"a\":1}", "application/json");
    });
    server.Get("/bytes", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string("\x00\x01\xff", 3), "application/octet-stream");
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
}

HttpServer::~HttpServer()
{
    _impl->server.stop();
    _impl->thread.join();
}

std::string HttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_impl->port) + path;
}

int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace nettest
