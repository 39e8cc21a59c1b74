// docs/network.md, "Failures and their codes": one log line per failed
// download or request, naming the address without its query and the cause,
// while what the caller receives stays as it was.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "gamenet/ManagerDownload.h"
#include "closed_port.h"
#include "gamenet_support.h"
#include "network/HttpClient.h"
#include "test_server.h"

using namespace gamenet_test;

// Each row runs one download to its end while stdout is captured. The failing rows compare the
// whole captured text, so a second line, a repeat per attempt or the query's token would fail the
// test.
TEST(FailureLines, ManagerDownloadNamesTheAddressAndTheCauseOnce)
{
    TestServer server;
    server.http.Get("/here.bin", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("abc", "application/octet-stream");
    });
    server.start();
    TempFolder folder;
    // The port has nobody listening, so connecting fails with a refusal instead of a time-out.
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/file.bin";
    // The address asked for carries a query that the expected line lacks. An empty line marks a
    // download that succeeds and must log nothing.
    const struct {
        std::string url;
        std::string line;
    } cases[] = {
        {server.url("/missing.bin") + "?token=secret",
         "ManagerDownload: " + server.url("/missing.bin") + " failed after 17 attempts: HTTP status 404 (event code -3)"},
        {refused + "?token=secret",
         "ManagerDownload: " + refused + " failed after 17 attempts: connection refused (event code -3)"},
        {server.url("/here.bin"), ""},
    };
    ManagerDownload* manager = ManagerDownload::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<int> codes;
        // Progress events are dropped, so codes stays empty until the download ends. The listener
        // writes to this round's local vector and must be gone before the round is over.
        auto* listener = manager->createListener([&](EventManagerDownloadTask* event) {
            if (event->getEventCode() != ManagerDownload::EVENT_CODE_PROGRESS)
                codes.push_back(event->getEventCode());
        });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        // Capturing starts before the task is added, so nothing logged by the first attempt is
        // missed.
        testing::internal::CaptureStdout();
        manager->addTask(c.url, folder.file("file.bin"));
        const bool ended = pumpUntil([&] { return !codes.empty(); }, std::chrono::seconds(30));
        // The capture and the listener are both ended before ASSERT_TRUE, which leaves the
        // function on failure and would otherwise skip their removal.
        const std::string log = testing::internal::GetCapturedStdout();
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        ASSERT_TRUE(ended);
        if (c.line.empty()) {
            EXPECT_EQ(codes, std::vector<int>{ManagerDownload::EVENT_CODE_SUCCESS});
            // Only the manager's own prefix is ruled out here, so other output does not fail a
            // successful download.
            EXPECT_EQ(log.find("ManagerDownload:"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(codes, std::vector<int>{-3});
        EXPECT_EQ(log, c.line + "\n");
    }
}

TEST(FailureLines, HttpClientNamesTheAddressAndTheCause)
{
    // Declared before the server, so the flag outlives the handler that reads it by reference.
    std::atomic<bool> released{false};
    TestServer server;
    // Answers when the test ends: until then only its request's 500 ms
    // time-out ends it.
    server.http.Get("/silent", [&](const httplib::Request&, httplib::Response& response) {
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        response.set_content("late", "text/plain");
    });
    server.http.Get("/fine", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("fine", "text/plain");
    });
    server.start();
    // Declared after the server and so destroyed before it, on a failed ASSERT as well, which lets
    // the silent handler leave its loop.
    const Release release(released);
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/api";
    const std::string plain = server.url("/fine");
    // Dropping the four letters of "http" leaves "://" and the rest, so this is an https address
    // on a port that speaks plain HTTP, and the TLS handshake cannot succeed.
    const std::string secure = "https" + plain.substr(4);
    const struct {
        std::string url;
        // Lines that end in "(" are followed by a detail that the test leaves open, hence a start
        // and not the whole line.
        std::string line;  // the start of the line; "" none
        long status;       // what the callback receives
        long timeoutMs = 10000;
    } cases[] = {
        {refused + "?key=secret", "HttpClient: GET " + refused + " failed: connection refused", 0},
        {server.url("/nothing?key=secret"), "HttpClient: GET " + server.url("/nothing") + " failed: HTTP status 404", 404},
        {server.url("/silent"), "HttpClient: GET " + server.url("/silent") + " failed: timed out (", 0, 500},
        {secure, "HttpClient: GET " + secure + " failed: TLS refused (", 0},
        {plain, "", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The callback reports 0 when no HTTP answer came, so -1 is used for "not called yet" and
        // the wait below ends on 0 or more.
        long status = -1;
        auto* request = new cc::network::HttpRequest();
        request->setUrl(c.url);
        request->setTimeoutMilliseconds(c.timeoutMs);
        request->setResponseCallback(
            [&](cc::network::HttpClient*, cc::network::HttpResponse* response) { status = response->getResponseCode(); });
        testing::internal::CaptureStdout();
        cc::network::HttpClient::getInstance()->send(request);
        // Gives up the reference that new created; the test does not touch the request after this.
        request->release();
        const bool answered = pumpUntil([&] { return status >= 0; }, std::chrono::seconds(30));
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(answered);
        EXPECT_EQ(status, c.status);
        if (c.line.empty()) {
            EXPECT_EQ(log.find("HttpClient:"), std::string::npos) << log;
            continue;
        }
        // Searching backwards from position 0 can match only at position 0, so this asks whether
        // the log starts with the expected text.
        EXPECT_EQ(log.rfind(c.line, 0), 0u) << log;
        // Exactly one newline means the failure took one line and nothing else was printed with
        // it.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    }
}
