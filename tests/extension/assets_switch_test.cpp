// An update is installed whole or not at all, by both updaters: v1 is
// installed, then v2 is tried (a file where v1 has a folder, a full disk,
// archives past the whole update's caps, a folder it cannot write, a program
// killed with SIGKILL while it switches), and the storage folder is judged as the player's next start
// sees it, after a manager was made on it again: every file and the version
// of exactly one release, nothing staged left.
#include "disk_call_log.h"
#include "disk_gate.h"
#include "update_fixture.h"
#include "zero_entry_zip.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include "extension/AssetsManagerSwitch.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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
    std::string leftOut; // rows this machine cannot run, and why
    for (const Case& c : cases) {
        const std::string row = std::string(nameOf(c.kind)) + ": " + c.what;
        SCOPED_TRACE(row);
        TempFolder folder;
        const std::string storage = folder.path() + "/storage/";
        SmallDisk disk(storage, size_t(4) << 20, c.fullDisk);
        if (c.fullDisk && !disk.mounted()) {
            leftOut += "; " + row + " (a full disk needs a tmpfs, which only root may mount)";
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
        if (contentsOf(storage) != first) {
            ADD_FAILURE() << "v1 is not installed whole";
            continue;
        }

        Release v2 = secondRelease(c.kind, c.archives, c.extra);
        for (int i = 0; i < c.bigArchives; ++i)
            v2.assets["data/big" + std::to_string(i) + ".zip"] = {readFile(source.file("big.zip")), true};
        updates.serve(pages, "2", v2);
        std::optional<UnwritableFolder> unwritable;
        if (!c.unwritable.empty() && !unwritable.emplace(storage + c.unwritable).held()) {
            leftOut += "; " + row + " (no way to make a folder unwritable here: not root, or no immutable attribute)";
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
    if (!leftOut.empty())
        GTEST_SKIP() << "rows not run here" << leftOut;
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
        if (contentsOf(installedOne) != first) {
            ADD_FAILURE() << "v1 is not installed whole";
            continue;
        }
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

// The v1 install copied to storage and updated to v2 by a child process,
// killed once `moved` files of v2 came into many/. Whether the kill came
// part-way: files of each release in many/.
bool killPartWay(Kind kind, const std::string& base, const std::string& installedOne, const std::string& storage,
                 const std::string& bundled, int moved)
{
    fs::copy(installedOne, storage, fs::copy_options::recursive);
    FolderWatch watch(storage);
    const pid_t child = startChild(kind, base, storage, bundled);
    const bool seen = watch.watching() && watch.waitFor("", moved, child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    size_t newer = 0;
    for (int i = 0; i < 600; ++i)
        newer += readFile(storage + "many/" + std::to_string(i) + ".txt").rfind("v2 ", 0) == 0;
    return seen && newer > 0 && newer < 600;
}

// The log of a start: a manager made on storage, what it reads waiting for
// its recovery.
std::string logOfNextStart(const Updates& updates, const std::string& storage, const std::string& bundled)
{
    testing::internal::CaptureStdout();
    updates.nextStart(storage, bundled);
    return testing::internal::GetCapturedStdout();
}

void changeFile(const std::string& path, bool cut)
{
    std::string bytes = readFile(path);
    if (cut)
        bytes.resize(bytes.size() / 2);
    else
        bytes[bytes.size() / 2] ^= 0x20;
    writeFile(path, bytes);
}

// Killed with half of its files moved, the plan then damaged: the next start
// carries out the copy of the plan written before the first move, never an
// undoing: v2 whole, recorded, and one line saying so. With the copy damaged
// too, nothing is known of the plan: the folder is kept as it is (the plan,
// the staged files, the recorded v1) and the line says it holds both.
TEST(UpdateSwitchTest, APlanDamagedOnceItsFilesBeganToMoveIsNeverUndone)
{
    const struct {
        const char* what;
        bool cut;       // cut short, else a byte changed
        bool copyToo;   // its copy damaged the same way
        const char* why;
    } rows[] = {
        {"the plan cut short", true, false, "cut short"},
        {"a byte of the plan changed", false, false, "checksum differs"},
        {"the plan and its copy cut short", true, true, "its copy does not read back whole either"},
    };
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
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
        const Release v2 = killRelease(kind, "2");
        updates.serve(pages, "2", v2);
        const Files second = updates.installed("2", v2, first);
        const std::string recorded = kind == Kind::Package ? "version" : "cached.manifest";
        int run = 0;
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + row.what);
            // The child reads its words split at spaces.
            const std::string storage = folder.path() + "/run" + std::to_string(run++) + "/";
            if (!killPartWay(kind, base, installedOne, storage, bundled, 300)) {
                ADD_FAILURE() << "the kill did not come while the plan was carried out";
                continue;
            }
            changeFile(storage + ".switch", row.cut);
            if (row.copyToo)
                changeFile(storage + ".switch.begun", row.cut);
            const Files killed = contentsOf(storage);
            const std::string log = logOfNextStart(updates, storage, bundled);
            const Files next = contentsOf(storage);
            EXPECT_NE(log.find(row.why), std::string::npos) << log;
            EXPECT_EQ(log.find("the installed version kept"), std::string::npos) << log;
            if (row.copyToo) {
                EXPECT_NE(log.find("is kept as it is"), std::string::npos) << log;
                EXPECT_NE(log.find("holds files of both versions"), std::string::npos) << log;
                EXPECT_TRUE(next == killed) << "something moved or removed";
                EXPECT_EQ(next.at(recorded), first.at(recorded));
                continue;
            }
            EXPECT_NE(log.find("was finished from the copy of its plan"), std::string::npos) << log;
            EXPECT_TRUE(next == second) << next.size() << " entries, not the new release whole";
        }
    }
}

// The child of the test below: a start on the storage folder the parent
// names, and an update asked for after it when the parent says so.
const char* const kUnreadableChildVariable = "DORVANE_UNREADABLE_PLAN_CHILD";

// Runs that child as a user root is not (nobody, dropped to when this process
// is root, whom a file of mode 000 does not stop); what it wrote. False, why
// set, when it could not run so.
bool runUnprivileged(const std::string& words, std::string& output, std::string& why)
{
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        variables.emplace_back(*e);
    variables.push_back(std::string(kUnreadableChildVariable) + "=" + words);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=UpdateSwitchTest.APlanThatCannotBeReadIsKeptUntilItCan";
    char* argv[] = {program.data(), filter.data(), nullptr};
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        why = "no pipe";
        return false;
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::dup2(pipe[1], STDERR_FILENO);
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                                 ::setresuid(kNobody, kNobody, kNobody) != 0)) {
            const char* said = "cannot become the user nobody\n";
            (void)!::write(STDOUT_FILENO, said, std::strlen(said));
            ::_exit(77);
        }
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(78);
    }
    ::close(pipe[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    why = code == 77   ? "cannot become the user nobody"
          : code == 78 ? "the test program cannot be run by the user nobody"
                       : "the child ended with status " + std::to_string(status);
    return false;
}

// Killed with half of its files moved, then a plan that cannot be read (mode
// 000, read by a user that is not root): not a damaged plan. Two starts keep
// everything as it is (no file moved or removed, v1 still recorded) and say
// the next start tries again; an update asked for meanwhile stages nothing
// over it. Once it reads, the next start finishes v2 whole.
TEST(UpdateSwitchTest, APlanThatCannotBeReadIsKeptUntilItCan)
{
    if (const char* child = std::getenv(kUnreadableChildVariable)) {
        std::istringstream words(child);
        std::string kind, base, storage, bundled;
        int update = 0;
        words >> kind >> base >> storage >> bundled >> update;
        const Updates updates(kind == "package" ? Kind::Package : Kind::Manifest, base);
        updates.nextStart(storage, bundled);
        if (update) {
            std::string codes;
            for (int code : updates.run(storage, bundled))
                codes += " " + std::to_string(code);
            std::printf("update codes:%s.\n", codes.c_str());
        }
        return;
    }
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        Pages pages;
        const std::string base = pages.server.url("");
        Updates updates(kind, base);
        TempFolder folder;
        ::chmod(folder.path().c_str(), 0755);
        const std::string bundled = folder.write("bundled.manifest", updates.bundled());
        const std::string installedOne = folder.path() + "/v1/";
        const Release v1 = killRelease(kind, "1");
        updates.serve(pages, "1", v1);
        updates.run(installedOne, bundled);
        const Files first = updates.installed("1", v1, {});
        const Release v2 = killRelease(kind, "2");
        updates.serve(pages, "2", v2);
        const Files second = updates.installed("2", v2, first);
        const std::string storage = folder.path() + "/storage/";
        if (!killPartWay(kind, base, installedOne, storage, bundled, 300)) {
            ADD_FAILURE() << "the kill did not come while the plan was carried out";
            continue;
        }
        // v3 on the server, asked for while the plan cannot be read.
        updates.serve(pages, "3", killRelease(kind, "3"));
        if (::geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(storage))
                EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
            EXPECT_EQ(::chown(storage.c_str(), 65534, 65534), 0);
        }
        ::chmod((storage + ".switch").c_str(), 0);
        const Files killed = contentsOf(storage);
        const std::string recorded = kind == Kind::Package ? "version" : "cached.manifest";
        EXPECT_EQ(killed.at(recorded), first.at(recorded));
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            std::string log;
            std::string why;
            const bool ran = runUnprivileged(std::string(kind == Kind::Package ? "package " : "manifest ") + base +
                                                 " " + storage + " " + bundled + " " + (start == 2 ? "1" : "0"),
                                             log, why);
            if (!ran && (why.rfind("cannot become", 0) == 0 || why.rfind("the test program cannot", 0) == 0)) {
                GTEST_SKIP() << "no unprivileged user to read the plan as: " << why;
            }
            EXPECT_TRUE(ran) << why << "\n" << log;
            EXPECT_NE(log.find("is kept as it is: its plan cannot be read now (Permission denied)"), std::string::npos)
                << log;
            EXPECT_NE(log.find("the next start tries again"), std::string::npos) << log;
            EXPECT_EQ(log.find("undone"), std::string::npos) << log;
            if (start == 2) {
                EXPECT_NE(log.find(kind == Kind::Package
                                       ? "update codes: " + std::to_string(int(AssetsManager::ErrorCode::CREATE_FILE)) + "."
                                       : " " + std::to_string(int(Code::UPDATE_FAILED)) + "."),
                          std::string::npos)
                    << log;
            }
            EXPECT_TRUE(contentsOf(storage) == killed) << "something moved, removed or staged";
        }
        ::chmod((storage + ".switch").c_str(), 0644);
        const std::string log = logOfNextStart(updates, storage, bundled);
        EXPECT_NE(log.find("was finished"), std::string::npos) << log;
        EXPECT_TRUE(contentsOf(storage) == second) << "not the new release whole";
    }
}

// The storage folder of a switch cut off before its carry-out began, as the
// updater leaves it: v1 installed, v2 staged, the plan in place.
struct StagedSwitch {
    std::string storage;
    Files first;

    StagedSwitch(Kind kind, Updates& updates, Pages& pages, const TempFolder& folder, const std::string& bundled,
                 const std::string& name)
        : storage(folder.path() + "/" + name + "/")
    {
        const Release v1 = killRelease(kind, "1");
        updates.serve(pages, "1", v1);
        updates.run(storage, bundled);
        first = updates.installed("1", v1, {});
        const Files v2 = updates.installed("2", killRelease(kind, "2"), {});
        cc::extension::SwitchPlan plan;
        if (kind == Kind::Package) {
            plan.stagedFolder = ".unpacking/files";
            plan.renames = {{".unpacking/version", "version"}};
            plan.leftovers = {".unpacking"};
            writeFile(storage + ".unpacking/version", v2.at("version"));
        } else {
            plan.stagedFolder = ".staging";
            plan.renames = {{".fetch/cached.manifest", "cached.manifest"}};
            plan.leftovers = {".staging", ".fetch"};
            writeFile(storage + ".fetch/cached.manifest", v2.at("cached.manifest"));
        }
        for (int i = 0; i < 600; ++i) {
            const std::string name = "many/" + std::to_string(i) + ".txt";
            writeFile(storage + plan.stagedFolder + "/" + name, v2.at(name));
        }
        writeFile(storage + ".switch", cc::extension::switchPlanText(plan));
    }
};

// A plan that reads back damaged before any of its files moved is undone:
// v1 whole, nothing staged, and the line says none had moved. A plan of an
// earlier release (no length, no checksum, no copy) keeps that handling
// unless its staged files changed after it was written (one moved): then
// nothing is removed and the line says the folder holds both versions.
TEST(UpdateSwitchTest, APlanDamagedBeforeAnyFileMovedIsUndone)
{
    enum class Damage { Cut, ByteChanged, EarlierRelease, EarlierReleaseOneFileMoved };
    const struct {
        const char* what;
        Damage damage;
    } rows[] = {
        {"the plan cut short", Damage::Cut},
        {"a byte of the plan changed", Damage::ByteChanged},
        {"a plan of an earlier release", Damage::EarlierRelease},
        {"a plan of an earlier release, one file moved", Damage::EarlierReleaseOneFileMoved},
    };
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        Pages pages;
        Updates updates(kind, pages.server.url(""));
        TempFolder folder;
        const std::string bundled = folder.write("bundled.manifest", updates.bundled());
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + row.what);
            StagedSwitch cut(kind, updates, pages, folder, bundled, row.what);
            const std::string plan = cut.storage + ".switch";
            const std::string staged = kind == Kind::Package ? ".unpacking/files/" : ".staging/";
            const bool earlier = row.damage == Damage::EarlierRelease || row.damage == Damage::EarlierReleaseOneFileMoved;
            if (earlier) {
                // The same steps, headed and ended as the earlier release wrote them.
                std::string text = readFile(plan);
                text.replace(0, text.find('\n'), "update switch 1");
                text.erase(text.rfind("end "));
                writeFile(plan, text);
            } else {
                changeFile(plan, row.damage == Damage::Cut);
            }
            if (row.damage == Damage::EarlierReleaseOneFileMoved) {
                const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
                ::utimensat(AT_FDCWD, plan.c_str(), hourAgo, 0);
                fs::rename(cut.storage + staged + "many/7.txt", cut.storage + "many/7.txt");
            }
            const Files before = contentsOf(cut.storage);
            const std::string log = logOfNextStart(updates, cut.storage, bundled);
            if (row.damage == Damage::EarlierReleaseOneFileMoved) {
                EXPECT_NE(log.find("is kept as it is"), std::string::npos) << log;
                EXPECT_NE(log.find("a plan of an earlier release"), std::string::npos) << log;
                EXPECT_TRUE(contentsOf(cut.storage) == before) << "something moved or removed";
                continue;
            }
            EXPECT_NE(log.find("was undone: its plan does not read back whole"), std::string::npos) << log;
            EXPECT_NE(log.find("none of its files had moved"), std::string::npos) << log;
            EXPECT_NE(log.find("the installed version kept"), std::string::npos) << log;
            EXPECT_TRUE(contentsOf(cut.storage) == cut.first) << "not the old release whole";
        }
    }
}

// docs/asset-manager.md: the main thread never waits for an update's
// unpacking, switch or checksums. While the manifest updater installs 10,000
// files (four archives), 1 GiB (four archives of 256 MiB) or a plain asset of
// 128 MiB, the worker doing the work the case is about is held at a DiskGate
// (the switch's first step, the unpacking's first entry, the checksum's
// open) for ten frames: a frame that waited for it would go on only when the
// gate's watchdog opened it. Then the update ends whole. Then a manager let
// go while its 10,000 files unpack (7,500 of them staged, the unpacking held
// at the last archive's first entry): the release and its frame go on while
// the unpacking is held, the work stops on its worker, and the folder holds
// the old version, nothing staged, once its lock is free.
TEST(UpdateSwitchTest, NoFrameWaitsForTheUnpackingOrTheSwitch)
{
    Pages pages;
    Updates updates(Kind::Manifest, pages.server.url(""));
    TempFolder source;
    ASSERT_TRUE(writeZeroEntryZip(source.file("quarter.zip"), "q.bin", uint64_t(256) << 20));
    const std::string quarter = readFile(source.file("quarter.zip"));
    using State = AssetsManagerEx::State;
    const struct {
        const char* what;
        std::vector<std::vector<ZipEntry>> archives;
        int quarters;  // archives of 256 MiB
        std::vector<ZipEntry> plain;
        const char* held;  // the path in the storage folder where the worker is held
        const char* work;  // what it does there
        State state;       // the manager's state meanwhile
    } cases[] = {
        {"10,000 files", {manyEntries("m0", 2500), manyEntries("m1", 2500), manyEntries("m2", 2500),
                          manyEntries("m3", 2500)}, 0, {}, ".switch.begun", "the switch", State::UNZIPPING},
        {"1 GiB", {}, 4, {}, ".staging/q0/q.bin", "the unpacking", State::UNZIPPING},
        {"a plain asset of 128 MiB", {}, 0, {{"large.bin", std::string(size_t(128) << 20, 'L')}},
         ".staging/large.bin", "the checksum", State::UPDATING},
    };
    // `end` becomes the update's last event.
    const auto listenForEnd = [](AssetsManagerEx* manager, int& end) {
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager, [&end](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                if (code == Code::UPDATE_FINISHED || code == Code::UPDATE_FAILED)
                    end = event->getEventCode();
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        return listener;
    };
    // Held there too, a frame that did the work itself would stop at the gate.
    DiskGate::Options holding;
    holding.holds = DiskGate::Holds::Everyone;
    holding.opens = true;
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
        cc::EventListener* listener = listenForEnd(manager.get(), end);
        {
            DiskGate gate(storage + c.held, holding);
            manager->update();
            gamenet_test::pumpUntil([&] { return gate.held() > 0 || end >= 0; }, std::chrono::seconds(120));
            EXPECT_GT(gate.held(), 0) << c.work << " never reached a worker";
            gamenet_test::pumpFrames(10);
            EXPECT_EQ(manager->getState(), c.state) << "what is held is not " << c.work;
            const bool waited = gate.openedByWatchdog();
            gate.open();
            EXPECT_FALSE(waited) << "a frame waited at the gate, for " << c.work << " or doing it itself: it went "
                                 << "on only when the watchdog opened the gate after " << gate.watchdog().count()
                                 << " s";
        }
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return end >= 0; }, std::chrono::seconds(120)));
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        EXPECT_EQ(end, int(Code::UPDATE_FINISHED));
        if (c.quarters > 0)
            EXPECT_EQ(fs::file_size(storage + "q3/q.bin"), uint64_t(256) << 20);
        else if (!c.plain.empty())
            EXPECT_EQ(fs::file_size(storage + "large.bin"), uint64_t(128) << 20);
        else
            EXPECT_EQ(readFile(storage + "data/m3/2499.txt"), "2499");
    }

    // A manager let go while the unpacking is held at the last archive's first entry.
    TempFolder folder;
    const std::string storage = folder.path() + "/storage/";
    const std::string bundled = folder.write("bundled.manifest", updates.bundled());
    updates.serve(pages, "1", secondRelease(Kind::Manifest, {manyEntries("m0", 2500), manyEntries("m1", 2500),
                                                             manyEntries("m2", 2500), manyEntries("m3", 2500)}));
    const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
    cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
    const Files before = contentsOf(storage);
    int end = -1;
    cc::EventListener* listener = listenForEnd(manager.get(), end);
    {
        DiskGate gate(storage + ".staging/data/m3", holding);
        manager->update();
        ASSERT_TRUE(gamenet_test::pumpUntil([&] { return gate.held() > 0 || end >= 0; }, std::chrono::seconds(120)) &&
                    gate.held() > 0)
            << "the unpacking never reached the last archive";
        EXPECT_EQ(manager->getState(), AssetsManagerEx::State::UNZIPPING);
        manager = nullptr;
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        const bool waited = gate.openedByWatchdog();
        gate.open();
        EXPECT_FALSE(waited) << "letting the manager go, or its frame, waited at the gate, for the unpacking or "
                                "doing it itself: it went on only when the watchdog opened the gate after "
                             << gate.watchdog().count() << " s";
    }
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    EXPECT_TRUE(storageUnlocked(storage)) << "the folder stays locked";
    cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
    EXPECT_EQ(end, -1) << "an end heard after the manager went";
    EXPECT_TRUE(contentsOf(storage) == before) << "not the old version whole, or something left staged";
}

// A switch's carry-out, by either updater: the copy of its plan, then the
// storage folder that names it, reach the disk before the first staged file
// moves, so a cut-off power leaves a copy whenever a file has moved.
TEST(UpdateSwitchTest, ThePlansCopyIsSyncedBeforeTheFirstFileMoves)
{
    for (Kind kind : {Kind::Package, Kind::Manifest}) {
        SCOPED_TRACE(nameOf(kind));
        TempFolder folder;
        CutSwitch cut(kind, folder, 20);
        const std::string storage = std::filesystem::canonical(cut.storage).string();
        const std::string staged = storage + (kind == Kind::Package ? "/.unpacking/files/" : "/.staging/");
        std::vector<std::string> calls;
        {
            DiskCallLog log(storage);
            EXPECT_EQ(cut.nextStart(), "2");
            calls = log.calls();
        }
        std::string said;
        for (const std::string& call : calls)
            said += "\n  " + call;
        const auto at = [&](const std::string& wanted, size_t from) {
            return std::find(calls.begin() + static_cast<long>(std::min(from, calls.size())), calls.end(), wanted) -
                   calls.begin();
        };
        const size_t firstMove =
            std::find_if(calls.begin(), calls.end(),
                         [&](const std::string& call) { return call.rfind("rename " + staged, 0) == 0; }) -
            calls.begin();
        ASSERT_LT(firstMove, calls.size()) << "no staged file moved; the calls:" << said;
        const size_t copySynced = at("fsync " + storage + "/.switch.begun", 0);
        EXPECT_LT(copySynced, firstMove) << "the copy of the plan synced before the first move; the calls:" << said;
        const size_t folderSynced = std::min(at("fsync " + storage, copySynced), at("syncfs " + storage, copySynced));
        EXPECT_LT(folderSynced, firstMove) << "its folder synced after it and before the first move; the calls:"
                                           << said;
    }
}

} // namespace
