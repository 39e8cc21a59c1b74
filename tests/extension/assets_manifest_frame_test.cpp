// docs/asset-manager.md: reading a remote manifest costs no frame. A manifest
// of 10,000 assets from a loopback server, every one to download, is read,
// compared with a local manifest of the same 10,000 paths and its downloads
// started while each frame's wall time on the main thread stays under 50 ms;
// the events come as before (3, then the downloads), and a manager let go
// while the manifest is read goes without waiting for the reading and hears
// nothing more.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "disk_gate.h"
#include "extension/AssetsManagerEx.h"
#include "wall_time.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;

constexpr int kAssets = 10000;

// A manifest of kAssets assets in 100 folders, each with the MD5 digit given.
std::string manifestText(const std::string& version, const std::string& manifestUrl, const std::string& packageUrl,
                         char digit)
{
    std::string text = R"({"version": ")" + version + R"(", "manifestUrl": ")" + manifestUrl +
                       R"(", "packageUrl": ")" + packageUrl + R"(", "assets": {)";
    const std::string md5(32, digit);
    for (int i = 0; i < kAssets; ++i) {
        text += (i ? ", " : "") + std::string("\"data/f") + std::to_string(i % 100) + "/asset" + std::to_string(i) +
                R"(.bin": {"md5": ")" + md5 + R"(", "size": 1})";
    }
    return text + "}}";
}

class ManifestFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        server.http.Get("/project.manifest", [this](const httplib::Request&, httplib::Response& res) {
            ++manifestHits;
            res.set_content(remote, "application/json");
        });
        // Assets are held until the test lets go (releaseAssets): only the
        // start of the downloads is looked at. A thread for each of the
        // manager's 32 transfers, so that none waits for a free one.
        server.http.new_task_queue = [] { return new httplib::ThreadPool(40); };
        server.http.Get(R"(/pkg/.*)", [this](const httplib::Request&, httplib::Response& res) {
            ++assetHits;
            ++held;
            for (int i = 0; i < 3000 && !letGo; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            --held;
            res.status = 404;
        });
        server.start();
        remote = manifestText("2.0", server.url("/project.manifest"), server.url("/pkg/"), 'b');
        bundled = folder.write("bundled.manifest",
                               manifestText("1.0", server.url("/project.manifest"), server.url("/pkg/"), 'a'));
    }
    void TearDown() override
    {
        letGo = true;
        server.stop();
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
    }

    // Once the manager is gone: the requests it left held end.
    void releaseAssets()
    {
        letGo = true;
        for (int i = 0; i < 500 && held > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        letGo = false;
    }

    TempFolder folder;
    gamenet_test::TestServer server;
    std::string remote;
    std::string bundled;
    std::atomic<int> manifestHits{0};
    std::atomic<int> assetHits{0};
    std::atomic<int> held{0};
    std::atomic<bool> letGo{false};
    std::vector<std::string> searchPaths;
};

TEST_F(ManifestFrameTest, TheFrameThatReadsAManifestOf10000AssetsStaysUnder50ms)
{
    // One update up to its first asset requests; the longest frame's wall
    // time. The manifest's reader is held at the manifest's open, then the
    // stager at the staging folder's first change, each for ten frames, by a
    // gate that holds the main thread too: a frame that waited for either, or
    // read the manifest or readied the folder itself, would go on only when
    // the gate's watchdog opened it, seconds later. What is left on the main
    // thread for 10,000 assets (the outcome handed over, the events, the
    // first transfers) stays under the bound the page states.
    int run = 0;
    auto longestFrame = [&] {
        const std::string storage = folder.path() + "/run-" + std::to_string(++run) + "/";
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        std::vector<int> codes;
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                if (Code(event->getEventCode()) != Code::UPDATE_PROGRESSION)
                    codes.push_back(event->getEventCode());
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        const int hitsBefore = assetHits;
        double longest = 0;
        const auto frame = [&] {
            longest = std::max(longest, wallSeconds([] { cc::Director::getInstance()->mainLoop(1.0f / 60.0f); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        // Frames until a call waits at the gate, then ten more, in `state`;
        // then the gate opens.
        const auto framesWhileHeld = [&](DiskGate& gate, const char* work, AssetsManagerEx::State state) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (gate.held() == 0 && std::chrono::steady_clock::now() < deadline)
                frame();
            EXPECT_GT(gate.held(), 0) << work << " never reached its folder";
            for (int i = 0; i < 10; ++i)
                frame();
            EXPECT_EQ(manager->getState(), state) << "while " << work << " is held";
            EXPECT_EQ(assetHits, hitsBefore) << "an asset was asked for before the staging folder was ready";
            const bool waited = gate.openedByWatchdog();
            gate.open();
            EXPECT_FALSE(waited) << "a frame waited at the gate, for " << work << " or doing it itself: it went on "
                                 << "only when the watchdog opened the gate after " << gate.watchdog().count() << " s";
        };
        manager->update();
        DiskGate::Options everyone;
        everyone.holds = DiskGate::Holds::Everyone;
        DiskGate::Options opens = everyone;
        opens.opens = true;
        std::optional<DiskGate> gate(std::in_place, storage + ".fetch/remote.manifest", opens);
        framesWhileHeld(*gate, "the manifest's reading", AssetsManagerEx::State::CHECKING_MANIFEST);
        // The reading's outcome reaches the main thread in a frame: the stager starts there.
        gate.reset();
        gate.emplace(storage + AssetsManagerEx::kStagingFolderName, everyone);
        framesWhileHeld(*gate, "the staging folder's readying", AssetsManagerEx::State::UPDATING);
        gate.reset();
        // The frames up to the first asset request and ten more.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int framesAfter = 0;
        while (framesAfter < 10 && std::chrono::steady_clock::now() < deadline) {
            frame();
            if (assetHits > hitsBefore)
                ++framesAfter;
        }
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        EXPECT_EQ(framesAfter, 10) << "the downloads started";
        EXPECT_EQ(codes, std::vector<int>{int(Code::NEW_VERSION_FOUND)});
        EXPECT_EQ(manager->getState(), AssetsManagerEx::State::UPDATING);
        EXPECT_EQ(manager->getTotalToDownload(), kAssets);
        EXPECT_EQ(manager->getTotalUndownload(), kAssets);
        EXPECT_EQ(manager->getUpdateSize(), kAssets);
        manager = nullptr;
        releaseAssets();
        return longest;
    };
    const double longest = longestOfBetterRun(longestFrame);
    EXPECT_LT(longest, kFrameWallBound) << "the longest frame took " << longest << " s of the main thread's wall "
                                        << "time; the bound is " << kFrameWallBound << " s";
}

// A manager let go in frames that follow the manifest's arrival
// hears nothing more and holds nothing: the next manager on its folder
// reads the manifest and starts the downloads.
TEST_F(ManifestFrameTest, AManagerLetGoWhileItReadsTheManifestHearsNothingMore)
{
    auto* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    // Reading takes a few frames, readying the staging folder some tens.
    for (const int frames : {0, 1, 2, 4, 8, 16}) {
        SCOPED_TRACE(frames);
        const std::string storage = folder.path() + "/let-go-" + std::to_string(frames) + "/";
        bool gone = false;
        int heardAfter = 0;
        cc::EventListener* listener = nullptr;
        {
            cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
            // The listener stays after the manager goes: it would hear a late event.
            listener = cc::extension::EventListenerAssetsManagerEx::create(
                manager.get(), [&](cc::extension::EventAssetsManagerEx*) { heardAfter += gone; });
            dispatcher->addEventListenerWithFixedPriority(listener, 1);
            const int before = manifestHits;
            manager->update();
            ASSERT_TRUE(gamenet_test::pumpUntil([&] { return manifestHits > before; }, std::chrono::seconds(10)));
            gamenet_test::pumpFrames(frames);
            gone = true;
        }
        releaseAssets();
        gamenet_test::pumpFrames(20);
        dispatcher->removeEventListener(listener);
        EXPECT_EQ(heardAfter, 0);

        cc::RefPtr<AssetsManagerEx> next = AssetsManagerEx::create(bundled, storage);
        std::vector<int> codes;
        auto* nextListener = cc::extension::EventListenerAssetsManagerEx::create(
            next.get(), [&](cc::extension::EventAssetsManagerEx* event) { codes.push_back(event->getEventCode()); });
        dispatcher->addEventListenerWithFixedPriority(nextListener, 1);
        next->update();
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return next->getState() == AssetsManagerEx::State::UPDATING; },
                                            std::chrono::seconds(10)));
        dispatcher->removeEventListener(nextListener);
        EXPECT_EQ(codes, std::vector<int>{int(Code::NEW_VERSION_FOUND)});
        next = nullptr;
        releaseAssets();
    }
}

// A manager let go while its manifest's reader is held at the manifest's
// open goes in its frame: the frame does not wait for the reader, which a
// frame that waited would show at the gate (its thread asleep on the wait).
// Once the gate opens, the reading ends and nothing more is heard.
TEST_F(ManifestFrameTest, AManagerLetGoWhileItsManifestIsReadDoesNotWaitForTheReading)
{
    const std::string storage = folder.path() + "/let-go-held/";
    int heardAfter = 0;
    bool gone = false;
    auto* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    cc::EventListener* listener = nullptr;
    DiskGate::Options opens;
    opens.opens = true;
    std::optional<DiskGate> gate;
    {
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx*) { heardAfter += gone; });
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
        gate.emplace(storage + ".fetch/remote.manifest", opens);
        ASSERT_TRUE(gamenet_test::pumpUntil([&] { return gate->held() > 0; }, std::chrono::seconds(60)))
            << "the manifest's reader never reached its open";
        EXPECT_EQ(manager->getState(), AssetsManagerEx::State::CHECKING_MANIFEST);
        gone = true;
    }
    gamenet_test::pumpFrames(2); // the manager went as its block closed
    const bool waited = gate->openedByWatchdog();
    const std::string why = gate->whyOpened();
    gate.reset();
    EXPECT_FALSE(waited) << "the frame that let the manager go waited for its manifest's reading: " << why;
    gamenet_test::pumpFrames(20);
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(heardAfter, 0) << "events heard after the manager went";
    releaseAssets();
}

} // namespace
