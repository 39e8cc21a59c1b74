// The asset managers against a cpp-httplib server on loopback that the test
// starts: manifests, assets and archives served with faults (404, a cut
// body, a wrong checksum, hostile names and archives), and the storage
// folder checked after each update.
#include "extension_fixture.h"

#include "platform/FileUtils.h"
#include "temp_folder.h"

#include <lua.hpp>

#include <string>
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

} // namespace
