// WebSocket against peers and scripts that push its bounds: a ping flood
// from a peer that never reads, sends to such a peer, create-and-close
// bursts, and a program that ends while secure sockets connect.
#include "2d/Director.h"
#include "network/WebSocket.h"
#include "network_servers.h"
#include "peak_memory.h"
#include "pump_frames.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using cc::network::WebSocket;
using nettest::pumpUntil;

struct HostileRecorder : WebSocket::Delegate {
    void onOpen(WebSocket*) override { events += "open;"; }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        events += (data.isBinary ? "binary:" : "text:") + std::string(data.bytes, size_t(data.len)) + ";";
    }
    void onClose(WebSocket*) override { events += "close;"; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { events += "error;"; }
    std::string events;
};

struct Counter : HostileRecorder {
    void onMessage(WebSocket*, const WebSocket::Data&) override { ++messages; }
    int messages = 0;
};

// Opens `socket` to the peer and answers the handshake.
void openTo(nettest::RawPeer& peer, WebSocket& socket, HostileRecorder& recorder)
{
    socket.init(recorder, peer.url());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; })) << recorder.events;
}

// The longest payload a ping may carry (125 bytes), numbered.
std::string pingPayload(int number)
{
    std::string payload = std::to_string(number);
    payload.resize(125, '.');
    return payload;
}

TEST(HostileWebSocketPeers, APingFloodFromAPeerThatDoesNotReadGetsPongsForTheLatestPingsOnly)
{
    nettest::RawPeer peer;
    HostileRecorder recorder;
    WebSocket socket;
    openTo(peer, socket, recorder);
    // 12.7 MB of pings, more pongs than the kernel's buffers hold while the
    // peer reads nothing; then a text that tells when all were taken.
    constexpr int kPings = 100000;
    std::string batch;
    for (int i = 0; i < kPings; ++i) {
        batch += nettest::RawPeer::frame(9, pingPayload(i));
        if (batch.size() > (1 << 20) || i == kPings - 1) {
            ASSERT_TRUE(peer.write(batch)) << i;
            batch.clear();
        }
    }
    ASSERT_TRUE(peer.write(nettest::RawPeer::frame(1, "end")));
    ASSERT_TRUE(pumpUntil([&] { return recorder.events == "open;text:end;"; }, std::chrono::seconds(60)))
        << recorder.events;
    // Reading now, the peer gets the pongs that went out and, last, the one
    // for the latest ping.
    int pongs = 0, opcode = 0;
    std::string payload, last;
    while (last != pingPayload(kPings - 1) && peer.readFrame(opcode, payload)) {
        ASSERT_EQ(opcode, 10) << "after " << pongs << " pongs";
        ++pongs;
        last = payload;
    }
    EXPECT_EQ(last, pingPayload(kPings - 1));
    EXPECT_LT(pongs, kPings / 2);
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::OPEN);
}

TEST(HostileWebSocketPeers, SendingToAPeerThatDoesNotReadEndsPast64MiBQueued)
{
    nettest::RawPeer peer;
    HostileRecorder recorder;
    WebSocket socket;
    openTo(peer, socket, recorder);
    // A second socket on the one network thread: its echo comes back after
    // the thread took every send queued before it.
    nettest::EchoServer echo;
    Counter fenceCounter;
    WebSocket fence;
    fence.init(fenceCounter, echo.url());
    ASSERT_TRUE(pumpUntil([&] { return fence.getReadyState() == WebSocket::State::OPEN; }));

    const std::string mebibyte(1 << 20, 'x');
    int sent = 0;
    while (sent < 200 && socket.getReadyState() == WebSocket::State::OPEN) {
        socket.send(reinterpret_cast<const unsigned char*>(mebibyte.data()), unsigned(mebibyte.size()));
        ++sent;
        fence.send("f");
        ASSERT_TRUE(pumpUntil([&] { return fenceCounter.messages == sent; }, std::chrono::seconds(20))) << sent;
    }
    ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; }));
    EXPECT_EQ(recorder.events, "open;error;close;");
    // 63 messages of 1 MiB (each counted with 320 bytes more) fit the 64 MiB
    // bound, plus what the kernel took.
    EXPECT_GT(sent, 64);
    EXPECT_LT(sent, 100);
}

// docs/network.md: a socket's unwritten messages may cost 64 MiB, each
// counted as its bytes and 320 more, so whatever their size a peer that
// never reads holds well under twice that before the socket ends.
TEST(HostileWebSocketPeers, APeerThatDoesNotReadHoldsUnderTwiceTheSendBoundWhateverTheMessageSize)
{
    for (const size_t size : {size_t(0), size_t(16), size_t(1000), size_t(64) << 10}) {
        nettest::RawPeer peer;
        HostileRecorder recorder;
        WebSocket socket;
        openTo(peer, socket, recorder);
        const std::string message(size, 'x');
        // Twice as many as the bound lets through.
        const size_t count = 2 * WebSocket::kMaxQueuedBytes / (size + WebSocket::kQueuedMessageOverhead);
        PeakGrowth growth;
        for (size_t sent = 0; sent < count && socket.getReadyState() == WebSocket::State::OPEN;) {
            for (const size_t batch = std::min(count, sent + 10000); sent < batch; ++sent)
                socket.send(message);
            cc::Director::getInstance()->mainLoop(1.0f / 60);
        }
        EXPECT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; }, std::chrono::seconds(20)))
            << size << "-byte messages: the socket is still open after " << count;
        EXPECT_EQ(recorder.events, "open;error;close;") << size;
        EXPECT_LT(growth.bytes(), int64_t(2 * WebSocket::kMaxQueuedBytes) + kQuarantineBytes) << size << "-byte messages";
    }
}

TEST(WebSocketBursts, SocketsClosedOrDestroyedBeforeTheirConnectionStartsMakeNone)
{
    nettest::EchoServer server;
    const std::string url = server.url();
    constexpr int kEach = 1000;
    std::vector<HostileRecorder> closedRecorders(kEach);
    std::vector<std::unique_ptr<WebSocket>> closed;
    HostileRecorder destroyedRecorder;
    for (int i = 0; i < kEach; ++i) {
        closed.push_back(std::make_unique<WebSocket>());
        closed.back()->init(closedRecorders[size_t(i)], url);
        closed.back()->closeAsync();
        WebSocket destroyed;
        destroyed.init(destroyedRecorder, url);
    }
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(closed.begin(), closed.end(),
                           [](const auto& socket) { return socket->getReadyState() == WebSocket::State::CLOSED; });
    }));
    // The network thread may take a connection before the close that
    // follows its init: a few reach the server, not one per socket.
    EXPECT_LT(server.connectionsAccepted(), 2 * kEach / 10);
    for (int i = 0; i < kEach; ++i)
        ASSERT_EQ(closedRecorders[size_t(i)].events, "close;") << i;
    for (int i = 0; i < 5; ++i)
        cc::Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_EQ(destroyedRecorder.events, "");
}

// Runs the exit child; its wait status, or -1 when it had to be killed.
int runExitChild(const std::string& url, const char* how)
{
    const std::string program = WEBSOCKET_EXIT_CHILD;
    const std::string count = "200";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                    const_cast<char*>(count.c_str()), const_cast<char*>(how), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// The child checks, in an exit handler that runs after OpenSSL's clean-up,
// that no network thread is left: status 3 when one is.
TEST(WebSocketExit, AProgramEndingWhileSecureSocketsConnectStopsTheNetworkFirst)
{
    nettest::SilentServer server;
    for (const char* how : {"exit", "return"}) {
        const int status = runExitChild(server.url("wss"), how);
        ASSERT_TRUE(WIFEXITED(status)) << how << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << how << (WEXITSTATUS(status) == 3 ? ": a thread outlived the exit clean-up" : "");
    }
}

} // namespace
