// A watch on the wakes a frame gives its workers. While a WakeWatch lives,
// every condition variable's signal or broadcast and every thread join the
// thread that made it calls (pthread_cond_signal, pthread_cond_broadcast,
// pthread_join, taken over by this test program: wake_calls.cpp) is recorded
// with its callers. Such a wake can wait until an earlier woken thread has
// run, and a join until the joined thread has run its last instructions, so
// a frame that calls one can wait for a worker that has no processor; a
// frame that calls none cannot, however busy the machine. A test makes the watch, runs the frames and script calls
// it judges, and reads `wakes()` before it does anything else.
#pragma once

#include <string>

class WakeWatch {
public:
    // `notFrom`: a call made directly by a library whose file's path holds
    // this text is not recorded (empty: every call is). By default the
    // headless context's software GL driver (its library in a "dri" folder),
    // which hands each drawn frame to its own rasterizer threads at the
    // buffer swap: a stand-in for a GPU, not a hand-off of the engine.
    explicit WakeWatch(std::string notFrom = "/dri/");
    ~WakeWatch();
    WakeWatch(const WakeWatch&) = delete;
    WakeWatch& operator=(const WakeWatch&) = delete;

    // The wakes recorded so far, each its call and the functions that called
    // it, innermost first; empty when there were none.
    std::string wakes() const;
};
