// Frames for the audio tests: OpenAL Soft's null output (set before the
// engine opens its device), and director frames pumped in real time until a
// condition holds, since the null output plays at the wall clock's pace.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "2d/Director.h"
#include "audio/AudioEngine.h"

// Runs frames of 1/60 s until `done` holds or `seconds` of wall time
// passed; whether it held. The default is a guard against a sound that
// never ends, not a speed check: a loaded machine may mix late.
inline bool pumpFramesUntil(const std::function<bool()>& done, double seconds = 30.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        cc::Director::getInstance()->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs frames for `seconds` of wall time.
inline void pumpFramesFor(double seconds)
{
    pumpFramesUntil([] { return false; }, seconds);
}

// Every test starts with a closed engine on the null output.
inline void resetAudioEngine()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    cc::experimental::AudioEngine::end();
}
