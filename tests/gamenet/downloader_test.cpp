// The engine's downloader on libcurl against loopback servers: resume from
// the temporary file, servers that ignore ranges, error codes, and no
// callback after the downloader is gone, size bounds and the total time-out.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "closed_port.h"
#include "gamenet/ManagerDownload.h"
#include "gamenet_support.h"
#include "network/HttpLimits.h"
#include "network/Downloader.h"
#include "test_server.h"

using namespace gamenet_test;
using cc::network::DownloadTask;
using cc::network::Downloader;

namespace {

std::string makeContent(size_t size)
{
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i)
        content[i] = char((i * 131 + 7) % 251);
    return content;
}

// Everything one downloader reported.
struct Outcome {
    std::vector<std::string> successes; // storage paths
    std::vector<int> errors;            // error codes
    std::vector<int> internalErrors;
    int64_t lastReceived = -1;
    int64_t lastExpected = -1;
    int64_t deltaSum = 0;

    void watch(Downloader& downloader)
    {
        downloader.onFileTaskSuccess = [this](const DownloadTask& task) { successes.push_back(task.storagePath); };
        downloader.onTaskError = [this](const DownloadTask&, int code, int internal, const std::string&) {
            errors.push_back(code);
            internalErrors.push_back(internal);
        };
        downloader.onTaskProgress = [this](const DownloadTask&, int64_t delta, int64_t received, int64_t expected) {
            deltaSum += delta;
            lastReceived = received;
            lastExpected = expected;
        };
    }
    size_t finished() const { return successes.size() + errors.size(); }
};

} // namespace

TEST(Downloader, ResumesFromTheTemporaryFile)
{
    const std::string content = makeContent(100000);
    std::string rangeSeen;
    TestServer server;
    server.http.Get("/file", [&](const httplib::Request& request, httplib::Response& response) {
        rangeSeen = request.get_header_value("Range");
        response.set_content(content, "application/octet-stream");
    });
    // Sends the whole file with status 200 whatever the request's range.
    server.http.Get("/norange", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            sink.write(content.data(), content.size());
            sink.done();
            return true;
        });
    });
    server.start();
    gamenet_test::TempFolder folder;

    struct {
        const char* route;
        const char* range;
    } rows[] = {{"/file", "bytes=40000-"}, {"/norange", nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.route);
        const std::string path = folder.file(std::string("sub/dir") + row.route);
        std::filesystem::create_directories(folder.file("sub/dir"));
        writeFile(path + ".tmp", content.substr(0, 40000));

        Outcome outcome;
        Downloader downloader;
        outcome.watch(downloader);
        downloader.createDownloadFileTask(server.url(row.route), path, "id");
        ASSERT_TRUE(pumpUntil([&] { return outcome.finished() > 0; }));

        ASSERT_EQ(outcome.successes, std::vector<std::string>{path});
        EXPECT_TRUE(readFile(path) == content);
        EXPECT_FALSE(fileExists(path + ".tmp"));
        EXPECT_EQ(outcome.lastReceived, int64_t(content.size()));
        if (row.range) {
            EXPECT_EQ(rangeSeen, row.range);
            EXPECT_EQ(outcome.lastExpected, int64_t(content.size()));
            EXPECT_EQ(outcome.deltaSum, int64_t(content.size()) - 40000);
        }
    }
}

TEST(Downloader, ReportsNegativeErrorCodes)
{
    TestServer server;
    server.http.Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server.start();
    gamenet_test::TempFolder folder;
    writeFile(folder.file("plain"), "a file, not a folder");

    const int closedPort = closedLoopbackPort();
    struct {
        const char* name;
        std::string url;
        std::string path;
        int code;
        int internal;
    } rows[] = {
        {"empty URL", "", folder.file("a"), DownloadTask::ERROR_INVALID_PARAMS, 0},
        {"empty path", server.url("/missing"), "", DownloadTask::ERROR_INVALID_PARAMS, 0},
        {"HTTP 404", server.url("/missing"), folder.file("b"), DownloadTask::ERROR_IMPL_INTERNAL, 404},
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", folder.file("c"),
         DownloadTask::ERROR_IMPL_INTERNAL, 7 /* CURLE_COULDNT_CONNECT */},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome outcome;
        Downloader downloader;
        outcome.watch(downloader);
        downloader.createDownloadFileTask(row.url, row.path);
        ASSERT_TRUE(pumpUntil([&] { return outcome.finished() > 0; }));
        EXPECT_TRUE(outcome.successes.empty());
        ASSERT_EQ(outcome.errors, std::vector<int>{row.code});
        EXPECT_EQ(outcome.internalErrors, std::vector<int>{row.internal});
    }

    // A storage path below a plain file cannot be written.
    server.http.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("data", "text/plain");
    });
    Outcome outcome;
    Downloader downloader;
    outcome.watch(downloader);
    downloader.createDownloadFileTask(server.url("/ok"), folder.file("plain/inside"));
    ASSERT_TRUE(pumpUntil([&] { return outcome.finished() > 0; }));
    EXPECT_EQ(outcome.errors, std::vector<int>{DownloadTask::ERROR_FILE_OP_FAILED});
}

TEST(Downloader, NoCallbackAfterItIsDestroyedInsideItsOwnCallback)
{
    std::atomic<int> hits{0};
    TestServer server;
    server.http.Get(R"(/f\d)", [&](const httplib::Request&, httplib::Response& response) {
        ++hits;
        response.set_content("0123456789", "text/plain");
    });
    server.start();
    gamenet_test::TempFolder folder;

    cc::network::DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 1; // the second task waits for the first
    auto downloader = std::make_unique<Downloader>(hints);
    int calls = 0;
    downloader->onTaskProgress = [&](const DownloadTask&, int64_t, int64_t, int64_t) { ++calls; };
    downloader->onFileTaskSuccess = [&](const DownloadTask&) {
        ++calls;
        downloader.reset();
    };
    downloader->createDownloadFileTask(server.url("/f1"), folder.file("f1"));
    downloader->createDownloadFileTask(server.url("/f2"), folder.file("f2"));
    ASSERT_TRUE(pumpUntil([&] { return downloader == nullptr; }));
    const int callsAtDestruction = calls;
    pumpFrames(30);
    EXPECT_EQ(calls, callsAtDestruction);
    EXPECT_EQ(readFile(folder.file("f1")), "0123456789");
}

// A task's size bound (its declared length refused up front, a body without
// length stopped once past it, a resumed file counted whole) and the minimum
// rate, held to for the time-out (here 1 s) in a row whatever the declared
// length and whatever came before: a drip fails, after a fast start too.
TEST(Downloader, StopsTransfersPastTheirBoundOrTheirTime)
{
    const std::string content = makeContent(5000);
    TestServer server;
    server.http.Get("/sized", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(content, "application/octet-stream");
    });
    server.http.Get("/endless", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            return sink.write(content.data(), content.size());
        });
    });
    // Two bytes a second: above the stall limit, far below the minimum rate;
    // 1000 bytes declared, or 10^12.
    server.http.Get(R"(/drip/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content_provider(std::stoull(request.matches[1]), "application/octet-stream",
                                      [](size_t, size_t, httplib::DataSink& sink) {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(500));
                                          return sink.write("d", 1);
                                      });
    });
    // 1 MiB at once, then the drip: an average since the start would let it
    // run 64 s at 16 KiB a second; the last seconds' speed ends it.
    server.http.Get("/fast-then-drip", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size_t(1) << 30, "application/octet-stream",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset >= (size_t(1) << 20)) {
                                              std::this_thread::sleep_for(std::chrono::milliseconds(500));
                                              return sink.write("d", 1);
                                          }
                                          const std::string fast((size_t(1) << 20) - offset, 'f');
                                          return sink.write(fast.data(), fast.size());
                                      });
    });
    server.start();
    gamenet_test::TempFolder folder;

    const int tooLarge = DownloadTask::INTERNAL_TOO_LARGE;
    struct {
        const char* route;
        int64_t bound;
        size_t partial; // bytes already in the temporary file
        int internal;   // 0: success
    } rows[] = {
        {"/sized", 5000, 0, 0},          {"/sized", 4999, 0, tooLarge},
        {"/sized", 5000, 1000, 0},       {"/sized", 4999, 1000, tooLarge},
        {"/endless", 20000, 0, tooLarge}, {"/drip/1000", 0, 0, DownloadTask::INTERNAL_TIMED_OUT},
        {"/drip/1000000000000", 0, 0, DownloadTask::INTERNAL_TIMED_OUT},
        {"/fast-then-drip", 0, 0, DownloadTask::INTERNAL_TIMED_OUT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.route) + " bound " + std::to_string(row.bound) + " partial " +
                     std::to_string(row.partial));
        const std::string path = folder.file("bounded");
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".tmp");
        if (row.partial)
            writeFile(path + ".tmp", content.substr(0, row.partial));
        Outcome outcome;
        cc::network::DownloaderHints hints;
        hints.timeoutInSeconds = 1;
        Downloader downloader(hints);
        outcome.watch(downloader);
        downloader.createDownloadFileTask(server.url(row.route), path, "id", row.bound);
        ASSERT_TRUE(pumpUntil([&] { return outcome.finished() > 0; }, std::chrono::seconds(30)));
        if (row.internal == 0) {
            ASSERT_EQ(outcome.successes.size(), 1u);
            EXPECT_TRUE(readFile(path) == content);
            continue;
        }
        EXPECT_EQ(outcome.errors, std::vector<int>{DownloadTask::ERROR_IMPL_INTERNAL});
        EXPECT_EQ(outcome.internalErrors, std::vector<int>{row.internal});
        EXPECT_FALSE(fileExists(path));
        if (row.internal == tooLarge) {
            EXPECT_FALSE(fileExists(path + ".tmp"));
        }
    }
}

// docs/network.md: 45 s to connect, and at most 45 s in a row under 16 KiB a
// second; ManagerDownload keeps the 45 s.
TEST(Downloader, DocumentedTimeOutAndRate)
{
    EXPECT_EQ(cc::network::DownloaderHints().timeoutInSeconds, 45u);
    EXPECT_EQ(ManagerDownload::TIMEOUT_SECONDS, 45);
    EXPECT_EQ(cc::network::limits::kMinimumDownloadRate, 16384);
}
