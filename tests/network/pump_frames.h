// Runs frames of the director until a condition holds, so that work the
// network threads hand to the main thread is delivered; false on time-out.
// The time-out bounds only a wait that fails: a busy machine may be slow to
// get there.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "2d/Director.h"

namespace nettest {

inline bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cc::Director::getInstance()->mainLoop(1.0f / 60);
    }
    return true;
}

} // namespace nettest
