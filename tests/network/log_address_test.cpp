// The address every log line names: user information dropped in each form a
// script can write it (unencoded '/', '?', '#' or '@' in the password,
// percent forms, IPv6 hosts, URLs curl refuses), judged by the function's
// text and by the log lines of the HTTP client and the WebSocket.
#include "2d/Application.h"
#include "2d/Director.h"
#include "network/HttpClient.h"
#include "network/TransferFailure.h"
#include "network/WebSocket.h"
#include "network_servers.h"
#include "pump_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using cc::network::addressForLog;

// The user "probeuser" with the password pieces "pwA" and "pwB": no log line
// may hold any of them, in any case.
bool holdsSecret(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text.find("probeuser") != std::string::npos || text.find("pwa") != std::string::npos ||
           text.find("pwb") != std::string::npos;
}

struct Form {
    const char* what;
    std::string url;
    std::string logged;  // as the log names it
};

// HOST is a port of 127.0.0.1 where nothing listens.
std::vector<Form> hostileForms(const std::string& host, int port)
{
    const std::string v6 = "[::1]:" + std::to_string(port);
    return {
        {"plain, with query and fragment", "http://probeuser:pwApwB@" + host + "/x?t=pwB#pwB", "http://" + host + "/x"},
        {"'/' in the password", "http://probeuser:pwA/pwB@" + host + "/x", "http://" + host},
        {"'?' in the password", "http://probeuser:pwA?pwB@" + host + "/x", "http://" + host},
        {"'#' in the password", "http://probeuser:pwA#pwB@" + host + "/x", "http://" + host},
        {"'@' in the password", "http://probeuser:pwA@pwB@" + host + "/x", "http://" + host + "/x"},
        {"all of them", "http://probeuser:pwA/?#@pwB@" + host + "/x", "http://" + host},
        {"percent forms", "http://probe%75ser:pwA%2FpwB%40%3F@" + host + "/x", "http://" + host + "/x"},
        {"the user and password as one percent form", "http://probeuser%3ApwA@" + host + "/x", "http://" + host + "/x"},
        {"IPv6 host", "http://probeuser:pwA@" + v6 + "/x", "http://" + v6 + "/x"},
        {"IPv6 host, '/' in the password", "http://probeuser:pwA/pwB@" + v6 + "/x", "http://" + v6},
        {"the separator percent-encoded", "http://probeuser:pwA%40" + host + "/x", "http://"},
        {"a port that is no number", "http://probeuser@127.0.0.1:pwB/x", "http://"},
        {"no host after the '@'", "http://probeuser:pwA@", "http://"},
        {"an '@' in the fragment after the host", "http://probeuser:pwA/pwB@" + host + "/x#@", "http://"},
        {"a space in the password", "http://probeuser:pwA pwB@" + host + "/x", "http://" + host + "/x"},
        {"upper case", "HTTP://PROBEUSER:PWA@" + host, "HTTP://" + host},
        {"one slash after the scheme", "http:/probeuser:pwA@" + host + "/x", "http://" + host + "/x"},
        {"no scheme", "probeuser:pwA@" + host + "/x", host + "/x"},
        {"no scheme, no '@'", "probeuser:pwA/pwB", "(address not shown)"},
    };
}

TEST(LogAddress, UserInformationIsDroppedInEveryForm)
{
    for (const Form& form : hostileForms("127.0.0.1:9", 9)) {
        const std::string logged = addressForLog(form.url);
        EXPECT_EQ(logged, form.logged) << form.what << ": " << form.url;
        EXPECT_FALSE(holdsSecret(logged)) << form.what << ": " << logged;
    }
    // What holds no user information stays whole but for query and fragment.
    EXPECT_EQ(addressForLog("https://example.com:8443/a/b.zip?sig=1#top"), "https://example.com:8443/a/b.zip");
    EXPECT_EQ(addressForLog("ws://[::1]:80/chat"), "ws://[::1]:80/chat");
}

// A script's openURL logs what it was asked to open, in the same form.
TEST(LogAddress, OpenUrlLineHoldsNoSecret)
{
    struct Bare : cc::Application {
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } application;
    for (const Form& form : hostileForms("127.0.0.1:9", 9)) {
        testing::internal::CaptureStdout();
        application.openURL(form.url);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("Application::openURL: " + form.logged), std::string::npos) << form.what << ": " << output;
        EXPECT_FALSE(holdsSecret(output)) << form.what << ": " << output;
    }
}

// Each form through the HTTP client's failure line (the one XMLHttpRequest
// requests log) and, as ws://, the WebSocket's: the line names the address
// as above and nothing of the secret.
TEST(LogAddress, FailureLinesOfRequestsAndSocketsHoldNoSecret)
{
    const int port = nettest::closedPort();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    for (const Form& form : hostileForms(host, port)) {
        SCOPED_TRACE(std::string(form.what) + ": " + form.url);
        bool answered = false;
        auto* request = new cc::network::HttpRequest();
        request->setUrl(form.url);
        request->setResponseCallback([&](cc::network::HttpClient*, cc::network::HttpResponse*) { answered = true; });
        testing::internal::CaptureStdout();
        cc::network::HttpClient::getInstance()->send(request);
        request->release();
        const bool done = nettest::pumpUntil([&] { return answered; }, std::chrono::seconds(20));
        std::string output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(done);
        EXPECT_NE(output.find("HttpClient: GET " + form.logged + " failed: "), std::string::npos) << output;
        EXPECT_FALSE(holdsSecret(output)) << output;

        if (form.url.compare(0, 4, "http") != 0 && form.url.compare(0, 4, "HTTP") != 0)
            continue;
        const std::string wsUrl = "ws" + form.url.substr(4);
        const std::string wsLogged = form.logged.compare(0, 4, "http") == 0 || form.logged.compare(0, 4, "HTTP") == 0
                                         ? "ws" + form.logged.substr(4)
                                         : form.logged;
        struct Quiet : cc::network::WebSocket::Delegate {
            void onOpen(cc::network::WebSocket*) override {}
            void onMessage(cc::network::WebSocket*, const cc::network::WebSocket::Data&) override {}
            void onClose(cc::network::WebSocket*) override {}
            void onError(cc::network::WebSocket*, const cc::network::WebSocket::ErrorCode&) override {}
        } quiet;
        cc::network::WebSocket socket;
        testing::internal::CaptureStdout();
        socket.init(quiet, wsUrl);
        const bool closed = nettest::pumpUntil(
            [&] { return socket.getReadyState() == cc::network::WebSocket::State::CLOSED; }, std::chrono::seconds(15));
        output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(closed) << wsUrl;
        EXPECT_NE(output.find("WebSocket: cannot connect to " + wsLogged + ": "), std::string::npos) << output;
        EXPECT_FALSE(holdsSecret(output)) << output;
    }
}

} // namespace
