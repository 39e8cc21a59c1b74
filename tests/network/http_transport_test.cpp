// The engine's HTTP transport against a cpp-httplib server on loopback: a
// performed transfer needs no frame, the options reach the server, and a
// cancelled transfer runs no callback of its own afterwards, whether it was
// still receiving or its result was already queued for the main thread.
#include "2d/Director.h"
#include "network/HttpTransport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

using cc::network::HttpTransport;
using cc::network::TransferOptions;
using cc::network::TransferResult;

class Server {
public:
    Server()
    {
        http.set_keep_alive_max_count(1);
        http.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("0123456789", "text/plain");
        });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        http.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            seen = req;
            res.set_content("ok", "text/plain");
        });
        // Endless: ten bytes every 5 ms until the client goes away.
        http.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (sink.write("0123456789", 10))
                    return true;
                ++streamsLeft;
                return false;
            });
        });
        _port = http.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~Server()
    {
        http.stop();
        _thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    httplib::Server http;
    std::mutex mutex;
    httplib::Request seen;
    std::atomic<int> streamsLeft{0};  // streams whose client went away

private:
    int _port = 0;
    std::thread _thread;
};

void pumpFrames(int count)
{
    for (int i = 0; i < count; ++i) {
        cc::Director::getInstance()->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Bounds only a failing wait: a loaded machine may be slow to get there.
constexpr auto kPatience = std::chrono::seconds(30);

bool waitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(HttpTransportTest, PerformWaitsWithoutFramesAndSendsTheOptions)
{
    Server server;
    HttpTransport& transport = HttpTransport::getInstance();

    TransferOptions get;
    get.url = server.url("/text");
    TransferResult text = transport.perform(get);
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.body, "0123456789");
    ASSERT_FALSE(text.headerLines.empty());
    EXPECT_EQ(text.headerLines.front(), "HTTP/1.1 200 OK\r\n");

    struct Case {
        const char* name;
        bool failOnHttpError;
        int code;
        std::string body;
    } cases[] = {{"status kept", false, 0, "nope"}, {"status fails", true, 22 /* HTTP returned error */, ""}};
    for (const Case& c : cases) {
        TransferOptions missing;
        missing.url = server.url("/missing");
        missing.failOnHttpError = c.failOnHttpError;
        TransferResult result = transport.perform(missing);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.status, 404) << c.name;
        EXPECT_EQ(result.body, c.body) << c.name;
        EXPECT_EQ(result.error.empty(), c.code == 0) << c.name;
    }

    TransferOptions form;
    form.url = server.url("/form");
    form.method = TransferOptions::Method::POST;
    form.form = {{"name", "a value", {}, {}}};
    form.headers = {"X-Test: yes"};
    form.userAgent = "tester";
    form.cookie = "k=v";
    EXPECT_EQ(transport.perform(form).body, "ok");
    std::lock_guard<std::mutex> lock(server.mutex);
    EXPECT_EQ(server.seen.get_file_value("name").content, "a value");
    EXPECT_EQ(server.seen.get_header_value("X-Test"), "yes");
    EXPECT_EQ(server.seen.get_header_value("User-Agent"), "tester");
    EXPECT_EQ(server.seen.get_header_value("Cookie"), "k=v");
}

TEST(HttpTransportTest, CallbacksCanStopATransfer)
{
    Server server;
    struct Case {
        const char* name;
        std::function<void(TransferOptions&)> stop;
        int code;
    } cases[] = {
        {"body start refused",
         [](TransferOptions& o) { o.onBodyStart = [](const cc::network::BodyStart&) { return false; }; },
         23 /* write error */},
        {"body refused", [](TransferOptions& o) { o.onBody = [](const char*, size_t) { return false; }; }, 23},
        {"progress refused",
         [](TransferOptions& o) { o.onProgress = [](int64_t, int64_t got, int64_t, int64_t) { return got < 100; }; },
         42 /* aborted by callback */},
    };
    for (const Case& c : cases) {
        TransferOptions options;
        options.url = server.url("/stream");
        c.stop(options);
        EXPECT_EQ(HttpTransport::getInstance().perform(options).code, c.code) << c.name;
    }
}

TEST(HttpTransportTest, DoneArrivesOnTheMainThreadUnlessCancelled)
{
    Server server;
    HttpTransport& transport = HttpTransport::getInstance();

    // A finished transfer: its result waits in the main-thread queue.
    std::atomic<bool> quickEnded{false};
    int quickDone = 0;
    TransferOptions quick;
    quick.url = server.url("/text");
    quick.onEnd = [&](const TransferResult&) { quickEnded = true; };
    auto finished = transport.submit(quick, [&](TransferResult&) { ++quickDone; });

    // A running transfer: bytes keep arriving until it is cancelled. The
    // worker hands the quick result on before it goes back to the stream, so
    // a call of the stream's that began after the quick one ended shows it
    // queued.
    std::atomic<int> streamCalls{0};
    std::atomic<bool> queued{false};
    int streamDone = 0;
    TransferOptions stream;
    stream.url = server.url("/stream");
    stream.onBody = [&](const char*, size_t) {
        queued = queued || quickEnded;
        ++streamCalls;
        return true;
    };
    auto running = transport.submit(stream, [&](TransferResult&) { ++streamDone; });

    ASSERT_TRUE(waitFor([&] { return queued.load(); })) << "the stream's bytes did not come after the quick answer";
    transport.cancel(finished);
    transport.cancel(running);
    const int callsAtCancel = streamCalls;
    // The cancel does not wait for the worker, so a call under way may end;
    // then the worker drops the transfer and the server sees it go.
    ASSERT_TRUE(waitFor([&] { return server.streamsLeft > 0; })) << "the cancelled stream kept its connection";
    pumpFrames(30);
    EXPECT_LE(streamCalls - callsAtCancel, 1) << "calls of the cancelled stream's onBody after the cancel";
    EXPECT_EQ(quickDone, 0);
    EXPECT_EQ(streamDone, 0);

    // Not cancelled: done runs once, on this thread, from a frame.
    std::thread::id doneThread;
    std::string body;
    int doneCount = 0;
    std::atomic<bool> bodySeen{false};
    quick.onEnd = nullptr;
    quick.onBody = [&](const char*, size_t) { return bodySeen = true; };
    transport.submit(quick, [&](TransferResult& result) {
        doneThread = std::this_thread::get_id();
        body = result.body;
        ++doneCount;
    });
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (doneCount == 0 && std::chrono::steady_clock::now() < end)
        pumpFrames(1);
    pumpFrames(5);
    EXPECT_TRUE(bodySeen);
    EXPECT_EQ(doneCount, 1);
    EXPECT_EQ(doneThread, std::this_thread::get_id());
    EXPECT_EQ(body, "");  // the body went to onBody
    transport.cancel(nullptr);
}

TEST(HttpTransportTest, EscapesLikeAFormEncoder)
{
    EXPECT_EQ(HttpTransport::escape("a b&c=d/é~-._"), "a%20b%26c%3Dd%2F%C3%A9~-._");
    EXPECT_EQ(HttpTransport::escape(std::string("\0x", 2)), "%00x");
}

} // namespace
