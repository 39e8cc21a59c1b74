// An update is installed whole or not at all, by both updaters: v1 is
// installed, then v2 is tried (a file where v1 has a folder, a full disk,
// archives past the whole update's caps, a program killed with SIGKILL while
// it switches), and the storage folder is judged as the player's next start
// sees it, after a manager was made on it again: every file and the version
// of exactly one release, nothing staged left.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Utils.h"
#include "base/RefPtr.h"
#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "test_server.h"
#include "thread_time.h"
#include "zero_entry_zip.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using cc::extension::AssetsManager;
using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;
using Files = std::map<std::string, std::string>; // relative path -> bytes ("<folder>" for a folder)

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Everything in the folder: files with their bytes, folders, links.
Files contentsOf(const std::string& folder)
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
Files withFolders(Files files)
{
    Files all = files;
    for (const auto& file : files)
        for (fs::path parent = fs::path(file.first).parent_path(); !parent.empty(); parent = parent.parent_path())
            all[parent.string()] = "<folder>";
    return all;
}

std::string md5(const std::string& bytes)
{
    TempFolder folder;
    return cc::utils::getFileMD5Hash(folder.write("x", bytes));
}

// Routes whose bodies the test changes between updates.
struct Pages {
    gamenet_test::TestServer server;
    std::mutex mutex;
    std::map<std::string, std::string> pages;

    Pages()
    {
        server.http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = pages.find(req.path);
            if (it == pages.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        server.start();
    }
    void put(const std::string& path, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pages[path] = body;
    }
};

std::string zipOf(const std::vector<ZipEntry>& entries)
{
    TempFolder folder;
    EXPECT_TRUE(writeZip(folder.file("p.zip"), entries));
    return readFile(folder.file("p.zip"));
}

std::vector<ZipEntry> manyEntries(const std::string& folder, size_t count)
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
        if (_kind == Kind::Package) {
            cc::RefPtr<AssetsManager> manager =
                AssetsManager::create((_base + "/package.zip").c_str(), (_base + "/version").c_str(),
                                      storage.c_str(), nullptr, nullptr, nullptr);
        } else {
            const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
            cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundledPath, storage);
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

const char* nameOf(Kind kind) { return kind == Kind::Package ? "single package" : "manifest"; }

// v1 of both updaters: two scripts and a folder cfg/ holding a file.
Release firstRelease(Kind kind)
{
    Release release;
    if (kind == Kind::Package)
        release.entries = {{"src/a.lua", "return 'a1'"}, {"src/b.lua", "return 'b1'"}, {"cfg/x.txt", "x1"}};
    else
        release.assets = {{"src/a.lua", {"return 'a1'", false}},
                          {"src/b.lua", {"return 'b1'", false}},
                          {"cfg/x.txt", {"x1", false}}};
    return release;
}

// A v2 changing both scripts, plus what the case adds: for the single
// package its entries, for the manifest updater archives (each an asset)
// and plain assets.
Release secondRelease(Kind kind, const std::vector<std::vector<ZipEntry>>& archives,
                      const std::vector<ZipEntry>& extra = {})
{
    Release release;
    if (kind == Kind::Package) {
        release.entries = {{"src/a.lua", "return 'a2'"}};
        for (const auto& archive : archives)
            release.entries.insert(release.entries.end(), archive.begin(), archive.end());
        release.entries.insert(release.entries.end(), extra.begin(), extra.end());
        release.entries.push_back({"src/b.lua", "return 'b2'"});
        return release;
    }
    release.assets = {{"src/a.lua", {"return 'a2'", false}},
                      {"src/b.lua", {"return 'b2'", false}},
                      {"cfg/x.txt", {"x1", false}}};
    for (size_t i = 0; i < archives.size(); ++i) {
        release.assets["data/p" + std::to_string(i) + ".zip"] = {zipOf(archives[i]), true};
        for (const ZipEntry& entry : archives[i])
            release.unpacked["data/" + entry.name] = entry.content;
    }
    for (const ZipEntry& entry : extra)
        release.assets[entry.name] = {entry.content, false};
    return release;
}

// A tmpfs of `bytes` mounted on folder for the life of the object, when the
// test may mount one (it runs as root).
class SmallDisk {
public:
    SmallDisk(const std::string& folder, size_t bytes, bool wanted) : _folder(folder)
    {
        fs::create_directories(folder);
        _mounted = wanted && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (_mounted)
            ::umount2(_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return _mounted; }

private:
    std::string _folder;
    bool _mounted = false;
};

TEST(UpdateSwitchTest, AnUpdateIsInstalledWholeOrNotAtAll)
{
    Pages pages;
    const std::string base = pages.server.url("");
    // The whole update's caps (docs/asset-manager.md): 10,000 entries, 1 GiB.
    constexpr size_t kEntries = 10000;
    constexpr uint64_t kBytes = uint64_t(1) << 30;
    TempFolder source;
    ASSERT_TRUE(writeZeroEntryZip(source.file("big.zip"), "big.bin", kBytes / 3 + 1));

    struct Case {
        const char* what;
        Kind kind;
        std::vector<std::vector<ZipEntry>> archives;
        std::vector<ZipEntry> extra;
        bool installs;
        bool fullDisk = false;
        int bigArchives = 0;  // archives of one entry of a third of 1 GiB and a byte
    };
    const std::vector<Case> cases = {
        {"a plain update", Kind::Package, {}, {}, true},
        {"a plain update", Kind::Manifest, {}, {}, true},
        // v2 makes cfg a file where v1 made a folder, or a folder where v1 made a file.
        {"a file and a folder at one path", Kind::Package, {}, {{"cfg", "now a file"}}, false},
        {"a file and a folder at one path", Kind::Manifest, {}, {{"cfg/x.txt/y", "below a file"}}, false},
        {"a full disk", Kind::Package, {}, {{"fill.bin", std::string(8 << 20, 'f')}}, false, true},
        {"a full disk", Kind::Manifest, {{{"fill.bin", std::string(8 << 20, 'f')}}}, {}, false, true},
        {"10,001 entries", Kind::Package, {manyEntries("many", kEntries + 1)}, {}, false},
        {"four archives of 10,000 entries in all", Kind::Manifest,
         {manyEntries("m0", 2500), manyEntries("m1", 2500), manyEntries("m2", 2500), manyEntries("m3", 2500)},
         {},
         true},
        {"four archives of 10,001 entries in all", Kind::Manifest,
         {manyEntries("m0", 2500), manyEntries("m1", 2500), manyEntries("m2", 2500), manyEntries("m3", 2501)},
         {},
         false},
        {"three archives of a third of 1 GiB and a byte each", Kind::Manifest, {}, {}, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + ": " + c.what);
        TempFolder folder;
        const std::string storage = folder.path() + "/storage/";
        SmallDisk disk(storage, size_t(4) << 20, c.fullDisk);
        if (c.fullDisk && !disk.mounted()) {
            std::cout << "a full disk needs a tmpfs, which only root may mount: case left out\n";
            continue;
        }
        const std::string bundled = folder.write("bundled.manifest", "");
        Updates updates(c.kind, base);
        writeFile(bundled, updates.bundled());
        const Release v1 = firstRelease(c.kind);
        updates.serve(pages, "1", v1);
        const std::vector<int> installedCodes =
            c.kind == Kind::Package ? std::vector<int>{}
                                    : std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_FINISHED)};
        EXPECT_EQ(updates.run(storage, bundled), installedCodes);
        const Files first = updates.installed("1", v1, {});
        ASSERT_EQ(contentsOf(storage), first);

        Release v2 = secondRelease(c.kind, c.archives, c.extra);
        for (int i = 0; i < c.bigArchives; ++i)
            v2.assets["data/big" + std::to_string(i) + ".zip"] = {readFile(source.file("big.zip")), true};
        updates.serve(pages, "2", v2);
        const std::vector<int> codes = updates.run(storage, bundled);
        const Files next = updates.nextStart(storage, bundled);
        if (c.installs) {
            EXPECT_EQ(codes, installedCodes);
            EXPECT_EQ(next, updates.installed("2", v2, first));
            continue;
        }
        ASSERT_FALSE(codes.empty());
        if (c.kind == Kind::Package)
            EXPECT_EQ(codes.back(), int(AssetsManager::ErrorCode::UNCOMPRESS));
        else
            EXPECT_EQ(codes.back(), int(Code::UPDATE_FAILED));
        EXPECT_EQ(next, first) << "v1 whole, nothing staged";
    }
}

// The child of the test below: updates the storage folder the parent names
// through the parent's server.
const char* const kChildVariable = "DORVANE_UPDATE_SWITCH_CHILD";

// v2 of the kill test: 600 files, so that the switch lasts long enough to
// be cut at many points.
Release largeRelease(Kind kind) { return secondRelease(kind, {manyEntries("many", 600)}); }

TEST(UpdateSwitchTest, ALargeUpdateInstallsWhole)
{
    if (const char* child = std::getenv(kChildVariable)) {
        std::istringstream words(child);
        std::string kind, base, storage, bundled;
        words >> kind >> base >> storage >> bundled;
        Updates(kind == "package" ? Kind::Package : Kind::Manifest, base).run(storage, bundled);
        return;
    }
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        Pages pages;
        Updates updates(kind, pages.server.url(""));
        TempFolder folder;
        const std::string storage = folder.path() + "/storage/";
        const std::string bundled = folder.write("bundled.manifest", updates.bundled());
        const Release v1 = firstRelease(kind);
        updates.serve(pages, "1", v1);
        updates.run(storage, bundled);
        const Release v2 = largeRelease(kind);
        updates.serve(pages, "2", v2);
        updates.run(storage, bundled);
        EXPECT_EQ(updates.nextStart(storage, bundled), updates.installed("2", v2, updates.installed("1", v1, {})));
    }
}

// Runs the test above in a process of its own on the storage folder; the
// caller kills it.
pid_t startChild(Kind kind, const std::string& base, const std::string& storage, const std::string& bundled)
{
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        variables.emplace_back(*e);
    variables.push_back(std::string(kChildVariable) + "=" + (kind == Kind::Package ? "package " : "manifest ") +
                        base + " " + storage + " " + bundled);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=UpdateSwitchTest.ALargeUpdateInstallsWhole";
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

using Clock = std::chrono::steady_clock;

// Waits until the path exists or the child has ended; when it exists.
bool waitFor(const std::string& path, pid_t child, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        if (fs::exists(path))
            return true;
        if (::waitpid(child, nullptr, WNOHANG) == child)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

// SIGKILL at 20 random points: ten while the update is staged (before the
// switch: v1 must stay whole) and ten while the switch is carried out (v2
// must be whole once the next start has finished it).
TEST(UpdateSwitchTest, KilledAtTwentyPointsOfTheSwitchTheNextStartFindsOneVersion)
{
    std::mt19937 random(std::random_device{}());
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        Pages pages;
        const std::string base = pages.server.url("");
        Updates updates(kind, base);
        TempFolder folder;
        const std::string bundled = folder.write("bundled.manifest", updates.bundled());
        const std::string installedOne = folder.path() + "/v1/";
        const Release v1 = firstRelease(kind);
        updates.serve(pages, "1", v1);
        updates.run(installedOne, bundled);
        const Files first = updates.installed("1", v1, {});
        ASSERT_EQ(contentsOf(installedOne), first);
        const Release v2 = largeRelease(kind);
        updates.serve(pages, "2", v2);
        const Files second = updates.installed("2", v2, first);
        const std::string staged = kind == Kind::Package ? ".unpacking" : ".staging";

        // How long staging and switching take here, from an uncut run.
        const std::string timed = folder.path() + "/timed/";
        fs::copy(installedOne, timed, fs::copy_options::recursive);
        const pid_t uncut = startChild(kind, base, timed, bundled);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        waitFor(timed + staged, uncut, deadline);
        const auto stagingStart = Clock::now();
        waitFor(timed + ".switch", uncut, deadline);
        const auto switchStart = Clock::now();
        while (fs::exists(timed + ".switch") && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const auto switchEnd = Clock::now();
        int status = 0;
        ::waitpid(uncut, &status, 0);
        ASSERT_EQ(contentsOf(timed), second);
        const auto stagingTime = std::chrono::duration_cast<std::chrono::microseconds>(switchStart - stagingStart);
        const auto switchTime = std::chrono::duration_cast<std::chrono::microseconds>(switchEnd - switchStart);

        std::map<std::string, int> outcomes;
        for (int point = 0; point < 20; ++point) {
            const bool inSwitch = point % 2 == 1;
            const std::string storage = folder.path() + "/run" + std::to_string(point) + "/";
            fs::copy(installedOne, storage, fs::copy_options::recursive);
            const pid_t child = startChild(kind, base, storage, bundled);
            const auto window = inSwitch ? switchTime : stagingTime;
            std::uniform_int_distribution<long> delay(0, std::max<long>(1, window.count()));
            waitFor(storage + (inSwitch ? ".switch" : staged), child, Clock::now() + std::chrono::seconds(60));
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            const Files next = updates.nextStart(storage, bundled);
            const bool isFirst = next == first;
            const bool isSecond = next == second;
            EXPECT_TRUE(isFirst || isSecond) << "cut at point " << point << (inSwitch ? " of the switch" : " of staging")
                                             << ": " << next.size() << " entries, neither release whole";
            ++outcomes[isFirst ? "v1" : isSecond ? "v2" : "mixed"];
            fs::remove_all(storage);
        }
        // The points reached both sides of the switch.
        EXPECT_GT(outcomes["v1"], 0);
        EXPECT_GT(outcomes["v2"], 0);
    }
}

// docs/asset-manager.md: the main thread never waits for an update's
// unpacking or switch. Measured as the player pays it, the main thread's
// processor time per frame, while the manifest updater installs 10,000 files
// (four archives), 1 GiB (four archives of 256 MiB) and a plain asset of
// 128 MiB (its checksum read): each frame under 50 ms.
TEST(UpdateSwitchTest, NoFrameWaitsForTheUnpackingOrTheSwitch)
{
    Pages pages;
    Updates updates(Kind::Manifest, pages.server.url(""));
    TempFolder source;
    ASSERT_TRUE(writeZeroEntryZip(source.file("quarter.zip"), "q.bin", uint64_t(256) << 20));
    const std::string quarter = readFile(source.file("quarter.zip"));
    const struct {
        const char* what;
        std::vector<std::vector<ZipEntry>> archives;
        int quarters;  // archives of 256 MiB
        std::vector<ZipEntry> plain;
    } cases[] = {
        {"10,000 files", {manyEntries("m0", 2500), manyEntries("m1", 2500), manyEntries("m2", 2500),
                          manyEntries("m3", 2500)}, 0, {}},
        {"1 GiB", {}, 4, {}},
        {"a plain asset of 128 MiB", {}, 0, {{"large.bin", std::string(size_t(128) << 20, 'L')}}},
    };
    constexpr double kFrameBound = 0.05;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string storage = folder.path() + "/storage/";
        const std::string bundled = folder.write("bundled.manifest", updates.bundled());
        Release release = secondRelease(Kind::Manifest, c.archives, c.plain);
        for (int i = 0; i < c.quarters; ++i)
            release.assets["q" + std::to_string(i) + "/q.zip"] = {quarter, true};
        updates.serve(pages, "1", release);
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        int end = -1;
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                if (code == Code::UPDATE_FINISHED || code == Code::UPDATE_FAILED)
                    end = event->getEventCode();
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
        double longest = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (end < 0 && std::chrono::steady_clock::now() < deadline) {
            const double start = threadSeconds();
            cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
            longest = std::max(longest, threadSeconds() - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        EXPECT_EQ(end, int(Code::UPDATE_FINISHED));
        EXPECT_LT(longest, kFrameBound);
        if (c.quarters > 0)
            EXPECT_EQ(fs::file_size(storage + "q3/q.bin"), uint64_t(256) << 20);
        else if (!c.plain.empty())
            EXPECT_EQ(fs::file_size(storage + "large.bin"), uint64_t(128) << 20);
        else
            EXPECT_EQ(readFile(storage + "data/m3/2499.txt"), "2499");
    }
}

} // namespace
