// The asset managers against a cpp-httplib server on loopback that the test
// starts: manifests, assets and archives served with faults (404, a cut
// body, a wrong checksum, hostile names and archives), and the storage
// folder checked after each update.
#include "extension_fixture.h"

#include "extension/AssetsManager.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class AssetsTest : public ExtensionTest {
protected:
    void SetUp() override
    {
        ExtensionTest::SetUp();
        searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        startServer();
        lua_pushstring(L, (folder.path() + "/").c_str());
        lua_setglobal(L, "temp_root");
    }
    void TearDown() override
    {
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        ExtensionTest::TearDown();
    }

    TempFolder folder;
    std::vector<std::string> searchPaths;
};

TEST_F(AssetsTest, ManifestUpdates) { EXPECT_TRUE(runFile("assets_manifest.lua")); }

TEST_F(AssetsTest, HostileManifestsAndArchivesLeaveStorageAlone) { EXPECT_TRUE(runFile("assets_hostile.lua")); }

TEST_F(AssetsTest, ComparatorVerifierChannelAndArchives) { EXPECT_TRUE(runFile("assets_scripted.lua")); }

TEST_F(AssetsTest, SinglePackageUpdater) { EXPECT_TRUE(runFile("assets_package.lua")); }

// update() leaves the version file to the background (checkUpdate alone
// waits for it), and a manager destroyed meanwhile hears nothing.
TEST(SinglePackageUpdaterTest, UpdateReturnsBeforeTheVersionFileArrives)
{
    using cc::extension::AssetsManager;
    std::atomic<bool> answerNow{false};
    std::atomic<int> answered{0};
    gamenet_test::TestServer server;
    server.http.Get("/version.txt", [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 500 && !answerNow; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ++answered;
        res.set_content("3", "text/plain");
    });
    server.start();
    TempFolder folder;

    for (const bool destroyEarly : {false, true}) {
        SCOPED_TRACE(destroyEarly ? "destroyed while checking" : "kept");
        answerNow = false;
        answered = 0;
        std::vector<int> errors;
        AssetsManager* manager = AssetsManager::create(
            server.url("/package.zip").c_str(), server.url("/version.txt").c_str(), folder.path().c_str(),
            [&](int code) { errors.push_back(code); }, nullptr, nullptr);
        manager->retain();
        manager->update();
        EXPECT_EQ(answered, 0);
        if (destroyEarly)
            manager->release();
        answerNow = true;
        if (destroyEarly) {
            // The version is new: a manager still alive would go on and fail
            // on the missing package within these frames.
            gamenet_test::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
            EXPECT_TRUE(errors.empty());
            continue;
        }
        // No package route: the version was new, the download fails.
        ASSERT_TRUE(gamenet_test::pumpUntil([&] { return !errors.empty(); }));
        EXPECT_EQ(errors, std::vector<int>{int(AssetsManager::ErrorCode::NETWORK)});
        EXPECT_TRUE(manager->checkUpdate());
        EXPECT_EQ(answered, 2);
        manager->release();
    }
}

} // namespace
