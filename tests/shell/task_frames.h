// Scheduler frames run until a condition holds, for the tests of tasks whose
// programs end on their own time.
#pragma once

#include "2d/Director.h"
#include "base/Scheduler.h"
#include "platform/PlayerTask.h"

#include <chrono>
#include <thread>

// Frames of 1/60 s until `done()` or 20 seconds have passed; whether it holds.
template <class Condition>
bool runFramesUntil(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        cc::Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

inline bool runUntilCompleted(player::PlayerTask* task)
{
    return runFramesUntil([task] { return task->isCompleted(); });
}
