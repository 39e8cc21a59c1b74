// A gate on the disk for frame tests: while a DiskGate lives, every
// directory change (rename, removal, mkdir, rmdir) of a path under its folder,
// and with `opens` every open there too, waits at the gate until the test
// opens it. The calls are the C library's, taken over by this test program
// (disk_calls.cpp), so the engine's own calls wait too.
//
// A test holds the workers at the gate, makes the frame's call, and opens the
// gate only after that call has returned: a call that waits for a worker then
// never returns by itself, and the gate's watchdog opens it once a call has
// waited there `watchdog` and says so (`openedByWatchdog`). So the verdict
// does not depend on how busy the machine is.
//
// The frame is bound too: while a call waits at the gate, the watchdog looks
// at the maker's thread (/proc/self/task), and one that stays asleep on a
// lock, a condition, a join or a semaphore (a futex) without running for
// `frameBound` is waiting for a thread: the watchdog opens the gate at once
// and says so the same way. A call that waits for the held worker a few
// seconds and then answers fails as one that never returns; a frame's own
// sleep (nanosleep) or disk or socket wait is not counted.
//
// With `Holds::Everyone` a call the test's own thread makes there waits too;
// `openToWorkers` then lets the workers on while such a call still waits, so
// frames that run while the work goes on show any file call of their own.
#pragma once

#include <chrono>
#include <string>

class DiskGate {
public:
    enum class Holds {
        Workers,   // every thread but the one that made the gate
        Everyone,  // the maker too: a frame that touches the folder itself stops
    };
    struct Options {
        Holds holds = Holds::Workers;
        bool opens = false;
        std::chrono::seconds watchdog = std::chrono::seconds(15);
        std::chrono::milliseconds frameBound = std::chrono::milliseconds(500);
    };

    explicit DiskGate(std::string folder) : DiskGate(std::move(folder), Options()) {}
    DiskGate(std::string folder, Options options);
    ~DiskGate();  // opens the gate
    DiskGate(const DiskGate&) = delete;
    DiskGate& operator=(const DiskGate&) = delete;

    // Waits until a call waits at the gate, at most `limit`; false if none came.
    bool waitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // Calls that have waited at the gate so far.
    int held() const;
    void open();
    // Lets every thread but the maker through from now on; the maker's calls
    // (Holds::Everyone) still wait until `open` or the watchdog.
    void openToWorkers();
    // The watchdog opened the gate: a call waited there `watchdog`, so the
    // test's own call did not return while the gate was shut (it waited for a
    // call held there), or, with Holds::Everyone, was itself held.
    // Also true when the maker's thread slept on a futex `frameBound` while a
    // call waited at the gate.
    bool openedByWatchdog() const;
    std::chrono::seconds watchdog() const;
    // Why the watchdog opened the gate, with its figures; empty if it did not.
    std::string whyOpened() const;

    struct State;

private:
    State* state_;  // kept for the program: a call that read it may still be waiting
};
