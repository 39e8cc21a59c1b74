// A game that keeps its updaters (retain, as the page's recipe does) and ends
// at any moment of their work: during a start's recovery, while an update's
// assets download and are checked, while a package unpacks. The program
// (a copy, its own process) ends by the scripts' endToLua or os.exit, at
// varied frames, again and again, since one clean end proves nothing: each
// run must end with status 0, no sanitizer report and no hang, and the next
// start must leave one whole version.
#include "program_copy.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace update_fixture;

// The game: EXIT_CASE says what it keeps working, how it ends ("end":
// endToLua, "exit": os.exit) and after how many frames from the moment the
// work is under way.
const char* const kGame = R"(local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
local words = {}
for word in os.getenv("EXIT_CASE"):gmatch("%S+") do words[#words + 1] = word end
local case, how, frames = words[1], words[2], tonumber(words[3])
local function finish()
  if how == "exit" then os.exit(0) end
  director:endToLua()
end
local function none() end
local kept = {}
local function keep(manager) manager:retain() kept[#kept + 1] = manager return manager end
local underWay = function() return true end
if case == "recovery" then
  -- storage and bundled manifest pairs; "-" for the package updater
  for i = 4, #words, 2 do
    if words[i + 1] == "-" then keep(cc.AssetsManager:create("", "", words[i], none, none, none))
    else keep(cc.AssetsManagerEx:create(words[i + 1], words[i])) end
  end
elseif case == "download" then
  -- the first update fails (its manifest is refused); restartUpdate downloads it all
  local manager = keep(cc.AssetsManagerEx:create(words[5], words[4]))
  local restarted = false
  local listener = cc.EventListenerAssetsManagerEx:create(manager, function(event)
    if event:getEventCode() == 1 and not restarted then restarted = true manager:restartUpdate() end
  end)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  manager:update()
  underWay = function() return restarted and manager:getState() == 4 end
elseif case == "unpack" then
  local manager = keep(cc.AssetsManager:create(words[4] .. "/package.zip", words[4] .. "/version", words[5],
                                               none, none, none))
  manager:update()
  local staging = words[5] .. ".unpacking"
  underWay = function() return os.rename(staging, staging) ~= nil end
end
local count = 0
local function step()
  if underWay() then count = count + 1 end
  if count > frames then finish() end
end
step()
director:getScheduler():scheduleScriptFunc(step, 0, false)
)";

// A guard against a program that never ends, not a speed check.
constexpr auto kDeadline = std::chrono::seconds(90);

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

class UpdateExitTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder.write("game/src/sdkMain.lua", kGame);
        project = folder.path() + "/game";
    }

    // The moment of the n-th run: its end (endToLua, os.exit) and frame.
    static std::string moment(int run) { return std::string(run % 2 ? "exit " : "end ") + std::to_string(run / 2 % 4); }

    TempFolder folder;
    ProgramCopy program;
    std::string project;
};

// Eight folders whose updates were cut off after their switch (four of each
// updater, 200 files each), their recoveries started together and the game
// ended at once or a few frames later. The next start finishes every one.
TEST_F(UpdateExitTest, AnEndDuringStartsRecoveriesLeavesWhatTheNextStartFinishes)
{
    constexpr int kRuns = 16;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ": " + moment(run));
        std::vector<std::unique_ptr<TempFolder>> places;
        std::vector<CutSwitch> cuts;
        std::string exitCase = "recovery " + moment(run);
        for (int i = 0; i < 8; ++i) {
            places.push_back(std::make_unique<TempFolder>());
            cuts.emplace_back(i % 2 ? Kind::Manifest : Kind::Package, *places.back(), 200);
            exitCase += " " + cuts.back().storage + " " + (i % 2 ? cuts.back().bundled : "-");
        }
        expectCleanEnd(runGame(program, project, exitCase));
        for (const CutSwitch& cut : cuts) {
            SCOPED_TRACE(std::string(nameOf(cut.kind)) + " " + cut.storage);
            EXPECT_EQ(cut.nextStart(), "2");
            EXPECT_EQ(contentsOf(cut.storage), cut.after);
        }
    }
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
    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        // 0 to 3 frames, and 30 as the game that crashed.
        const std::string when = std::string(run % 2 ? "exit " : "end ") + (run % 3 == 2 ? "30" : std::to_string(run % 4));
        SCOPED_TRACE("run " + std::to_string(run) + ": " + when);
        TempFolder place;
        const std::string storage = place.path() + "/storage/";
        const std::string bundled = place.write("bundled.manifest", bundledText);
        manifestAsks = 0;
        expectCleanEnd(runGame(program, project, "download " + when + " " + storage + " " + bundled));
        const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::RefPtr<AssetsManagerEx> next = AssetsManagerEx::create(bundled, storage);
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return next->getState() != AssetsManagerEx::State::RECOVERING; },
                                            std::chrono::seconds(60)));
        EXPECT_EQ(next->getLocalManifest()->getVersion(), "1");
        next = nullptr;
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        EXPECT_EQ(contentsOf(storage), Files{}) << "nothing left of the update";
    }
}

// A package of 3,000 files over an installed version of the same paths, the
// game ended while it unpacks or switches: the next start leaves the old
// version or the new one, whole.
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
    constexpr int kRuns = 12;
    int whole[2] = {0, 0}; // runs that left the old, the new version
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ": " + moment(run));
        TempFolder place;
        const std::string storage = place.path() + "/storage/";
        for (const auto& file : before)
            writeFile(storage + file.first, file.second);
        expectCleanEnd(runGame(program, project, "unpack " + moment(run) + " " + base + " " + storage));
        cc::RefPtr<AssetsManager> next = AssetsManager::create("", "", storage.c_str(), nullptr, nullptr, nullptr);
        EXPECT_TRUE(gamenet_test::pumpUntil([&] { return !next->isRecovering(); }, std::chrono::seconds(60)));
        const std::string version = next->getVersion();
        next = nullptr;
        const Files found = contentsOf(storage);
        const bool old = found == withFolders(before);
        EXPECT_TRUE(old || found == withFolders(after)) << "version " << version << ", " << found.size() << " entries";
        EXPECT_EQ(version, old ? "1" : "2");
        ++whole[old ? 0 : 1];
    }
    std::cout << "runs that left the old version: " << whole[0] << ", the new one: " << whole[1] << "\n";
}

} // namespace
