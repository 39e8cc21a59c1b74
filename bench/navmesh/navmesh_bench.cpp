// Path queries on a 100 x 100 grid mesh through the bindings against bare
// Detour calls. One query is a frame of a crowd agent that is sent to the far
// corner of the grid each time: from Lua, `agent:move(target)` then
// `mesh:update(dt)`; bare, the same mesh's Detour objects called from C++:
// nearest polygon of the target, move request, tile cache and crowd update.
// The script looks its two methods up once, as a frame loop would.
//
// BM_bindings_path_query reports "per_query" and "vs_bare", its time per
// query over the bare form's: the median of alternating short rounds.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua_cc_auto.hpp"
#include "lua_cc_navmesh_auto.hpp"
#include "navmesh/NavMesh.h"
#include "navmesh/lua_cc_navmesh_manual.h"
#include "navmesh_grid.h"
#include "support/LuaCallLoop.h"

namespace {

constexpr int kQueriesPerRun = 200;
constexpr float kFrame = 1.0f / 60;
constexpr float kCorner = 45.0f;

std::string gridFile()
{
    static const std::string path = [] {
        std::string file = "/tmp/dorvane-navmesh-bench-grid.obj";
        if (!writeNavMeshGrid(file, 100))
            throw std::runtime_error("cannot write the grid");
        return file;
    }();
    return path;
}

void registerModules(lua_State* L)
{
    lua_cc_register_module(L);
    lua_cc_navmesh_register_module(L);
    bind_navmesh_agent_extras(L);
}

// A state with the modules, a mesh of the grid in "mesh" and an agent on a
// node at one corner in "agent"; "run(n)" makes n queries.
class LuaSide {
public:
    LuaSide() : L(bench::newStateWithModules({[](lua_State* S) { registerModules(S); return 0; }}))
    {
        lua_pushstring(L, gridFile().c_str());
        lua_setglobal(L, "GRID");
        bench::checkLua(L, luaL_dostring(L, R"(
            mesh = cc.NavMesh:create(GRID, "")
            agent = cc.NavMeshAgent:create({})
            node = cc.Node:create()
            node:setPosition3D({x = -45, y = 0, z = -45})
            node:addComponent(agent)
            mesh:addNavMeshAgent(agent)
            local targets = {{x = 45, y = 0, z = 45}, {x = -45, y = 0, z = -45}}
            local move, update = agent.move, mesh.update
            function run(n)
              for i = 1, n do
                move(agent, targets[i % 2 + 1])
                update(mesh, 1 / 60)
              end
            end)"));
    }
    ~LuaSide() { lua_close(L); }
    void run(int queries)
    {
        lua_getglobal(L, "run");
        lua_pushinteger(L, queries);
        bench::checkLua(L, lua_pcall(L, 1, 0, 0));
    }

private:
    lua_State* L;
};

// The same mesh built by the engine, driven through its Detour objects only.
class BareSide {
public:
    BareSide() : _mesh(cc::NavMesh::create(gridFile(), ""))
    {
        if (!_mesh)
            throw std::runtime_error("the grid does not build");
        _mesh->retain();
        dtCrowdAgentParams params{};
        params.radius = 0.6f;
        params.height = 2.0f;
        params.maxAcceleration = 8.0f;
        params.maxSpeed = 3.5f;
        params.collisionQueryRange = 0.6f * 12;
        params.pathOptimizationRange = 0.6f * 30;
        params.separationWeight = 2.0f;
        params.updateFlags = 27;
        params.obstacleAvoidanceType = 3;
        const float start[3] = {-kCorner, 0, -kCorner};
        _agent = _mesh->getCrowd()->addAgent(start, &params);
    }
    ~BareSide() { _mesh->release(); }
    void run(int queries)
    {
        const float extents[3] = {4.4f, 6.0f, 4.4f};
        dtQueryFilter filter;
        for (int i = 1; i <= queries; ++i) {
            const float corner = i % 2 ? -kCorner : kCorner;
            const float target[3] = {corner, 0, corner};
            dtPolyRef ref = 0;
            float nearest[3];
            _mesh->getQuery()->findNearestPoly(target, extents, &filter, &ref, nearest);
            _mesh->getCrowd()->requestMoveTarget(_agent, ref, nearest);
            bool upToDate = false;
            _mesh->getTileCache()->update(kFrame, _mesh->getDetourMesh(), &upToDate);
            _mesh->getCrowd()->update(kFrame, nullptr);
        }
    }

private:
    cc::NavMesh* _mesh;
    int _agent;
};

template <class Side>
double secondsPerQuery(Side& side, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        side.run(kQueriesPerRun);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           (double(rounds) * kQueriesPerRun);
}

template <class Side>
void timeQueries(benchmark::State& state, Side& side)
{
    for (auto _ : state)
        side.run(kQueriesPerRun);
    state.counters["per_query"] = benchmark::Counter(double(state.iterations()) * kQueriesPerRun,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_bare_path_query(benchmark::State& state)
{
    BareSide bare;
    timeQueries(state, bare);
}
BENCHMARK(BM_bare_path_query)->Unit(benchmark::kMillisecond);

void BM_bindings_path_query(benchmark::State& state)
{
    LuaSide lua;
    timeQueries(state, lua);
    BareSide bare;
    // The median of many short alternating rounds: a machine busy with other
    // work slows single rounds, not the median.
    std::vector<double> ratios;
    // Each round swaps which side runs first, so neither gains from going
    // second.
    for (int round = 0; round < 101; ++round) {
        if (round % 2) {
            const double luaTime = secondsPerQuery(lua, 2);
            ratios.push_back(luaTime / secondsPerQuery(bare, 2));
        } else {
            const double bareTime = secondsPerQuery(bare, 2);
            ratios.push_back(secondsPerQuery(lua, 2) / bareTime);
        }
    }
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["vs_bare"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_bindings_path_query)->Unit(benchmark::kMillisecond);

} // namespace
