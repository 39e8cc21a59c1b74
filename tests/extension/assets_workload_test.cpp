// docs/asset-manager.md, "What an update costs the game": an update of 10,000
// assets from a loopback server runs on a fixed number of threads (the
// process's threads, read from /proc/self/task while it runs) and no frame of
// it takes 50 ms of the main thread's wall time, two assets of 32 MiB
// included (a frame's wall time less what the kernel kept it runnable without
// a processor, /proc/thread-self/schedstat: every wait of the thread counts,
// the machine's load does not); restartUpdate over 10,000 staged files returns within the same
// bound, and the update it starts installs exactly its own files; a manager
// let go while a checksum of 64 MiB runs goes at once and hears nothing more.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "extension/AssetsManagerEx.h"
#include "extension/UpdaterPool.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "test_server.h"
#include "thread_time.h"
#include "update_fixture.h"
#include "wall_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;
using Clock = std::chrono::steady_clock;

constexpr int kSmallAssets = 10000;
constexpr size_t kLargeBytes = size_t(32) << 20;
constexpr size_t kLetGoBytes = size_t(64) << 20;

int threadsNow()
{
    int count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/self/task", error); !error && it != fs::directory_iterator();
         it.increment(error))
        ++count;
    return count;
}

// Samples the process's thread count every millisecond while it lives.
class ThreadSampler {
public:
    ThreadSampler()
    {
        _thread = std::thread([this] {
            while (!_done) {
                const int now = threadsNow();
                int seen = _peak.load();
                while (now > seen && !_peak.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ThreadSampler()
    {
        _done = true;
        _thread.join();
    }
    // The most threads seen since the last reset.
    int peak() const { return _peak; }
    void reset() { _peak = threadsNow(); }

private:
    std::atomic<bool> _done{false};
    std::atomic<int> _peak{0};
    std::thread _thread;
};

class UpdateWorkloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        bundled = folder.write("bundled.manifest", manifestOf("1", {}));
        storage = folder.path() + "/storage/";
    }
    void TearDown() override
    {
        pages.server.stop();
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
    }

    std::string manifestOf(const std::string& version, const std::map<std::string, std::string>& assets) const
    {
        std::string list;
        for (const auto& asset : assets)
            list += (list.empty() ? "\"" : ", \"") + asset.first + R"(": {"md5": ")" +
                    update_fixture::md5(asset.second) +
                    R"(", "size": )" + std::to_string(asset.second.size()) + "}";
        return R"({"version": ")" + version + R"(", "packageUrl": ")" + pages.server.url("/pkg/") +
               R"(", "manifestUrl": ")" + pages.server.url("/project.manifest") + R"(", "assets": {)" + list + "}}";
    }

    // Serves `assets` as version `version`.
    void serve(const std::string& version, const std::map<std::string, std::string>& assets)
    {
        const std::string manifest = manifestOf(version, assets);
        std::lock_guard<std::mutex> lock(pages.mutex);
        pages.pages.clear();
        pages.pages["/project.manifest"] = manifest;
        for (const auto& asset : assets)
            pages.pages["/pkg/" + asset.first] = asset.second;
    }

    // Events other than progress, kept from a manager's listener.
    struct Heard {
        std::vector<int> codes;
        bool ended() const
        {
            return std::any_of(codes.begin(), codes.end(), [](int code) {
                return code == int(Code::UPDATE_FINISHED) || code == int(Code::UPDATE_FAILED) ||
                       code == int(Code::MANIFEST_DOWNLOAD_ERROR) || code == int(Code::MANIFEST_PARSE_ERROR) ||
                       code == int(Code::ALREADY_UP_TO_DATE);
            });
        }
    };
    cc::EventListener* listen(AssetsManagerEx* manager, Heard& heard)
    {
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager, [&heard](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                if (code != Code::UPDATE_PROGRESSION && code != Code::ASSET_UPDATED)
                    heard.codes.push_back(event->getEventCode());
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        return listener;
    }

    // Frames paced as a game's (one every 16 ms) until `done` holds; the
    // longest frame's main-thread wall time.
    static double framesUntil(const std::function<bool()>& done, std::chrono::seconds limit)
    {
        double longest = 0;
        const auto deadline = Clock::now() + limit;
        while (!done() && Clock::now() < deadline) {
            const auto start = Clock::now();
            longest = std::max(longest, wallSeconds([] { cc::Director::getInstance()->mainLoop(1.0f / 60.0f); }));
            std::this_thread::sleep_until(start + std::chrono::milliseconds(16));
        }
        return longest;
    }

    TempFolder folder;
    // A request thread for each of the manager's 32 transfers.
    update_fixture::Pages pages{40};
    std::string bundled;
    std::string storage;
    std::vector<std::string> searchPaths;
};

TEST_F(UpdateWorkloadTest, AnUpdateOf10000AssetsRunsOnAFixedNumberOfThreadsWithNoLongFrame)
{
    std::map<std::string, std::string> assets;
    for (int i = 0; i < kSmallAssets; ++i)
        assets["data/f" + std::to_string(i % 100) + "/asset" + std::to_string(i) + ".txt"] =
            "asset " + std::to_string(i) + std::string(200 + i % 300, 'x');
    // Their checksums take longer than a frame.
    for (int i = 0; i < 2; ++i) {
        std::string bytes(kLargeBytes, 'L');
        bytes[i] = 'M';
        assets["large" + std::to_string(i) + ".bin"] = bytes;
    }
    serve("2", assets);

    ThreadSampler sampler;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sampler.reset();
    const int before = sampler.peak();
    cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
    Heard heard;
    cc::EventListener* listener = listen(manager.get(), heard);
    manager->update();
    const double longest = framesUntil([&] { return heard.ended(); }, std::chrono::seconds(kAddressSanitizer ? 600 : 180));
    const int peak = sampler.peak();
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);

    EXPECT_EQ(heard.codes, (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_FINISHED)}));
    // Besides the pool: the downloader's thread and, one at a time, the
    // manifest reader, the stager and the finisher, each ended before the next.
    const int bound = cc::extension::UpdaterPool::kWorkers + 3;
    EXPECT_LE(peak - before, bound) << "threads at most while the update ran, beyond the " << before << " before it";
    EXPECT_LT(longest, kFrameWallBound) << "the longest frame's wall time, in seconds";
    int wrong = 0;
    for (const auto& asset : assets)
        wrong += update_fixture::readFile(storage + asset.first) != asset.second;
    EXPECT_EQ(wrong, 0) << "installed files whose bytes are not the asset's";
}

TEST_F(UpdateWorkloadTest, RestartUpdateOver10000StagedFilesTakesNoLongFrame)
{
    // An update whose one asset is missing fails with its staging folder and
    // the folder's lock kept; 10,000 staged files are put beside it, as a
    // large failed update leaves them.
    serve("2", {{"a.txt", "new a"}});
    {
        std::lock_guard<std::mutex> lock(pages.mutex);
        pages.pages.erase("/pkg/a.txt");
    }
    cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
    Heard heard;
    cc::EventListener* listener = listen(manager.get(), heard);
    manager->update();
    ASSERT_TRUE(gamenet_test::pumpUntil([&] { return heard.ended(); }, std::chrono::seconds(30)));
    ASSERT_EQ(manager->getState(), AssetsManagerEx::State::FAIL_TO_UPDATE);
    for (int i = 0; i < 10000; ++i)
        folder.write("storage/.staging/old/f" + std::to_string(i % 100) + "/s" + std::to_string(i) + ".txt", "staged");

    serve("2", {{"a.txt", "new a"}});
    heard.codes.clear();
    const double restart = wallSeconds([&] {
        manager->restartUpdate();
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
    });
    EXPECT_LT(restart, kFrameWallBound) << "restartUpdate and its frame, wall time in seconds";
    EXPECT_TRUE(gamenet_test::pumpUntil([&] { return heard.ended(); }, std::chrono::seconds(30)));
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    EXPECT_EQ(heard.codes, (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_FINISHED)}));
    // What was set aside goes off the main thread; the update staged only its own.
    EXPECT_TRUE(gamenet_test::pumpUntil([&] { return !fs::exists(storage + ".discard"); }, std::chrono::seconds(30)));
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(storage))
        left.push_back(entry.path().lexically_relative(storage).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "cached.manifest"}));
    EXPECT_EQ(update_fixture::readFile(storage + "a.txt"), "new a");
}

TEST_F(UpdateWorkloadTest, AManagerLetGoDuringAChecksumGoesAtOnceAndHearsNothingMore)
{
    std::string large(kLetGoBytes, 'L');
    large[7] = 'M';
    serve("2", {{"a.txt", "new a"}, {"large.bin", large}});
    large.clear();
    large.shrink_to_fit();
    const std::string staged = storage + AssetsManagerEx::kStagingFolderName + "/large.bin";
    bool gone = false;
    int heardAfter = 0;
    cc::EventListener* listener = nullptr;
    double release = 0;
    {
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx*) { heardAfter += gone; });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
        // Downloaded whole: its checksum is asked for in the frame that hears it.
        std::error_code error;
        ASSERT_TRUE(gamenet_test::pumpUntil(
            [&] { return fs::file_size(staged, error) == kLetGoBytes && !error; }, std::chrono::seconds(60)));
        gamenet_test::pumpFrames(2);
        ASSERT_EQ(manager->getState(), AssetsManagerEx::State::UPDATING) << "the checksum has not ended";
        gone = true;
        release = wallSeconds([&] { manager = nullptr; });
    }
    EXPECT_LT(release, kFrameWallBound) << "the manager's release, wall time in seconds";
    gamenet_test::pumpFrames(60);
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    EXPECT_EQ(heardAfter, 0) << "events heard after the manager went";

    // Nothing of it holds the folder: the next manager updates it.
    serve("3", {{"a.txt", "new a"}});
    cc::RefPtr<AssetsManagerEx> next = AssetsManagerEx::create(bundled, storage);
    Heard heard;
    listener = listen(next.get(), heard);
    next->update();
    EXPECT_TRUE(gamenet_test::pumpUntil([&] { return heard.ended(); }, std::chrono::seconds(60)));
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    EXPECT_EQ(heard.codes, (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_FINISHED)}));
    EXPECT_EQ(update_fixture::readFile(storage + "a.txt"), "new a");
}

} // namespace
