// The engine's downloader on libcurl against loopback servers: resume of
// the same file only (servers that change the file, ignore ranges or
// If-Range), error codes, no callback after the downloader is gone, size
// bounds, the minimum rate, the first byte's time-out, frames and a
// destruction that do not wait for the disk or the transport's worker.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "closed_port.h"
#include "disk_gate.h"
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
    std::vector<std::string> texts;     // of the errors
    std::vector<std::string> failures;  // the tasks' causes, as logged
    int64_t lastReceived = -1;
    int64_t lastExpected = -1;
    int64_t deltaSum = 0;

    void watch(Downloader& downloader)
    {
        downloader.onFileTaskSuccess = [this](const DownloadTask& task) { successes.push_back(task.storagePath); };
        downloader.onTaskError = [this](const DownloadTask& task, int code, int internal, const std::string& text) {
            errors.push_back(code);
            internalErrors.push_back(internal);
            texts.push_back(text);
            failures.push_back(task.failure);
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

// A server whose file the test changes between a task that is cut off and
// the next task into the same path. Every request is recorded with its
// Range and If-Range; a range is answered (206) when If-Range names the
// file's validator (or whatever it names, when the server ignores If-Range),
// else the whole file comes with 200. The first request of a row sends
// `cutAt` bytes and then holds the connection until released.
struct ChangingFile {
    std::mutex mutex;
    std::string content;
    std::string etag;
    std::string lastModified;
    bool honoursRanges = true;
    bool ignoresIfRange = false;
    size_t cutAt = 0;
    std::vector<std::pair<std::string, std::string>> seen; // Range, If-Range
    std::atomic<bool> released{false};

    void serve(const httplib::Request& request, httplib::Response& response)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string range = request.get_header_value("Range");
        const std::string ifRange = request.get_header_value("If-Range");
        seen.emplace_back(range, ifRange);
        if (!etag.empty())
            response.set_header("ETag", etag);
        if (!lastModified.empty())
            response.set_header("Last-Modified", lastModified);
        // Ten seconds after the rows' Last-Modified: that date is a strong validator.
        response.set_header("Date", "Wed, 16 Dec 2026 10:00:10 GMT");
        const bool sameFile = ignoresIfRange || ifRange.empty() || ifRange == etag || ifRange == lastModified;
        if (!range.empty() && honoursRanges && sameFile) {
            response.set_content(content, "application/octet-stream"); // the server cuts the range: 206
            return;
        }
        // Chunked, so that the server leaves a range alone: 200 and the whole file.
        const size_t cut = std::exchange(cutAt, 0);
        response.set_chunked_content_provider(
            "application/octet-stream", [this, body = content, cut](size_t offset, httplib::DataSink& sink) {
                if (cut > 0 && offset >= cut) {
                    while (!released)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return false;
                }
                sink.write(body.data() + offset, (cut > 0 ? cut : body.size()) - offset);
                if (cut == 0)
                    sink.done();
                return true;
            });
    }
};

// A task cut off (its downloader destroyed mid-transfer) leaves a part; the
// next task into the path resumes it only when it is the start of the same
// file: same URL, a validator the server confirms through If-Range, and a
// range answer under that same strong validator (a server that ignores
// If-Range sends the range of the file as it is now). Otherwise the file
// comes whole, so the path never holds two files spliced.
TEST(Downloader, ResumesOnlyThePartOfTheSameFile)
{
    const std::string v1 = makeContent(100000);
    const std::string v2(120000, 'v');
    const std::string date = "Wed, 16 Dec 2026 10:00:00 GMT";
    ChangingFile file;
    TestServer server;
    server.http.Get("/file", [&](const httplib::Request& q, httplib::Response& r) { file.serve(q, r); });
    server.http.Get("/other", [&](const httplib::Request& q, httplib::Response& r) { file.serve(q, r); });
    server.start();
    gamenet_test::TempFolder folder;

    struct {
        const char* name;
        std::string etag, lastModified;      // of the first answer
        std::string nextEtag, nextModified;  // of the file the second task finds
        bool changed;                        // the file became v2
        bool honoursRanges;
        bool ignoresIfRange;
        const char* nextRoute;
        const char* ifRange;                 // sent when the part is resumed; null: no range asked
    } rows[] = {
        {"same file, strong ETag", "\"v1\"", "", "\"v1\"", "", false, true, false, "/file", "\"v1\""},
        {"same file, Last-Modified only", "", date, "", date, false, true, false, "/file", date.c_str()},
        {"ETag changed", "\"v1\"", "", "\"v2\"", "", true, true, false, "/file", nullptr},
        {"no validator", "", "", "", "", true, true, false, "/file", nullptr},
        {"weak ETag only", "W/\"v1\"", "", "W/\"v1\"", "", true, true, false, "/file", nullptr},
        {"200 to a range whatever If-Range says", "\"v1\"", "", "\"v1\"", "", true, false, false, "/file", nullptr},
        {"another URL into the same path", "\"v1\"", "", "\"v1\"", "", false, true, false, "/other", nullptr},
        // The file changed and the server ignores If-Range: a 206 of the new
        // file, under another ETag, a weak one or none.
        {"206 under another ETag", "\"v1\"", "", "\"v2\"", "", true, true, true, "/file", nullptr},
        {"206 under a weak ETag", "\"v1\"", "", "W/\"v1\"", "", true, true, true, "/file", nullptr},
        {"206 without a validator", "\"v1\"", "", "", "", true, true, true, "/file", nullptr},
    };
    // Each row runs whatever became of the others.
    const auto run = [&](const auto& row) {
        const std::string path = folder.file(std::string("dl/") + std::to_string(&row - rows) + "/data.bin");
        {
            std::lock_guard<std::mutex> lock(file.mutex);
            file.content = v1;
            file.etag = row.etag;
            file.lastModified = row.lastModified;
            file.honoursRanges = true;
            file.ignoresIfRange = false;
            file.cutAt = 40000;
            file.seen.clear();
        }
        file.released = false;
        {
            // Cut off once bytes are in its part.
            Outcome cut;
            Downloader cutOff;
            cut.watch(cutOff);
            cutOff.createDownloadFileTask(server.url("/file"), path);
            ASSERT_TRUE(pumpUntil([&] { return cut.lastReceived > 0; }));
        }
        file.released = true;
        // The worker closes the part when it lets go of the cancelled
        // transfer, before it begins the next one: the next task finds it
        // whole, holding what came before the cut.
        {
            std::lock_guard<std::mutex> lock(file.mutex);
            file.content = row.changed ? v2 : v1;
            file.etag = row.nextEtag;
            file.lastModified = row.nextModified;
            file.honoursRanges = row.honoursRanges;
            file.ignoresIfRange = row.ignoresIfRange;
        }

        Outcome outcome;
        Downloader downloader;
        outcome.watch(downloader);
        downloader.createDownloadFileTask(server.url(row.nextRoute), path);
        ASSERT_TRUE(pumpUntil([&] { return outcome.finished() > 0; }));
        ASSERT_EQ(outcome.successes, std::vector<std::string>{path});
        EXPECT_TRUE(readFile(path) == (row.changed ? v2 : v1)) << "the file holds " << readFile(path).size()
                                                                << " bytes, not those of the URL";
        EXPECT_EQ(outcome.lastReceived, int64_t(row.changed ? v2.size() : v1.size()));
        std::lock_guard<std::mutex> lock(file.mutex);
        ASSERT_GE(file.seen.size(), 2u);
        if (row.ifRange) {
            const std::string& range = file.seen[1].first;
            const int64_t part = range.compare(0, 6, "bytes=") == 0 ? std::atoll(range.c_str() + 6) : 0;
            EXPECT_TRUE(part > 0 && part <= 40000 && range == "bytes=" + std::to_string(part) + "-")
                << "the second request asked for \"" << range << "\", not the rest after the part";
            EXPECT_EQ(file.seen[1].second, row.ifRange);
            EXPECT_EQ(outcome.deltaSum, int64_t(v1.size()) - part) << "only the rest came";
        } else {
            EXPECT_EQ(file.seen.back().first, "") << "the last request asked for the whole file";
        }
        // Nothing but the file stays in its folder.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"data.bin"});
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        run(row);
        file.released = true;
    }

    // A part that no task of this downloader left (no record of its URL and
    // validator) is not resumed.
    const std::string path = folder.file("dl/foreign");
    writeFile(path + ".tmp", v1.substr(0, 40000));
    {
        std::lock_guard<std::mutex> lock(file.mutex);
        file.content = v1;
        file.etag = "\"v1\"";
        file.honoursRanges = true;
        file.ignoresIfRange = false;
        file.seen.clear();
    }
    Outcome outcome;
    Downloader downloader;
    outcome.watch(downloader);
    downloader.createDownloadFileTask(server.url("/file"), path);
    ASSERT_TRUE(pumpUntil([&] { return outcome.finished() > 0; }));
    ASSERT_EQ(outcome.successes, std::vector<std::string>{path});
    EXPECT_TRUE(readFile(path) == v1);
    std::lock_guard<std::mutex> lock(file.mutex);
    EXPECT_EQ(file.seen, (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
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
        EXPECT_EQ(outcome.errors, std::vector<int>{row.code});
        EXPECT_EQ(outcome.internalErrors, std::vector<int>{row.internal});
    }

    // A storage path below a plain file cannot be written: curl's own code
    // for a write error (23), not the system's errno (ENOTDIR, whose number
    // is in curl's table too); the system's words end the text.
    server.http.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("data", "text/plain");
    });
    Outcome outcome;
    Downloader downloader;
    outcome.watch(downloader);
    downloader.createDownloadFileTask(server.url("/ok"), folder.file("plain/inside"));
    ASSERT_TRUE(pumpUntil([&] { return outcome.finished() > 0; }));
    EXPECT_EQ(outcome.errors, std::vector<int>{DownloadTask::ERROR_FILE_OP_FAILED});
    EXPECT_EQ(outcome.internalErrors, std::vector<int>{23});
    EXPECT_EQ(outcome.texts, std::vector<std::string>{"Cannot open the temporary file " + folder.file("plain/inside") +
                                                      ".tmp: Not a directory"});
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

// /f/0, /f/1, ... of a server (routeFiles) downloaded by one downloader into
// BASE/d0, BASE/d1 and BASE/d2, `atOnce` at a time.
struct ManyFiles {
    static void routeFiles(TestServer& server, const std::string& content)
    {
        server.http.Get(R"(/f/\d+)", [&content](const httplib::Request&, httplib::Response& response) {
            response.set_content(content, "application/octet-stream");
        });
    }

    ManyFiles(const TestServer& server, std::string base, int count, int atOnce)
        : count(count), base(std::move(base))
    {
        cc::network::DownloaderHints hints;
        hints.countOfMaxProcessingTasks = uint32_t(atOnce);
        downloader = std::make_unique<Downloader>(hints);
        outcome.watch(*downloader);
        for (int i = 0; i < count; ++i)
            downloader->createDownloadFileTask(server.url("/f/" + std::to_string(i)), path(i));
    }
    std::string path(int i) const { return base + "/d" + std::to_string(i % 3) + "/f" + std::to_string(i); }
    bool done() const { return outcome.finished() == size_t(count); }
    // Files whose bytes are not `content`.
    int wrong(const std::string& content) const
    {
        int wrong = 0;
        for (int i = 0; i < count; ++i)
            wrong += readFile(path(i)) != content;
        return wrong;
    }

    const int count;
    const std::string base;
    Outcome outcome;
    std::unique_ptr<Downloader> downloader;
};

// A downloader's tasks run at most their limit at once, and the next starts
// as one ends whether or not a frame is drawn: the server is asked for every
// file before the test draws its first frame. Each answer takes the server a
// little while, so that transfers overlap.
TEST(Downloader, ItsTasksGoOnWhileNoFrameIsDrawnAtMostTheLimitAtOnce)
{
    constexpr int kFiles = 24;
    constexpr int kAtOnce = 3;
    std::mutex mutex;
    std::condition_variable answeredMore;
    int answered = 0;
    int running = 0;
    int mostAtOnce = 0;
    TestServer server;
    server.http.new_task_queue = [] { return new httplib::ThreadPool(kAtOnce * 3); };
    server.http.Get(R"(/f/\d+)", [&](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            mostAtOnce = std::max(mostAtOnce, ++running);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        response.set_content("bytes", "text/plain");
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        ++answered;
        answeredMore.notify_all();
    });
    server.start();
    gamenet_test::TempFolder folder;
    cc::network::DownloaderHints hints;
    hints.countOfMaxProcessingTasks = kAtOnce;
    Downloader downloader(hints);
    Outcome outcome;
    outcome.watch(downloader);
    for (int i = 0; i < kFiles; ++i)
        downloader.createDownloadFileTask(server.url("/f/" + std::to_string(i)), folder.file("f" + std::to_string(i)));
    {
        std::unique_lock<std::mutex> lock(mutex);
        answeredMore.wait_for(lock, std::chrono::seconds(60), [&] { return answered == kFiles; });
        EXPECT_EQ(answered, kFiles) << "files the server was asked for while no frame was drawn (for a minute)";
        EXPECT_LE(mostAtOnce, kAtOnce) << "transfers at once";
    }
    ASSERT_TRUE(pumpUntil([&] { return outcome.finished() == size_t(kFiles); }, std::chrono::seconds(60)));
    EXPECT_EQ(outcome.successes.size(), size_t(kFiles));
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(readFile(folder.file("f" + std::to_string(i))), "bytes");
}

// The file system is the transport worker's: no frame of a dozen downloads
// makes a file call of its own or waits for one of the worker's. The gate
// holds every call in the download folder, the frames' too: first the
// worker stands at it while frames run, then the worker goes on while the
// frames that take its results are still held there. A frame that touched
// the folder, or waited for the worker, would stop until the watchdog.
TEST(Downloader, NoFrameWaitsForTheDisk)
{
    const std::string content = makeContent(3000);
    TestServer server;
    ManyFiles::routeFiles(server, content);
    server.start();
    gamenet_test::TempFolder folder;
    DiskGate::Options everyone;
    everyone.holds = DiskGate::Holds::Everyone;
    everyone.opens = true;
    DiskGate gate(folder.path(), everyone);

    ManyFiles files(server, folder.path(), 12, 4);
    ASSERT_TRUE(gate.waitUntilHeld()) << "the worker never reached the download folder";
    pumpFrames(30);
    gate.openToWorkers();
    const bool ended = pumpUntil([&] { return files.done(); }, std::chrono::seconds(60));
    const bool waited = gate.openedByWatchdog();
    gate.open();
    EXPECT_FALSE(waited) << "a frame stopped at the gate on the download folder: it went on only when the "
                            "watchdog opened the gate after "
                         << gate.watchdog().count() << " s";
    ASSERT_TRUE(ended) << files.outcome.finished() << " of " << files.count << " tasks ended";
    EXPECT_EQ(files.outcome.successes.size(), size_t(files.count));
    EXPECT_EQ(files.wrong(content), 0) << "files whose bytes are not the served file's";
}

// A downloader's end does not wait for the transport's worker: destroyed
// while the worker stands at the disk for another downloader, it goes at
// once and hears nothing more, and the other's files still land whole.
TEST(Downloader, GoesWithoutWaitingForTheWorker)
{
    const std::string content = makeContent(2000);
    std::atomic<bool> released{false};
    TestServer server;
    ManyFiles::routeFiles(server, content);
    // A body that stops after its first bytes until the test ends.
    server.http.Get("/held", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream",
                                              [&](size_t offset, httplib::DataSink& sink) {
                                                  if (offset == 0)
                                                      return sink.write(content.data(), 100);
                                                  while (!released)
                                                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                                  return false;
                                              });
    });
    server.start();
    const Release release(released);
    gamenet_test::TempFolder folder;

    int heardAfter = 0;
    bool gone = false;
    int64_t received = 0;
    auto held = std::make_unique<Downloader>();
    const auto heard = [&] { heardAfter += gone; };
    held->onTaskProgress = [&](const DownloadTask&, int64_t, int64_t total, int64_t) {
        received = total;
        heard();
    };
    held->onFileTaskSuccess = [&](const DownloadTask&) { heard(); };
    held->onTaskError = [&](const DownloadTask&, int, int, const std::string&) { heard(); };
    held->createDownloadFileTask(server.url("/held"), folder.file("held/file"));
    ASSERT_TRUE(pumpUntil([&] { return received > 0; })) << "no bytes of the held body arrived";

    DiskGate gate(folder.file("busy"));
    const ManyFiles busy(server, folder.file("busy"), 8, 8);
    ASSERT_TRUE(gate.waitUntilHeld()) << "the worker never reached the busy downloader's folder";
    held.reset();
    gone = true;
    const bool waited = gate.openedByWatchdog();
    gate.open();
    EXPECT_FALSE(waited) << "the downloader's destruction waited for the worker: it returned only when the "
                            "watchdog opened the gate after "
                         << gate.watchdog().count() << " s";

    EXPECT_TRUE(pumpUntil([&] { return busy.done(); }, std::chrono::seconds(60)));
    pumpFrames(20);
    EXPECT_EQ(heardAfter, 0) << "callbacks of the destroyed downloader";
    EXPECT_EQ(busy.outcome.successes.size(), size_t(busy.count));
    EXPECT_EQ(busy.wrong(content), 0) << "files whose bytes are not the served file's";
}

// A task's size bound (its declared length refused up front, a body without
// length stopped once past it, a part left beside it not counted) and the
// minimum rate over the last time-out's worth of seconds (here 1 s),
// whatever the declared length and whatever came before: a drip fails,
// after a fast start too, and so do bursts that keep the speed of the last
// few seconds up but bring less than the rate over the last second.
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
    // 64 KiB at once every 1.5 s of 64 MiB declared: about 43 KiB a second
    // over any 5 s, nothing in a whole second between bursts.
    server.http.Get("/bursts", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size_t(64) << 20, "application/octet-stream",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                                          const std::string burst(size_t(64) << 10, 'b');
                                          return sink.write(burst.data(), burst.size());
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
        {"/bursts", 0, 0, DownloadTask::INTERNAL_TIMED_OUT},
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
            EXPECT_EQ(outcome.successes.size(), 1u);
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

// docs/network.md: the minimum rate is judged from the answer body's first
// byte on, and the wait for that byte has a time-out of its own (both the
// downloader's time-out, here 2 s). A first byte after 1.2 s, then 24 KiB a
// second (the 16 KiB minimum and a half: its first window holds 49 KiB of
// the 32 it asks, where a window that counted the wait would hold 20 KiB),
// runs to its end; a body that has not begun 2 s after the start (it waits
// until the test ends) fails as timed out, the cause saying so, though its
// headers came at once.
TEST(Downloader, RateJudgedFromTheFirstByteWhichHasItsOwnTimeOut)
{
    constexpr int64_t kMinimum = cc::network::limits::kMinimumDownloadRate;
    constexpr int64_t kRate = kMinimum * 3 / 2;
    constexpr int64_t kHead = 1024;  // the first bytes, at once
    const std::string content = makeContent(size_t(kHead + 4 * kRate));
    std::atomic<bool> released{false};
    TestServer server;
    // The headers and the body wait for the milliseconds of the route; then
    // the body comes at the rate, paced by the clock from its first byte.
    const auto paced = [&](httplib::Response& response) {
        response.set_content_provider(
            content.size(), "application/octet-stream",
            [&content, begun = std::chrono::steady_clock::time_point{}](size_t offset, size_t,
                                                                        httplib::DataSink& sink) mutable {
                const auto now = std::chrono::steady_clock::now();
                if (offset == 0)
                    begun = now;
                const double seconds = std::chrono::duration<double>(now - begun).count();
                const size_t due = std::min(content.size(), size_t(kHead + seconds * kRate));
                if (due <= offset) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return true;
                }
                return sink.write(content.data() + offset, due - offset);
            });
    };
    server.http.Get("/late-answer", [&](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        paced(response);
    });
    server.http.Get("/late-body", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(content.size(), "application/octet-stream",
                                      [&](size_t, size_t, httplib::DataSink& sink) {
                                          while (!released)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                          return sink.write(content.data(), content.size());
                                      });
    });
    server.start();
    const Release release(released);
    gamenet_test::TempFolder folder;

    const struct {
        const char* route;
        const char* failure;  // the cause logged; null: the file comes whole
    } rows[] = {
        {"/late-answer", nullptr},
        {"/late-body", "timed out (The answer's body did not begin within 2 seconds)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.route);
        const std::string path = folder.file(row.route + 1);
        Outcome outcome;
        cc::network::DownloaderHints hints;
        hints.timeoutInSeconds = 2;
        Downloader downloader(hints);
        outcome.watch(downloader);
        const auto began = std::chrono::steady_clock::now();
        downloader.createDownloadFileTask(server.url(row.route), path);
        if (!pumpUntil([&] { return outcome.finished() > 0; }, std::chrono::seconds(20))) {
            ADD_FAILURE() << "no end after 20 s, with " << outcome.lastReceived
                          << " bytes: the time-out of the first byte and the minimum rate are 2 s";
            continue;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (!row.failure) {
            EXPECT_EQ(outcome.failures, std::vector<std::string>{})
                << "ended after " << seconds << " s with " << outcome.lastReceived << " of " << content.size()
                << " bytes, sent at " << kRate << " bytes a second from the first byte (1.2 s): the minimum is "
                << kMinimum << " over the last 2 s";
            EXPECT_TRUE(readFile(path) == content);
            continue;
        }
        EXPECT_EQ(outcome.errors, std::vector<int>{DownloadTask::ERROR_IMPL_INTERNAL});
        EXPECT_EQ(outcome.internalErrors, std::vector<int>{DownloadTask::INTERNAL_TIMED_OUT});
        EXPECT_EQ(outcome.failures, std::vector<std::string>{row.failure}) << "ended after " << seconds << " s";
    }
}

// docs/network.md: 45 s to connect, 45 s for the answer's first byte, and
// 16 KiB a second over the last 45 s; ManagerDownload keeps the 45 s.
TEST(Downloader, DocumentedTimeOutAndRate)
{
    EXPECT_EQ(cc::network::DownloaderHints().timeoutInSeconds, 45u);
    EXPECT_EQ(ManagerDownload::TIMEOUT_SECONDS, 45);
    EXPECT_EQ(cc::network::limits::kMinimumDownloadRate, 16384);
}
