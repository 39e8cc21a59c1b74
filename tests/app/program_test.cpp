// The program end to end: a copy of build/bin/dorvane started on the fixture
// projects in projects/, its output and exit code read back.
#include "lua_cmodules.h"

#include "../startup/TestSupport.h"
#include "program_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// A guard against a program that never ends, not a speed check: a loaded
// machine can take many seconds to start one.
constexpr auto kDeadline = std::chrono::seconds(120);

const std::string kProjects = DORVANE_SOURCE_DIR "/tests/app/projects/";

// The program running with its standard output on a pipe; killed when the
// test ends without waiting for it.
class Program {
public:
    explicit Program(const std::string& project) : Program({"-workdir", project}) {}

    // The program with these arguments, started in `cwd` (empty: this process's).
    Program(const std::vector<std::string>& arguments, const std::string& cwd = std::string(),
            const std::function<void(const std::string&)>& prepareCopy = nullptr)
    {
        if (prepareCopy)
            prepareCopy(_copy.folder());
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (!cwd.empty())
            posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        std::vector<std::string> args = {_copy.path()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        _spawned = posix_spawn(&_pid, _copy.path().c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        _out = fds[0];
    }
    ~Program()
    {
        if (_spawned && !_waited) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        close(_out);
    }

    bool spawned() const { return _spawned; }
    const std::string& output() const { return _output; }
    void signal(int number) { kill(_pid, number); }

    // Reads until the output holds the text (empty: until the end); false at the deadline.
    bool readUntil(const std::string& text, Clock::time_point deadline)
    {
        while (text.empty() || _output.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd = {_out, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(_out, buffer, sizeof buffer);
            if (n <= 0)
                return text.empty();
            _output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    // Reads to the end and waits; the exit code, or -1 when it did not end in time.
    int finish(Clock::time_point deadline)
    {
        if (!readUntil("", deadline))
            return -1;
        int status = 0;
        while (waitpid(_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline)
                return -1;
            usleep(10000);
        }
        _waited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    ProgramCopy _copy;
    pid_t _pid = 0;
    int _out = -1;
    bool _spawned = false;
    bool _waited = false;
    std::string _output;
};

bool hasLine(const std::string& output, const std::string& line)
{
    std::istringstream lines(output);
    for (std::string l; std::getline(lines, l);)
        if (l == line)
            return true;
    return false;
}

std::string lineStartingWith(const std::string& output, const std::string& prefix)
{
    std::istringstream lines(output);
    for (std::string l; std::getline(lines, l);)
        if (l.compare(0, prefix.size(), prefix) == 0)
            return l.substr(prefix.size());
    return std::string();
}

TEST(Program, FirstScriptSeesTheStartedGame)
{
    TempFolder dir;
    const std::string seed = dir.write("seed.reg",
                                       "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\plomvar]\n"
                                       "\"fileparam\"=\"abc_123.def\"\n");
    ScopedEnv env;
    env.set("DORVANE_REGISTRY", seed.c_str());
    const std::string project = kProjects + "seen";

    Program program(project);
    ASSERT_TRUE(program.spawned());
    EXPECT_EQ(program.finish(Clock::now() + kDeadline), 0) << program.output();
    const std::string& out = program.output();

    EXPECT_TRUE(hasLine(out, "-workdir " + project + " --fileparam=123")) << out;
    EXPECT_TRUE(hasLine(out, "setCommandLine:>>>>>>>>>>>>>-workdir " + project)) << out;
    EXPECT_TRUE(hasLine(out, "mainLua:src/sdkMain.lua")) << out;
    EXPECT_TRUE(hasLine(out, "[LUA-print] seen: command line = -workdir " + project + " --fileparam=123")) << out;

    std::istringstream preload(lineStartingWith(out, "[LUA-print] seen: preload = "));
    std::vector<std::string> names;
    for (std::string name; preload >> name;)
        names.push_back(name);
    std::vector<std::string> expected = {"pack"};
    for (const luaL_Reg* row = lua_c_module_preload_table; row->name; ++row)
        expected.push_back(row->name);
    for (const std::string& name : expected)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " not preloaded\n" << out;

    for (const char* line : {"[LUA-print] seen: require pack = true", "[LUA-print] seen: string.pack = function",
                             "[LUA-print] seen: src module = src", "[LUA-print] seen: res module = res",
                             "[LUA-print] seen: module in both = src"})
        EXPECT_TRUE(hasLine(out, line)) << line << "\n" << out;
}

TEST(Program, FirstScriptReturningOneFailsTheStart)
{
    Program program(kProjects + "fails");
    ASSERT_TRUE(program.spawned());
    EXPECT_EQ(program.finish(Clock::now() + kDeadline), 1) << program.output();
    EXPECT_TRUE(hasLine(program.output(), "[LUA-print] fails: returning 1")) << program.output();
}

TEST(Program, StopSignalsEndTheLoop)
{
    for (int number : {SIGINT, SIGTERM}) {
        Program program(kProjects + "idle");
        ASSERT_TRUE(program.spawned());
        const auto deadline = Clock::now() + kDeadline;
        ASSERT_TRUE(program.readUntil("[LUA-print] idle: running\n", deadline)) << program.output();
        program.signal(number);
        EXPECT_EQ(program.finish(deadline), 0) << strsignal(number) << "\n" << program.output();
    }
}

// A frame that never ends (a script stuck in a loop) cannot reach the end
// request: a stop signal then ends the process itself after a short grace.
// A script stuck in a loop is stopped where it is: the error names the file
// and line of the loop and carries the traceback, and the program ends.
TEST(Program, StopSignalsStopAStuckScriptAndSayWhere)
{
    for (int number : {SIGINT, SIGTERM}) {
        TempFolder project;
        project.write("src/sdkMain.lua", "require 'stuck'\n");
        project.write("src/stuck.lua", R"lua(local function spin()
  local n = 0
  while true do n = n + 1 end
end
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
  release_print('stuck: looping')
  spin()
end, 0, false)
)lua");
        Program program(project.path());
        ASSERT_TRUE(program.spawned());
        const auto deadline = Clock::now() + kDeadline;
        ASSERT_TRUE(program.readUntil("[LUA-print] stuck: looping\n", deadline)) << program.output();
        usleep(300000);  // into the loop
        program.signal(number);
        EXPECT_EQ(program.finish(Clock::now() + kDeadline), 0) << strsignal(number) << "\n" << program.output();
        // A module's chunk is named by the path its loader found.
        const std::string said = std::string("[string \"stuck.lua\"]:3: stopped by ") +
                                 (number == SIGINT ? "SIGINT" : "SIGTERM") +
                                 ": the script did not return\nstack traceback:\n\t[string \"stuck.lua\"]:3: in "
                                 "function 'spin'";
        EXPECT_NE(program.output().find("[LUA ERROR] " + said), std::string::npos) << program.output();
    }
}

// A frame stuck in a call that does not return (a long sleep) is ended by
// the signal's own action once the grace is over.
TEST(Program, StopSignalsEndAFrameThatNeverEnds)
{
    for (int number : {SIGINT, SIGTERM}) {
        TempFolder project;
        project.write("src/sdkMain.lua", "release_print('stuck: looping')\nrequire('socket').sleep(600)\n");
        Program program(project.path());
        ASSERT_TRUE(program.spawned());
        const auto deadline = Clock::now() + kDeadline;
        ASSERT_TRUE(program.readUntil("[LUA-print] stuck: looping\n", deadline)) << program.output();
        usleep(300000);  // into the sleep
        program.signal(number);
        EXPECT_EQ(program.finish(Clock::now() + kDeadline), 128 + number) << strsignal(number) << "\n"
                                                                         << program.output();
    }
}

// A transfer that the main thread waits for (the single-package updater's
// version check, against a port that listens and never answers, with a
// minute to connect) gives way to a stop signal: the check fails, the
// script goes on to its end, and the program ends.
TEST(Program, StopSignalEndsATransferTheMainThreadWaitsFor)
{
    TempFolder project;
    project.write("src/sdkMain.lua", R"lua(
local socket = require "socket"
local server = assert(socket.bind("127.0.0.1", 0))
local _, port = server:getsockname()
local base = "http://127.0.0.1:" .. port
local manager = cc.AssetsManager:new(base .. "/package.zip", base .. "/version", "unused-storage/")
manager:retain()
manager:setConnectionTimeout(60)
release_print("silent: checking")
release_print("silent: answered " .. tostring(manager:checkUpdate()))
)lua");
    Program program(project.path());
    ASSERT_TRUE(program.spawned());
    const auto deadline = Clock::now() + kDeadline;
    ASSERT_TRUE(program.readUntil("[LUA-print] silent: checking\n", deadline)) << program.output();
    usleep(300000); // into the wait
    program.signal(SIGTERM);
    EXPECT_EQ(program.finish(deadline), 0) << program.output();
    EXPECT_TRUE(hasLine(program.output(), "[LUA-print] silent: answered false")) << program.output();
    EXPECT_EQ(program.output().find("stopped by SIGTERM"), std::string::npos)
        << "a call that returns within the grace is left alone\n"
        << program.output();
}

TEST(Program, DeeplyNestedConfigFailsToParseAndTheStartGoesOn)
{
    TempFolder project;
    const std::string config =
        project.write("config.json", std::string(300000, '[') + std::string(300000, ']'));
    project.write("src/sdkMain.lua", "release_print('nested: started')\ncc.Director:getInstance():endToLua()\n");

    Program program(project.path());
    ASSERT_TRUE(program.spawned());
    EXPECT_EQ(program.finish(Clock::now() + kDeadline), 0) << program.output();
    EXPECT_TRUE(hasLine(program.output(), "[LUA-print] nested: started")) << program.output();
    EXPECT_NE(program.output().find("read json file " + config + " failed because of "), std::string::npos)
        << program.output();
}

// However long the animation interval, an end request or a stop signal ends
// the loop at once; an interval that is not a finite positive number is refused.
TEST(Program, LongAnimationIntervalsStillEndPromptly)
{
    const char* const kRefused = "0.016666667535901"; // the default 1/60 s kept
    const struct {
        const char *interval, *kept;
    } cases[] = {{"2^31", "2147483648"}, {"1e30", "1.0000000150475e+30"}, {"1/0", kRefused},
                 {"-1", kRefused},       {"0/0", kRefused},                 {"0", kRefused}};
    for (const auto& [interval, kept] : cases) {
        for (int number : {0, SIGTERM}) {
            TempFolder project;
            project.write("src/sdkMain.lua", std::string("local director = cc.Director:getInstance()\n"
                                                         "director:setAnimationInterval(") +
                                                 interval +
                                                 ")\n"
                                                 "release_print('interval: ' .. director:getAnimationInterval())\n" +
                                                 (number ? "" : "director:endToLua()\n"));
            Program program(project.path());
            ASSERT_TRUE(program.spawned());
            const auto deadline = Clock::now() + kDeadline;
            ASSERT_TRUE(program.readUntil("[LUA-print] interval: " + std::string(kept) + "\n", deadline))
                << interval << "\n" << program.output();
            if (number) {
                usleep(100000); // into the loop's wait
                program.signal(number);
            }
            EXPECT_EQ(program.finish(deadline), 0) << interval << " " << number << "\n" << program.output();
        }
    }
}

// Every way of naming the project folder gives what the absolute form gives:
// the search paths, the config, the file found through them (the project's
// copy, not the program folder's) and a search path the game adds.
TEST(Program, EveryFormOfTheProjectFolderStartsTheSameGame)
{
    TempFolder parent;
    const std::string project = parent.path() + "/game";
    parent.write("game/config.json", R"({"init_cfg": {"width": 480, "height": 320}})");
    parent.write("game/where.txt", "project");
    parent.write("game/res/extra/extra.txt", "extra");
    parent.write("game/src/sdkMain.lua", R"(
local files = cc.FileUtils:getInstance()
release_print("paths: " .. table.concat(files:getSearchPaths(), ";"))
local size = cc.Director:getInstance():getOpenGLView():getFrameSize()
release_print("frame: " .. size.width .. " x " .. size.height)
release_print("where: " .. files:getStringFromFile("where.txt"))
files:addSearchPath("res/extra")
release_print("added: " .. files:getSearchPaths()[#files:getSearchPaths()])
cc.Director:getInstance():endToLua()
)");
    // The program folder holds a file of the same name, which must not win.
    const auto shadow = [](const std::string& folder) { std::ofstream(folder + "/where.txt") << "program"; };

    // The game's lines, with the program copy's folder (each run has its own) named alike.
    const auto gameLines = [](const Program& program, const std::string& copyFolder) {
        std::istringstream lines(program.output());
        std::string text;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("[LUA-print] ", 0) != 0)
                continue;
            for (size_t at; (at = line.find(copyFolder)) != std::string::npos;)
                line.replace(at, copyFolder.size(), "<program>");
            text += line + "\n";
        }
        return text;
    };

    std::string expected;
    {
        std::string copyFolder;
        Program program({"-workdir", project}, "/", [&](const std::string& folder) {
            copyFolder = folder;
            shadow(folder);
        });
        ASSERT_TRUE(program.spawned());
        ASSERT_EQ(program.finish(Clock::now() + kDeadline), 0) << program.output();
        expected = gameLines(program, copyFolder);
    }
    EXPECT_NE(expected.find(";" + project + "/;"), std::string::npos) << expected;
    EXPECT_NE(expected.find("[LUA-print] frame: 480 x 320\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("[LUA-print] where: project\n"), std::string::npos) << expected;

    const struct {
        std::vector<std::string> arguments;
        std::string cwd;
    } forms[] = {
        {{"-workdir", "game"}, parent.path()},
        {{"-workdir", "./game/"}, parent.path()},
        {{"-workdir", ".."}, project + "/src"},
        {{"game"}, parent.path()},
        {{"."}, project},
        {{project}, "/"},
    };
    for (const auto& form : forms) {
        std::string copyFolder;
        Program program(form.arguments, form.cwd, [&](const std::string& folder) {
            copyFolder = folder;
            shadow(folder);
        });
        ASSERT_TRUE(program.spawned());
        EXPECT_EQ(program.finish(Clock::now() + kDeadline), 0) << form.arguments[0] << "\n" << program.output();
        EXPECT_EQ(gameLines(program, copyFolder), expected) << form.arguments[0] << " in " << form.cwd;
    }
}

TEST(Program, HelpPrintsTheOptionsAndEnds)
{
    for (const char* option : {"--help", "-h"}) {
        Program program(std::vector<std::string>{option});
        ASSERT_TRUE(program.spawned());
        EXPECT_EQ(program.finish(Clock::now() + kDeadline), 0) << option << "\n" << program.output();
        EXPECT_EQ(program.output().rfind("Usage: dorvane ", 0), 0u) << program.output();
        EXPECT_NE(program.output().find("-workdir DIR"), std::string::npos) << program.output();
        EXPECT_EQ(program.output().find("mainLua:"), std::string::npos) << "the game ran\n" << program.output();
    }
}

} // namespace

// A named project folder that is not there, or is a file, is said once.
TEST(Program, AProjectFolderThatIsNotThereIsSaid)
{
    TempFolder parent;
    parent.write("file.txt", "not a folder");
    const struct {
        std::string folder;
        const char* said;
    } cases[] = {
        {parent.path() + "/missing", "does not exist"},
        {parent.path() + "/file.txt", "is not a folder"},
    };
    for (const auto& c : cases) {
        Program program(c.folder);
        ASSERT_TRUE(program.spawned());
        const std::string line = "The project folder " + c.folder + " " + c.said +
                                 ": config.json and src/sdkMain.lua are looked for elsewhere\n";
        EXPECT_TRUE(program.readUntil(line, Clock::now() + kDeadline)) << program.output();
        ASSERT_TRUE(program.readUntil("[LUA ERROR] cannot open src/sdkMain.lua\n", Clock::now() + kDeadline))
            << program.output();
        program.signal(SIGTERM);
        EXPECT_EQ(program.finish(Clock::now() + kDeadline), 0) << program.output();
    }
}
