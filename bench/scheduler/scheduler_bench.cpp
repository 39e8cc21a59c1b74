// Scheduling work among many scheduled nodes, measured from a script: a Lua
// state with the program's registrations runs a scene of N nodes, each with
// a Lua per-frame update (scheduleUpdateWithPriorityLua, priorities -1 to 1)
// and N script timers (scheduleScriptFunc), at N = 500, 2,000 and 8,000.
// The nodes sit in lanes of 50 under the scene, so that a removal pays for
// the scheduler, not for a long list of siblings.
//
// BM_remove_updated_node: 100 nodes with a Lua update, freed as they leave
//   (node:removeFromParent()).
// BM_schedule_update: node:scheduleUpdateWithPriorityLua on 100 of the N
//   nodes, each replacing the node's update.
// BM_timer_add_and_cancel: scheduler:scheduleScriptFunc then
//   scheduler:unscheduleScriptEntry, 100 times.
//
// Each iteration times the script's 100 operations on the main thread's CPU
// clock, then its peer: the bare C++ calls doing the same (Node and
// Scheduler methods called directly). Counters: "ns_per_op" and
// "bare_ns_per_op", "vs_bare" (script over bare), "vs_smallest" and
// "bare_vs_smallest" (the cost over that of the smallest N, which runs
// first), and "rss_mb", the resident memory with the scene built. Flat
// scheduling shows as "vs_smallest" near 1 at every N.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptRegistrations.h"
#include "base/Ref.h"
#include "base/Scheduler.h"
#include "support/ShortRun.h"

namespace {

constexpr int kOperations = 100;
constexpr int kWarmUpRounds = 3;

const char* const kScript = R"(
local director = cc.Director:getInstance()
local scheduler = director:getScheduler()
local scene = cc.Scene:create()
director:runWithScene(scene)
director:mainLoop(1 / 60)
local kLane = 50
local function update(dt) end
local function tick(dt) end
local world = {nodes = {}, timers = {}, doomed = {}}

function bench_fill(n)
    for _, id in ipairs(world.timers) do scheduler:unscheduleScriptEntry(id) end
    scene:removeAllChildren()
    world = {nodes = {}, timers = {}, doomed = {}}
    local lane
    for i = 1, n do
        if (i - 1) % kLane == 0 then
            lane = cc.Node:create()
            scene:addChild(lane)
        end
        local node = cc.Node:create()
        lane:addChild(node)
        node:scheduleUpdateWithPriorityLua(update, i % 3 - 1)
        world.nodes[i] = node
        world.timers[i] = scheduler:scheduleScriptFunc(tick, 1, false)
    end
    director:mainLoop(1 / 60)
end

-- k nodes with a Lua update in a lane of their own, to be removed.
function bench_prepare_removal(k)
    local lane = cc.Node:create()
    scene:addChild(lane)
    for i = 1, k do
        local node = cc.Node:create()
        lane:addChild(node)
        node:scheduleUpdateWithPriorityLua(update, 0)
        world.doomed[i] = node
    end
    world.lane = lane
end

function bench_remove(k)
    local doomed = world.doomed
    for i = k, 1, -1 do doomed[i]:removeFromParent() end
end

function bench_finish_removal()
    world.lane:removeFromParent()
    world.doomed = {}
end

function bench_schedule_update(k)
    local nodes, n = world.nodes, #world.nodes
    for i = 1, k do nodes[math.floor((i - 1) * n / k) + 1]:scheduleUpdateWithPriorityLua(update, i % 3 - 1) end
end

function bench_timer_add_and_cancel(k)
    for i = 1, k do scheduler:unscheduleScriptEntry(scheduler:scheduleScriptFunc(tick, 1, false)) end
end
)";

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void drainPool() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

class World {
public:
    World()
    {
        LuaEngine* engine = LuaEngine::getInstance(kStackRegistrations);
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        if (luaL_dostring(L, kScript) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
    }

    // N nodes with a Lua update and N script timers; rebuilt when N changes.
    void fill(int nodes)
    {
        if (nodes == _filled)
            return;
        call("bench_fill", nodes);
        drainPool();
        lua_gc(L, LUA_GCCOLLECT, 0); // what the script let go of is not counted as resident
        _filled = nodes;
    }

    // Calls a global function of the script with one number.
    void call(const char* function, int argument)
    {
        lua_getglobal(L, function);
        lua_pushinteger(L, argument);
        if (lua_pcall(L, 1, 0, 0) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
    }

    // Main-thread seconds of one call.
    double timedCall(const char* function, int argument)
    {
        const double start = threadSeconds();
        call(function, argument);
        return threadSeconds() - start;
    }

    lua_State* L = nullptr;

private:
    int _filled = 0;
};

World& world()
{
    static World w;
    return w;
}

cc::Node* sceneRoot() { return cc::Director::getInstance()->getRunningScene(); }

// Costs per operation at the smallest N, by benchmark (the last run at that
// N, the one of full length): the other sizes report their cost over these.
struct SmallestCost {
    int nodes;
    double ns, bareNs;
};
std::map<std::string, SmallestCost>& smallestCosts()
{
    static std::map<std::string, SmallestCost> costs;
    return costs;
}

// Runs `script` and `bare` (each returning the main-thread seconds of
// kOperations operations) after warm-up rounds, and reports the counters.
template <class Script, class Bare>
void measure(benchmark::State& state, const std::string& name, Script script, Bare bare)
{
    const int nodes = static_cast<int>(state.range(0));
    world().fill(nodes);
    const double rss = residentMegabytes();
    for (int round = 0; round < kWarmUpRounds; ++round) {
        script();
        bare();
    }
    double scriptSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        const double seconds = script();
        bareSeconds += bare();
        scriptSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double operations = static_cast<double>(state.iterations()) * kOperations;
    const double ns = scriptSeconds * 1e9 / operations;
    const double bareNs = bareSeconds * 1e9 / operations;
    auto& smallest = smallestCosts();
    if (!smallest.count(name) || smallest[name].nodes == nodes)
        smallest[name] = {nodes, ns, bareNs};
    state.counters["ns_per_op"] = ns;
    state.counters["bare_ns_per_op"] = bareNs;
    state.counters["vs_bare"] = ns / bareNs;
    state.counters["vs_smallest"] = ns / smallest[name].ns;
    state.counters["bare_vs_smallest"] = bareNs / smallest[name].bareNs;
    state.counters["rss_mb"] = rss;
}

void BM_remove_updated_node(benchmark::State& state)
{
    World& s = world();
    std::vector<cc::Node*> doomed;
    measure(
        state, "remove",
        [&] {
            s.call("bench_prepare_removal", kOperations);
            drainPool(); // the lane alone holds the nodes: leaving frees them
            const double seconds = s.timedCall("bench_remove", kOperations);
            s.call("bench_finish_removal", 0);
            return seconds;
        },
        [&] {
            cc::Node* lane = cc::Node::create();
            sceneRoot()->addChild(lane);
            for (int i = 0; i < kOperations; ++i) {
                cc::Node* node = cc::Node::create();
                lane->addChild(node);
                node->scheduleUpdateWithPriority(0);
                doomed.push_back(node);
            }
            drainPool();
            const double start = threadSeconds();
            for (auto at = doomed.rbegin(); at != doomed.rend(); ++at)
                (*at)->removeFromParent();
            const double seconds = threadSeconds() - start;
            doomed.clear();
            lane->removeFromParent();
            return seconds;
        });
}

void BM_schedule_update(benchmark::State& state)
{
    World& s = world();
    measure(
        state, "schedule update", [&] { return s.timedCall("bench_schedule_update", kOperations); },
        [&] {
            // The nodes the script reaches, spread over the lanes.
            std::vector<cc::Node*> nodes;
            for (cc::Node* lane : sceneRoot()->getChildren())
                for (cc::Node* node : lane->getChildren())
                    nodes.push_back(node);
            const size_t n = nodes.size();
            const double start = threadSeconds();
            for (size_t i = 1; i <= kOperations; ++i)
                nodes[(i - 1) * n / kOperations]->scheduleUpdateWithPriority(static_cast<int>(i % 3) - 1);
            return threadSeconds() - start;
        });
}

void BM_timer_add_and_cancel(benchmark::State& state)
{
    World& s = world();
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    measure(
        state, "timer", [&] { return s.timedCall("bench_timer_add_and_cancel", kOperations); },
        [&] {
            const double start = threadSeconds();
            for (int i = 0; i < kOperations; ++i)
                scheduler->unscheduleScriptEntry(scheduler->scheduleScriptFunc(0, 1.0f, false));
            return threadSeconds() - start;
        });
}

#define SCHEDULER_SIZES(bm)                                                                                        \
    BENCHMARK(bm)                                                                                                  \
        ->Arg(bench::sized(500, 50))                                                                               \
        ->Arg(bench::sized(2000, 200))                                                                             \
        ->Arg(bench::sized(8000, 800))                                                                             \
        ->UseManualTime()                                                                                          \
        ->Unit(benchmark::kMicrosecond)

SCHEDULER_SIZES(BM_remove_updated_node);
SCHEDULER_SIZES(BM_schedule_update);
SCHEDULER_SIZES(BM_timer_add_and_cancel);

} // namespace
