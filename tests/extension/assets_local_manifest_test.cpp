// docs/asset-manager.md, "The local manifest": AssetsManagerEx's create on a
// folder with nothing to recover reads its manifests in its frame. That read
// grows with the assets as a list does (processor time at 40,000 assets
// against 10,000, one process); an older bundled manifest beside the cache
// adds little to it (it is read up to its version); at 10,000 the frame of
// create stays within the page's 50 ms. The manifest read is the one
// getLocalManifest gives right after.
#include "base/RefPtr.h"
#include "extension/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "thread_time.h"
#include "wall_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using cc::extension::AssetsManagerEx;

// A manifest of `count` assets in 100 folders, as a large game's.
std::string manifestOf(const std::string& version, int count)
{
    std::string text = R"({"version": ")" + version +
                       R"(", "packageUrl": "http://127.0.0.1:1/pkg/", "manifestUrl": "http://127.0.0.1:1/m", )"
                       R"("searchPaths": ["data"], "assets": {)";
    const std::string md5(32, 'c');
    for (int i = 0; i < count; ++i)
        text += (i ? ", " : "") + std::string("\"data/f") + std::to_string(i % 100) + "/asset" + std::to_string(i) +
                R"(.png": {"md5": ")" + md5 + R"(", "size": )" + std::to_string(100 + i) + "}";
    return text + "}}";
}

class LocalManifestTest : public testing::Test {
protected:
    void SetUp() override { searchPaths = cc::FileUtils::getInstance()->getSearchPaths(); }
    void TearDown() override { cc::FileUtils::getInstance()->setSearchPaths(searchPaths); }

    // A folder whose bundled manifest (version 1, unless `bundled` is
    // false: none) and cached one (version 2) list `count` assets each.
    struct Folder {
        std::string bundled;
        std::string storage;
    };
    Folder folderOf(int count, bool bundled)
    {
        const std::string name = "m" + std::to_string(count) + (bundled ? "" : "-alone");
        folder.write(name + "/storage/cached.manifest", manifestOf("2", count));
        return {bundled ? folder.write(name + "/bundled.manifest", manifestOf("1", count))
                        : folder.file(name + "/none.manifest"),
                folder.path() + "/" + name + "/storage/"};
    }

    // The main thread's processor and wall time of create on the folder, and
    // what getLocalManifest gives right after.
    struct Create {
        double processor = 0;
        double wall = 0;
        std::string version;
        size_t assets = 0;
    };
    Create create(const Folder& made)
    {
        Create measured;
        const double cpuStart = threadSeconds();
        const double wallStart = wallSeconds();
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(made.bundled, made.storage);
        measured.wall = wallSeconds() - wallStart;
        measured.processor = threadSeconds() - cpuStart;
        measured.version = manager->getLocalManifest()->getVersion();
        measured.assets = manager->getLocalManifest()->getAssets().size();
        manager = nullptr;
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        return measured;
    }

    TempFolder folder;
    std::vector<std::string> searchPaths;
};

TEST_F(LocalManifestTest, ReadingTheManifestsAtCreateGrowsAsTheAssets)
{
    // Four times the assets, the best of a few runs each, in turn.
    constexpr int kSmall = 10000;
    constexpr int kLarge = 40000;
    const Folder smallFolder = folderOf(kSmall, true);
    const Folder largeFolder = folderOf(kLarge, true);
    double small = 1e9;
    double large = 1e9;
    for (int run = 0; run < (kAddressSanitizer ? 2 : 4); ++run) {
        const Create a = create(smallFolder);
        const Create b = create(largeFolder);
        ASSERT_EQ(a.version, "2");
        ASSERT_EQ(b.version, "2");
        ASSERT_EQ(a.assets, size_t(kSmall));
        ASSERT_EQ(b.assets, size_t(kLarge));
        small = std::min(small, a.processor);
        large = std::min(large, b.processor);
    }
    // Linear is 4; the caches the larger one outgrows add some. A cost that
    // grows as the square is 16.
    const double bound = kAddressSanitizer ? 8.0 : 6.0;
    EXPECT_LT(large / small, bound) << "create took " << small * 1e3 << " ms of processor time at " << kSmall
                                    << " assets and " << large * 1e3 << " ms at " << kLarge << " (ratio "
                                    << large / small << ", bound " << bound << ")";
}

TEST_F(LocalManifestTest, AnOlderBundledManifestAddsLittleToCreate)
{
    // The same cache of 20,000 assets, with and without a bundled manifest
    // of 20,000 older than it: read whole, the bundled one would double the
    // frame's processor time.
    constexpr int kAssets = 20000;
    const Folder both = folderOf(kAssets, true);
    const Folder cacheAlone = folderOf(kAssets, false);
    const PairedTimes times = medianThreadTimes(
        kCostRounds, [&] { EXPECT_EQ(create(both).version, "2"); }, [&] { EXPECT_EQ(create(cacheAlone).version, "2"); });
    const double bound = 1.4 * kCostBoundWidening;
    EXPECT_LT(times.first / times.second, bound)
        << "create took " << times.first * 1e3 << " ms of processor time beside an older bundled manifest and "
        << times.second * 1e3 << " ms without one (ratio " << times.first / times.second << ", bound " << bound
        << ")";
}

TEST_F(LocalManifestTest, CreateWith10000AssetsTakesNoLongFrame)
{
    const Folder made10000 = folderOf(10000, true);
    const double longest = longestOfBetterRun([&] {
        const Create made = create(made10000);
        EXPECT_EQ(made.version, "2");
        EXPECT_EQ(made.assets, size_t(10000));
        return made.wall;
    });
    EXPECT_LT(longest, kFrameWallBound) << "create took " << longest << " s of the main thread's wall time; the bound "
                                        << "is " << kFrameWallBound << " s";
}

// Which manifest create takes, and whether the cache stays, for a bundled
// manifest read only up to its version unless it is newer.
TEST_F(LocalManifestTest, TheNewerOfTheBundledAndCachedManifestsIsTaken)
{
    const std::string cached = R"({"version": "2", "assets": {"c.png": {"md5": ")" + std::string(32, 'c') + R"("}}})";
    struct Case {
        const char* what;
        std::string bundled; // empty: none
        bool withCache;
        const char* version; // getLocalManifest's
        bool cacheKept;
    };
    const std::string asset = R"(, "assets": {"b.png": {"md5": ")" + std::string(32, 'b') + R"("}}})";
    const std::vector<Case> cases = {
        {"an older bundled manifest", R"({"version": "1")" + asset, true, "2", true},
        {"a newer bundled manifest", R"({"version": "3")" + asset, true, "3", false},
        {"a newer bundled manifest refused past its version", R"({"version": "3", "assets": {"b.png": 1}})", true,
         "2", true},
        {"an older bundled manifest cut off past its version", R"({"version": "1", "assets": {)", true, "2", true},
        {"a bundled manifest whose version is a number", R"({"version": 3)" + asset, true, "2", true},
        {"a bundled manifest that is an array", R"([{"version": "3"}])", true, "2", true},
        {"a bundled manifest without a cache", R"({"version": "1")" + asset, false, "1", false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "choice" + std::to_string(++number);
        const std::string storage = folder.path() + "/" + name + "/storage/";
        const std::string bundled = c.bundled.empty() ? folder.file(name + "/none.manifest")
                                                      : folder.write(name + "/bundled.manifest", c.bundled);
        if (c.withCache)
            folder.write(name + "/storage/cached.manifest", cached);
        testing::internal::CaptureStdout();
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), c.version);
        EXPECT_TRUE(manager->getLocalManifest()->isLoaded());
        EXPECT_EQ(std::filesystem::exists(storage + "cached.manifest"), c.cacheKept);
        manager = nullptr;
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
    }
}

} // namespace
