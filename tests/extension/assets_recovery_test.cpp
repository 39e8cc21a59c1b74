// A start after a cut-off switch, for both updaters: the storage folder as a
// switch cut off right after its plan was written leaves it, and the first
// manager made on it. Its plan is the truth until it is carried out whole: a
// step that fails keeps the plan, what it still needs and the recorded
// version, and a later start finishes it; a plan that does not read back
// whole is never carried out in part; the finishing runs off the main
// thread; each start says in one line what it did.
#include "thread_time.h"
#include "update_fixture.h"

#include "extension/AssetsManagerSwitch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace update_fixture;
using cc::extension::SwitchPlan;

// The storage folder of a switch cut off after its plan was written: the
// installed release (`count` files in many/ reading "v1 <i>", old/x.txt,
// the version "1"), the new one staged (many/ reading "v2 <i>", the version
// "2") and the plan, which also removes old/x.txt (the removal step of
// either updater's plan).
struct CutSwitch {
    Kind kind;
    size_t count;
    std::string storage;
    std::string bundled; // the manifest updater's bundled manifest, version "0"
    std::string plan;    // the plan file's bytes
    Files before;        // the old release whole, nothing staged
    Files after;         // the new release whole, nothing staged
    std::string manifestUrl;

    // manifestUrl: where the manifests say the next one is.
    CutSwitch(Kind kind, const TempFolder& folder, size_t count, std::string manifestUrl = "")
        : kind(kind), count(count), manifestUrl(std::move(manifestUrl))
    {
        storage = folder.path() + "/storage/";
        bundled = folder.write("bundled.manifest", R"({"version": "0", "assets": {}})");
        const bool package = kind == Kind::Package;
        const std::string recorded = package ? "version" : "cached.manifest";
        const std::string staged = package ? ".unpacking/files/" : ".staging/";
        const std::string stagedVersion = package ? ".unpacking/version" : ".fetch/cached.manifest";
        for (size_t i = 0; i < count; ++i) {
            const std::string name = "many/" + std::to_string(i) + ".txt";
            before[name] = "v1 " + std::to_string(i);
            after[name] = "v2 " + std::to_string(i);
            writeFile(storage + staged + name, after[name]);
        }
        before["old/x.txt"] = "old";
        before[recorded] = version("1");
        after[recorded] = version("2");
        for (const auto& file : before)
            writeFile(storage + file.first, file.second);
        writeFile(storage + stagedVersion, after[recorded]);
        before = withFolders(before);
        after = withFolders(after);
        after["old"] = "<folder>";
        SwitchPlan switched;
        switched.stagedFolder = package ? ".unpacking/files" : ".staging";
        switched.removals = {"old/x.txt"};
        switched.renames = {{stagedVersion, recorded}};
        switched.leftovers = package ? std::vector<std::string>{".unpacking"}
                                     : std::vector<std::string>{".staging", ".fetch"};
        plan = cc::extension::switchPlanText(switched);
        writeFile(storage + ".switch", plan);
    }

    std::string version(const std::string& number) const
    {
        return kind == Kind::Package ? number + "\n"
                                     : R"({"version": ")" + number + R"(", "manifestUrl": ")" + manifestUrl +
                                           R"(", "assets": {}})";
    }

    // The first manager made on the folder; the version it reads once the
    // start's recovery has ended, and the log of that start.
    std::string nextStart(std::string* log = nullptr) const
    {
        testing::internal::CaptureStdout();
        std::string recorded;
        if (kind == Kind::Package) {
            cc::RefPtr<AssetsManager> manager =
                AssetsManager::create("", "", storage.c_str(), nullptr, nullptr, nullptr);
            recorded = manager->getVersion();
        } else {
            const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
            cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
            recorded = manager->getLocalManifest()->getVersion();
            cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        }
        const std::string said = testing::internal::GetCapturedStdout();
        if (log)
            *log = said;
        return recorded;
    }

    // Every file of the new release is in place or still staged.
    size_t newFilesKept() const
    {
        const std::string staged = kind == Kind::Package ? ".unpacking/files/" : ".staging/";
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            const std::string name = "many/" + std::to_string(i) + ".txt";
            const std::string wanted = "v2 " + std::to_string(i);
            kept += readFile(storage + name) == wanted || readFile(storage + staged + name) == wanted;
        }
        return kept;
    }
};

// Each step of a plan failing in turn at a start: that start keeps the plan,
// the staged files it still needs and the recorded version "1" (never "2"
// over files not yet in place), and says so; the next start, the folder
// writable again, finishes it. Folders are made unwritable by their
// permission bits, or for root by their immutable attribute.
TEST(UpdateRecoveryTest, AStepThatFailsKeepsThePlanForTheNextStart)
{
    struct Row {
        const char* what;
        std::string unwritable; // relative to storage, "." for the storage folder itself
        bool folderAtVersion;   // a folder stands where the version is recorded
        const char* step;       // what the line names
    };
    const Row rows[] = {
        {"a folder the staged files go to", "many", false, "moving many/"},
        {"the folder of a file it removes", "old", false, "removing old/x.txt"},
        {"the storage folder itself", ".", false, "recording "},
        {"a folder where the version goes", "", true, "recording "},
    };
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + row.what);
            TempFolder folder;
            CutSwitch cut(kind, folder, 20);
            const std::string recorded = cut.storage + (kind == Kind::Package ? "version" : "cached.manifest");
            std::optional<UnwritableFolder> unwritable;
            if (!row.unwritable.empty() && !unwritable.emplace(cut.storage + row.unwritable).held()) {
                std::cout << "no way to make a folder unwritable here: case left out\n";
                continue;
            }
            if (row.folderAtVersion) {
                fs::remove(recorded);
                writeFile(recorded + "/in-the-way", "x");
            }
            std::string log;
            const std::string version = cut.nextStart(&log);
            EXPECT_NE(log.find("could not be finished"), std::string::npos) << log;
            EXPECT_NE(log.find(row.step), std::string::npos) << log;
            // Without a version file: none, or the bundled manifest.
            EXPECT_EQ(version, !row.folderAtVersion ? "1" : kind == Kind::Package ? "" : "0");
            EXPECT_EQ(readFile(cut.storage + ".switch"), cut.plan) << "the plan kept";
            EXPECT_EQ(cut.newFilesKept(), cut.count) << "every new file in place or still staged";

            unwritable.reset();
            if (row.folderAtVersion)
                fs::remove_all(recorded);
            EXPECT_EQ(cut.nextStart(&log), "2");
            EXPECT_NE(log.find("was finished"), std::string::npos) << log;
            EXPECT_EQ(contentsOf(cut.storage), cut.after);
        }
    }
}

// An update asked for while a start's plan is still pending finishes that
// plan first (it never stages over the files the plan still needs): the
// manifest updater then finds the plan's version up to date; the single
// package updater installs over it, here a package that does not unpack,
// which leaves the plan's version whole.
TEST(UpdateRecoveryTest, AnUpdateFinishesAPlanLeftPendingFirst)
{
    Pages pages;
    const std::string base = pages.server.url("");
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        TempFolder folder;
        CutSwitch cut(kind, folder, 20, base + "/project.manifest");
        pages.put("/version", "3");
        pages.put("/package.zip", "no zip");
        pages.put("/project.manifest", cut.version("2"));
        std::optional<UnwritableFolder> unwritable;
        if (!unwritable.emplace(cut.storage).held()) {
            std::cout << "no way to make a folder unwritable here: case left out\n";
            continue;
        }
        std::vector<int> codes;
        bool ended = false;
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::RefPtr<AssetsManager> package;
        cc::RefPtr<AssetsManagerEx> manifest;
        cc::extension::EventListenerAssetsManagerEx* listener = nullptr;
        if (kind == Kind::Package) {
            package = AssetsManager::create((base + "/package.zip").c_str(), (base + "/version").c_str(),
                                            cut.storage.c_str(), [&](int code) { codes.push_back(code), ended = true; },
                                            nullptr, [&] { ended = true; });
            EXPECT_EQ(package->getVersion(), "1");
        } else {
            manifest = AssetsManagerEx::create(cut.bundled, cut.storage);
            EXPECT_EQ(manifest->getLocalManifest()->getVersion(), "1");
            listener = cc::extension::EventListenerAssetsManagerEx::create(
                manifest.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                    const auto code = Code(event->getEventCode());
                    if (code != Code::UPDATE_PROGRESSION && code != Code::ASSET_UPDATED)
                        codes.push_back(event->getEventCode());
                    ended = ended || code == Code::UPDATE_FINISHED || code == Code::UPDATE_FAILED ||
                            code == Code::ALREADY_UP_TO_DATE || code == Code::MANIFEST_DOWNLOAD_ERROR;
                });
            cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        }
        EXPECT_EQ(readFile(cut.storage + ".switch"), cut.plan) << "pending after a start that could not write";
        unwritable.reset();
        if (kind == Kind::Package)
            package->update();
        else
            manifest->update();
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return ended; }, std::chrono::seconds(60)));
        if (listener)
            cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        if (kind == Kind::Package)
            EXPECT_EQ(codes, std::vector<int>{int(AssetsManager::ErrorCode::UNCOMPRESS)});
        else
            EXPECT_EQ(codes, (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::ALREADY_UP_TO_DATE)}));
        EXPECT_EQ(cut.nextStart(), "2");
        EXPECT_EQ(contentsOf(cut.storage), cut.after);
    }
}

// A plan file cut short at every length, or with a byte changed, is never
// carried out in part: the start undoes the update (the old release whole,
// nothing staged) and says why. Whole, it is carried out.
TEST(UpdateRecoveryTest, APlanThatDoesNotReadBackWholeIsUndone)
{
    TempFolder probe;
    const std::string whole = CutSwitch(Kind::Package, probe, 3).plan;
    std::string changed = whole;
    changed[whole.find("old/x.txt")] = 'O';
    std::vector<std::pair<std::string, std::string>> plans; // what, bytes
    for (size_t length = 0; length < whole.size(); ++length)
        plans.emplace_back("cut at " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes",
                           whole.substr(0, length));
    plans.emplace_back("a byte changed", changed);
    for (const auto& plan : plans) {
        SCOPED_TRACE(plan.first);
        TempFolder folder;
        CutSwitch cut(Kind::Package, folder, 3);
        writeFile(cut.storage + ".switch", plan.second);
        std::string log;
        EXPECT_EQ(cut.nextStart(&log), "1");
        EXPECT_NE(log.find("was undone: its plan does not read back whole"), std::string::npos) << log;
        EXPECT_EQ(contentsOf(cut.storage), cut.before);
    }
    TempFolder folder;
    CutSwitch cut(Kind::Package, folder, 3);
    EXPECT_EQ(cut.nextStart(), "2");
    EXPECT_EQ(contentsOf(cut.storage), cut.after);
}

// docs/asset-manager.md: a start's recovery runs off the main thread and no
// frame takes 50 ms. Measured as the player pays it, the main thread's
// processor time per frame, the frame that makes the manager included,
// while a start finishes a switch of 10,000 files; then one line says so.
// An update asked for in that first frame runs once the recovery is over,
// from the manifest it leaves (which names no address to check: event 1).
TEST(UpdateRecoveryTest, NoFrameWaitsForAStartFinishingTenThousandFiles)
{
    constexpr double kFrameBound = 0.05;
    constexpr size_t kFiles = 10000;
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        TempFolder folder;
        CutSwitch cut(kind, folder, kFiles);
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        testing::internal::CaptureStdout();
        double longest = 0;
        cc::RefPtr<AssetsManager> package;
        cc::RefPtr<AssetsManagerEx> manifest;
        std::vector<int> codes;
        cc::extension::EventListenerAssetsManagerEx* listener = nullptr;
        auto recovering = [&] {
            return kind == Kind::Package ? fs::exists(cut.storage + ".unpacking")
                                         : manifest->getState() == AssetsManagerEx::State::RECOVERING;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (bool first = true; first || (recovering() && std::chrono::steady_clock::now() < deadline);
             first = false) {
            const double start = threadSeconds();
            if (first && kind == Kind::Package)
                package = AssetsManager::create("", "", cut.storage.c_str(), nullptr, nullptr, nullptr);
            else if (first) {
                manifest = AssetsManagerEx::create(cut.bundled, cut.storage);
                listener = cc::extension::EventListenerAssetsManagerEx::create(
                    manifest.get(),
                    [&](cc::extension::EventAssetsManagerEx* event) { codes.push_back(event->getEventCode()); });
                cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
                manifest->update();
            }
            cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
            longest = std::max(longest, threadSeconds() - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::string version =
            kind == Kind::Package ? package->getVersion() : manifest->getLocalManifest()->getVersion();
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        const std::string log = testing::internal::GetCapturedStdout();
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        if (listener) {
            cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
            EXPECT_EQ(codes, std::vector<int>{int(Code::MANIFEST_DOWNLOAD_ERROR)});
        }
        EXPECT_LT(longest, kFrameBound);
        EXPECT_EQ(version, "2");
        EXPECT_NE(log.find("was finished: 10000 files put in place, 1 removed"), std::string::npos) << log;
        EXPECT_EQ(contentsOf(cut.storage), cut.after);
    }
}

} // namespace
