// A gate on the heap's give-back for frame tests: while a GiveBackGate
// lives, every call that hands the heap's free pages to the system (the C
// library's malloc_trim, the allocator's purge through mallctl) waits at the
// gate until the test opens it. The calls are taken over by this test
// program (give_back_calls.cpp), so the engine's own give-back waits too.
//
// A test holds the give-back at the gate, runs frames, and opens the gate
// only after they have returned: a frame that waits for the give-back then
// never returns by itself, and the watchdog opens the gate once a call has
// waited there `watchdog` and says so (`openedByWatchdog`).
#pragma once

#include <chrono>

class GiveBackGate {
public:
    explicit GiveBackGate(std::chrono::seconds watchdog = std::chrono::seconds(15));
    ~GiveBackGate();  // opens the gate
    GiveBackGate(const GiveBackGate&) = delete;
    GiveBackGate& operator=(const GiveBackGate&) = delete;

    // Waits until a give-back waits at the gate, at most `limit`; false if
    // none came.
    bool waitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    void open();
    bool openedByWatchdog() const;
};

// The give-backs so far, for giveBackSince.
int giveBacksSoFar();
// Waits until a give-back that started after `soFar` (giveBacksSoFar's
// answer) has returned, at most `limit`; false if none did. What it handed
// back is then out of the process's resident memory.
bool giveBackSince(int soFar, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Waits until the give-backs under way have returned, at most `limit`
// (false if one had not): a give-back under way hands pages back while a
// reading of resident memory is taken, and another one made meanwhile
// finds those pages already taken and returns at once.
bool waitForGiveBacksUnderWay(std::chrono::milliseconds limit = std::chrono::seconds(30));
