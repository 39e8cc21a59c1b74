// The asset managers against a cpp-httplib server on loopback that the test
// starts: manifests, assets and archives served with faults (404, a cut
// body, a wrong checksum, hostile names and archives, more than declared, no
// answer at all), and the storage folder checked after each update.
#include "extension_fixture.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "closed_port.h"
#include "disk_gate.h"
#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "peak_memory.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "update_fixture.h"
#include "zero_entry_zip.h"
#include "zip_fixture.h"

#include <arpa/inet.h>
#include <lua.hpp>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

// docs/network.md: while an asset's bytes arrive, event 5 names it with its
// share so far (here one byte every 300 ms: a report for each), and a
// manifest that cannot be fetched logs its address, without the query, and
// the cause beside event 1 with curl's code.
TEST(AssetsManagerExBoundsTest, ProgressWhileBytesArriveAndFailuresSayWhy)
{
    using cc::extension::AssetsManagerEx;
    using Code = cc::extension::EventAssetsManagerEx::EventCode;
    gamenet_test::TestServer server;
    std::string remote;
    server.http.Get("/project.manifest", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(remote, "application/json");
    });
    server.http.Get("/pkg/slow.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(5, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return sink.write(&"hello"[offset], 1);
        });
    });
    server.start();
    remote = R"({"version": "1.1", "packageUrl": ")" + server.url("/pkg/") +
             R"(", "assets": {"slow.txt": {"md5": "5d41402abc4b2a76b9719d911017c592", "size": 5}}})";
    const int closedPort = closedLoopbackPort();
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/project.manifest";

    const struct {
        std::string manifestUrl;
        Code end;
        const char* line;  // the log line expected, "" none
    } cases[] = {{server.url("/project.manifest"), Code::UPDATE_FINISHED, ""},
                 {refused + "?token=secret", Code::MANIFEST_DOWNLOAD_ERROR, "connection refused"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifestUrl);
        TempFolder folder;
        const std::string storage = folder.path() + "/";
        const std::string bundled = storage + "bundled.manifest";
        cc::FileUtils::getInstance()->writeStringToFile(R"({"version": "1.0", "packageUrl": ")" + server.url("/pkg/") +
                                                            R"(", "manifestUrl": ")" + c.manifestUrl +
                                                            R"(", "assets": {}})",
                                                        bundled);
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        std::vector<float> shares;  // percent by file of the slow asset before it is in
        std::vector<std::pair<int, int>> ends;
        bool updated = false;
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                if (code == Code::ASSET_UPDATED)
                    updated = true;
                if (code == Code::UPDATE_PROGRESSION && event->getAssetId() == "slow.txt" && !updated)
                    shares.push_back(event->getPercentByFile());
                if (code == Code::UPDATE_FINISHED || code == Code::UPDATE_FAILED ||
                    code == Code::MANIFEST_DOWNLOAD_ERROR)
                    ends.emplace_back(event->getEventCode(), event->getCURLECode());
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        testing::internal::CaptureStdout();
        manager->update();
        const bool done = gamenet_test::pumpUntil([&] { return !ends.empty(); }, std::chrono::seconds(30));
        const std::string log = testing::internal::GetCapturedStdout();
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        ASSERT_TRUE(done);
        if (c.end == Code::UPDATE_FINISHED) {
            EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{int(c.end), 0}}));
            ASSERT_GE(shares.size(), 3u) << "progress while the bytes came";
            EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
            EXPECT_GT(shares.front(), 0.0f);
            EXPECT_EQ(log.find("failed"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{int(c.end), 7 /* could not connect */}}));
        EXPECT_NE(log.find("AssetsManagerEx: " + refused + " failed: " + c.line + "\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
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

std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(folder).string());
    return files;
}

// docs/asset-manager.md: a package unpacks on a thread of its own, each
// entry through one buffer, to at most 10,000 entries and 1 GiB. Its worker
// is held on the disk (a DiskGate) while frames run: at the staging folder
// it makes before unpacking anything, or at the removal of a package it
// refuses; every frame returns while it is held. Memory as the player pays
// it: the growth of the resident peak (a 256 MiB entry costs under 64 MiB).
// Past a cap: error 3, and nothing of the package in the folder.
TEST(SinglePackageUpdaterTest, PackageUnpacksOffTheMainThreadInPiecesWithinItsCaps)
{
    using cc::extension::AssetsManager;
    TempFolder source;
    std::vector<ZipEntry> empties(10001);
    for (size_t i = 0; i < empties.size(); ++i)
        empties[i].name = "many/" + std::to_string(i);
    ASSERT_TRUE(writeZip(source.path() + "/10001.zip", empties));
    empties.pop_back();
    ASSERT_TRUE(writeZip(source.path() + "/10000.zip", empties));
    ASSERT_TRUE(writeZeroEntryZip(source.path() + "/256MiB.zip", "big.bin", uint64_t(256) << 20));
    ASSERT_TRUE(writeZeroEntryZip(source.path() + "/1GiB+1.zip", "big.bin", (uint64_t(1) << 30) + 1));
    EXPECT_EQ(AssetsManager::kMaxUnpackedEntries, 10000u);
    EXPECT_EQ(AssetsManager::kMaxUnpackedBytes, uint64_t(1) << 30);

    gamenet_test::TestServer server;
    server.http.Get("/version.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("2", "text/plain");
    });
    server.http.Get(R"(/(.+\.zip))", [&](const httplib::Request& req, httplib::Response& res) {
        std::ifstream in(source.path() + "/" + req.matches[1].str(), std::ios::binary);
        res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "application/zip");
    });
    server.start();

    // The gate holds the whole update (the version check and the download
    // come first): a longer watchdog than a gate held at once.
    const auto gateOn = [](const std::string& folder, DiskGate::Holds holds, bool opens) {
        DiskGate::Options options;
        options.holds = holds;
        options.opens = opens;
        options.watchdog = std::chrono::seconds(30);
        return std::make_unique<DiskGate>(folder, options);
    };
    const struct {
        const char* package;
        size_t files;        // unpacked, or 0: refused with error 3
        const char* heldAt;  // in the storage folder: what the worker reaches first
        // Workers where the main thread touches it itself (an old package goes before the download).
        DiskGate::Holds who;
    } cases[] = {{"256MiB.zip", 1, ".unpacking", DiskGate::Holds::Everyone},
                 {"1GiB+1.zip", 0, "package.zip", DiskGate::Holds::Workers},
                 {"10000.zip", 10000, ".unpacking", DiskGate::Holds::Everyone},
                 {"10001.zip", 0, "package.zip", DiskGate::Holds::Workers}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        TempFolder folder;
        std::vector<int> errors;
        bool succeeded = false;
        cc::RefPtr<AssetsManager> manager = AssetsManager::create(
            server.url(std::string("/") + c.package).c_str(), server.url("/version.txt").c_str(),
            folder.path().c_str(), [&](int code) { errors.push_back(code); }, nullptr, [&] { succeeded = true; });
        PeakGrowth growth;
        {
            const auto gate = gateOn(folder.path() + "/" + c.heldAt, c.who, false);
            manager->update();
            gamenet_test::pumpUntil([&] { return gate->held() > 0 || succeeded || !errors.empty(); },
                                    std::chrono::seconds(60));
            EXPECT_GT(gate->held(), 0) << "no worker reached " << c.heldAt
                                       << ": the package was unpacked on the main thread, or the update ended first";
            gamenet_test::pumpFrames(3);
            EXPECT_FALSE(succeeded || !errors.empty()) << "the update ended while its worker was held";
            EXPECT_TRUE(update_fixture::callsReturnedWhileHeld(*gate))
                << "the frames of the update, its worker held at " << c.heldAt;
        }
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return succeeded || !errors.empty(); }, std::chrono::seconds(120)));
        EXPECT_LT(growth.bytes(), (int64_t(64) << 20) + kQuarantineBytes);
        std::vector<std::string> files = filesBelow(folder.path());
        if (c.files == 0) {
            EXPECT_EQ(errors, std::vector<int>{int(AssetsManager::ErrorCode::UNCOMPRESS)});
            EXPECT_EQ(files, std::vector<std::string>{});
            continue;
        }
        EXPECT_TRUE(succeeded);
        EXPECT_EQ(files.size(), c.files + 1); // and the version file
        EXPECT_EQ(manager->getVersion(), "2");
        if (c.files == 1) {
            EXPECT_EQ(std::filesystem::file_size(folder.path() + "/big.bin"), uint64_t(256) << 20);
        }
    }

    // A manager let go while its package of 10,000 entries unpacks, its
    // worker held at the opening of entry 8999 (8,999 of them staged), keeps
    // no frame waiting: the folder stays locked to other managers while the
    // work is held, and once let through the unpacking stops between pieces
    // on its worker and removes what it staged.
    TempFolder folder;
    const std::string storage = folder.path() + "/";
    bool ended = false;
    cc::RefPtr<AssetsManager> manager = AssetsManager::create(
        server.url("/10000.zip").c_str(), server.url("/version.txt").c_str(), storage.c_str(),
        [&](int) { ended = true; }, nullptr, [&] { ended = true; });
    {
        const auto gate = gateOn(storage + ".unpacking/files/many/8999", DiskGate::Holds::Everyone, true);
        manager->update();
        gamenet_test::pumpUntil([&] { return gate->held() > 0 || ended; }, std::chrono::seconds(60));
        ASSERT_GT(gate->held(), 0) << "the unpacking never reached entry 8999";
        EXPECT_EQ(filesBelow(storage + ".unpacking/files").size(), 8999u) << "staged when the manager goes";
        manager = nullptr;
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        cc::extension::StorageLock other(storage);
        EXPECT_FALSE(other.held()) << "another manager could take the folder while the unpacking's work was held";
        EXPECT_TRUE(update_fixture::callsReturnedWhileHeld(*gate))
            << "the frame that lets the manager go, its worker held";
    }
    EXPECT_TRUE(update_fixture::storageUnlocked(storage)) << "the folder stays locked";
    EXPECT_EQ(filesBelow(storage), std::vector<std::string>{}) << "what was staged is removed";
}

} // namespace
