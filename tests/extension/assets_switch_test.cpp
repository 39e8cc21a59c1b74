// An update is installed whole or not at all, by both updaters: v1 is
// installed, then v2 is tried (a file where v1 has a folder, a full disk,
// archives past the whole update's caps, a folder it cannot write, a program
// killed with SIGKILL while it switches), and the storage folder is judged as the player's next start
// sees it, after a manager was made on it again: every file and the version
// of exactly one release, nothing staged left.
#include "thread_time.h"
#include "update_fixture.h"
#include "zero_entry_zip.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace update_fixture;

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
        std::string unwritable = std::string(); // a folder of v1 the update cannot write
        AssetsManager::ErrorCode packageError = AssetsManager::ErrorCode::UNCOMPRESS;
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
        // Names a start would take for the updater's own leftovers.
        {"an entry named as the partial package", Kind::Package, {}, {{"package.zip.tmp", "t"}}, false},
        {"an entry named as its resume record", Kind::Package, {}, {{"package.zip.tmp.resume", "r"}}, false},
        // Refused before the switch: the folder's old files would stay under the new version.
        {"a folder it cannot write", Kind::Package, {}, {}, false, false, 0, "src",
         AssetsManager::ErrorCode::CREATE_FILE},
        {"a folder it cannot write", Kind::Manifest, {}, {}, false, false, 0, "src"},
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
        std::optional<UnwritableFolder> unwritable;
        if (!c.unwritable.empty() && !unwritable.emplace(storage + c.unwritable).held()) {
            std::cout << "no way to make a folder unwritable here: case left out\n";
            continue;
        }
        const std::vector<int> codes = updates.run(storage, bundled);
        unwritable.reset();
        const Files next = updates.nextStart(storage, bundled);
        if (c.installs) {
            EXPECT_EQ(codes, installedCodes);
            EXPECT_EQ(next, updates.installed("2", v2, first));
            continue;
        }
        if (c.kind == Kind::Package)
            EXPECT_EQ(codes, std::vector<int>{int(c.packageError)});
        else
            EXPECT_TRUE(!codes.empty() && codes.back() == int(Code::UPDATE_FAILED));
        EXPECT_EQ(next, first) << "v1 whole, nothing staged";
    }
}

// A version that moves listed files into an archive, then one that lists
// them again: each update leaves exactly its release's files, as a switch
// never removes a path it installs.
TEST(UpdateSwitchTest, ListedFilesMovedIntoAnArchiveAndBackStayInstalled)
{
    Pages pages;
    Updates updates(Kind::Manifest, pages.server.url(""));
    TempFolder folder;
    const std::string storage = folder.path() + "/storage/";
    const std::string bundled = folder.write("bundled.manifest", updates.bundled());
    Release listed;
    listed.assets = {{"img/a.txt", {"a1", false}}, {"img/b.txt", {"b1", false}}, {"c.txt", {"c", false}}};
    Release archived;
    archived.assets = {{"img.zip", {zipOf({{"img/a.txt", "a2"}, {"img/b.txt", "b2"}}), true}}, {"c.txt", {"c", false}}};
    archived.unpacked = {{"img/a.txt", "a2"}, {"img/b.txt", "b2"}};
    Release listedAgain;
    listedAgain.assets = {{"img/a.txt", {"a3", false}}, {"img/b.txt", {"b3", false}}, {"c.txt", {"c", false}}};
    const std::pair<std::string, Release> versions[] = {{"1", listed}, {"2", archived}, {"3", listedAgain}};
    for (const auto& version : versions) {
        SCOPED_TRACE("version " + version.first);
        updates.serve(pages, version.first, version.second);
        EXPECT_EQ(updates.run(storage, bundled), (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_FINISHED)}));
        EXPECT_EQ(contentsOf(storage), updates.installed(version.first, version.second, {}));
    }
}

// The child of the test below: updates the storage folder the parent names
// through the parent's server.
const char* const kChildVariable = "DORVANE_UPDATE_SWITCH_CHILD";

// v1 and v2 of the kill test: 600 files in a folder v1 makes, each changed
// by v2, so that the switch moves them one by one and can be cut between
// any two.
Release killRelease(Kind kind, const std::string& version)
{
    std::vector<ZipEntry> files(600);
    for (size_t i = 0; i < files.size(); ++i)
        files[i] = {"many/" + std::to_string(i) + ".txt", "v" + version + " " + std::to_string(i)};
    Release release;
    if (kind == Kind::Package) {
        release.entries = files;
        return release;
    }
    release.assets["many.zip"] = {zipOf(files), true};
    for (const ZipEntry& file : files)
        release.unpacked[file.name] = file.content;
    return release;
}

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
        const Release v1 = killRelease(kind, "1");
        updates.serve(pages, "1", v1);
        updates.run(storage, bundled);
        const Release v2 = killRelease(kind, "2");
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

// What the storage folder shows while a child updates it, through inotify:
// the names made or moved into its top folder, and the files moved into
// many/, as they happen.
class FolderWatch {
public:
    explicit FolderWatch(const std::string& storage) : _fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        _top = ::inotify_add_watch(_fd, storage.c_str(), IN_CREATE | IN_MOVED_TO);
        _many = ::inotify_add_watch(_fd, (storage + "many").c_str(), IN_MOVED_TO);
    }
    ~FolderWatch() { ::close(_fd); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool watching() const { return _top >= 0 && _many >= 0; }

    // Waits until `name` appears in the top folder (empty: until `moved`
    // files have come into many/) or the child ends; whether it was seen.
    bool waitFor(const std::string& name, int moved, pid_t child)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        alignas(inotify_event) char buffer[64 * 1024];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{_fd, POLLIN, 0};
            if (::poll(&ready, 1, 10) <= 0) {
                if (::waitpid(child, nullptr, WNOHANG) == child)
                    return false;
                continue;
            }
            const ssize_t length = ::read(_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->wd == _many)
                    ++_moved;
                else if (!name.empty() && event->len > 0 && name == event->name)
                    return true;
                if (name.empty() && _moved >= moved)
                    return true;
            }
        }
        return false;
    }

private:
    int _fd;
    int _top = -1;
    int _many = -1;
    int _moved = 0;
};

// SIGKILL at points placed by what the storage folder shows: while the
// update is staged (one release whole: the previous, or the new when the
// kill came late), and from the moment the plan is in place: the plan
// itself, the first of the 600 files moved, half of them, the version
// recorded (the new release whole once the next start has finished it).
TEST(UpdateSwitchTest, KilledAsTheStorageFolderChangesTheNextStartFindsOneVersion)
{
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        Pages pages;
        const std::string base = pages.server.url("");
        Updates updates(kind, base);
        TempFolder folder;
        const std::string bundled = folder.write("bundled.manifest", updates.bundled());
        const std::string installedOne = folder.path() + "/v1/";
        const Release v1 = killRelease(kind, "1");
        updates.serve(pages, "1", v1);
        updates.run(installedOne, bundled);
        const Files first = updates.installed("1", v1, {});
        ASSERT_EQ(contentsOf(installedOne), first);
        const Release v2 = killRelease(kind, "2");
        updates.serve(pages, "2", v2);
        const Files second = updates.installed("2", v2, first);

        const struct {
            const char* what;
            std::string name; // made or moved into the top folder
            int moved;        // else: files moved into many/
            bool switched;
        } points[] = {
            {"the staging folder made", kind == Kind::Package ? ".unpacking" : ".staging", 0, false},
            {"the plan in place", ".switch", 0, true},
            {"the first file moved", "", 1, true},
            {"half of the files moved", "", 300, true},
            {"the version recorded", kind == Kind::Package ? "version" : "cached.manifest", 0, true},
        };
        int run = 0;
        for (int round = 0; round < 2; ++round) {
            for (const auto& point : points) {
                SCOPED_TRACE(point.what);
                const std::string storage = folder.path() + "/run" + std::to_string(run++) + "/";
                fs::copy(installedOne, storage, fs::copy_options::recursive);
                FolderWatch watch(storage);
                EXPECT_TRUE(watch.watching());
                const pid_t child = startChild(kind, base, storage, bundled);
                const bool seen = watch.waitFor(point.name, point.moved, child);
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                EXPECT_TRUE(seen) << "the child ended first";
                const Files next = updates.nextStart(storage, bundled);
                if (point.switched)
                    EXPECT_TRUE(next == second) << next.size() << " entries, not the new release whole";
                else
                    EXPECT_TRUE(next == first || next == second) << next.size() << " entries, neither release whole";
                fs::remove_all(storage);
            }
        }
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
