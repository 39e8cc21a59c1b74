// The asset managers against a cpp-httplib server on loopback that the test
// starts: manifests, assets and archives served with faults (404, a cut
// body, a wrong checksum, hostile names and archives, more than declared, no
// answer at all), and the storage folder checked after each update.
#include "extension_fixture.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"

#include <arpa/inet.h>
#include <lua.hpp>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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

// A game as the program starts it: the resource root is the program's
// folder, the current directory the project, and the search paths "src/" and
// "res/" (relative: found in the project). An update, and the next start on
// its cached manifest, put the storage folder in front and keep the
// project's own files found.
TEST_F(AssetsTest, UpdateKeepsTheProjectsFolders)
{
    // The scripts are read from this folder, which stops being the current one.
    const std::string tests = std::filesystem::current_path().string() + "/";
    lua_pushstring(L, tests.c_str());
    lua_setglobal(L, "tests_folder");
    const std::string project = folder.mkdirs("project");
    folder.write("project/res/mask.png", "picture");
    folder.write("project/src/motd.lua", "return 'shipped'");
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const std::string root = files->getDefaultResourceRootPath();
    const std::filesystem::path cwd = std::filesystem::current_path();
    files->setDefaultResourceRootPath(folder.mkdirs("program"));
    std::filesystem::current_path(project);
    files->setSearchPaths({"src/", "res/"});
    lua_pushstring(L, (project + "/").c_str());
    lua_setglobal(L, "project_root");

    EXPECT_TRUE(runFile(tests + "assets_project_folders.lua"));
    std::filesystem::current_path(cwd);
    files->setDefaultResourceRootPath(root);
}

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

// An update server that sends more than it declares: each transfer stops
// once past its bound (the asset's declared size, a manifest's 16 MB), and
// nothing past it stays in the storage folder.
TEST(AssetsManagerExBoundsTest, TransfersStopPastTheirBound)
{
    using cc::extension::AssetsManagerEx;
    using Code = cc::extension::EventAssetsManagerEx::EventCode;
    const std::string block(1 << 20, 'x');
    std::atomic<int64_t> sent{0};
    gamenet_test::TestServer server;
    const auto endless = [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            sent += int64_t(block.size());
            return sink.write(block.data(), block.size());
        });
    };
    std::string remote; // names the port: written once the server listens
    server.http.Get("/project.manifest", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(remote, "application/json");
    });
    server.http.Get("/pkg/big.bin", endless);
    server.http.Get("/endless.manifest", endless);
    server.start();
    remote = R"({"version": "1.1", "packageUrl": ")" + server.url("/pkg/") +
             R"(", "assets": {"big.bin": {"md5": "5d41402abc4b2a76b9719d911017c592", "size": 5}}})";

    const struct {
        const char* manifestPath;
        Code failure;
        const char* assetId;
    } cases[] = {{"/project.manifest", Code::UPDATE_ERROR, "big.bin"},
                 {"/endless.manifest", Code::MANIFEST_DOWNLOAD_ERROR, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifestPath);
        TempFolder folder;
        const std::string storage = folder.path() + "/";
        const std::string bundled = storage + "bundled.manifest";
        cc::FileUtils::getInstance()->writeStringToFile(
            R"({"version": "1.0", "packageUrl": ")" + server.url("/pkg/") + R"(", "manifestUrl": ")" +
                server.url(c.manifestPath) + R"(", "assets": {}})",
            bundled);
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        std::vector<std::pair<int, int>> failures;  // event code, curl code
        std::string assetId;
        bool ended = false;
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                if (code == c.failure) {
                    failures.emplace_back(event->getEventCode(), event->getCURLECode());
                    assetId = event->getAssetId();
                }
                ended = ended || code == Code::UPDATE_FAILED || code == Code::MANIFEST_DOWNLOAD_ERROR ||
                        code == Code::UPDATE_FINISHED;
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        sent = 0;
        manager->update();
        const bool done = gamenet_test::pumpUntil([&] { return ended; }, std::chrono::seconds(60));
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        ASSERT_TRUE(done) << sent << " bytes sent";
        EXPECT_EQ(failures, (std::vector<std::pair<int, int>>{{int(c.failure), 63 /* file size exceeded */}}));
        EXPECT_EQ(assetId, c.assetId);
        // What reached the disk: nothing past the bound.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(storage)) {
            if (entry.is_regular_file()) {
                EXPECT_LE(entry.file_size(), size_t(16) << 20) << entry.path();
            }
        }
    }
}

// The version check that the calling thread waits for gives up on a server
// that takes the connection and never answers: false and a network error,
// a few seconds after the connection time-out.
TEST(SinglePackageUpdaterTest, CheckUpdateGivesUpOnASilentServer)
{
    using cc::extension::AssetsManager;
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(silent, 4), 0); // never accepted: the kernel completes the connection
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    TempFolder folder;
    std::vector<int> errors;
    cc::RefPtr<AssetsManager> manager = AssetsManager::create((base + "/package.zip").c_str(),
                                                              (base + "/version").c_str(), folder.path().c_str(),
                                                              [&](int code) { errors.push_back(code); }, nullptr,
                                                              nullptr);
    manager->setConnectionTimeout(1);
    EXPECT_FALSE(manager->checkUpdate());
    EXPECT_EQ(errors, std::vector<int>{int(AssetsManager::ErrorCode::NETWORK)});
    ::close(silent);
}

// The package may be 1 GiB: a declared length past it is refused before
// the body (error 1, no progress), one at it is taken (progress 0) until the
// server cuts it (error 1). Nothing of the package stays in the folder.
TEST(SinglePackageUpdaterTest, PackageIsBoundedAtOneGiB)
{
    using cc::extension::AssetsManager;
    gamenet_test::TestServer server;
    server.http.Get("/version.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("2", "text/plain");
    });
    // Declares N bytes, sends 1000 and closes.
    server.http.Get(R"(/package/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content_provider(std::stoull(req.matches[1]), "application/zip",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     const std::string block(1000, 'p');
                                     return offset == 0 && sink.write(block.data(), block.size());
                                 });
    });
    server.start();

    const struct {
        const char* declared;
        bool bodyTaken;
    } cases[] = {{"1073741825", false}, {"1073741824", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        TempFolder folder;
        std::vector<int> errors;
        std::vector<int> progress;
        cc::RefPtr<AssetsManager> manager = AssetsManager::create(
            server.url(std::string("/package/") + c.declared).c_str(), server.url("/version.txt").c_str(),
            folder.path().c_str(), [&](int code) { errors.push_back(code); },
            [&](int percent) { progress.push_back(percent); }, nullptr);
        manager->update();
        ASSERT_TRUE(gamenet_test::pumpUntil([&] { return !errors.empty(); }, std::chrono::seconds(30)));
        EXPECT_EQ(errors, std::vector<int>{int(AssetsManager::ErrorCode::NETWORK)});
        EXPECT_EQ(progress, c.bodyTaken ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/package.zip"));
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/package.zip.tmp"));
    }
}

} // namespace
