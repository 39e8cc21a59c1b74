// A start after a cut-off switch, for both updaters: the storage folder as a
// switch cut off right after its plan was written leaves it, and the first
// manager made on it. Its plan is the truth until it is carried out whole: a
// step that fails keeps the plan, what it still needs and the recorded
// version, and a later start finishes it; a plan that does not read back
// whole is never carried out in part; the finishing runs off the main
// thread, and what a script asks meanwhile is answered at once; each start
// says in one line what it did.
#include "disk_gate.h"
#include "update_fixture.h"

#include "extension/AssetsManagerSwitch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace update_fixture;
using cc::extension::SwitchPlan;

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
        {"the storage folder itself", ".", false, "writing the copy of the plan"},
        {"a folder where the version goes", "", true, "recording "},
    };
    std::string leftOut; // rows this machine cannot run
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + row.what);
            TempFolder folder;
            CutSwitch cut(kind, folder, 20);
            const std::string recorded = cut.storage + (kind == Kind::Package ? "version" : "cached.manifest");
            std::optional<UnwritableFolder> unwritable;
            if (!row.unwritable.empty() && !unwritable.emplace(cut.storage + row.unwritable).held()) {
                leftOut += std::string("; ") + nameOf(kind) + ": " + row.what;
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
    if (!leftOut.empty())
        GTEST_SKIP() << "no way to make a folder unwritable here (not root, or no immutable attribute); rows not run"
                     << leftOut;
}

// A program ended after the last step of its switch, before the plan went:
// every file and the version are in place, the plan and its copy still
// there. The next start finishes the plan and reads the version in place,
// the new one (not the bundled one, as if nothing were recorded).
TEST(UpdateRecoveryTest, APlanCutOffAfterItsLastStepGivesTheVersionInPlace)
{
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        TempFolder folder;
        CutSwitch cut(kind, folder, 20);
        const bool package = kind == Kind::Package;
        const std::string staged = cut.storage + (package ? ".unpacking/files/" : ".staging/");
        for (size_t i = 0; i < cut.count; ++i) {
            const std::string name = "many/" + std::to_string(i) + ".txt";
            fs::rename(staged + name, cut.storage + name);
        }
        fs::remove(cut.storage + "old/x.txt");
        fs::rename(cut.storage + (package ? ".unpacking/version" : ".fetch/cached.manifest"),
                   cut.storage + (package ? "version" : "cached.manifest"));
        writeFile(cut.storage + ".switch.begun", cut.plan);

        std::string log;
        EXPECT_EQ(cut.nextStart(&log), "2");
        EXPECT_NE(log.find("was finished"), std::string::npos) << log;
        EXPECT_EQ(contentsOf(cut.storage), cut.after);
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
        if (!unwritable.emplace(cut.storage).held())
            GTEST_SKIP() << "no way to make a folder unwritable here (not root, or no immutable attribute)";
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
            EXPECT_TRUE(gamenet_test::pumpUntil([&] { return !package->isRecovering(); }, std::chrono::seconds(60)));
            EXPECT_EQ(package->getVersion(), "1");
        } else {
            manifest = AssetsManagerEx::create(cut.bundled, cut.storage);
            EXPECT_TRUE(gamenet_test::pumpUntil(
                [&] { return manifest->getState() != AssetsManagerEx::State::RECOVERING; }, std::chrono::seconds(60)));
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

// A package updater's delegate that notes the end of a start's recovery and
// what the folder showed then.
struct RecoveryWatch : cc::extension::AssetsManagerDelegateProtocol {
    std::string storage;
    int ended = 0;
    bool planGoneAtEnd = false;
    std::string versionAtEnd;
    explicit RecoveryWatch(std::string storage) : storage(std::move(storage)) {}
    void onRecoveryEnded() override
    {
        ++ended;
        planGoneAtEnd = !fs::exists(storage + ".switch") && !fs::exists(storage + ".unpacking");
        versionAtEnd = readFile(storage + "version");
    }
};

// A gate that holds the main thread too: should it do the worker's disk work
// itself, it stops there, and only the gate's watchdog lets it go on.
DiskGate::Options everyoneHeld(bool opens)
{
    DiskGate::Options options;
    options.holds = DiskGate::Holds::Everyone;
    options.opens = opens;
    return options;
}

// Where a start's recovery is held: the copy of the plan it writes first when
// it carries the plan out, before it moves or syncs anything (a sync waits for
// the whole disk, which a busy machine makes slow: the gate's watchdog would
// count it).
std::string planCopy(const CutSwitch& cut) { return cut.storage + ".switch.begun"; }

// docs/asset-manager.md: a start's recovery runs off the main thread, and no
// call waits for it: while a start's recovery of a switch of 2,000 files is
// held as it begins to carry out the plan, the frame that makes the manager
// and the frames after it return, and what the page's recipe asks in each of
// them is answered at once from what the recovery leaves: getVersion the
// version its plan records; getLocalManifest the manifest its plan records,
// or one not loaded until its worker has read it (not known yet). The end is
// told (the delegate's onRecoveryEnded; state 8 left) with every file in
// place, and one line says so. An update asked for in the first frame runs
// once the recovery is over, from the manifest it leaves (which names no
// address to check: event 1).
TEST(UpdateRecoveryTest, WhatAStartAsksDuringItsRecoveryIsAnsweredAtOnce)
{
    // The gate, not the size, judges the frames: a few files keep a busy
    // disk's share of the run small.
    constexpr size_t kFiles = 2000;
    const std::string notKnown = "(not known yet)";
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        TempFolder folder;
        CutSwitch cut(kind, folder, kFiles);
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        CapturedStdout captured;
        RecoveryWatch watch(cut.storage);
        cc::RefPtr<AssetsManager> package;
        cc::RefPtr<AssetsManagerEx> manifest;
        std::vector<int> codes;
        cc::extension::EventListenerAssetsManagerEx* listener = nullptr;
        auto recovering = [&] {
            return kind == Kind::Package ? package->isRecovering()
                                         : manifest->getState() == AssetsManagerEx::State::RECOVERING;
        };
        auto ask = [&] {
            if (kind == Kind::Package)
                return package->getVersion();
            const cc::extension::Manifest* local = manifest->getLocalManifest();
            return local->isLoaded() ? local->getVersion() : notKnown;
        };
        std::set<std::string> answers; // while recovering
        auto frame = [&] {
            if (recovering())
                answers.insert(ask());
            cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        };
        // Checked once the log is taken: a failure is not said while stdout is captured.
        bool reached = false;
        bool heldThrough = false;
        testing::AssertionResult returned = testing::AssertionSuccess();
        {
            DiskGate gate(planCopy(cut), everyoneHeld(true));
            if (kind == Kind::Package) {
                package = AssetsManager::create("", "", cut.storage.c_str(), nullptr, nullptr, nullptr);
                package->setDelegate(&watch);
            } else {
                manifest = AssetsManagerEx::create(cut.bundled, cut.storage);
                listener = cc::extension::EventListenerAssetsManagerEx::create(
                    manifest.get(),
                    [&](cc::extension::EventAssetsManagerEx* event) { codes.push_back(event->getEventCode()); });
                cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
                manifest->update();
            }
            reached = gate.waitUntilHeld();
            for (int i = 0; i < 3; ++i)
                frame();
            heldThrough = recovering();
            returned = callsReturnedWhileHeld(gate);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (recovering() && std::chrono::steady_clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::string version = ask();
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        const std::string log = captured.take();
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        EXPECT_TRUE(reached) << "the recovery never began to carry out the plan";
        EXPECT_TRUE(heldThrough) << "the recovery ended while its worker was held";
        EXPECT_TRUE(returned)
            << "the frame that makes the manager and three after it, the recovery's worker held as it began";
        EXPECT_FALSE(recovering()) << "the recovery did not end within two minutes";
        if (listener)
            cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        if (recovering())
            continue; // its folder is still being changed: nothing more to read
        if (listener) {
            EXPECT_EQ(codes, std::vector<int>{int(Code::MANIFEST_DOWNLOAD_ERROR)});
            EXPECT_EQ(manifest->getState(), AssetsManagerEx::State::UNCHECKED);
            // Answered from the plan's manifest before it was in place.
            EXPECT_TRUE(answers.count("2")) << "no answer from the plan while recovering";
            answers.erase(notKnown);
        } else {
            EXPECT_EQ(watch.ended, 1) << "the end told once";
            EXPECT_TRUE(watch.planGoneAtEnd) << "nothing staged or planned when the end is told";
            EXPECT_EQ(watch.versionAtEnd, "2\n");
        }
        EXPECT_EQ(answers, std::set<std::string>{"2"}) << "what was answered while recovering";
        EXPECT_EQ(version, "2");
        EXPECT_NE(log.find("was finished: " + std::to_string(kFiles) + " files put in place, 1 removed"),
                  std::string::npos)
            << log;
        EXPECT_EQ(contentsOf(cut.storage), cut.after);
    }
}

// A start that finds an update cut off half-way through its carry-out (half
// of 2,000 files moved, the copy of the plan written): in the frame that
// makes the manager, before anything more has moved, the game reads through
// FileUtils the new version whole: every file of it, one only the update
// brings (found through a search path), none of the files it removes. Here
// another manager holds the folder, so nothing moves: without the planned
// view the reads would show 1,000 files of each version. Then the folder's
// next start finishes it and the reads are the same.
TEST(UpdateRecoveryTest, FilesReadDuringARecoveryAreTheNewVersionWhole)
{
    constexpr size_t kFiles = 2000;
    cc::FileUtils* files = cc::FileUtils::getInstance();
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        TempFolder folder;
        CutSwitch cut(kind, folder, kFiles);
        const std::string staged = cut.storage + (kind == Kind::Package ? ".unpacking/files/" : ".staging/");
        for (size_t i = 0; i < kFiles / 2; ++i) {
            const std::string name = "many/" + std::to_string(i) + ".txt";
            ASSERT_EQ(std::rename((staged + name).c_str(), (cut.storage + name).c_str()), 0) << name;
        }
        writeFile(cut.storage + ".switch.begun", cut.plan);
        writeFile(staged + "fresh/n.txt", "new");
        Files after = cut.after;
        after["fresh"] = "<folder>";
        after["fresh/n.txt"] = "new";
        const auto searchPaths = files->getSearchPaths();
        files->addSearchPath(cut.storage, true);
        const std::string recorded = kind == Kind::Package ? "version" : "cached.manifest";

        // Everything a game reads, as it reads it.
        const auto expectNewVersion = [&](const char* when) {
            SCOPED_TRACE(when);
            size_t wrong = 0;
            std::string first;
            for (size_t i = 0; i < kFiles; ++i) {
                const std::string name = "many/" + std::to_string(i) + ".txt";
                if (files->getStringFromFile(name) != "v2 " + std::to_string(i) && wrong++ == 0)
                    first = name + ": " + files->getStringFromFile(name);
            }
            EXPECT_EQ(wrong, 0u) << "files not of the new version; the first " << first;
            EXPECT_EQ(files->getStringFromFile("fresh/n.txt"), "new");
            EXPECT_EQ(files->getFileSize("fresh/n.txt"), 3);
            EXPECT_FALSE(files->isFileExist("old/x.txt")) << "a file the update removes";
            EXPECT_EQ(files->getStringFromFile(cut.storage + recorded), cut.version("2"));
        };

        CapturedStdout captured;
        {
            cc::extension::StorageLock other(cut.storage);
            ASSERT_TRUE(other.held());
            cc::RefPtr<AssetsManager> package;
            cc::RefPtr<AssetsManagerEx> manifest;
            if (kind == Kind::Package) {
                package = AssetsManager::create("", "", cut.storage.c_str(), nullptr, nullptr, nullptr);
                EXPECT_EQ(package->getVersion(), "2");
            } else {
                manifest = AssetsManagerEx::create(cut.bundled, cut.storage);
            }
            expectNewVersion("in the frame that makes the manager");
            // Busy: the folder is as it was, half moved.
            EXPECT_TRUE(gamenet_test::pumpUntil(
                [&] {
                    return kind == Kind::Package ? !package->isRecovering()
                                                 : manifest->getState() != AssetsManagerEx::State::RECOVERING;
                },
                std::chrono::seconds(60)));
        }
        captured.take();
        files->setSearchPaths(searchPaths);
        EXPECT_EQ(contentsOf(cut.storage).count("fresh/n.txt"), 0u) << "nothing moved while the folder was held";
        EXPECT_EQ(cut.nextStart(), "2");
        files->addSearchPath(cut.storage, true);
        expectNewVersion("once the next start finished it");
        files->setSearchPaths(searchPaths);
        EXPECT_EQ(contentsOf(cut.storage), after);
    }
}

// A start after a program that ended while the staged files a restartUpdate
// set aside were being removed (2,000 of them left in ".discard"): the
// frame that makes the manager returns, its manifest read, while the worker
// that removes them is held at its first removal (and so is the main thread,
// should it remove one itself); then the files go.
TEST(UpdateRecoveryTest, FilesSetAsideByAnEndedProgramGoWithoutAFrameWaiting)
{
    TempFolder folder;
    const std::string storage = folder.path() + "/storage/";
    const std::string bundled = folder.write("bundled.manifest", R"({"version": "1", "assets": {}})");
    for (size_t i = 0; i < 2000; ++i)
        writeFile(storage + ".discard/4242-1/many/" + std::to_string(i) + ".txt", "v1");
    const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
    cc::RefPtr<AssetsManagerEx> manager;
    {
        DiskGate gate(storage + ".discard", everyoneHeld(false));
        manager = AssetsManagerEx::create(bundled, storage);
        EXPECT_TRUE(gate.waitUntilHeld()) << "no worker began to remove the files set aside";
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1");
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        EXPECT_TRUE(fs::exists(storage + ".discard/4242-1/many/0.txt")) << "a file went while the gate was shut";
        EXPECT_TRUE(callsReturnedWhileHeld(gate)) << "the frame that makes the manager, the removal's worker held";
    }
    EXPECT_TRUE(
        gamenet_test::pumpUntil([&] { return !fs::exists(storage + ".discard"); }, std::chrono::seconds(60)))
        << "the files set aside are removed";
    cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
}

// A manager moved to another folder (setStoragePath) or let go while its
// start's recovery of 2,000 files is held as it begins keeps no frame
// waiting: the recovery goes on alone once let through, holding what it
// uses, and finishes the folder (its line said, the new version whole); a
// moved manager hears the end of its new folder's start only.
TEST(UpdateRecoveryTest, AManagerMovedOrLetGoDuringItsRecoveryKeepsNoFrameWaiting)
{
    struct Row {
        const char* what;
        Kind kind;
        bool moved; // else let go
    };
    const Row rows[] = {
        {"package updater moved to another folder", Kind::Package, true},
        {"package updater let go", Kind::Package, false},
        {"manifest updater let go", Kind::Manifest, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        CutSwitch cut(row.kind, folder, 2000);
        const std::string other = folder.path() + "/other/";
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        RecoveryWatch watch(other);
        CapturedStdout captured;
        cc::RefPtr<AssetsManager> package;
        cc::RefPtr<AssetsManagerEx> manifest;
        // Checked once the log is taken: a failure is not said while stdout is captured.
        std::string answered;
        bool reached = false;
        bool heldThrough = false;
        testing::AssertionResult returned = testing::AssertionSuccess();
        {
            DiskGate gate(planCopy(cut), everyoneHeld(true));
            if (row.kind == Kind::Package) {
                package = AssetsManager::create("", "", cut.storage.c_str(), nullptr, nullptr, nullptr);
                package->setDelegate(&watch);
                answered = package->getVersion();
            } else {
                manifest = AssetsManagerEx::create(cut.bundled, cut.storage);
                manifest->getLocalManifest();
            }
            reached = gate.waitUntilHeld();
            cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
            if (row.moved)
                package->setStoragePath(other.c_str());
            else
                package = nullptr, manifest = nullptr;
            cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
            heldThrough = fs::exists(cut.storage + ".switch");
            returned = callsReturnedWhileHeld(gate);
        }
        // The recovery holds the folder's lock until it has said its line.
        const bool over = storageUnlocked(cut.storage);
        gamenet_test::pumpFrames(5);
        const std::string log = captured.take();
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        EXPECT_TRUE(reached) << "the recovery never began to carry out the plan";
        EXPECT_TRUE(heldThrough) << "the recovery ended while its worker was held";
        EXPECT_TRUE(returned)
            << "the frames that make the manager and move it or let it go, its recovery's worker held";
        EXPECT_TRUE(over) << "the recovery did not end within two minutes (the folder stayed locked)";
        if (row.kind == Kind::Package) {
            EXPECT_EQ(answered, "2") << "getVersion in the frame that makes the manager";
        }
        if (!over)
            continue; // its folder is still being changed: nothing more to read
        EXPECT_NE(log.find("was finished: 2000 files put in place, 1 removed"), std::string::npos) << log;
        EXPECT_EQ(contentsOf(cut.storage), cut.after);
        if (row.moved) {
            EXPECT_EQ(watch.ended, 1) << "the new folder's start told, the old one's not";
            EXPECT_EQ(package->getVersion(), "");
        }
    }
}

} // namespace
