// "wss://" against TLS servers that the test starts with certificates made
// for it: the same events as "ws://", and every certificate the client must
// not trust refused with an error event and a log line; each trust source
// read once, as the file system sees it. HTTPS through the HTTP transport verifies its peer too.
#include "2d/Director.h"
#include "network/HttpClient.h"
#include "network/WebSocket.h"
#include "network_servers.h"
#include "pump_frames.h"
#include "temp_folder.h"
#include "test_certificates.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using cc::network::WebSocket;

// TLS handshakes on a loaded machine take longer than plain connections; a
// silent peer ends by the 5 s handshake time-out.
bool pumpSecureUntil(const std::function<bool()>& done) { return nettest::pumpUntil(done, std::chrono::seconds(30)); }

struct TlsRecorder : WebSocket::Delegate {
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
        TlsRecorder recorder;
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, server.url(host), nullptr, certificates->caFile)) << host;
        ASSERT_TRUE(pumpSecureUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; }))
            << host << ": " << recorder.events;
        // A large binary message, then many small ones sent in one frame.
        std::string large(1 << 20, '\0');
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = char(i * 7);
        socket.send(reinterpret_cast<const unsigned char*>(large.data()), unsigned(large.size()));
        for (int i = 0; i < 200; ++i)
            socket.send("m" + std::to_string(i));
        ASSERT_TRUE(pumpSecureUntil([&] { return recorder.messages.size() == 201; })) << recorder.messages.size();
        EXPECT_TRUE(recorder.messages[0] == "binary:" + large) << "the large message arrives whole";
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(recorder.messages[size_t(i) + 1], "text:m" + std::to_string(i));
        if (host == "localhost") {
            socket.closeAsync();
        } else {
            socket.send("close-me");
        }
        ASSERT_TRUE(pumpSecureUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; })) << host;
        EXPECT_EQ(recorder.events, "open;close;") << host;
    }
}

TEST_F(SecureWebSocketTest, UntrustedOrSilentPeersGiveAnErrorEventAndALogLine)
{
    nettest::EchoServer good(certificates->localhost.certificate, certificates->localhost.key);
    nettest::EchoServer expired(certificates->expired.certificate, certificates->expired.key);
    nettest::EchoServer otherHost(certificates->otherHost.certificate, certificates->otherHost.key);
    nettest::HttpServer plain;
    nettest::SilentServer silent;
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
        {silent.url("wss"), certificates->caFile, "the TLS handshake timed out"},  // after 5 s
    };
    for (const Case& c : cases) {
        TlsRecorder recorder;
        WebSocket socket;
        testing::internal::CaptureStdout();
        socket.init(recorder, c.url, nullptr, c.caFile);
        const bool ended = pumpSecureUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; });
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << c.url;
        EXPECT_EQ(recorder.events, "error;close;") << c.url;
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_NE(output.find("WebSocket: cannot connect to " + c.url + ": "), std::string::npos)
            << c.url << " logged: " << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << c.url << " logged: " << output;
    }
}

// Counts the times a file is opened, by anyone, from the kernel's notices.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes watched too: the kernel merges an event into the one before
        // it when they are alike and unread, so opens alone would show as one.
        if (_fd >= 0 && inotify_add_watch(_fd, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
            close(_fd);
            _fd = -1;
        }
    }
    ~OpenWatch()
    {
        if (_fd >= 0)
            close(_fd);
    }
    bool watching() const { return _fd >= 0; }
    // Opens noticed since the last call.
    int opens()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += (event->mask & IN_OPEN) != 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int _fd;
};

// The system's trust store as OpenSSL finds it: the bundle file.
std::string systemTrustFile()
{
    const char* named = std::getenv(X509_get_default_cert_file_env());
    return named ? named : X509_get_default_cert_file();
}

TEST_F(SecureWebSocketTest, EachTrustSourceIsReadOncePerProcessAndShared)
{
    // A CA file no other test names, so its first read is this test's.
    const std::string caFile = folder->file("read-once-ca.pem");
    std::filesystem::copy_file(certificates->caFile, caFile, std::filesystem::copy_options::overwrite_existing);
    OpenWatch fileOpens(caFile);
    ASSERT_TRUE(fileOpens.watching());
    // The system's store is read from a copy that only this process opens:
    // another program reading the store meanwhile is not counted.
    const std::string store = folder->file("system-store.pem");
    std::error_code copyFailed;
    std::filesystem::copy_file(systemTrustFile(), store, std::filesystem::copy_options::overwrite_existing, copyFailed);
    const char* storeVariable = X509_get_default_cert_file_env();
    const char* before = std::getenv(storeVariable);
    const std::string previous = before ? before : "";
    if (!copyFailed)
        setenv(storeVariable, store.c_str(), 1);
    struct Restore {
        const char* variable;
        const std::string& value;
        bool wasSet;
        ~Restore() { wasSet ? setenv(variable, value.c_str(), 1) : unsetenv(variable); }
    } restore{storeVariable, previous, before != nullptr};
    OpenWatch storeOpens(copyFailed ? std::string() : store);
    nettest::SilentServer silent;
    nettest::EchoServer good(certificates->localhost.certificate, certificates->localhost.key);
    nettest::EchoServer otherHost(certificates->otherHost.certificate, certificates->otherHost.key);
    constexpr int kSilent = 40;
    std::vector<TlsRecorder> recorders(2 * kSilent);
    std::vector<std::unique_ptr<WebSocket>> waiting;
    for (int i = 0; i < 2 * kSilent; ++i) {
        waiting.push_back(std::make_unique<WebSocket>());
        waiting.back()->init(recorders[size_t(i)], silent.url("wss"), nullptr, i < kSilent ? "" : caFile);
    }
    // Sockets sharing the file's context still each get their own verdict.
    struct Case {
        std::string url;
        std::string events;
    } cases[] = {
        {good.url("localhost"), "open;"},
        {otherHost.url("localhost"), "error;close;"},
        {good.url("127.0.0.1"), "open;"},
    };
    for (const Case& c : cases) {
        TlsRecorder recorder;
        WebSocket socket;
        testing::internal::CaptureStdout();
        socket.init(recorder, c.url, nullptr, caFile);
        const bool settled = pumpSecureUntil([&] { return socket.getReadyState() != WebSocket::State::CONNECTING; });
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(settled) << c.url;
        EXPECT_EQ(recorder.events, c.events) << c.url;
    }
    // 43 secure connections: the file opened once, the system's store at
    // most once (an earlier test of this process may have read it already).
    EXPECT_EQ(fileOpens.opens(), 1);
    if (storeOpens.watching()) {
        EXPECT_LE(storeOpens.opens(), 1) << store;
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
    ASSERT_TRUE(pumpSecureUntil([&] { return done; }));
    EXPECT_FALSE(succeed);

    // The same server answers plain HTTPS once the peer is trusted: what
    // failed above was the verification, not the server.
    TlsRecorder recorder;
    WebSocket socket;
    socket.init(recorder, server.url("localhost"), nullptr, certificates->caFile);
    ASSERT_TRUE(pumpSecureUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; }));
}

} // namespace
