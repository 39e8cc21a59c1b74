// docs/asset-manager.md: reading a remote manifest costs no frame. A manifest
// of 10,000 assets from a loopback server, every one to download, is read,
// compared with a local manifest of the same 10,000 paths and its downloads
// started while each frame's wall time on the main thread stays under 50 ms;
// the events come as before (3, then the downloads), and a manager let go
// while the manifest is read hears nothing more.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "extension/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "test_server.h"
#include "wall_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
    // Wall time, which sees a main thread waiting for the reading thread as
    // well as one reading. The address sanitizer makes every access dearer;
    // there the bound is wider. Reading the manifest on the main thread
    // takes about twice the bound (three times under the sanitizer).
    const double bound = kFrameWallBound;
    // One update up to its first asset requests: the longest frame.
    auto longestFrame = [&](const std::string& storage) {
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The frames up to the first asset request and ten more.
        int framesAfter = 0;
        manager->update();
        while (framesAfter < 10 && std::chrono::steady_clock::now() < deadline) {
            const double start = wallSeconds();
            cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
            longest = std::max(longest, wallSeconds() - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
        return longest;
    };
    // A loaded machine can keep the main thread from running for a while:
    // a run over the bound is tried once more and the better one judged.
    double longest = longestFrame(folder.path() + "/first/");
    releaseAssets();
    if (longest >= bound) {
        longest = std::min(longest, longestFrame(folder.path() + "/second/"));
        releaseAssets();
    }
    EXPECT_LT(longest, bound) << "the longest frame, in seconds";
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

} // namespace
