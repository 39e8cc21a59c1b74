// "wss://" against TLS servers that the test starts with certificates made
// for it: the same events as "ws://", and every certificate the client must
// not trust refused with an error event and a log line. HTTPS through the
// HTTP transport verifies its peer too.
#include "2d/Director.h"
#include "network/HttpClient.h"
#include "network/WebSocket.h"
#include "network_servers.h"
#include "temp_folder.h"
#include "test_certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using cc::network::WebSocket;

bool pumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cc::Director::getInstance()->mainLoop(1.0f / 60);
    }
    return true;
}

struct Recorder : WebSocket::Delegate {
    void onOpen(WebSocket*) override { events += "open;"; }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        messages.emplace_back(data.isBinary ? "binary:" : "text:");
        messages.back().append(data.bytes, size_t(data.len));
    }
    void onClose(WebSocket*) override { events += "close;"; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { events += "error;"; }
    std::string events;
    std::vector<std::string> messages;
};

class SecureWebSocketTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempFolder();
        certificates = new nettest::TestCertificates(folder->path());
    }
    static void TearDownTestSuite()
    {
        delete certificates;
        delete folder;
    }
    static TempFolder* folder;
    static nettest::TestCertificates* certificates;
};

TempFolder* SecureWebSocketTest::folder = nullptr;
nettest::TestCertificates* SecureWebSocketTest::certificates = nullptr;

TEST_F(SecureWebSocketTest, EchoesBothFrameKindsInOrderAndClosesFromEitherSide)
{
    nettest::EchoServer server(certificates->localhost.certificate, certificates->localhost.key);
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        Recorder recorder;
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, server.url(host), nullptr, certificates->caFile)) << host;
        ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; }))
            << host << ": " << recorder.events;
        // A large binary message, then many small ones sent in one frame.
        std::string large(1 << 20, '\0');
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = char(i * 7);
        socket.send(reinterpret_cast<const unsigned char*>(large.data()), unsigned(large.size()));
        for (int i = 0; i < 200; ++i)
            socket.send("m" + std::to_string(i));
        ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() == 201; })) << recorder.messages.size();
        EXPECT_TRUE(recorder.messages[0] == "binary:" + large) << "the large message arrives whole";
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(recorder.messages[size_t(i) + 1], "text:m" + std::to_string(i));
        if (host == "localhost") {
            socket.closeAsync();
        } else {
            socket.send("close-me");
        }
        ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; })) << host;
        EXPECT_EQ(recorder.events, "open;close;") << host;
    }
}

TEST_F(SecureWebSocketTest, UntrustedPeersGiveAnErrorEventAndALogLine)
{
    nettest::EchoServer good(certificates->localhost.certificate, certificates->localhost.key);
    nettest::EchoServer expired(certificates->expired.certificate, certificates->expired.key);
    nettest::EchoServer otherHost(certificates->otherHost.certificate, certificates->otherHost.key);
    nettest::HttpServer plain;
    const std::string plainUrl = "wss" + plain.url("/").substr(4);
    struct Case {
        std::string url;
        std::string caFile;
        std::string reason;  // a piece of the logged line
    };
    const Case cases[] = {
        {good.url("localhost"), certificates->otherCaFile, "unable to get local issuer certificate"},
        {good.url("localhost"), "", "unable to get local issuer certificate"},  // system trust store
        {good.url("localhost"), folder->file("missing.pem"), "the CA file"},
        {expired.url("localhost"), certificates->caFile, "certificate has expired"},
        {otherHost.url("localhost"), certificates->caFile, "not issued to localhost"},
        {plainUrl, certificates->caFile, "TLS handshake failed"},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        WebSocket socket;
        testing::internal::CaptureStdout();
        socket.init(recorder, c.url, nullptr, c.caFile);
        const bool ended = pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; });
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << c.url;
        EXPECT_EQ(recorder.events, "error;close;") << c.url;
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_NE(output.find("WebSocket: cannot connect to " + c.url + ": "), std::string::npos)
            << c.url << " logged: " << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << c.url << " logged: " << output;
    }
}

TEST_F(SecureWebSocketTest, HttpsVerifiesThePeer)
{
    // The transport trusts the system's store only: a certificate of the
    // test's own CA is refused, so the request fails without an answer.
    nettest::EchoServer server(certificates->localhost.certificate, certificates->localhost.key);
    const std::string url = "https" + server.url("localhost").substr(3);
    bool done = false, succeed = true;
    auto* request = new cc::network::HttpRequest();
    request->setUrl(url);
    request->setResponseCallback([&](cc::network::HttpClient*, cc::network::HttpResponse* response) {
        done = true;
        succeed = response->isSucceed();
    });
    cc::network::HttpClient::getInstance()->sendImmediate(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(succeed);

    // The same server answers plain HTTPS once the peer is trusted: what
    // failed above was the verification, not the server.
    Recorder recorder;
    WebSocket socket;
    socket.init(recorder, server.url("localhost"), nullptr, certificates->caFile);
    ASSERT_TRUE(pumpUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; }));
}

} // namespace
