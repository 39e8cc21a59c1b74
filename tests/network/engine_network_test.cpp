// The engine's HTTP and WebSocket clients from C++: deliveries on the main
// thread, bytes kept exactly, requests copied when sent, sockets that go
// away mid-connection, the message cap, one network thread for every socket
// and sockets the process has no descriptor for.
#include "2d/Director.h"
#include "disk_gate.h"
#include "network/HttpClient.h"
#include "network/WebSocket.h"
#include "network_servers.h"
#include "pump_frames.h"
#include "socket_events.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using cc::network::HttpClient;
using cc::network::HttpRequest;
using cc::network::HttpResponse;
using cc::network::WebSocket;

using nettest::pumpUntil;

struct Received {
    int calls = 0;
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string headers;
    std::thread::id thread;
};

HttpRequest* makeRequest(HttpRequest::Type type, const std::string& url, Received* into)
{
    auto* request = new HttpRequest();
    request->setRequestType(type);
    request->setUrl(url);
    request->setResponseCallback([into](HttpClient*, HttpResponse* response) {
        ++into->calls;
        into->succeed = response->isSucceed();
        into->code = response->getResponseCode();
        into->body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        into->headers.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
        into->thread = std::this_thread::get_id();
    });
    return request;
}

TEST(HttpClientTest, DeliversOnTheMainThreadWithTheBytesAsSent)
{
    nettest::HttpServer server;
    Received received;
    HttpRequest* request = makeRequest(HttpRequest::Type::POST, server.url("/echo"), &received);
    const std::string body("a\0b\xff", 4);
    request->setRequestData(body.data(), body.size());
    request->setHeaders({"X-Custom: kept"});
    HttpClient::getInstance()->sendImmediate(request);
    // The request is copied: changing it now changes nothing in flight.
    request->setRequestData("other", 5);
    request->setUrl(server.url("/missing"));
    EXPECT_EQ(request->getReferenceCount(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return received.calls == 1; }));
    EXPECT_EQ(received.thread, std::this_thread::get_id());
    EXPECT_TRUE(received.succeed);
    EXPECT_EQ(received.code, 200);
    EXPECT_EQ(received.body, body);
    EXPECT_NE(received.headers.find("X-Custom: kept\r\n"), std::string::npos) << received.headers;
    EXPECT_EQ(received.headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << received.headers;
    EXPECT_EQ(request->getReferenceCount(), 1u);
    request->release();
}

TEST(HttpClientTest, ReportsServerErrorsRefusalsAndTimeOuts)
{
    nettest::HttpServer server;
    struct Case {
        std::string url;
        uint32_t timeout;
        bool succeed;
        long code;
    } cases[] = {
        {server.url("/missing"), 0, true, 404},
        {"http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/", 0, false, 0},
        // Answered only when the server goes: the 100 ms time-out ends it.
        {server.url("/held"), 100, false, 0},
    };
    for (const Case& c : cases) {
        Received received;
        HttpRequest* request = makeRequest(HttpRequest::Type::GET, c.url, &received);
        request->setTimeoutMilliseconds(c.timeout);
        HttpClient::getInstance()->send(request);
        ASSERT_TRUE(pumpUntil([&] { return received.calls == 1; })) << c.url;
        EXPECT_EQ(received.succeed, c.succeed) << c.url;
        EXPECT_EQ(received.code, c.code) << c.url;
        request->release();
    }
}

// The first answer is held until the second one has come.
TEST(HttpClientTest, SideBySideTransfersDoNotWaitForEachOther)
{
    nettest::HttpServer server;
    Received slow, quick;
    HttpRequest* slowRequest = makeRequest(HttpRequest::Type::GET, server.url("/held"), &slow);
    HttpRequest* quickRequest = makeRequest(HttpRequest::Type::GET, server.url("/hello"), &quick);
    HttpClient::getInstance()->send(slowRequest);
    HttpClient::getInstance()->send(quickRequest);
    ASSERT_TRUE(pumpUntil([&] { return quick.calls == 1; })) << "the quick answer waited for the held one";
    EXPECT_EQ(slow.calls, 0);
    server.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return slow.calls == 1; }));
    EXPECT_EQ(slow.body, "late");
    slowRequest->release();
    quickRequest->release();
}

TEST(WebSocketTest, SendsBothFrameKindsAndClosesCleanly)
{
    nettest::EchoServer server;
    SocketEvents recorder;
    WebSocket socket;
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    ASSERT_TRUE(socket.init(recorder, server.url()));
    EXPECT_FALSE(socket.init(recorder, server.url())) << "a second init";
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CONNECTING);
    socket.send("early");  // not open yet: dropped
    ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; }));
    socket.send("hi");
    const unsigned char bytes[] = {0, 'x', 0};
    socket.send(bytes, 3);
    ASSERT_TRUE(pumpUntil([&] { return server.messagesReceived() == 2 && recorder.events.size() >= 21; }));
    socket.closeAsync();
    ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; }));
    EXPECT_EQ(recorder.events, std::string("open;text:hi;binary:\0x\0;close;", 30));
}

// A socket destroyed while its handshake waits for the server goes at once,
// though the network thread is busy: it stands at the disk, reading another
// socket's CA file, until the test opens the gate. A destruction that waited
// for the thread, or for the connection's end, would return only when the
// gate's watchdog opened it. Nothing is reported afterwards.
TEST(WebSocketTest, DestroyedWhileConnectingReturnsAtOnceAndReportsNothing)
{
    nettest::SilentServer server;
    TempFolder folder;
    const std::string caFile = folder.file("ca.pem");
    std::ofstream(caFile) << "not a certificate\n";
    SocketEvents recorder;
    auto socket = std::make_unique<WebSocket>();
    socket->init(recorder, server.url());
    ASSERT_TRUE(server.waitForClient()) << "the socket never reached the server";

    DiskGate::Options opens;
    opens.opens = true;
    DiskGate gate(folder.path(), opens);
    SocketEvents busyRecorder;
    WebSocket busy;
    busy.init(busyRecorder, server.url("wss"), nullptr, caFile);
    ASSERT_TRUE(gate.waitUntilHeld()) << "the network thread never read the CA file";
    for (int i = 0; i < 5; ++i)
        cc::Director::getInstance()->mainLoop(1.0f / 60);
    socket.reset();
    const bool waited = gate.openedByWatchdog();
    gate.open();
    EXPECT_FALSE(waited) << "the destruction waited for the network thread: it returned only when the watchdog "
                            "opened the gate after "
                         << gate.watchdog().count() << " s";
    for (int i = 0; i < 5; ++i)
        cc::Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_EQ(recorder.events, "");
}

// A connection that cannot be made reports error, then close, and logs one
// line naming the URL without its query or user information and the cause.
TEST(WebSocketTest, FailedConnectionsReportErrorThenCloseAndLogTheirCause)
{
    nettest::HttpServer http;
    nettest::SilentServer silent;
    const std::string closed = "ws://127.0.0.1:" + std::to_string(nettest::closedPort());
    const struct {
        std::string url;
        std::string logged;  // the URL as logged, then the cause
    } cases[] = {
        {closed + "/chat?token=s3cret#part", closed + "/chat: connection refused"},
        {"ws://user:s3cret@" + closed.substr(5) + "/chat", closed + "/chat: not a ws:// or wss:// URL"},
        {"wss" + closed.substr(2) + "/", "wss" + closed.substr(2) + "/: connection refused"},
        // Without a scheme or a plain host nothing of it is shown.
        {"no url", "(address not shown): not a ws:// or wss:// URL"},
        {"ws" + http.url("/missing?token=s3cret").substr(4), "ws" + http.url("/missing").substr(4) +
                                                                 ": the server refused the handshake with HTTP status 404"},
        {silent.url() + "?token=s3cret", silent.url() + ": the opening handshake timed out"},
    };
    for (const auto& c : cases) {
        SocketEvents recorder;
        WebSocket socket;
        testing::internal::CaptureStdout();
        socket.init(recorder, c.url);
        const bool ended = pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; },
                                     std::chrono::seconds(15));  // the handshake's 5 s time-out
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << c.url;
        EXPECT_EQ(recorder.events, "error;close;") << c.url;
        const std::string line = "WebSocket: cannot connect to " + c.logged + "\n";
        EXPECT_NE(output.find(line), std::string::npos) << c.url << " logged: " << output;
        EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
    }
}

// Records each message by kind and size, checking its bytes against the
// echo server's "send:N" pattern.
struct SizeRecorder : SocketEvents {
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        bool pattern = true;
        for (ssize_t i = 0; pattern && i < data.len; ++i)
            pattern = static_cast<unsigned char>(data.bytes[i]) == i % 251;
        events += std::string(data.isBinary ? "binary " : "text ") + std::to_string(data.len) +
                  (pattern ? ";" : " (bytes differ);");
    }
};

TEST(WebSocketTest, AMessageUpToTheCapArrivesAndOneByteMoreIsAnError)
{
    nettest::EchoServer server;
    const size_t cap = 33554432;  // 32 MiB
    struct Case {
        size_t size;
        std::string events;
    } cases[] = {
        {cap, "open;binary " + std::to_string(cap) + ";close;"},
        {cap + 1, "open;error;close;"},
    };
    for (const Case& c : cases) {
        SizeRecorder recorder;
        WebSocket socket;
        socket.init(recorder, server.url());
        ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; }));
        socket.send("send:" + std::to_string(c.size));
        ASSERT_TRUE(pumpUntil([&] { return recorder.events != "open;"; }, std::chrono::seconds(20))) << c.size;
        socket.closeAsync();
        ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; })) << c.size;
        EXPECT_EQ(recorder.events, c.events) << c.size;
    }
}

TEST(WebSocketTest, CloseWhileConnectingClosesOnceOpenWithoutAnError)
{
    nettest::EchoServer server;
    SocketEvents recorder;
    WebSocket socket;
    socket.init(recorder, server.url());
    // Once the connection reached the server (no frame runs, so the socket
    // still says CONNECTING), the close waits for it to open.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.connectionsAccepted() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.connectionsAccepted(), 1);
    ASSERT_EQ(socket.getReadyState(), WebSocket::State::CONNECTING);
    socket.closeAsync();
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSING);
    ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; }));
    EXPECT_EQ(recorder.events, "close;");
    ASSERT_TRUE(pumpUntil([&] { return server.connectionsClosed() == 1; }));
}

size_t threadCount()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

// Opens a socket to the server and waits until it is open.
void openOne(WebSocket& socket, SocketEvents& recorder, const std::string& url)
{
    socket.init(recorder, url);
    ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; })) << recorder.events;
}

TEST(WebSocketTest, ManySocketsShareOneNetworkThread)
{
    nettest::EchoServer server;
    {
        // The network thread and its name lookups start with the first socket.
        SocketEvents recorder;
        WebSocket first;
        openOne(first, recorder, server.url());
    }
    const size_t before = threadCount();
    constexpr int kSockets = 64;
    std::vector<SocketEvents> recorders(kSockets);
    std::vector<std::unique_ptr<WebSocket>> sockets;
    for (int i = 0; i < kSockets; ++i) {
        sockets.push_back(std::make_unique<WebSocket>());
        sockets.back()->init(recorders[size_t(i)], server.url());
    }
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(sockets.begin(), sockets.end(),
                           [](const auto& socket) { return socket->getReadyState() == WebSocket::State::OPEN; });
    }));
    EXPECT_LE(threadCount(), before);
    for (int i = 0; i < kSockets; ++i)
        sockets[size_t(i)]->send("m" + std::to_string(i));
    ASSERT_TRUE(pumpUntil([&] { return server.messagesReceived() == kSockets; }));
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(recorders.begin(), recorders.end(),
                           [](const SocketEvents& recorder) { return recorder.events.size() > 5; });
    }));
    for (int i = 0; i < kSockets; ++i)
        EXPECT_EQ(recorders[size_t(i)].events, "open;text:m" + std::to_string(i) + ";") << i;
}

// Takes every file descriptor the process may still open, under a lowered
// limit, and gives them back (and the limit) when it goes.
class NoFileDescriptorsLeft {
public:
    NoFileDescriptorsLeft()
    {
        getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit lowered = _saved;
        lowered.rlim_cur = std::min<rlim_t>(_saved.rlim_cur, openCount() + 64);
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            _taken.push_back(fd);
    }
    ~NoFileDescriptorsLeft()
    {
        for (int fd : _taken)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &_saved);
    }
    size_t taken() const { return _taken.size(); }

private:
    static rlim_t openCount()
    {
        rlim_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            static_cast<void>(entry);
            ++count;
        }
        return count;
    }
    rlimit _saved{};
    std::vector<int> _taken;
};

TEST(WebSocketTest, SocketsThatCannotBeMadeReportErrorThenClose)
{
    nettest::EchoServer server;
    // Open through the test, so that no descriptor comes free while it runs.
    SocketEvents firstRecorder;
    WebSocket first;
    openOne(first, firstRecorder, server.url());
    constexpr int kSockets = 8;
    std::vector<SocketEvents> recorders(kSockets);
    std::vector<std::unique_ptr<WebSocket>> sockets;
    {
        NoFileDescriptorsLeft exhausted;
        ASSERT_GT(exhausted.taken(), 0u);
        for (int i = 0; i < kSockets; ++i) {
            sockets.push_back(std::make_unique<WebSocket>());
            EXPECT_TRUE(sockets.back()->init(recorders[size_t(i)], server.url())) << i;
        }
        ASSERT_TRUE(pumpUntil([&] {
            return std::all_of(sockets.begin(), sockets.end(),
                               [](const auto& socket) { return socket->getReadyState() == WebSocket::State::CLOSED; });
        }, std::chrono::seconds(15))); // a connection that gets no socket may end with its 5 s time-out
    }
    for (int i = 0; i < kSockets; ++i)
        EXPECT_EQ(recorders[size_t(i)].events, "error;close;") << i;
    // With descriptors back, sockets open again.
    SocketEvents recorder;
    WebSocket after;
    openOne(after, recorder, server.url());
}

} // namespace
