// Releases of both updaters as a loopback server gives them and as a storage
// folder holds them once installed, and a folder this process cannot write:
// what the tests of the update switch and of a start's recovery share.
#pragma once

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Utils.h"
#include "base/RefPtr.h"
#include "captured_stdout.h"
#include "disk_gate.h"
#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "extension/AssetsManagerSwitch.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "test_server.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace update_fixture {

namespace fs = std::filesystem;
using cc::extension::AssetsManager;
using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;
using Files = std::map<std::string, std::string>; // relative path -> bytes ("<folder>" for a folder)

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Pumps frames until nothing holds the storage folder's lock (a manager's
// update, or the work of one let go), two minutes at most.
inline bool storageUnlocked(const std::string& storage)
{
    return gamenet_test::pumpUntil(
        [&] {
            cc::extension::StorageLock free(storage);
            return free.held();
        },
        std::chrono::seconds(120));
}

// The verdict on the calls a test made while a DiskGate held a worker of the
// update, read as the test opens the gate: they returned by themselves, or
// they went on only when the gate's watchdog opened it, so one of them waited
// for the worker held there (or, with Holds::Everyone, did that work's disk
// change on the main thread).
inline testing::AssertionResult callsReturnedWhileHeld(DiskGate& gate)
{
    const bool waited = gate.openedByWatchdog();
    gate.open();
    if (!waited)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "a call waited at the gate: it went on only when the watchdog opened it (" << gate.whyOpened()
           << "): it waited for the worker held there, or did that work on the main thread";
}

// Everything in the folder: files with their bytes, folders, links.
inline Files contentsOf(const std::string& folder)
{
    Files found;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        found[name] = entry.is_symlink() ? "<link>" : entry.is_directory() ? "<folder>" : readFile(entry.path());
    }
    return found;
}

// The files with the folders that hold them.
inline Files withFolders(Files files)
{
    Files all = files;
    for (const auto& file : files)
        for (fs::path parent = fs::path(file.first).parent_path(); !parent.empty(); parent = parent.parent_path())
            all[parent.string()] = "<folder>";
    return all;
}

inline std::string md5(const std::string& bytes)
{
    cc::Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    return cc::utils::getDataMD5Hash(data);
}

// Routes whose bodies the test changes between updates, and the requests
// answered under a prefix the test watches.
struct Pages {
    gamenet_test::TestServer server;
    std::mutex mutex;
    std::map<std::string, std::string> pages;
    std::condition_variable answeredMore;
    std::string watched = "/pkg/";
    int answered = 0; // guarded by mutex

    // threads: the server's request threads, when its default is too few
    // (one request per connection: one for each transfer at once).
    explicit Pages(int threads = 0)
    {
        if (threads > 0) {
            server.http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
            server.http.set_tcp_nodelay(true);
        }
        server.http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = pages.find(req.path);
            if (it == pages.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
            if (req.path.compare(0, watched.size(), watched) == 0) {
                ++answered;
                answeredMore.notify_all();
            }
        });
        server.start();
    }
    // Waits until `count` requests under the watched prefix have been
    // answered, or `limit` has passed; the number answered.
    int waitForAnswers(int count, std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        answeredMore.wait_for(lock, limit, [&] { return answered >= count; });
        return answered;
    }
    void put(const std::string& path, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pages[path] = body;
    }
};

inline std::string zipOf(const std::vector<ZipEntry>& entries)
{
    TempFolder folder;
    EXPECT_TRUE(writeZip(folder.file("p.zip"), entries));
    return readFile(folder.file("p.zip"));
}

inline std::vector<ZipEntry> manyEntries(const std::string& folder, size_t count)
{
    std::vector<ZipEntry> entries(count);
    for (size_t i = 0; i < count; ++i)
        entries[i] = {folder + "/" + std::to_string(i) + ".txt", std::to_string(i)};
    return entries;
}

// One release as a server gives it and as the storage folder holds it once
// installed.
struct Release {
    // Single-package updater: the package's entries. Manifest updater: the
    // assets (archives as zip bytes, their entries listed in unpacked).
    std::vector<ZipEntry> entries;
    std::map<std::string, std::pair<std::string, bool>> assets; // path -> bytes, compressed
    Files unpacked;
};

enum class Kind { Package, Manifest };

// Serves releases for one updater and runs its updates.
class Updates {
public:
    Updates(Kind kind, const std::string& base) : _kind(kind), _base(base) {}

    // Serves `release` as version `version` ("1", "2").
    void serve(Pages& pages, const std::string& version, const Release& release)
    {
        if (_kind == Kind::Package) {
            pages.put("/version", version);
            pages.put("/package.zip", zipOf(release.entries));
            return;
        }
        pages.put("/project.manifest", manifest(version, release));
        for (const auto& asset : release.assets)
            pages.put("/pkg/" + asset.first, asset.second.first);
    }

    // The storage folder as it holds `release` installed as `version`.
    Files installed(const std::string& version, const Release& release, const Files& before) const
    {
        Files files = _kind == Kind::Package ? before : Files();
        if (_kind == Kind::Package) {
            for (const ZipEntry& entry : release.entries)
                files[entry.name] = entry.content;
            files["version"] = version + "\n";
        } else {
            for (const auto& asset : release.assets)
                if (!asset.second.second)
                    files[asset.first] = asset.second.first;
            files["cached.manifest"] = manifest(version, release);
        }
        for (const auto& file : release.unpacked)
            files[file.first] = file.second;
        return withFolders(files);
    }

    std::string bundled() const
    {
        return R"({"version": "0", "packageUrl": ")" + _base + R"(/pkg/", "manifestUrl": ")" + _base +
               R"(/project.manifest", "assets": {}})";
    }

    // Runs an update of storage to its end; the events that are not progress
    // (manifest updater) or the error codes (single package; none: success).
    std::vector<int> run(const std::string& storage, const std::string& bundledPath) const
    {
        std::vector<int> codes;
        bool ended = false;
        if (_kind == Kind::Package) {
            cc::RefPtr<AssetsManager> manager = AssetsManager::create(
                (_base + "/package.zip").c_str(), (_base + "/version").c_str(), storage.c_str(),
                [&](int code) { codes.push_back(code), ended = true; }, nullptr, [&] { ended = true; });
            manager->update();
            EXPECT_TRUE(gamenet_test::pumpUntil([&] { return ended; }, std::chrono::seconds(120)));
            return codes;
        }
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundledPath, storage);
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                if (code != Code::UPDATE_PROGRESSION && code != Code::ASSET_UPDATED)
                    codes.push_back(event->getEventCode());
                ended = ended || code == Code::UPDATE_FINISHED || code == Code::UPDATE_FAILED ||
                        code == Code::MANIFEST_DOWNLOAD_ERROR || code == Code::MANIFEST_PARSE_ERROR ||
                        code == Code::ALREADY_UP_TO_DATE;
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return ended; }, std::chrono::seconds(120)));
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        return codes;
    }

    // The storage folder as the next start finds it: a manager made on it
    // again (which finishes or undoes a switch under way), then everything
    // in it.
    Files nextStart(const std::string& storage, const std::string& bundledPath) const
    {
        // Frames until the start's recovery is over.
        if (_kind == Kind::Package) {
            cc::RefPtr<AssetsManager> manager =
                AssetsManager::create((_base + "/package.zip").c_str(), (_base + "/version").c_str(),
                                      storage.c_str(), nullptr, nullptr, nullptr);
            EXPECT_TRUE(gamenet_test::pumpUntil([&] { return !manager->isRecovering(); }, std::chrono::seconds(120)));
        } else {
            const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
            cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundledPath, storage);
            EXPECT_TRUE(gamenet_test::pumpUntil(
                [&] { return manager->getState() != AssetsManagerEx::State::RECOVERING; }, std::chrono::seconds(120)));
            cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        }
        return contentsOf(storage);
    }

private:
    std::string manifest(const std::string& version, const Release& release) const
    {
        std::string assets;
        for (const auto& asset : release.assets)
            assets += (assets.empty() ? "" : ", ") + ("\"" + asset.first + "\": {\"md5\": \"" +
                                                       md5(asset.second.first) + "\", \"compressed\": " +
                                                       (asset.second.second ? "true" : "false") + "}");
        return R"({"version": ")" + version + R"(", "packageUrl": ")" + _base + R"(/pkg/", "manifestUrl": ")" +
               _base + R"(/project.manifest", "assets": {)" + assets + "}}";
    }

    Kind _kind;
    std::string _base;
};

inline const char* nameOf(Kind kind) { return kind == Kind::Package ? "single package" : "manifest"; }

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
        cc::extension::SwitchPlan switched;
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
        CapturedStdout captured;
        std::string recorded;
        if (kind == Kind::Package) {
            cc::RefPtr<AssetsManager> manager =
                AssetsManager::create("", "", storage.c_str(), nullptr, nullptr, nullptr);
            EXPECT_TRUE(gamenet_test::pumpUntil([&] { return !manager->isRecovering(); }, std::chrono::seconds(120)));
            recorded = manager->getVersion();
        } else {
            const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
            cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
            EXPECT_TRUE(gamenet_test::pumpUntil(
                [&] { return manager->getState() != AssetsManagerEx::State::RECOVERING; }, std::chrono::seconds(120)));
            recorded = manager->getLocalManifest()->getVersion();
            cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        }
        const std::string said = captured.take();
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

// A folder this process cannot write while the object lives (nothing made,
// moved or removed in it): its permission bits for a user, its immutable
// attribute for root, whom permission bits do not stop. held() is false
// where neither works (root on a file system without the attribute).
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& folder) : _folder(folder)
    {
        if (::geteuid() != 0) {
            _held = ::chmod(folder.c_str(), 0555) == 0;
            return;
        }
        _held = setImmutable(true);
    }
    ~UnwritableFolder() { release(); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool held() const { return _held; }
    void release()
    {
        if (_held && ::geteuid() != 0)
            ::chmod(_folder.c_str(), 0755);
        else if (_held)
            setImmutable(false);
        _held = false;
    }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

    std::string _folder;
    bool _held = false;
};

} // namespace update_fixture
