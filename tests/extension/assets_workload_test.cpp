// docs/asset-manager.md, "What an update costs the game": an update of 10,000
// assets from a loopback server runs on a fixed number of threads (the
// threads it adds to the process, read from /proc/self/task while it runs)
// and no frame of it takes 50 ms of the main thread's wall time (a frame's
// wall time less what the kernel kept it runnable without a processor,
// /proc/thread-self/schedstat); restartUpdate over 10,000 staged files
// returns at once, and the update it starts installs exactly its own files;
// an update's transfers go on, each started as another ends, while no frame
// is drawn;
// a manager let go while a checksum of 64 MiB runs goes at once and hears
// nothing more.
//
// That no frame waits for a worker is judged by holding the worker at a
// DiskGate (its checksum's open, its removal) that the test opens only after
// the frames' calls have returned: a frame that waits for it never returns
// by itself, and the gate's watchdog says so.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "disk_gate.h"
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
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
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

std::set<int> threadIds()
{
    std::set<int> ids;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/self/task", error); !error && it != fs::directory_iterator();
         it.increment(error))
        ids.insert(std::atoi(it->path().filename().c_str()));
    return ids;
}

// Samples the process's threads every millisecond while it lives: the most
// alive at once that were not alive when it was made. Threads made before
// (the test server's, an earlier test's) count neither while they run nor
// when they end; its own is among them.
class ThreadSampler {
public:
    ThreadSampler()
    {
        _thread = std::thread([this] {
            const std::set<int> before = threadIds();
            _ready = true;
            while (!_done) {
                int added = 0;
                for (int id : threadIds())
                    added += before.count(id) == 0;
                _peak = std::max(_peak.load(), added);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        while (!_ready)
            std::this_thread::yield();
    }
    ~ThreadSampler()
    {
        _done = true;
        _thread.join();
    }
    int peak() const { return _peak; }

private:
    std::atomic<bool> _ready{false};
    std::atomic<bool> _done{false};
    std::atomic<int> _peak{0};
    std::thread _thread;
};

// The files below a folder.
int filesIn(const std::string& folder)
{
    int files = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        files += it->is_regular_file();
    return files;
}

// Opens the gate once the test's frames have returned; true when they did
// not: a frame waited for the held worker until the watchdog opened it.
bool openAfterFrames(DiskGate& gate)
{
    const bool waited = gate.openedByWatchdog();
    gate.open();
    return waited;
}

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

    // Events other than progress, kept from a manager's listener, and the
    // assets heard updated.
    struct Heard {
        std::vector<int> codes;
        int updated = 0;
        bool ended() const
        {
            return std::any_of(codes.begin(), codes.end(), [](int code) {
                return code == int(Code::UPDATE_FINISHED) || code == int(Code::UPDATE_FAILED) ||
                       code == int(Code::MANIFEST_DOWNLOAD_ERROR) || code == int(Code::MANIFEST_PARSE_ERROR) ||
                       code == int(Code::ALREADY_UP_TO_DATE);
            });
        }
        bool heard(Code code) const { return std::count(codes.begin(), codes.end(), int(code)) > 0; }
    };
    cc::EventListener* listen(AssetsManagerEx* manager, Heard& heard)
    {
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager, [&heard](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                heard.updated += code == Code::ASSET_UPDATED;
                if (code != Code::UPDATE_PROGRESSION && code != Code::ASSET_UPDATED)
                    heard.codes.push_back(event->getEventCode());
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        return listener;
    }

    // Frames paced as a game's (one every 16 ms) until `done` holds or
    // `limit` passes; the longest frame's main-thread wall time.
    static double framesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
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
    // Two assets of 32 MiB, whose checksums take longer than a frame, first
    // in the manifest's order, then 10,000 small ones.
    std::map<std::string, std::string> assets;
    for (int i = 0; i < 2; ++i) {
        std::string bytes(kLargeBytes, 'L');
        bytes[i] = 'M';
        assets["large" + std::to_string(i) + ".bin"] = bytes;
    }
    for (int i = 0; i < kSmallAssets; ++i)
        assets["small/f" + std::to_string(i % 100) + "/asset" + std::to_string(i) + ".txt"] =
            "asset " + std::to_string(i) + std::string(200 + i % 300, 'x');
    // The update's code run once in the process first: the first run of a
    // path reads its pages from the disk, which a busy machine makes slow.
    serve("2", {{"warm/a.txt", "a"}, {"b.txt", "b"}});
    {
        cc::RefPtr<AssetsManagerEx> warm = AssetsManagerEx::create(bundled, folder.path() + "/warm-up/");
        Heard heard;
        cc::EventListener* listener = listen(warm.get(), heard);
        warm->update();
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return heard.ended(); }, std::chrono::seconds(60)));
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    }
    serve("2", assets);

    // The checksum of the first large asset is held at its file's open while
    // the update goes on: 500 more assets heard, each its transfer and
    // checksum, on the frames the test runs meanwhile (five seconds at most).
    // Held there too, a frame that read the file itself would stop at the gate.
    DiskGate::Options holdChecksum;
    holdChecksum.holds = DiskGate::Holds::Everyone;
    holdChecksum.opens = true;
    DiskGate gate(storage + AssetsManagerEx::kStagingFolderName + "/large0.bin", holdChecksum);
    ThreadSampler sampler;
    cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
    Heard heard;
    cc::EventListener* listener = listen(manager.get(), heard);
    manager->update();
    const auto limit = std::chrono::seconds(kAddressSanitizer ? 600 : 180);
    double longest = framesUntil([&] { return gate.held() > 0 || heard.ended(); }, limit);
    ASSERT_GT(gate.held(), 0) << "the checksum never reached a worker";
    EXPECT_EQ(manager->getState(), AssetsManagerEx::State::UPDATING) << "what is held is not a checksum";
    const int heldAt = heard.updated;
    longest = std::max(longest, framesUntil([&] { return heard.updated >= heldAt + 500; }, std::chrono::seconds(5)));
    const int heardWhileHeld = heard.updated - heldAt;
    const bool waited = openAfterFrames(gate);
    EXPECT_FALSE(waited) << "a frame waited at the gate, for the checksum or reading the file itself: it went on "
                         << "only when the watchdog opened the gate after " << gate.watchdog().count() << " s";
    EXPECT_GT(heardWhileHeld, 0) << "no asset was heard updated while a checksum was held";
    longest = std::max(longest, framesUntil([&] { return heard.ended(); }, limit));
    const int peak = sampler.peak();
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);

    EXPECT_EQ(heard.codes, (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_FINISHED)}));
    // The threads every updater shares, the downloader's and the pool's, were
    // made by the warm-up at the latest; the update adds one at a time: the
    // manifest reader, the stager and the finisher, each ended before the next.
    EXPECT_GE(peak, 1) << "the sampler saw none of the update's workers";
    EXPECT_LE(peak, 1) << "threads the update added to the process at once, beside the downloader's and the pool's "
                       << cc::extension::UpdaterPool::kWorkers;
    EXPECT_LT(longest, kFrameWallBound) << "the longest frame took " << longest << " s of the main thread's wall time; "
                                        << "the bound is " << kFrameWallBound << " s";
    int wrong = 0;
    for (const auto& asset : assets)
        wrong += update_fixture::readFile(storage + asset.first) != asset.second;
    EXPECT_EQ(wrong, 0) << "installed files whose bytes are not the asset's";
}

TEST_F(UpdateWorkloadTest, AnUpdatesTransfersGoOnWhileNoFrameIsDrawn)
{
    // An update's pace is the network's, not the frames': once its first
    // asset is asked for, the test draws no frame, and the server is still
    // asked for every asset, four at a time. Frames then finish the update.
    constexpr int kAssets = 300;
    std::map<std::string, std::string> assets;
    for (int i = 0; i < kAssets; ++i)
        assets["paced/f" + std::to_string(i % 10) + "/a" + std::to_string(i) + ".txt"] = "bytes of " + std::to_string(i);
    serve("2", assets);
    cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
    manager->setMaxConcurrentTask(4);
    Heard heard;
    cc::EventListener* listener = listen(manager.get(), heard);
    manager->update();
    ASSERT_TRUE(gamenet_test::pumpUntil([&] { return pages.waitForAnswers(1, std::chrono::seconds(0)) > 0; },
                                        std::chrono::seconds(60)))
        << "no asset was asked for";
    const int answered = pages.waitForAnswers(kAssets, std::chrono::seconds(60));
    EXPECT_EQ(answered, kAssets) << "assets the server was asked for while no frame was drawn (for a minute)";

    EXPECT_TRUE(gamenet_test::pumpUntil([&] { return heard.ended(); }, std::chrono::seconds(60)));
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    EXPECT_EQ(heard.codes, (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_FINISHED)}));
    EXPECT_EQ(heard.updated, kAssets);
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

    // What restartUpdate sets aside is removed off the main thread: the
    // removal's worker is held where it goes (restartUpdate's own calls
    // there, one folder made and one rename, are not), while the update
    // restarted reads its manifest on the frames that follow.
    serve("2", {{"a.txt", "new a"}});
    heard.codes.clear();
    DiskGate gate(storage + ".discard");
    manager->restartUpdate();
    cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
    ASSERT_TRUE(gate.waitUntilHeld(std::chrono::seconds(10))) << "the staged files' removal never reached a worker";
    EXPECT_EQ(filesIn(storage + ".discard"), 10000) << "staged files removed before the removal's worker got to them";
    EXPECT_TRUE(gamenet_test::pumpUntil([&] { return heard.heard(Code::NEW_VERSION_FOUND); }, std::chrono::seconds(10)))
        << "the update restarted did not go on while the removal was held";
    const bool waited = openAfterFrames(gate);
    EXPECT_FALSE(waited) << "restartUpdate or a frame after it waited for the removal: it went on only when the "
                            "watchdog opened the gate after "
                         << gate.watchdog().count() << " s";

    EXPECT_TRUE(gamenet_test::pumpUntil([&] { return heard.ended(); }, std::chrono::seconds(30)));
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    EXPECT_EQ(heard.codes, (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_FINISHED)}));
    // What was set aside goes; the update staged only its own.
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
    bool gone = false;
    int heardAfter = 0;
    cc::EventListener* listener = nullptr;
    {
        // The checksum of large.bin is held at its file's open, and so is a
        // frame that would read the file itself.
        DiskGate::Options holdChecksum;
        holdChecksum.holds = DiskGate::Holds::Everyone;
        holdChecksum.opens = true;
        DiskGate gate(storage + AssetsManagerEx::kStagingFolderName + "/large.bin", holdChecksum);
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx*) { heardAfter += gone; });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
        ASSERT_TRUE(gamenet_test::pumpUntil([&] { return gate.held() > 0; }, std::chrono::seconds(60)))
            << "the checksum never reached a worker";
        EXPECT_EQ(manager->getState(), AssetsManagerEx::State::UPDATING) << "the checksum has not ended";
        gone = true;
        manager = nullptr;
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        const bool waited = openAfterFrames(gate);
        EXPECT_FALSE(waited) << "the manager's release or the frame after it waited at the gate, for its checksum "
                                "or reading the file itself: it went on only when the watchdog opened the gate after "
                             << gate.watchdog().count() << " s";
    }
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
