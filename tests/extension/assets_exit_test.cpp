// A game that keeps its updaters (retain, as the page's recipe does) and ends
// at any moment of their work: during a start's recovery, while an update's
// assets download and are checked, while a package unpacks. The program
// (a copy, its own process) ends by the scripts' endToLua or os.exit, at
// varied frames of the work under way, again and again, since one clean end
// proves nothing: each run must end with status 0, no sanitizer report and
// no hang, what the end leaves must be what the updater promises, and the
// next start must leave one whole version. A run whose work was over before
// its end proves nothing either: the game says which it saw, and such a run
// is made again at an earlier frame.
#include "captured_stdout.h"
#include "program_copy.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using namespace update_fixture;

// The game: EXIT_CASE says what it keeps working, how it ends ("end":
// endToLua, "exit": os.exit) and at which frame of the work under way (0:
// the first frame that sees it). It ends in a frame that has just seen the
// work under way, and says so; a work over before that frame ends the game
// at once, and it says that instead.
const char* const kGame = R"(local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
local words = {}
for word in os.getenv("EXIT_CASE"):gmatch("%S+") do words[#words + 1] = word end
local case, how, frames = words[1], words[2], tonumber(words[3])
local function finish()
  if how == "exit" then os.exit(0) end
  director:endToLua()
end
local function exists(path) return os.rename(path, path) ~= nil end
local function none() end
local kept = {}
local function keep(manager) manager:retain() kept[#kept + 1] = manager return manager end
-- underWay: the work is seen running; over: it has ended.
local underWay, over
if case == "recovery" then
  -- storage and bundled manifest pairs; "-" for the package updater
  local storages = {}
  for i = 4, #words, 2 do
    storages[#storages + 1] = words[i]
    if words[i + 1] == "-" then keep(cc.AssetsManager:create("", "", words[i], none, none, none))
    else keep(cc.AssetsManagerEx:create(words[i + 1], words[i])) end
  end
  -- a recovery removes the plan, then what was staged
  underWay = function()
    for _, storage in ipairs(storages) do
      for _, name in ipairs({".switch", ".unpacking", ".staging", ".fetch"}) do
        if exists(storage .. name) then return true end
      end
    end
    return false
  end
  over = function() return not underWay() end
elseif case == "download" then
  -- the first update fails (its manifest is refused); restartUpdate downloads it all
  local manager = keep(cc.AssetsManagerEx:create(words[5], words[4]))
  local restarted = false
  local listener = cc.EventListenerAssetsManagerEx:create(manager, function(event)
    if event:getEventCode() == 1 and not restarted then restarted = true manager:restartUpdate() end
  end)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  manager:update()
  -- 4: updating; 6: up to date, 7: failed
  underWay = function() return restarted and manager:getState() == 4 end
  over = function() local state = manager:getState() return restarted and (state == 6 or state == 7) end
elseif case == "unpack" then
  local ended = false
  local function done() ended = true end
  local manager = keep(cc.AssetsManager:create(words[4] .. "/package.zip", words[4] .. "/version", words[5],
                                               done, none, done))
  manager:update()
  local staging = words[5] .. ".unpacking"
  underWay = function() return exists(staging) end
  over = function() return ended end
end
local seen, ending = 0, false
local function step()
  if ending then return end
  if underWay() then
    if seen == frames then
      ending = true
      release_print("the end came while the work ran, at its frame " .. frames)
      finish()
    end
    seen = seen + 1
  elseif over() then
    ending = true
    release_print("the work was over after " .. seen .. " frames, before the end")
    finish()
  end
end
step()
director:getScheduler():scheduleScriptFunc(step, 0, false)
)";

// Guards against a program, or a next start, that never ends; not speed
// checks: a run takes a second or two, a next start less.
constexpr auto kDeadline = std::chrono::seconds(120);
constexpr auto kNextStartDeadline = std::chrono::seconds(120);

struct Ending {
    int status = -1; // the exit status, 128 + the signal, or -1 when it hung (then killed)
    std::string output;
};

// Runs the program copy on the game with EXIT_CASE set; its output (both
// streams) and how it ended.
Ending runGame(const ProgramCopy& program, const std::string& project, const std::string& exitCase)
{
    const std::string outputFile = project + "/output.txt";
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        variables.emplace_back(*e);
    variables.push_back("EXIT_CASE=" + exitCase);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program.path(), "-workdir", project};

    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    Ending ending;
    const bool spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_TRUE(spawned);
    if (!spawned)
        return ending;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ending.output = readFile(outputFile);
            return ending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ending.output = readFile(outputFile);
    return ending;
}

bool sanitizerReport(const std::string& output)
{
    return output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos;
}

void expectCleanEnd(const Ending& ending)
{
    EXPECT_NE(ending.status, -1) << "hung at its end:\n" << ending.output;
    EXPECT_EQ(ending.status, 0) << ending.output;
    EXPECT_FALSE(sanitizerReport(ending.output)) << ending.output;
}

// A run of a case ended at the given frame of its work under way (kGame),
// its checks made; the program's ending.
using CaseRun = std::function<Ending(const std::string& how, int frame)>;

// How many runs of a test caught the work under way at their frame.
struct Caught {
    int atTheirFrame = 0;
    int earlier = 0;
    int runs = 0;
};

// Runs a case at `frame`; when its work was over first (a machine quicker
// than this one), again at earlier frames down to the first that sees the
// work: a run whose work is over proves nothing. False when a run hung (the
// test stops there rather than wait for every run).
bool runUntilCaught(const std::string& how, int frame, const CaseRun& run, Caught& caught)
{
    ++caught.runs;
    for (int at = frame;; at /= 2) {
        SCOPED_TRACE(how + " at frame " + std::to_string(at));
        const Ending ending = run(how, at);
        if (ending.status == -1)
            return false;
        if (ending.output.find("the end came while the work ran") != std::string::npos) {
            ++(at == frame ? caught.atTheirFrame : caught.earlier);
            return true;
        }
        if (ending.output.find("the work was over") == std::string::npos) {
            ADD_FAILURE() << "the game did not say when it ended:\n" << ending.output;
            return true;
        }
        if (at == 0) {
            ADD_FAILURE() << "the work was over before the first frame that could see it: this case's work is too "
                             "small to be caught under way\n"
                          << ending.output;
            return true;
        }
    }
}

void report(const Caught& caught)
{
    std::cout << "runs whose end caught the work under way: " << caught.atTheirFrame << " of " << caught.runs
              << " at their frame, " << caught.earlier << " at an earlier one\n";
}

// The next start of a game with an updater on each cut folder, made all at
// once: the version each reads once its start's recovery has ended (their
// lines kept off the test's output).
std::vector<std::string> nextStartOf(const std::vector<CutSwitch>& cuts)
{
    const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
    CapturedStdout output;
    std::vector<cc::RefPtr<AssetsManager>> packages(cuts.size());
    std::vector<cc::RefPtr<AssetsManagerEx>> manifests(cuts.size());
    for (size_t i = 0; i < cuts.size(); ++i) {
        if (cuts[i].kind == Kind::Package)
            packages[i] = AssetsManager::create("", "", cuts[i].storage.c_str(), nullptr, nullptr, nullptr);
        else
            manifests[i] = AssetsManagerEx::create(cuts[i].bundled, cuts[i].storage);
    }
    EXPECT_TRUE(gamenet_test::pumpUntil(
        [&] {
            for (size_t i = 0; i < cuts.size(); ++i)
                if (packages[i] ? packages[i]->isRecovering()
                                : manifests[i]->getState() == AssetsManagerEx::State::RECOVERING)
                    return false;
            return true;
        },
        kNextStartDeadline));
    std::vector<std::string> versions;
    for (size_t i = 0; i < cuts.size(); ++i)
        versions.push_back(packages[i] ? packages[i]->getVersion() : manifests[i]->getLocalManifest()->getVersion());
    packages.clear();
    manifests.clear();
    output.take();
    cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
    return versions;
}

class UpdateExitTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder.write("game/src/sdkMain.lua", kGame);
        project = folder.path() + "/game";
    }

    // Runs a case at each way to end at each of `frames` of the work under
    // way, `rounds` times (until a run hangs), and says how many runs caught
    // the work.
    static void runAtEachMoment(const std::vector<int>& frames, int rounds, const CaseRun& run)
    {
        std::vector<std::pair<std::string, int>> moments;
        for (int round = 0; round < rounds; ++round)
            for (int frame : frames)
                for (const char* how : {"end", "exit"})
                    moments.emplace_back(how, frame);
        Caught caught;
        for (const auto& [how, frame] : moments)
            if (!runUntilCaught(how, frame, run, caught))
                break;
        report(caught);
    }

    TempFolder folder;
    ProgramCopy program;
    std::string project;
};

// Eight folders whose updates were cut off after their switch (four of each
// updater, 200 files each), their recoveries started together and the game
// ended at once or a few frames later. Each recovery says in one line what
// it did (finished, or left for the next start since the program ends): a
// worker the end did not wait for is cut off unheard. The next start (all
// eight at once) finishes every one.
TEST_F(UpdateExitTest, AnEndDuringStartsRecoveriesLeavesWhatTheNextStartFinishes)
{
    const CaseRun run = [&](const std::string& how, int frame) {
        std::vector<std::unique_ptr<TempFolder>> places;
        std::vector<CutSwitch> cuts;
        std::string exitCase = "recovery " + how + " " + std::to_string(frame);
        for (int i = 0; i < 8; ++i) {
            places.push_back(std::make_unique<TempFolder>());
            cuts.emplace_back(i % 2 ? Kind::Manifest : Kind::Package, *places.back(), 200);
            exitCase += " " + cuts.back().storage + " " + (i % 2 ? cuts.back().bundled : "-");
        }
        const Ending ending = runGame(program, project, exitCase);
        expectCleanEnd(ending);
        if (ending.status == -1)
            return ending;
        const std::vector<std::string> versions = nextStartOf(cuts);
        for (size_t i = 0; i < cuts.size(); ++i) {
            const CutSwitch& cut = cuts[i];
            SCOPED_TRACE(std::string(nameOf(cut.kind)) + " " + cut.storage);
            EXPECT_NE(ending.output.find("the update cut off in " + cut.storage), std::string::npos)
                << "no line of this recovery:\n"
                << ending.output;
            EXPECT_EQ(versions[i], "2");
            EXPECT_EQ(contentsOf(cut.storage), cut.after);
        }
        return ending;
    };
    runAtEachMoment({0, 1, 2, 3}, 2, run);
}

// An update of 4,000 assets started again by restartUpdate (its first
// check ended with event 1), the game ended while the assets download and
// their checksums are read: the next start finds the installed version
// whole and nothing staged.
TEST_F(UpdateExitTest, AnEndWhileAssetsDownloadAgainIsClean)
{
    constexpr int kAssets = 4000;
    std::atomic<int> manifestAsks{0};
    gamenet_test::TestServer server;
    server.http.new_task_queue = [] { return new httplib::ThreadPool(40); };
    const std::string asset = "asset";
    std::string manifest;
    server.http.Get("/project.manifest", [&](const httplib::Request&, httplib::Response& res) {
        // The first ask of each run fails.
        if (manifestAsks++ % 2 == 0) {
            res.status = 404;
            return;
        }
        res.set_content(manifest, "application/json");
    });
    server.http.Get(R"(/pkg/.*)", [&](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        res.set_content(asset, "application/octet-stream");
    });
    server.start();
    const std::string digest = md5(asset);
    manifest = R"({"version": "2", "packageUrl": ")" + server.url("/pkg/") + R"(", "manifestUrl": ")" +
               server.url("/project.manifest") + R"(", "assets": {)";
    for (int i = 0; i < kAssets; ++i)
        manifest += (i ? ", " : "") + std::string("\"a/") + std::to_string(i) + R"(.txt": {"md5": ")" + digest +
                    R"(", "size": 5})";
    manifest += "}}";
    const std::string bundledText = R"({"version": "1", "packageUrl": ")" + server.url("/pkg/") +
                                    R"(", "manifestUrl": ")" + server.url("/project.manifest") + R"(", "assets": {}})";
    const CaseRun run = [&](const std::string& how, int frame) {
        TempFolder place;
        const std::string storage = place.path() + "/storage/";
        const std::string bundled = place.write("bundled.manifest", bundledText);
        manifestAsks = 0;
        const Ending ending =
            runGame(program, project, "download " + how + " " + std::to_string(frame) + " " + storage + " " + bundled);
        expectCleanEnd(ending);
        if (ending.status == -1)
            return ending;
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::RefPtr<AssetsManagerEx> next = AssetsManagerEx::create(bundled, storage);
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return next->getState() != AssetsManagerEx::State::RECOVERING; },
                                            kNextStartDeadline));
        EXPECT_EQ(next->getLocalManifest()->getVersion(), "1");
        next = nullptr;
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        EXPECT_EQ(contentsOf(storage), Files{}) << "nothing left of the update";
        return ending;
    };
    // Also 30 frames in, deeper in the downloads and checks.
    runAtEachMoment({0, 1, 2, 3, 30}, 2, run);
}

// A package of 3,000 files over an installed version of the same paths, the
// game ended while it unpacks or switches. The end leaves one whole version,
// the package and the staging folder gone (the unpacking stopped and
// cleared, or the switch done), or a switch under way with its plan; the
// next start leaves the old version or the new one, whole.
TEST_F(UpdateExitTest, AnEndWhileAPackageUnpacksLeavesOneWholeVersion)
{
    constexpr size_t kFiles = 3000;
    Pages pages;
    std::vector<ZipEntry> entries(kFiles);
    Files before;
    Files after;
    for (size_t i = 0; i < kFiles; ++i) {
        const std::string name = "many/" + std::to_string(i) + ".txt";
        entries[i] = {name, "v2 " + std::to_string(i)};
        before[name] = "v1 " + std::to_string(i);
        after[name] = "v2 " + std::to_string(i);
    }
    before["version"] = "1\n";
    after["version"] = "2\n";
    pages.put("/version", "2");
    pages.put("/package.zip", zipOf(entries));
    const std::string base = pages.server.url("");
    int whole[2] = {0, 0}; // runs that left the old, the new version
    int planned = 0;       // runs whose end left a switch under way
    const CaseRun run = [&](const std::string& how, int frame) {
        TempFolder place;
        const std::string storage = place.path() + "/storage/";
        for (const auto& file : before)
            writeFile(storage + file.first, file.second);
        const Ending ending =
            runGame(program, project, "unpack " + how + " " + std::to_string(frame) + " " + base + " " + storage);
        expectCleanEnd(ending);
        if (ending.status == -1)
            return ending;
        const Files left = contentsOf(storage);
        if (left.count(".switch"))
            ++planned;
        else
            EXPECT_TRUE(left == withFolders(before) || left == withFolders(after))
                << "the end left " << left.size() << " entries, " << (left.count(".unpacking") ? "" : "no ")
                << "staging folder";
        cc::RefPtr<AssetsManager> next = AssetsManager::create("", "", storage.c_str(), nullptr, nullptr, nullptr);
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return !next->isRecovering(); }, kNextStartDeadline));
        const std::string version = next->getVersion();
        next = nullptr;
        const Files found = contentsOf(storage);
        const bool old = found == withFolders(before);
        EXPECT_TRUE(old || found == withFolders(after)) << "version " << version << ", " << found.size() << " entries";
        EXPECT_EQ(version, old ? "1" : "2");
        ++whole[old ? 0 : 1];
        return ending;
    };
    runAtEachMoment({0, 1, 2, 3}, 2, run);
    std::cout << "runs that left the old version: " << whole[0] << ", the new one: " << whole[1]
              << "; ends that left a switch under way: " << planned << "\n";
}

} // namespace
