// Node work beside many listeners, through the director's event dispatcher.
//
// BM_spawn_beside_buttons/L: a running scene holds L buttons (nodes with a
// touch listener each, ordered once by a touch) and three listeners of a
// custom event. One spawn: a plain node made and added to the scene, the
// custom event dispatched, the node removed and freed; 100 spawns per
// iteration. Its peer is the same work on bare records: one allocated and
// linked into a list, the three callbacks called, unlinked and freed.
// "ns_per_spawn" stays flat over L when the buttons cost unrelated nodes
// nothing.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Node.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Ref.h"
#include "base/Touch.h"

#include "support/EngineVsBare.h"
#include "support/ShortRun.h"

namespace {

using namespace cc;

constexpr int kSpawns = 100;

struct BareRecord {
    float x = 0, y = 0;
    BareRecord* parent = nullptr;
};

void BM_spawn_beside_buttons(benchmark::State& state)
{
    const int buttons = static_cast<int>(state.range(0));
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    Node* root = new Node();
    Node* panel = new Node();
    root->addChild(panel);
    for (int i = 0; i < buttons; ++i) {
        Node* button = Node::create();
        button->setPosition(static_cast<float>(i % 64), static_cast<float>(i / 64));
        panel->addChild(button, i % 5);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](Touch*, Event*) { return false; };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, button);
    }
    int ticks = 0;
    std::vector<EventListenerCustom*> custom;
    for (int i = 0; i < 3; ++i) {
        custom.push_back(dispatcher->addCustomEventListener("tick", [&ticks](EventCustom*) { ++ticks; }));
    }
    root->onEnter();
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    EventTouch event;
    event.setTouches({&touch});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);

    std::vector<BareRecord*> children;
    std::vector<std::function<void()>> callbacks(3, [&ticks] { ++ticks; });
    BareRecord bareRoot;
    bench::engineVsBare(
        state,
        [&] {
            const auto start = bench::Clock::now();
            for (int i = 0; i < kSpawns; ++i) {
                Node* spawned = new Node();
                root->addChild(spawned, 1);
                dispatcher->dispatchCustomEvent("tick");
                spawned->removeFromParent();
                spawned->release();
            }
            return bench::secondsSince(start);
        },
        [&] {
            const auto start = bench::Clock::now();
            for (int i = 0; i < kSpawns; ++i) {
                auto* spawned = new BareRecord();
                spawned->parent = &bareRoot;
                children.push_back(spawned);
                for (const auto& callback : callbacks)
                    callback();
                children.pop_back();
                benchmark::DoNotOptimize(spawned);
                delete spawned;
            }
            return bench::secondsSince(start);
        });
    state.counters["ns_per_spawn"] = state.counters["engine_ms"] * 1e6 / kSpawns;
    benchmark::DoNotOptimize(ticks);
    root->onExit();
    for (auto* listener : custom)
        dispatcher->removeEventListener(listener);
    root->removeAllChildren();
    root->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_spawn_beside_buttons)
    ->Arg(bench::sized(500, 50))
    ->Arg(bench::sized(2000, 200))
    ->Arg(bench::sized(8000, 800))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
