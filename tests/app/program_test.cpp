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

    // The program with these arguments, started in `cwd` (empty: this
    // process's), through the launcher's command line when one is given
    // (signal() then reaches the launcher).
    Program(const std::vector<std::string>& arguments, const std::string& cwd = std::string(),
            const std::function<void(const std::string&)>& prepareCopy = nullptr,
            const std::vector<std::string>& launcher = {})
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
        std::vector<std::string> args = launcher;
        args.push_back(_copy.path());
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        _spawned = posix_spawnp(&_pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0;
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

size_t countOf(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++count;
    return count;
}

const char* signalName(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }

// A frame that never ends (a script stuck in a loop) cannot reach the end
// request: the script is stopped where it is, however the stop comes and
// wherever the loop runs. The error names the file and line of the loop,
// carries the traceback, is said once, and the program ends with 0.
TEST(Program, StopSignalsStopAStuckScriptAndSayWhere)
{
    const char* const kSpin = R"lua(local function spin()
  local n = 0
  while true do n = n + 1 end
end
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
  release_print('stuck: looping')
  spin()
end, 0, false)
)lua";
    const char* const kSpinSaid = "[string \"stuck.lua\"]:3: in function 'spin'";
    // Made before the signal, resumed by the timer: Lua keeps a hook per coroutine.
    const char* const kCoroutine = R"lua(local spin = coroutine.wrap(function()
  local n = 0
  while true do n = n + 1 end
end)
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
  release_print('stuck: looping')
  spin()
end, 0, false)
)lua";
    const char* const kNested = R"lua(local inner = coroutine.create(function()
  local n = 0
  while true do n = n + 1 end
end)
local outer = coroutine.wrap(function() release_print('stuck: ' .. tostring(coroutine.resume(inner))) end)
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
  release_print('stuck: looping')
  outer()
end, 0, false)
)lua";
    const char* const kCoroutineSaid = "[string \"stuck.lua\"]:3: in function <[string \"stuck.lua\"]:1>";
    // Loops whose time goes to C calls run a few instructions a turn: each
    // return to Lua looks at the clock.
    const char* const kSleeps = R"lua(local socket = require('socket')
release_print('stuck: looping')
local ready = false
while not ready do socket.sleep(0.05) end
)lua";
    const char* const kRepeats = R"lua(release_print('stuck: looping')
local s
while true do s = string.rep('x', 4000000) end
)lua";
    const char* const kEncodes = R"lua(local cjson = require('cjson')
local list = {} for i = 1, 100000 do list[i] = i end
release_print('stuck: looping')
while true do local text = cjson.encode(list) end
)lua";
    const char* const kDecodes = R"lua(local cjson = require('cjson')
local list = {} for i = 1, 100000 do list[i] = i end
local text = cjson.encode(list)
release_print('stuck: looping')
while true do local decoded = cjson.decode(text) end
)lua";
    // The hook is cleared after the signal (once the script sees the hook it
    // set, however late the signal comes), then the loop runs.
    const char* const kHookCleared = R"lua(release_print('stuck: looping')
local socket = require('socket')
while not debug.gethook() do socket.sleep(0.01) end
debug.sethook()
local n = 0
while true do n = n + 1 end
)lua";
    // The loop calls the engine, which calls back into the script.
    const char* const kCallback = R"lua(local dispatcher = cc.Director:getInstance():getEventDispatcher()
dispatcher:addEventListenerWithFixedPriority(cc.EventListenerCustom:create("probe", function()
  local s = 0
  for i = 1, 1000 do s = s + i end
end), 1)
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
  release_print('stuck: looping')
  while true do dispatcher:dispatchEvent(cc.EventCustom:new("probe")) end
end, 0, false)
)lua";
    const struct {
        const char* name;
        const char* script;
        std::vector<std::string> launcher;
        int signals;
        std::vector<std::string> places;  // where the stop may be said
        const char* traceback;
        std::vector<int> numbers = {SIGINT, SIGTERM};
    } cases[] = {
        {"one signal", kSpin, {}, 1, {"3"}, kSpinSaid},
        // The second after the first was taken, within the grace: the same request.
        {"a second signal within the grace", kSpin, {}, 2, {"3"}, kSpinSaid},
        // As docs/first-game.md runs a CI check: timeout signals the program, then its process group.
        {"under timeout", kSpin, {"timeout", "600"}, 1, {"3"}, kSpinSaid},
        {"a coroutine", kCoroutine, {}, 1, {"3"}, kCoroutineSaid},
        {"a coroutine resumed in a coroutine", kNested, {}, 1, {"3"}, kCoroutineSaid},
        // In the listener's loop, at its end (where its return is seen) or in the loop that dispatches.
        {"a callback inside the loop", kCallback, {}, 1, {"4", "5", "8"}, ""},
        {"a loop of sleeps", kSleeps, {}, 1, {"4"}, "[C]: in function 'sleep'", {SIGTERM}},
        {"a loop of string.rep", kRepeats, {}, 1, {"3"}, "[C]: in function 'rep'", {SIGTERM}},
        {"a loop of cjson.encode", kEncodes, {}, 1, {"4"}, "[C]: in function 'encode'", {SIGTERM}},
        {"a loop of cjson.decode", kDecodes, {}, 1, {"5"}, "[C]: in function 'decode'", {SIGTERM}},
        {"a script that clears the hook", kHookCleared, {}, 1, {"6"}, "[string \"stuck.lua\"]:6: in main chunk", {SIGTERM}},
    };
    for (const auto& c : cases) {
        for (int number : c.numbers) {
            SCOPED_TRACE(std::string(c.name) + ", " + signalName(number));
            TempFolder project;
            project.write("src/sdkMain.lua", "require 'stuck'\n");
            project.write("src/stuck.lua", c.script);
            Program program({"-workdir", project.path()}, std::string(), nullptr, c.launcher);
            ASSERT_TRUE(program.spawned());
            const auto deadline = Clock::now() + kDeadline;
            if (!program.readUntil("[LUA-print] stuck: looping\n", deadline)) {
                ADD_FAILURE() << "the loop never started\n" << program.output();
                continue;
            }
            usleep(300000);  // into the loop
            for (int i = 0; i < c.signals; ++i) {
                if (i > 0)
                    usleep(100000);
                program.signal(number);
            }
            EXPECT_EQ(program.finish(Clock::now() + kDeadline), 0)
                << c.name << ", " << strsignal(number) << "\n" << program.output();
            const std::string& out = program.output();
            const std::string stopped = std::string("stopped by ") + signalName(number);
            EXPECT_EQ(countOf(out, stopped), 1u) << c.name << ": said once\n" << out;
            bool placed = false;
            // A module's chunk is named by the path its loader found.
            for (const std::string& line : c.places)
                placed = placed || out.find("[LUA ERROR] [string \"stuck.lua\"]:" + line + ": " + stopped +
                                            ": the script did not return\nstack traceback:\n") != std::string::npos;
            EXPECT_TRUE(placed) << c.name << "\n" << out;
            EXPECT_NE(out.find(std::string("stack traceback:\n\t") + c.traceback), std::string::npos)
                << c.name << "\n" << out;
        }
    }
}

// A script that will not be stopped (its error handler loops, where no hook
// runs) is ended at once by a signal that comes after the grace, and by its
// own signal 3 s later; either way the line saying where it was comes first.
// A loop in a finaliser (Lua runs no hook there) and a call that does not
// return to Lua (a long sleep) end the same way, said where they run.
TEST(Program, StopSignalsEndAFrameThatNeverEnds)
{
    const struct {
        const char* name;
        const char* script;
        int again;  // a second signal after the grace
        const char* said;
        std::vector<int> numbers = {SIGINT, SIGTERM};
    } cases[] = {
        {"a handler that loops", R"lua(local function spin()
  local n = 0
  while true do n = n + 1 end
end
release_print('stuck: looping')
xpcall(spin, function() while true do end end)
)lua",
         1, "[LUA ERROR] [string \"stuck.lua\"]:3: stopped by %s: the script did not return\nstack traceback:\n"},
        {"a handler that loops, no second signal", nullptr, 0, nullptr},
        {"a long sleep", "release_print('stuck: looping')\nrequire('socket').sleep(600)\n", 0,
         "[LUA ERROR] [string \"stuck.lua\"]:2: stopped by %s: the script did not return\nstack traceback:\n"
         "\t[C]: in function 'sleep'\n"},
        {"a finaliser that loops", R"lua(release_print('stuck: looping')
local object = newproxy(true)
getmetatable(object).__gc = function()
  local n = 0
  while true do n = n + 1 end
end
object = nil
require('socket').sleep(0.6)
collectgarbage()
)lua",
         0, "[LUA ERROR] [string \"stuck.lua\"]:5: stopped by %s: the script did not return\nstack traceback:\n"
            "\t[string \"stuck.lua\"]:5: in function <[string \"stuck.lua\"]:3>\n",
         {SIGTERM}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const char* script = c.script ? c.script : cases[i - 1].script;
        const char* said = c.said ? c.said : cases[i - 1].said;
        for (int number : c.numbers) {
            TempFolder project;
            project.write("src/sdkMain.lua", "require 'stuck'\n");
            project.write("src/stuck.lua", script);
            SCOPED_TRACE(std::string(c.name) + ", " + signalName(number));
            Program program(project.path());
            ASSERT_TRUE(program.spawned());
            const auto deadline = Clock::now() + kDeadline;
            if (!program.readUntil("[LUA-print] stuck: looping\n", deadline)) {
                ADD_FAILURE() << "the loop never started\n" << program.output();
                continue;
            }
            usleep(300000);  // into the loop or the sleep
            program.signal(number);
            if (c.again) {
                usleep(1500000);  // past the grace
                program.signal(number);
            }
            EXPECT_EQ(program.finish(Clock::now() + kDeadline), 128 + number)
                << c.name << ", " << strsignal(number) << "\n" << program.output();
            char line[256];
            std::snprintf(line, sizeof line, said, signalName(number));
            EXPECT_NE(program.output().find(line), std::string::npos) << c.name << "\n" << program.output();
        }
    }
}

// A stop signal that lands in an ordinary call leaves it alone when it ends
// within the grace: a handler that goes on for a few thousand instructions
// after the signal (an ordinary Ctrl-C), and a transfer that the main thread
// waits for (the single-package updater's version check, against a port that
// listens and never answers, with a minute to connect), which gives way to
// the signal: the check fails, the script goes on to its end, the program ends.
TEST(Program, StopSignalsLeaveACallThatEndsWithinTheGraceAlone)
{
    const struct {
        const char* name;
        const char* script;
        bool signalHere;  // else the script signals itself
    } cases[] = {
        {"a handler the signal lands in", R"lua(
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
  os.execute("kill -TERM $PPID")
  local s = 0
  for i = 1, 20000 do s = s + i end
  release_print("silent: done " .. s)
end, 0, false)
)lua",
         false},
        {"a transfer the main thread waits for", R"lua(
local socket = require "socket"
local server = assert(socket.bind("127.0.0.1", 0))
local _, port = server:getsockname()
local base = "http://127.0.0.1:" .. port
local manager = cc.AssetsManager:new(base .. "/package.zip", base .. "/version", "unused-storage/")
manager:retain()
manager:setConnectionTimeout(60)
release_print("silent: checking")
local answered = manager:checkUpdate()
local s = 0
for i = 1, 20000 do s = s + i end
release_print("silent: answered " .. tostring(answered))
)lua",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder project;
        project.write("src/sdkMain.lua", c.script);
        Program program(project.path());
        ASSERT_TRUE(program.spawned());
        const auto deadline = Clock::now() + kDeadline;
        if (c.signalHere) {
            if (!program.readUntil("[LUA-print] silent: checking\n", deadline)) {
                ADD_FAILURE() << "the check never started\n" << program.output();
                continue;
            }
            usleep(300000);  // into the wait
            program.signal(SIGTERM);
        }
        EXPECT_EQ(program.finish(deadline), 0) << c.name << "\n" << program.output();
        const std::string& out = program.output();
        EXPECT_TRUE(hasLine(out, c.signalHere ? "[LUA-print] silent: answered false"
                                              : "[LUA-print] silent: done 200010000"))
            << c.name << "\n" << out;
        EXPECT_EQ(out.find("stopped by SIGTERM"), std::string::npos)
            << c.name << ": a call that returns within the grace is left alone\n" << out;
    }
}

// What is still counted when the program ends is said, however it ends.
TEST(Program, RepeatedErrorsStillCountedAreSaidAtTheEnd)
{
    const char* const kGame = R"lua(
local raised = 0
local scheduler = cc.Director:getInstance():getScheduler()
scheduler:scheduleScriptFunc(function() raised = raised + 1; error("timer A is broken") end, 0, false)
local frames = 0
scheduler:scheduleScriptFunc(function()
  frames = frames + 1
  if frames == 30 then
    release_print("counts: raised " .. raised)
    %s
  end
end, 0, false)
)lua";
    for (const char* ending : {"cc.Director:getInstance():endToLua()", "os.exit(0)", ""}) {
        TempFolder project;
        char script[1024];
        std::snprintf(script, sizeof script, kGame, ending);
        project.write("src/sdkMain.lua", "require 'game'\n");
        project.write("src/game.lua", script);
        Program program(project.path());
        ASSERT_TRUE(program.spawned());
        const auto deadline = Clock::now() + kDeadline;
        if (!*ending) {
            ASSERT_TRUE(program.readUntil("[LUA-print] counts: raised 30\n", deadline)) << program.output();
            program.signal(SIGTERM);
        }
        EXPECT_EQ(program.finish(deadline), 0) << ending << "\n" << program.output();
        const std::string& out = program.output();
        const std::string error = "[string \"game.lua\"]:4: timer A is broken";
        EXPECT_EQ(countOf(out, "[LUA ERROR] " + error + "\n"), 1u) << ending << "\n" << out;
        // "[LUA ERROR] the same error N more times in the last S s", one per window.
        long repeats = 0, lines = 0;
        std::istringstream said(out);
        for (std::string line; std::getline(said, line);) {
            const std::string prefix = "[LUA ERROR] the same error ";
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            ++lines;
            repeats += std::stol(line.substr(prefix.size()));
            EXPECT_EQ(line.compare(line.size() - 2, 2, " s"), 0) << ending << ": the error said last\n" << out;
        }
        EXPECT_GE(lines, 1) << ending << ": no count line\n" << out;
        if (*ending) {
            EXPECT_EQ(repeats, 29) << ending << ": 30 raised, one said in full\n" << out;
        }
    }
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
        SCOPED_TRACE(form.arguments[0] + " in " + form.cwd);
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
        SCOPED_TRACE(c.folder);
        Program program(c.folder);
        ASSERT_TRUE(program.spawned());
        const std::string line = "The project folder " + c.folder + " " + c.said +
                                 ": config.json and src/sdkMain.lua are looked for elsewhere\n";
        EXPECT_TRUE(program.readUntil(line, Clock::now() + kDeadline)) << program.output();
        if (!program.readUntil("[LUA ERROR] cannot open src/sdkMain.lua\n", Clock::now() + kDeadline)) {
            ADD_FAILURE() << program.output();
            continue;
        }
        program.signal(SIGTERM);
        EXPECT_EQ(program.finish(Clock::now() + kDeadline), 0) << program.output();
        EXPECT_EQ(countOf(program.output(), line), 1u) << program.output();
    }
}
