// Every HTTP user of the process shares the engine's one transport: with
// transfers of the HTTP client, two downloaders and the simulator's HTTP
// request in flight at once, the process has no more threads than with one
// transfer.
#include "dev_support.h"

#include "network/Downloader.h"
#include "network/HTTPRequest.h"
#include "network/HttpClient.h"
#include "temp_folder.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using gamenet_test::TestServer;

int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

} // namespace

TEST(OneTransportTest, AllFrontEndsRunOnOneWorkerThread)
{
    std::atomic<int> arrived{0};
    std::atomic<bool> release{false};
    TestServer server;
    server.http.Get("/quick", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("q", "text/plain");
    });
    // Holds every answer until the test has counted the threads.
    server.http.Get(R"(/held/\w+)", [&](const httplib::Request&, httplib::Response& res) {
        ++arrived;
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("held", "text/plain");
    });
    server.start();

    // One transfer first: the transport's worker and the server's pool exist.
    int answers = 0;
    auto* warmUp = new cc::network::HttpRequest();
    warmUp->setUrl(server.url("/quick"));
    warmUp->setResponseCallback([&](cc::network::HttpClient*, cc::network::HttpResponse*) { ++answers; });
    cc::network::HttpClient::getInstance()->send(warmUp);
    ASSERT_TRUE(devtest::pumpUntil([&] { return answers == 1; }));
    const int before = threadCount();

    TempFolder folder;
    cc::network::Downloader first, second;
    int downloads = 0;
    first.onFileTaskSuccess = second.onFileTaskSuccess = [&](const cc::network::DownloadTask&) { ++downloads; };
    first.createDownloadFileTask(server.url("/held/a"), folder.file("a"));
    second.createDownloadFileTask(server.url("/held/b"), folder.file("b"));
    cc::extra::HTTPRequest* request = cc::extra::HTTPRequest::createWithUrl(nullptr, server.url("/held/c"));
    request->retain();
    request->start();
    warmUp->setUrl(server.url("/held/d"));
    cc::network::HttpClient::getInstance()->send(warmUp);
    ASSERT_TRUE(devtest::pumpUntil([&] { return arrived == 4; }));

    EXPECT_EQ(threadCount(), before);
    release = true;
    ASSERT_TRUE(devtest::pumpUntil([&] {
        return downloads == 2 && answers == 2 && request->getState() == cc::extra::HTTPRequest::kStateCompleted;
    }));
    EXPECT_EQ(devtest::readFile(folder.file("a")), "held");
    request->release();
    warmUp->release();
}
