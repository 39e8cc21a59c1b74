// The download manager against loopback servers, frames driven by
// Director::mainLoop: events and state after success, 17 attempts before a
// single error event, a good file kept through a final failure, attempts
// that resume the part and a failure that removes it, and a task replaced
// while its body is still arriving.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "gamenet/ManagerDownload.h"
#include "gamenet_support.h"
#include "network/Downloader.h"
#include "test_server.h"

using namespace gamenet_test;

namespace {

// The values of one event, copied inside the callback so that they can be checked after the
// download has ended.
struct Seen {
    int code;
    float received;
    float expected;
    float percent;
};

// A listener of the manager's events for the life of the object.
class Recorder {
public:
    // The callback stores the address of this object, so a Recorder must stay where it was built
    // and must not be copied. Declaring events before _listener means the vector exists when the
    // listener is made.
    explicit Recorder(ManagerDownload* manager)
        : _listener(manager->createListener([this](EventManagerDownloadTask* event) {
              events.push_back({event->getEventCode(), event->getTotalBytesReceived(),
                                 event->getTotalBytesExpected(), event->getPercent()});
          }))
    {
        // A listener with a fixed priority is tied to no scene node, so nothing but the destructor
        // takes it out again.
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    ~Recorder() { cc::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener); }

    // Any code other than progress counts as the end, success and errors alike. With no events the
    // answer is false, so a wait can begin before the first one arrives.
    bool ended() const { return !events.empty() && events.back().code != ManagerDownload::EVENT_CODE_PROGRESS; }

    // In order of arrival; ended looks at the last one only.
    std::vector<Seen> events;

private:
    EventListenerDownloadTask* _listener;
};

} // namespace

TEST(ManagerDownload, SucceedsWithProgressThenOneSuccessEvent)
{
    // Small enough for a float to hold exactly (below 2^24 = 16777216), so the byte counts can be
    // compared for equality.
    const std::string content(300000, 'k');
    TestServer server;
    server.http.Get("/sized", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(content, "application/octet-stream");
    });
    server.http.Get("/chunked", [&](const httplib::Request&, httplib::Response& response) {
        // A chunked answer has no Content-Length, so the client cannot know the total. The 300000
        // bytes leave in five writes: four of 65536 and a last one of 37856.
        response.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            for (size_t at = 0; at < content.size(); at += 65536)
                sink.write(content.data() + at, std::min<size_t>(65536, content.size() - at));
            sink.done();
            return true;
        });
    });
    server.start();
    TempFolder folder;
    ManagerDownload* manager = ManagerDownload::getInstance();

    struct {
        const char* route;
        float expected; // in the progress events; 0 while unknown
    } rows[] = {{"/sized", float(content.size())}, {"/chunked", 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.route);
        // A fresh recorder for each row, so the events of the row before are not counted.
        Recorder recorder(manager);
        // Skips the slash of the route: "/sized" is stored as "sized".
        const std::string path = folder.file(row.route + 1);
        EXPECT_EQ(manager->addTask(server.url(row.route), path), 0);
        // The first attempt is not a retry, so the full count is still left once the task is
        // added.
        EXPECT_EQ(manager->getRetriesLeft(), ManagerDownload::RETRY_COUNT);
        ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));

        const auto& events = recorder.events;
        // The checks below read the second to last event, and size() - 2 would wrap around with
        // fewer than two. Continuing instead of asserting lets the other row run.
        if (events.size() < 2) {
            ADD_FAILURE() << events.size() << " events, not progress and an end";
            continue;
        }
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i].code, ManagerDownload::EVENT_CODE_PROGRESS);
            EXPECT_EQ(events[i].expected, row.expected);
            // Without a known total there is no share to compute, and the percentage is reported
            // as -1.
            if (row.expected == 0) {
                EXPECT_EQ(events[i].percent, -1.0f);
            }
        }
        // The last progress event has the whole body; the success event that follows it carries 0
        // and -1 instead of the totals.
        EXPECT_EQ(events[events.size() - 2].received, float(content.size()));
        const Seen& last = events.back();
        EXPECT_EQ(last.code, ManagerDownload::EVENT_CODE_SUCCESS);
        EXPECT_EQ(last.received, 0.0f);
        EXPECT_EQ(last.expected, -1.0f);

        EXPECT_TRUE(readFile(path) == content);
        // The part file beside the target must be gone once the download is complete.
        EXPECT_FALSE(fileExists(path + ".tmp"));
        EXPECT_EQ(manager->getCurrentTaskEventCode(), ManagerDownload::EVENT_CODE_SUCCESS);
        // Success clears the address, the path and the retries but keeps the event code, so a
        // caller can still ask how the last task ended.
        EXPECT_EQ(manager->getRequestURL(), "");
        EXPECT_EQ(manager->getStoragePath(), "");
        EXPECT_EQ(manager->getRetriesLeft(), 0);
        EXPECT_EQ(manager->getCurrentTaskPercent(), 0.0f);
        // -0.0f equals 0.0f, so the line above cannot tell them apart and the sign is checked by
        // itself. Dividing 0 received by -1 expected gives such a negative zero.
        EXPECT_TRUE(std::signbit(manager->getCurrentTaskPercent()));
    }
}

TEST(ManagerDownload, FailsAfterSeventeenAttemptsAndKeepsTheGoodFile)
{
    // Atomic because the handler counts on a server thread while the test reads on its own.
    std::atomic<int> hits{0};
    TestServer server;
    server.http.Get("/broken", [&](const httplib::Request&, httplib::Response& response) {
        ++hits;
        response.status = 500;
        response.set_content("server error body", "text/plain");
    });
    server.start();
    TempFolder folder;
    const std::string path = folder.file("keep.bin");
    // Stands for an earlier download at the same path; neither the failed attempts nor the
    // server's error body may replace it.
    writeFile(path, "the good file");

    ManagerDownload* manager = ManagerDownload::getInstance();
    Recorder recorder(manager);
    manager->addTask(server.url("/broken"), path);
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));
    // A late retry would raise hits and a second error event would lengthen the list, so both get
    // some frames to show up before the counts are checked.
    pumpFrames(20); // nothing further may come

    // One first attempt and 16 retries make 17 requests.
    EXPECT_EQ(hits.load(), 1 + ManagerDownload::RETRY_COUNT);
    // Fatal on a mismatch, because the next line reads the first event.
    ASSERT_EQ(recorder.events.size(), 1u);
    const Seen& error = recorder.events[0];
    EXPECT_EQ(error.code, cc::network::DownloadTask::ERROR_IMPL_INTERNAL);
    EXPECT_EQ(error.received, 0.0f);
    EXPECT_EQ(error.expected, -1.0f);

    EXPECT_EQ(manager->getCurrentTaskEventCode(), cc::network::DownloadTask::ERROR_IMPL_INTERNAL);
    // Unlike success, a final failure leaves the address and the path in place, so the caller can
    // see what failed.
    EXPECT_EQ(manager->getRequestURL(), server.url("/broken"));
    EXPECT_EQ(manager->getStoragePath(), path);
    EXPECT_EQ(manager->getRetriesLeft(), 0);
    EXPECT_EQ(readFile(path), "the good file");
    EXPECT_FALSE(fileExists(path + ".tmp"));
}

// The server cuts the answer short halfway: the next attempt of the task
// asks for the rest of the part (its bytes are not paid twice); a task
// whose every attempt is cut fails and leaves nothing beside its path, not
// the part of its last attempt.
TEST(ManagerDownload, AttemptsResumeThePartAndAFailedTaskLeavesNone)
{
    // The halves differ, so a rest joined at the wrong place or a first half fetched twice shows
    // up in the comparison of the contents.
    const std::string content = std::string(100000, 'a') + std::string(100000, 'b');
    std::mutex mutex;
    // Written by server threads and read by the test, so each access takes the mutex.
    std::vector<std::string> ranges;  // of every request
    const auto serve = [&](const httplib::Request& request, httplib::Response& response, bool cutAlways) {
        const std::string range = request.get_header_value("Range");
        {
            std::lock_guard<std::mutex> lock(mutex);
            ranges.push_back(range);
        }
        // The same tag on each answer tells the client that the rest belongs to the same content
        // as the part it already has.
        response.set_header("ETag", "\"c1\"");
        if (!range.empty() && !cutAlways) {
            response.set_content(content, "application/octet-stream");  // the range: 206
            return;
        }
        // Announces all 200000 bytes but hands over only the first 100000: at offset 0 the write
        // succeeds, and at offset 100000 the provider returns false, which breaks the transfer
        // off. The client therefore sees a body shorter than announced.
        response.set_content_provider(content.size(), "application/octet-stream",
                                      [&](size_t offset, size_t, httplib::DataSink& sink) {
                                          const size_t half = content.size() / 2;
                                          return offset < half && sink.write(content.data() + offset, half - offset);
                                      });
    };
    TestServer server;
    server.http.Get("/cut-once", [&](const httplib::Request& q, httplib::Response& r) { serve(q, r, false); });
    server.http.Get("/cut-always", [&](const httplib::Request& q, httplib::Response& r) { serve(q, r, true); });
    server.start();
    TempFolder folder;
    ManagerDownload* manager = ManagerDownload::getInstance();

    const struct {
        const char* route;
        int code;  // of the last event
    } rows[] = {
        {"/cut-once", ManagerDownload::EVENT_CODE_SUCCESS},
        {"/cut-always", cc::network::DownloadTask::ERROR_IMPL_INTERNAL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.route);
        {
            std::lock_guard<std::mutex> lock(mutex);
            ranges.clear();
        }
        // Each route gets a folder of its own, so the listing taken afterwards shows what this one
        // task left behind.
        const std::string dir = folder.file(row.route + 1);
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/data.bin";
        Recorder recorder(manager);
        manager->addTask(server.url(row.route), path);
        if (!pumpUntil([&] { return recorder.ended(); }, std::chrono::seconds(30))) {
            ADD_FAILURE() << "no end";
            continue;
        }
        EXPECT_EQ(recorder.events.back().code, row.code);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            left.push_back(entry.path().filename().string());
        // Held to the end of the round, since the checks below read ranges.
        std::lock_guard<std::mutex> lock(mutex);
        if (row.code == ManagerDownload::EVENT_CODE_SUCCESS) {
            // The first request has no Range header and the second starts at byte 100000, just
            // after the bytes already received. An exact match also rules out a third request.
            EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=100000-"}));
            EXPECT_TRUE(readFile(path) == content);
            EXPECT_EQ(left, std::vector<std::string>{"data.bin"});
        } else {
            // A lower bound, so the check holds even if an attempt sends more than one request.
            EXPECT_GE(ranges.size(), size_t(1 + ManagerDownload::RETRY_COUNT));
            EXPECT_EQ(left, std::vector<std::string>{});
        }
    }
}

TEST(ManagerDownload, NewTaskReplacesASlowOneWithoutStaleEvents)
{
    const size_t slowSize = 1000000;
    const std::string fast(5000, 'f');
    // Declared before the server, so the handler's loop never reads a flag that is already
    // destroyed.
    std::atomic<bool> release{false};
    TestServer server;
    // Sends a first block, then stalls until released (at most 3 s).
    server.http.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(slowSize, "application/octet-stream",
                                      [&](size_t offset, size_t, httplib::DataSink& sink) {
                                          // 1000 bytes of the announced 1000000 are enough to
                                          // cause a progress event, yet leave the transfer far
                                          // from its end.
                                          if (offset == 0) {
                                              const std::string block(1000, 's');
                                              sink.write(block.data(), block.size());
                                              return true;
                                          }
                                          // 300 waits of 10 ms bound the stall at 3 s, so a test
                                          // that stops early cannot hang on this handler.
                                          for (int i = 0; i < 300 && !release; ++i)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                          return false;
                                      });
    });
    server.http.Get("/fast", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(fast, "application/octet-stream");
    });
    server.start();
    TempFolder folder;

    ManagerDownload* manager = ManagerDownload::getInstance();
    Recorder recorder(manager);
    manager->addTask(server.url("/slow"), folder.file("slow.bin"));
    // Waits until the slow transfer has really begun; replacing a task that had not started would
    // not test stale events.
    ASSERT_TRUE(pumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events[0].expected, float(slowSize));

    // The index of the first event after the replacement. No frame is pumped between this line and
    // addTask, so no event of the slow task can slip in behind it.
    const size_t before = recorder.events.size();
    manager->addTask(server.url("/fast"), folder.file("fast.bin"));
    // The manager's state belongs to the new task as soon as addTask returns, before any frame has
    // run.
    EXPECT_EQ(manager->getStoragePath(), folder.file("fast.bin"));
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));
    // The slow handler may still be stalled here, so these frames give an event of the old task
    // its chance to appear.
    pumpFrames(20);
    // Lets a stalled handler go now instead of at the end of its 3 s.
    release = true;

    // Every event after the replacement belongs to the new task.
    for (size_t i = before; i + 1 < recorder.events.size(); ++i) {
        EXPECT_EQ(recorder.events[i].code, ManagerDownload::EVENT_CODE_PROGRESS);
        EXPECT_EQ(recorder.events[i].expected, float(fast.size()));
    }
    EXPECT_EQ(recorder.events.back().code, ManagerDownload::EVENT_CODE_SUCCESS);
    EXPECT_EQ(readFile(folder.file("fast.bin")), fast);
    // The replaced task must not leave its 1000 bytes under the target name.
    EXPECT_FALSE(fileExists(folder.file("slow.bin")));
}

// A task may fetch 2 GiB less one byte (what the state counts): a declared
// length past it fails at once, without the body and without a retry; one
// at the bound is taken.
TEST(ManagerDownload, RefusesAFileLargerThanItsStateCounts)
{
    std::atomic<int> hits{0};
    std::atomic<bool> release{false};
    TestServer server;
    // Declares N bytes, sends 1000, then stalls until released (at most 5 s).
    server.http.Get(R"(/declared/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
        ++hits;
        // Read as an unsigned 64-bit number, since 2147483648 no longer fits a signed 32-bit int.
        response.set_content_provider(std::stoull(request.matches[1]), "application/octet-stream",
                                      [&](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset == 0) {
                                              const std::string block(1000, 'd');
                                              return sink.write(block.data(), block.size());
                                          }
                                          // 500 waits of 10 ms give the 5 s limit; returning false
                                          // afterwards drops the connection with the body
                                          // incomplete.
                                          for (int i = 0; i < 500 && !release; ++i)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                          return false;
                                      });
    });
    server.http.Get("/small", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("small", "text/plain");
    });
    server.start();
    TempFolder folder;
    ManagerDownload* manager = ManagerDownload::getInstance();

    {
        // The block ends this recorder's life, so the second case starts with an empty list and
        // one listener.
        Recorder recorder(manager);
        const std::string path = folder.file("past.bin");
        // 2^31 bytes, one more than the largest signed 32-bit number.
        manager->addTask(server.url("/declared/2147483648"), path);
        ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));
        pumpFrames(20);
        // A single request even after 20 more frames: the size would be the same next time, so
        // none of the retries is spent on it.
        EXPECT_EQ(hits.load(), 1);
        // The one event is the error, so the 1000 bytes that the server sends cause no progress
        // event.
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events[0].code, cc::network::DownloadTask::ERROR_IMPL_INTERNAL);
        EXPECT_FALSE(fileExists(path + ".tmp"));
    }
    {
        Recorder recorder(manager);
        manager->addTask(server.url("/declared/2147483647"), folder.file("at.bin"));
        ASSERT_TRUE(pumpUntil([&] { return !recorder.events.empty(); }));
        EXPECT_EQ(recorder.events[0].code, ManagerDownload::EVENT_CODE_PROGRESS);
        // Seen holds floats, and 2147483647 as a float rounds up to 2147483648, so the bound is
        // checked on the manager's own count.
        EXPECT_EQ(manager->getCurrentTaskTotalBytesExpected(), 2147483647);
        // Replaced, so that the stalled transfer ends.
        manager->addTask(server.url("/small"), folder.file("small.txt"));
        ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));
        EXPECT_EQ(recorder.events.back().code, ManagerDownload::EVENT_CODE_SUCCESS);
        // Ends the wait of any handler that is still stalled, so the server need not sit out the 5
        // s.
        release = true;
    }
}
