// The HTTP side against hostile peers that each test serves on loopback:
// answers past the size bound (declared or not), redirect loops and
// redirects to other schemes, a body slower than the minimum rate, and
// XMLHttpRequest's answers measured by the peak memory they cost.
#include "2d/Director.h"
#include "LuaMinXmlHttpRequest.h"
#include "network/HttpLimits.h"
#include "network/HttpTransport.h"
#include "peak_memory.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using cc::network::HttpTransport;
using cc::network::TransferOptions;
using cc::network::TransferResult;
namespace limits = cc::network::limits;

// curl's result codes.
constexpr int CURLE_OK = 0;
constexpr int CURLE_UNSUPPORTED_PROTOCOL = 1;
constexpr int CURLE_OPERATION_TIMEDOUT = 28;
constexpr int CURLE_TOO_MANY_REDIRECTS = 47;
constexpr int CURLE_FILESIZE_EXCEEDED = 63;

const std::string kMiB(size_t(1) << 20, 'm');

// Routes: /sized/N (N bytes with their length), /stream/N (N bytes chunked,
// no length; -1: without end), /loop (a redirect to itself), /chain/N (N
// redirects, then a text), /to?where=U (a
// redirect to U), /drip/N (N bytes declared, or none when N is 0 (chunked),
// one byte every 50 ms without end), /fast-then-drip/N (N bytes at once,
// then the drip), /slow/N (N bytes declared, sent 100 at a time 25 ms
// apart).
class Peer {
public:
    Peer()
    {
        http.set_keep_alive_max_count(1);
        // A busy machine may leave the client unread for a while: the server
        // must not be the one that gives up.
        http.set_write_timeout(60, 0);
        http.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const size_t size = std::stoull(req.matches[1]);
            res.set_content_provider(size, "application/octet-stream",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         (void)offset;
                                         return sink.write(kMiB.data(), std::min(length, kMiB.size()));
                                     });
        });
        http.Get(R"(/stream/(-?\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const long long size = std::stoll(req.matches[1]);
            res.set_chunked_content_provider("application/octet-stream",
                                             [size, sent = 0LL](size_t, httplib::DataSink& sink) mutable {
                                                 if (size >= 0 && sent >= size) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const long long left = size < 0 ? (1LL << 20) : size - sent;
                                                 const size_t n = size_t(std::min<long long>(left, 1 << 20));
                                                 sent += n;
                                                 return sink.write(kMiB.data(), n);
                                             });
        });
        http.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
            ++redirects;
            res.set_redirect("/loop");
        });
        http.Get(R"(/chain/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("text", "text/plain");
            else
                res.set_redirect("/chain/" + std::to_string(left - 1));
        });
        http.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("where"));
        });
        http.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("text", "text/plain"); });
        const auto drip = [](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return sink.write("d", 1);
        };
        http.Get(R"(/drip/(\d+))", [drip](const httplib::Request& req, httplib::Response& res) {
            const size_t size = std::stoull(req.matches[1]);
            if (size > 0)
                res.set_content_provider(size, "application/octet-stream",
                                         [drip](size_t, size_t, httplib::DataSink& sink) { return drip(0, sink); });
            else
                res.set_chunked_content_provider("application/octet-stream", drip);
        });
        // N bytes at once, then the drip; N + 10^6 declared.
        http.Get(R"(/fast-then-drip/(\d+))", [drip](const httplib::Request& req, httplib::Response& res) {
            const size_t fast = std::stoull(req.matches[1]);
            res.set_content_provider(fast + 1000000, "application/octet-stream",
                                     [drip, fast](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= fast)
                                             return drip(0, sink);
                                         const std::string block(fast - offset, 'f');
                                         return sink.write(block.data(), block.size());
                                     });
        });
        http.Get(R"(/slow/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content_provider(std::stoull(req.matches[1]), "application/octet-stream",
                                     [](size_t, size_t length, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(25));
                                         return sink.write(kMiB.data(), std::min<size_t>(length, 100));
                                     });
        });
        _port = http.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~Peer()
    {
        http.stop();
        _thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    httplib::Server http;
    std::atomic<int> redirects{0};

private:
    int _port = 0;
    std::thread _thread;
};

TEST(HostileHttp, BodyBoundStopsTheTransfer)
{
    Peer peer;
    const struct {
        const char* path;
        int64_t bound;
        int code;
    } cases[] = {
        {"/sized/10", 10, CURLE_OK},
        {"/sized/11", 10, CURLE_FILESIZE_EXCEEDED},  // refused on its declared length
        {"/stream/10", 10, CURLE_OK},
        {"/stream/11", 10, CURLE_FILESIZE_EXCEEDED},
        {"/stream/-1", 3 << 20, CURLE_FILESIZE_EXCEEDED},  // an answer without end
    };
    for (const auto& c : cases) {
        TransferOptions options;
        options.url = peer.url(c.path);
        options.maxBodyBytes = c.bound;
        int64_t delivered = 0;
        options.onBody = [&](const char*, size_t size) {
            delivered += int64_t(size);
            return true;
        };
        const TransferResult result = HttpTransport::getInstance().perform(options);
        EXPECT_EQ(result.code, c.code) << c.path;
        EXPECT_LE(delivered, c.bound) << c.path;
        if (c.code == CURLE_OK) {
            EXPECT_EQ(delivered, c.bound) << c.path;
        }
    }
}

// docs/network.md: at most 30 redirects are followed.
TEST(HostileHttp, RedirectsAreCountedAndKeptToHttp)
{
    Peer peer;
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {"/to?where=/text", CURLE_OK},
        {"/chain/30", CURLE_OK},
        {"/chain/31", CURLE_TOO_MANY_REDIRECTS},
        {"/loop", CURLE_TOO_MANY_REDIRECTS},
        {"/to?where=file:///etc/hostname", CURLE_UNSUPPORTED_PROTOCOL},
        {"/to?where=ftp://127.0.0.1/", CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const auto& c : cases) {
        TransferOptions options;
        options.url = peer.url(c.path);
        const TransferResult result = HttpTransport::getInstance().perform(options);
        EXPECT_EQ(result.code, c.code) << c.path;
        if (c.code == CURLE_OK) {
            EXPECT_EQ(result.body, "text");
        }
    }
    // The loop's first request and one per redirect followed.
    EXPECT_EQ(peer.redirects.load(), 31);
}

// The minimum rate as libcurl's low-speed limit judges it (here 200 bytes a
// second for 2 s in a row): a drip fails whatever length it declared, and so
// does one after a fast start (1 MiB, which an average since the start
// would let drip for 5,000 s), while a body above the rate runs to its end.
// The guard that ends a row whose rule is gone aborts it (code 42), so a
// row passes only through the rule it is about.
TEST(HostileHttp, MinimumRateIsJudgedOverTheLastSecondsNotSinceTheStart)
{
    Peer peer;
    const struct {
        const char* path;
        int code;
    } cases[] = {
        {"/slow/8000", CURLE_OK},  // 4000 bytes a second for 2 s
        {"/drip/1000", CURLE_OPERATION_TIMEDOUT},  // 20 bytes a second
        {"/drip/1000000000000", CURLE_OPERATION_TIMEDOUT},  // the same, declaring 10^12 bytes
        {"/drip/0", CURLE_OPERATION_TIMEDOUT},  // the same without a length
        {"/fast-then-drip/1048576", CURLE_OPERATION_TIMEDOUT},
    };
    for (const auto& c : cases) {
        TransferOptions options;
        options.url = peer.url(c.path);
        options.lowSpeedBytes = 200;
        options.lowSpeedSeconds = 2;
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        options.onProgress = [guard](int64_t, int64_t, int64_t, int64_t) {
            return std::chrono::steady_clock::now() < guard;
        };
        const TransferResult result = HttpTransport::getInstance().perform(options);
        EXPECT_EQ(result.code, c.code) << c.path << ": " << result.errorDetail;
        if (c.code != CURLE_OK) {
            EXPECT_EQ(result.errorDetail, "Operation too slow. Less than 200 bytes/sec transferred the last 2 seconds")
                << c.path;
        }
    }
}

// The script object's answer: kept once, whatever the path it took; an
// answer past the bound costs no more than the bound and fails the request.
TEST(HostileHttp, XmlHttpRequestAnswersCostOneCopyAndAreBounded)
{
    Peer peer;
    const int64_t kept = 48 << 20;
    const struct {
        std::string path;
        int status;
        size_t body;
        int64_t peak;  // the most the peak may grow
    } cases[] = {
        {"/sized/" + std::to_string(kept), 200, size_t(kept), kept + kept / 2},
        {"/sized/" + std::to_string(int64_t(300) << 20), 0, 0, 16 << 20},
        {"/stream/-1", 0, 0, 2 * limits::kMaxResponseBytes + (16 << 20)},
    };
    for (const auto& c : cases) {
        auto* xhr = new LuaMinXmlHttpRequest();
        PeakGrowth growth;
        xhr->open("GET", peer.url(c.path));
        xhr->send(nullptr, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (xhr->getReferenceCount() > 1 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            cc::Director::getInstance()->mainLoop(1.0f / 60);
        }
        ASSERT_EQ(xhr->getReferenceCount(), 1u) << c.path << ": no answer";
        EXPECT_EQ(xhr->status, c.status) << c.path;
        EXPECT_EQ(xhr->errorFlag, c.status == 0) << c.path;
        EXPECT_EQ(xhr->body.size(), c.body) << c.path;
        EXPECT_LT(growth.bytes(), c.peak) << c.path;
        xhr->release();
    }
}

} // namespace
