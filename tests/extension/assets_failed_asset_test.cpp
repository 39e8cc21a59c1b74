// An asset whose transfer fails leaves no partial file in the storage folder
// (docs/asset-manager.md: "the staged file is removed"): the server gone
// halfway through it, and a full disk, which event 7 tells as a write error
// with the system's reason, not as a time-out.
#include "extension_fixture.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "extension/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "small_disk.h"
#include "temp_folder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;

// Event 7 of an asset.
struct AssetError {
    std::string asset;
    int code;
    std::string message;
    bool operator==(const AssetError& other) const
    {
        return asset == other.asset && code == other.code && message == other.message;
    }
};

std::ostream& operator<<(std::ostream& out, const AssetError& error)
{
    return out << error.asset << ", code " << error.code << ": " << error.message;
}

// An update server whose remote manifest lists one asset of `size` bytes.
struct OneAsset {
    gamenet_test::TestServer server;
    std::string remote;

    OneAsset(const std::string& asset, size_t size)
    {
        server.http.Get("/project.manifest", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(remote, "application/json");
        });
        server.http.Get("/pkg/" + asset, [this, size](const httplib::Request&, httplib::Response& res) {
            serveAsset(res, size);
        });
        server.start();
        remote = R"({"version": "1.1", "packageUrl": ")" + server.url("/pkg/") + R"(", "assets": {")" + asset +
                 R"(": {"md5": "5d41402abc4b2a76b9719d911017c592", "size": )" + std::to_string(size) + "}}}";
    }
    // Declares `size` bytes; sends `sent` of them, then closes the connection.
    size_t sent = 0;
    void serveAsset(httplib::Response& res, size_t size)
    {
        res.set_content_provider(size, "application/octet-stream",
                                 [this](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= sent)
                                         return false;
                                     const std::string block(std::min<size_t>(65536, sent - offset), 'x');
                                     return sink.write(block.data(), block.size());
                                 });
    }

    // Runs an update of the storage folder; the asset errors (event 7)
    // until the update failed (event 9).
    std::vector<AssetError> update(const TempFolder& folder, const std::string& storage)
    {
        const std::string bundled = folder.write("bundled.manifest", R"({"version": "1.0", "packageUrl": ")" +
                                                                         server.url("/pkg/") + R"(", "manifestUrl": ")" +
                                                                         server.url("/project.manifest") +
                                                                         R"(", "assets": {}})");
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        std::vector<AssetError> errors;
        bool ended = false;
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                if (code == Code::UPDATE_ERROR)
                    errors.push_back({event->getAssetId(), event->getCURLECode(), event->getMessage()});
                ended = ended || code == Code::UPDATE_FAILED || code == Code::UPDATE_FINISHED ||
                        code == Code::MANIFEST_DOWNLOAD_ERROR;
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
        const bool done = gamenet_test::pumpUntil([&] { return ended; }, std::chrono::seconds(30));
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        if (!done)
            ADD_FAILURE() << "the update did not end";
        return errors;
    }
};

// The partial files (a temporary file or its resume record) below a folder.
std::vector<std::string> partsBelow(const std::string& folder)
{
    std::vector<std::string> parts;
    if (!std::filesystem::exists(folder))
        return parts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".tmp") == 0 || name.find(".tmp.") != std::string::npos))
            parts.push_back(entry.path().string() + " (" + std::to_string(entry.file_size()) + " bytes)");
    }
    return parts;
}

} // namespace

// The server goes after 192 KiB of a 400,000-byte asset: event 7 with curl's
// code for an answer cut short, and nothing of the asset stays.
TEST(AssetsManagerExFailedAssetTest, AServerGoneMidAssetLeavesNoPart)
{
    OneAsset server("fonts/game.ttf", 400000);
    server.sent = 196608;
    TempFolder folder;
    const std::string storage = folder.path() + "/storage/";
    const std::vector<AssetError> errors = server.update(folder, storage);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].asset, "fonts/game.ttf");
    EXPECT_EQ(errors[0].code, 18 /* the answer ended before its declared length */);
    EXPECT_EQ(partsBelow(storage), std::vector<std::string>{});
}

// A storage folder on a disk of 256 KiB and an asset of 1 MiB: event 7 with
// curl's "write error" (23), not the system's ENOSPC (28, curl's "timed
// out"), and the system's reason; the part is removed, so the disk is no
// longer full.
TEST(AssetsManagerExFailedAssetTest, AFullDiskIsSaidAsOneAndFreed)
{
    constexpr size_t kDisk = 256 << 10;
    OneAsset server("big.bin", 1 << 20);
    server.sent = 1 << 20;
    TempFolder folder;
    const std::string storage = folder.path() + "/storage/";
    SmallDisk disk(storage, kDisk);
    if (!disk.mounted())
        GTEST_SKIP() << "a full disk needs a tmpfs, which only root may mount";
    const std::vector<AssetError> errors = server.update(folder, storage);
    EXPECT_EQ(errors, (std::vector<AssetError>{{"big.bin", 23,
                                                "Cannot write the temporary file " + storage +
                                                    ".staging/big.bin.tmp: No space left on device"}}));
    EXPECT_EQ(partsBelow(storage), std::vector<std::string>{});
    EXPECT_GT(disk.freeBytes(), int64_t(kDisk) * 3 / 4);
}
