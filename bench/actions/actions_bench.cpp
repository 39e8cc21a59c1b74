// One frame of the action manager over n nodes, each running a Sequence of
// a MoveBy and a RotateBy, against the same interpolation written as a bare
// loop over the same nodes (the move's stackable update: read the position,
// keep what moved it meanwhile, set the new one).
//
// Both report "ns_per_action": time per node per frame. BM_ActionsVsBare
// measures both in alternating rounds and reports "vs_bare", the managed
// time over the bare one, for 1,000 and 10,000 nodes.
#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "actions/ActionInterval.h"
#include "base/Ref.h"

#include <benchmark/benchmark.h>

#include "support/ShortRun.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Long enough that the moves never end while measured.
constexpr float kDuration = 1.0e6f;
constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
    explicit Scene(int count)
    {
        manager = new cc::ActionManager();
        for (int i = 0; i < count; ++i) {
            auto* node = new cc::Node();
            node->setPosition(static_cast<float>(i), 0.0f);
            nodes.push_back(node);
        }
    }
    ~Scene()
    {
        manager->release();
        for (cc::Node* node : nodes)
            node->release();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void runActions()
    {
        for (cc::Node* node : nodes) {
            auto* sequence = cc::Sequence::createWithTwoActions(cc::MoveBy::create(kDuration, cc::Vec2(100, 50)),
                                                                cc::RotateBy::create(kDuration, 90));
            manager->addAction(sequence, node, false);
        }
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        manager->update(0); // the first step starts the clocks
    }
    cc::ActionManager* manager;
    std::vector<cc::Node*> nodes;
};

// The bare form: the same state and arithmetic as MoveBy inside a Sequence,
// per node, without actions.
struct BareMove {
    cc::Vec3 delta{100, 50, 0};
    cc::Vec3 start;
    cc::Vec3 previous;
    float elapsed = 0;
    float split = 0.5f;
};

void bareFrame(std::vector<cc::Node*>& nodes, std::vector<BareMove>& moves, float dt)
{
    const float duration = 2 * kDuration;
    for (size_t i = 0; i < nodes.size(); ++i) {
        cc::Node* node = nodes[i];
        BareMove& move = moves[i];
        move.elapsed += dt;
        const float t = std::max(0.0f, std::min(1.0f, move.elapsed / duration));
        if (t < move.split) {
            const float local = t / move.split;
            const cc::Vec3 current = node->getPosition3D();
            move.start += current - move.previous;
            const cc::Vec3 position = move.start + move.delta * local;
            node->setPosition3D(position);
            move.previous = position;
        } else {
            node->setRotation((t - move.split) / (1 - move.split) * 90);
        }
    }
}

std::vector<BareMove> bareMoves(const std::vector<cc::Node*>& nodes)
{
    std::vector<BareMove> moves(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        moves[i].start = moves[i].previous = nodes[i]->getPosition3D();
    return moves;
}

void perAction(benchmark::State& state, int count)
{
    state.counters["ns_per_action"] = benchmark::Counter(
        static_cast<double>(count) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ManagedActions(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    scene.runActions();
    for (auto _ : state)
        scene.manager->update(kFrame);
    perAction(state, count);
}
BENCHMARK(BM_ManagedActions)->Arg(bench::sized(1000, 10))->Arg(bench::sized(10000, 100))->Arg(bench::sized(100000, 1000))->Unit(benchmark::kMicrosecond);

void BM_BareLoop(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    auto moves = bareMoves(scene.nodes);
    for (auto _ : state)
        bareFrame(scene.nodes, moves, kFrame);
    perAction(state, count);
}
BENCHMARK(BM_BareLoop)->Arg(bench::sized(1000, 10))->Arg(bench::sized(10000, 100))->Arg(bench::sized(100000, 1000))->Unit(benchmark::kMicrosecond);

// Alternating rounds of both forms over two scenes of the same size.
void BM_ActionsVsBare(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Scene managed(count);
    managed.runActions();
    Scene bare(count);
    auto moves = bareMoves(bare.nodes);
    using Clock = std::chrono::steady_clock;
    Clock::duration managedTime{}, bareTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        managed.manager->update(kFrame);
        auto t1 = Clock::now();
        bareFrame(bare.nodes, moves, kFrame);
        auto t2 = Clock::now();
        managedTime += t1 - t0;
        bareTime += t2 - t1;
    }
    state.counters["vs_bare"] =
        std::chrono::duration<double>(managedTime).count() / std::chrono::duration<double>(bareTime).count();
}
BENCHMARK(BM_ActionsVsBare)->Arg(bench::sized(1000, 10))->Arg(bench::sized(10000, 100))->Unit(benchmark::kMicrosecond);

} // namespace
