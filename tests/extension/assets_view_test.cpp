// What a game reads while an update's plan is under way, for both updaters:
// the storage folder is one folder however the game spells its path (for
// the manager, for its search paths or in a full path), so every read gives
// the version the plan puts in place, and the planned manifest's search
// paths are in front from the frame that makes the manager; a switch of an
// update running now is read as one version in every frame.
#include "disk_gate.h"
#include "update_fixture.h"

#include "extension/AssetsManagerSwitch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace update_fixture;

// A start that finds a switch cut off right after its plan was written,
// another manager holding the folder so that nothing moves: in the frame
// that makes the manager, every file read through the search path, and by
// a full path in the manager's spelling, is the new version, whichever
// spelling of the folder each was given.
TEST(PlannedViewTest, AFolderIsOneFolderHoweverItsPathIsSpelled)
{
    constexpr size_t kFiles = 40;
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const struct {
        const char* name;
        const char* manager; // the storage folder as the manager is given it, below the test's folder
        const char* search;  // as the search path is given it
    } cases[] = {
        {"a doubled slash", "//storage/", "/storage/"},
        {"a dot", "/./storage/", "/storage"},
        {"a step back", "/storage/../storage", "/storage/"},
        {"no trailing slash", "/storage", "/storage//"},
        {"the manager through a link", "/link/", "/storage/"},
        {"the search path through a link", "/storage/", "/link"},
    };
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ", " + c.name);
            TempFolder folder;
            CutSwitch cut(kind, folder, kFiles);
            std::filesystem::create_directory_symlink(cut.storage, folder.path() + "/link");
            std::string managed = folder.path() + c.manager;
            const auto searchPaths = files->getSearchPaths();
            files->addSearchPath(folder.path() + c.search, true);
            // What the game reads, kept to be judged once the program's output is no longer captured.
            size_t wrong = 0;
            std::string first, byFullPath, version = "2";
            bool removedSeen = false, ended = false, held = false;
            testing::internal::CaptureStdout();
            {
                cc::extension::StorageLock other(cut.storage);
                held = other.held();
                cc::RefPtr<AssetsManager> package;
                cc::RefPtr<AssetsManagerEx> manifest;
                if (kind == Kind::Package)
                    package = AssetsManager::create("", "", managed.c_str(), nullptr, nullptr, nullptr);
                else
                    manifest = AssetsManagerEx::create(cut.bundled, managed);
                for (size_t i = 0; i < kFiles; ++i) {
                    const std::string name = "many/" + std::to_string(i) + ".txt";
                    const std::string read = files->getStringFromFile(name);
                    if (read != "v2 " + std::to_string(i) && wrong++ == 0)
                        first = name + " reads \"" + read + "\"";
                }
                if (managed.back() != '/')
                    managed += '/';
                byFullPath = files->getStringFromFile(managed + "many/0.txt");
                removedSeen = files->isFileExist("old/x.txt");
                if (kind == Kind::Package)
                    version = package->getVersion();
                ended = gamenet_test::pumpUntil(
                    [&] {
                        return kind == Kind::Package ? !package->isRecovering()
                                                     : manifest->getState() != AssetsManagerEx::State::RECOVERING;
                    },
                    std::chrono::seconds(60));
            }
            const std::string said = "; the program said: " + testing::internal::GetCapturedStdout();
            files->setSearchPaths(searchPaths);
            ASSERT_TRUE(held) << said;
            EXPECT_EQ(wrong, 0u) << "files found through the search path not of the new version; " << first << said;
            EXPECT_EQ(byFullPath, "v2 0") << "by a full path in the manager's spelling" << said;
            EXPECT_FALSE(removedSeen) << "a file the update removes" << said;
                    EXPECT_TRUE(ended) << "the recovery's end is told" << said;
        }
    }
}

// A start of the manifest updater that finds a switch cut off, another
// manager holding the folder so that nothing moves: from the frame that
// makes the manager, a name found through the search paths (as a script's
// require finds it) is the planned version's, from the storage folder and
// the search path its planned manifest gives, not the game's bundled one.
TEST(PlannedViewTest, ARecoveryPutsThePlannedSearchPathsInFrontAtOnce)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    TempFolder folder;
    CutSwitch cut(Kind::Manifest, folder, 4);
    writeFile(cut.storage + ".fetch/cached.manifest",
              R"({"version": "2", "searchPaths": ["src"], "assets": {}})");
    writeFile(cut.storage + ".staging/src/motd.txt", "v2");
    writeFile(cut.storage + ".staging/top.txt", "v2");
    const std::string bundle = folder.path() + "/bundle/";
    writeFile(bundle + "motd.txt", "v1");
    writeFile(bundle + "top.txt", "v1");
    const auto searchPaths = files->getSearchPaths();
    files->addSearchPath(bundle, true);
    std::string motd, top;
    bool ended = false, held = false;
    testing::internal::CaptureStdout();
    {
        cc::extension::StorageLock other(cut.storage);
        held = other.held();
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(cut.bundled, cut.storage);
        motd = files->getStringFromFile("motd.txt");
        top = files->getStringFromFile("top.txt");
        ended = gamenet_test::pumpUntil([&] { return manager->getState() != AssetsManagerEx::State::RECOVERING; },
                                        std::chrono::seconds(60));
    }
    const std::string said = "; the program said: " + testing::internal::GetCapturedStdout();
    files->setSearchPaths(searchPaths);
    ASSERT_TRUE(held) << said;
    EXPECT_EQ(motd, "v2") << "a name found through the planned manifest's search path" << said;
    EXPECT_EQ(top, "v2") << "a name found in the storage folder" << said;
    EXPECT_TRUE(ended) << said;
}

// An update switched to while the game runs, by either updater: the worker
// is held at the move of one staged file, part of the files moved. Every
// file the game reads in the frames meanwhile is the new version, and what
// the game is told of the version agrees; then the update ends.
TEST(PlannedViewTest, ARunningSwitchIsReadAsOneVersionInEveryFrame)
{
    constexpr size_t kFiles = 40;
    cc::FileUtils* files = cc::FileUtils::getInstance();
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        Pages pages;
        const std::string base = pages.server.url("");
        Updates updates(kind, base);
        TempFolder folder;
        const std::string storage = std::filesystem::canonical(folder.path()).string() + "/storage/";
        const std::string bundled = folder.write("bundled.manifest", updates.bundled());
        const auto release = [&](const std::string& version) {
            Release made;
            for (size_t i = 0; i < kFiles; ++i) {
                const std::string name = "many/" + std::to_string(i) + ".txt";
                if (kind == Kind::Package)
                    made.entries.push_back({name, version + " " + std::to_string(i)});
                else
                    made.assets[name] = {version + " " + std::to_string(i), false};
            }
            return made;
        };
        updates.serve(pages, "1", release("v1"));
        updates.run(storage, bundled);
        updates.serve(pages, "2", release("v2"));

        size_t wrong = 0, read = 0;
        std::string first, told;
        bool ended = false, held = false;
        bool watchdog = false;
        testing::internal::CaptureStdout();
        {
            const std::string staged = storage + (kind == Kind::Package ? ".unpacking/files/" : ".staging/");
            DiskGate gate(staged + "many/0.txt");
            cc::RefPtr<AssetsManager> package;
            cc::RefPtr<AssetsManagerEx> manifest;
            cc::extension::EventListenerAssetsManagerEx* listener = nullptr;
            if (kind == Kind::Package) {
                package = AssetsManager::create((base + "/package.zip").c_str(), (base + "/version").c_str(),
                                                storage.c_str(), [&](int) { ended = true; }, nullptr,
                                                [&] { ended = true; });
                package->update();
            } else {
                manifest = AssetsManagerEx::create(bundled, storage);
                listener = cc::extension::EventListenerAssetsManagerEx::create(
                    manifest.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                        const auto code = Code(event->getEventCode());
                        ended = ended || code == Code::UPDATE_FINISHED || code == Code::UPDATE_FAILED ||
                                code == Code::ALREADY_UP_TO_DATE || code == Code::MANIFEST_DOWNLOAD_ERROR;
                    });
                cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
                manifest->update();
            }
            held = gamenet_test::pumpUntil([&] { return gate.held() > 0 || ended; }, std::chrono::seconds(60)) &&
                   gate.held() > 0;
            if (held) {
                // Frames while the files move.
                gamenet_test::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
                for (size_t i = 0; i < kFiles; ++i) {
                    const std::string name = storage + "many/" + std::to_string(i) + ".txt";
                    const std::string text = files->getStringFromFile(name);
                    ++read;
                    if (text != "v2 " + std::to_string(i) && wrong++ == 0)
                        first = name + " reads \"" + text + "\"";
                }
                told = kind == Kind::Package ? package->getVersion() : manifest->getLocalManifest()->getVersion();
            }
            watchdog = gate.openedByWatchdog();
            gate.open();
            ended = gamenet_test::pumpUntil([&] { return ended; }, std::chrono::seconds(120));
            if (listener)
                cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        }
        const std::string said = "; the program said: " + testing::internal::GetCapturedStdout();
        ASSERT_TRUE(held) << "the switch's moves were never held" << said;
        EXPECT_FALSE(watchdog) << "the frames were read after the gate's watchdog opened it" << said;
        EXPECT_EQ(wrong, 0u) << "of " << read << " files read while the switch moved them, not the new version; "
                             << first << said;
        EXPECT_EQ(told, "2") << "the version the game is told while it reads the new one" << said;
        EXPECT_TRUE(ended) << said;
        EXPECT_EQ(readFile(storage + "many/0.txt"), "v2 0") << said;
    }
}

} // namespace
