// The HTTP request object against cpp-httplib servers on loopback: POST
// values, MIME forms, headers, cookies and encodings as the server sees them;
// a time-out, a cancel and a request without listener, each releasing itself
// once its worker has ended.
#include "dev_support.h"

#include "network/HTTPRequest.h"
#include "temp_folder.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using cc::extra::HTTPRequest;
using cc::extra::HTTPRequestListener;
using gamenet_test::TestServer;

namespace {

// Tests wait for finished + failed to leave zero, so an unexpected failure ends the wait at once
// instead of running into the pump's guard. Which counter moved is checked afterwards.
struct Recorder : HTTPRequestListener {
    int finished = 0;
    int failed = 0;
    void onFinished(HTTPRequest*) override { ++finished; }
    void onFailed(HTTPRequest*) override { ++failed; }
};

// What the server saw of the last request.
struct Seen {
    // The server's handler runs on a thread of cpp-httplib while the test reads on its own, so
    // both sides take this lock around the request.
    std::mutex mutex;
    httplib::Request request;
    void keep(const httplib::Request& r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        request = r;
    }
};

// Holds a request across its self-release; true once the request holds no
// reference of its own any more.
bool releasedItself(HTTPRequest* request)
{
    // The one reference left is the caller's, so the caller must retain() before start(). Without
    // it the request could be destroyed during the wait and this would read a dead object.
    return devtest::pumpUntil([&] { return request->getReferenceCount() == 1; });
}

} // namespace

TEST(HTTPRequestTest, PostValuesHeadersCookiesAndTheResponse)
{
    Seen seen;
    TestServer server;
    server.http.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        seen.keep(req);
        res.set_header("Set-Cookie", "sid=42; Path=/");
        res.set_content("answer body", "text/plain");
    });
    server.start();

    Recorder listener;
    HTTPRequest* request = HTTPRequest::createWithUrl(&listener, server.url("/form"), HTTPRequest::kMethodPost);
    ASSERT_NE(request, nullptr);
    // Keeps the request alive past its self-release, so that the state and the response can still
    // be read below.
    request->retain();
    request->addPOSTValue("t", "event");
    request->addPOSTValue("ea", "a b");
    request->addRequestHeader("X-Test: yes");
    request->setCookieString("lang=en");
    request->setAcceptEncoding(7);
    ASSERT_TRUE(request->start());
    EXPECT_EQ(request->getState(), HTTPRequest::kStateInProgress);
    // Also ends on failure; the next check then reports it.
    ASSERT_TRUE(devtest::pumpUntil([&] { return listener.finished + listener.failed > 0; }));

    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(request->getState(), HTTPRequest::kStateCompleted);
    EXPECT_EQ(request->getResponseStatusCode(), 200);
    EXPECT_EQ(request->getResponseString(), "answer body");
    EXPECT_EQ(request->getResponseDataLength(), 11u);
    EXPECT_NE(request->getResponseHeadersString().find("Set-Cookie: sid=42"), std::string::npos);
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the status line may differ.
    EXPECT_EQ(request->getResponseHeaders().front().rfind("HTTP/1.1 200", 0), 0u);
    // The cookie string separates name and value by a tab, unlike the "sid=42" of the response
    // header.
    EXPECT_NE(request->getCookieString().find("sid\t42"), std::string::npos);
    // The caller owns this buffer and frees it with free(). Building the string without a length
    // relies on a zero byte after the 11 bytes of data.
    unsigned char* copy = request->getResponseData();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy)), "answer body");
    free(copy);
    TempFolder folder;
    EXPECT_EQ(request->saveResponseData(folder.file("body.txt")), 11u);
    EXPECT_EQ(devtest::readFile(folder.file("body.txt")), "answer body");
    // The parent folders do not exist, so nothing can be saved and the count of written bytes is
    // 0.
    EXPECT_EQ(request->saveResponseData(folder.file("missing/dir/body.txt")), 0u);

    std::lock_guard<std::mutex> lock(seen.mutex);
    // The values come out ordered by key, not in the order they were added: "t" went in first, yet
    // "ea" leads. The space becomes %20 and each pair ends in "&", the last one included.
    EXPECT_EQ(seen.request.body, "ea=a%20b&t=event&");
    EXPECT_EQ(seen.request.get_header_value("X-Test"), "yes");
    EXPECT_EQ(seen.request.get_header_value("Cookie"), "lang=en");
    EXPECT_EQ(seen.request.get_header_value("Accept-Encoding"), "identity");
    EXPECT_EQ(seen.request.get_header_value("User-Agent"), "libcurl");

    // The listener can hear of the end before the request drops its own reference, so frames are
    // pumped once more before the test gives up the last one.
    EXPECT_TRUE(releasedItself(request));
    request->release();
}

TEST(HTTPRequestTest, MimeFormsCarryValuesAndFiles)
{
    Seen seen;
    TestServer server;
    server.http.Post("/upload", [&](const httplib::Request& req, httplib::Response& res) {
        seen.keep(req);
        res.set_content("ok", "text/plain");
    });
    server.start();
    TempFolder folder;
    const std::string file = folder.write("notes.txt", "file contents");

    Recorder listener;
    // No retain() here: after start() the test looks only at the listener and at what the server
    // saw, and does not touch the request pointer again.
    HTTPRequest* request = HTTPRequest::createWithUrl(&listener, server.url("/upload"), HTTPRequest::kMethodPost);
    request->addFormContents("name", "value with spaces");
    request->addFormFile("upload", file, "text/plain");
    request->start();
    ASSERT_TRUE(devtest::pumpUntil([&] { return listener.finished + listener.failed > 0; }));
    EXPECT_EQ(listener.finished, 1);

    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_TRUE(seen.request.has_file("name"));
    EXPECT_EQ(seen.request.get_file_value("name").content, "value with spaces");
    ASSERT_TRUE(seen.request.has_file("upload"));
    EXPECT_EQ(seen.request.get_file_value("upload").content, "file contents");
    // Only the last part of the path is sent as the file name, not the temporary folder.
    EXPECT_EQ(seen.request.get_file_value("upload").filename, "notes.txt");
    EXPECT_EQ(seen.request.get_file_value("upload").content_type, "text/plain");
}

// A request with a time-out of 1 s ends by it while one with the default
// time-out (10 s), started before it, still waits: the server answers only
// once the test lets it, so the order holds however slowly the machine runs.
TEST(HTTPRequestTest, ATimeOutFailsTheRequest)
{
    std::atomic<int> asked{0};
    std::atomic<bool> answer{false};
    TestServer server;
    server.http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        // At most 12000 waits of 10 ms, two minutes in all. That outlasts the one-minute guard of
        // pumpUntil, yet the handler still ends if the flag is not set.
        for (int i = 0; i < 12000 && !answer; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    server.start();
    // Goes before the server, whose end waits for the answers.
    struct LetAnswer {
        std::atomic<bool>& answer;
        // A destructor rather than a plain assignment at the end, because a failing ASSERT returns
        // from the test early and the handlers must be let go then too.
        ~LetAnswer() { answer = true; }
    } letAnswer{answer};

    Recorder waiting;
    HTTPRequest* other = HTTPRequest::createWithUrl(&waiting, server.url("/slow"));
    other->retain();
    other->start();
    // The second request may start only once the first has reached the server; otherwise the order
    // in which they began would be open.
    ASSERT_TRUE(devtest::pumpUntil([&] { return asked == 1; }));
    Recorder listener;
    HTTPRequest* request = HTTPRequest::createWithUrl(&listener, server.url("/slow"));
    request->retain();
    request->setTimeout(1);
    request->start();
    ASSERT_TRUE(devtest::pumpUntil([&] { return listener.finished + listener.failed > 0; }));
    // The server has answered nobody so far, so only a time-out could have ended the first
    // request.
    EXPECT_EQ(waiting.finished + waiting.failed, 0) << "the request with the default time-out ended first";
    EXPECT_EQ(other->getState(), HTTPRequest::kStateInProgress);
    EXPECT_EQ(listener.failed, 1);
    EXPECT_EQ(request->getState(), HTTPRequest::kStateFailed);
    EXPECT_EQ(request->getErrorCode(), 28); // operation timed out
    EXPECT_FALSE(request->getErrorMessage().empty());
    EXPECT_TRUE(releasedItself(request));
    request->release();
    // The server still holds its answer at this point, so it is the cancel that ends this request.
    // Its end is awaited before the local recorder goes away.
    other->cancel();
    EXPECT_TRUE(releasedItself(other));
    other->release();
}

TEST(HTTPRequestTest, ACancelledTransferTellsNoListenerAndReleasesItself)
{
    std::atomic<bool> streaming{false};
    TestServer server;
    server.http.Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
        // The provider never marks the stream as done, so the body has no end and the transfer
        // cannot complete before the cancel. A failed write returns false, which ends the provider
        // once the client is gone.
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            streaming = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return sink.write("0123456789", 10);
        });
    });
    server.start();

    Recorder listener;
    HTTPRequest* request = HTTPRequest::createWithUrl(&listener, server.url("/stream"));
    request->retain();
    request->start();
    // Waits for received bytes as well as for the handler, so the cancel meets a transfer in the
    // middle of its body.
    ASSERT_TRUE(devtest::pumpUntil([&] { return streaming && request->getDownloaded() > 0; }));
    request->cancel();
    // The listener is detached by cancel() itself, before the worker has ended.
    EXPECT_EQ(request->getListener(), nullptr);
    EXPECT_TRUE(releasedItself(request));
    // Checked after the self-release, so that a callback arriving during the wait would have been
    // counted.
    EXPECT_EQ(listener.finished + listener.failed, 0);
    EXPECT_EQ(request->getState(), HTTPRequest::kStateFailed);
    EXPECT_EQ(request->getErrorCode(), 42); // aborted by the callback
    request->release();
}

TEST(HTTPRequestTest, WithoutListenerOrUrl)
{
    TestServer server;
    std::atomic<int> hits{0};
    server.http.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("x", "text/plain");
    });
    server.start();

    HTTPRequest* request = HTTPRequest::createWithUrl(nullptr, server.url("/"));
    request->retain();
    request->start();
    // With no listener to count calls, the dropped reference is the only signal of the end that
    // the test waits for.
    EXPECT_TRUE(releasedItself(request));
    EXPECT_EQ(request->getState(), HTTPRequest::kStateCompleted);
    EXPECT_EQ(hits, 1);
    request->release();

    EXPECT_EQ(HTTPRequest::createWithUrl(nullptr, ""), nullptr);
}
