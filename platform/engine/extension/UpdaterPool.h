// A small fixed pool of worker threads shared by every updater of the
// process: the checksums of downloaded assets and the removal of folders an
// update set aside. However many assets an update has, its work off the main
// thread costs kWorkers threads, never one per asset.
//
// Cost: kWorkers threads, started by the first job and parked between jobs;
// a submit is one allocation and a push under a lock on the calling thread,
// then a wake (base/Wake.h) that never waits for the worker it wakes; the
// lock is held by a worker only to take a job, never across one;
// a queued job holds only what it captured (a checksum: its key, path and
// address, about 300 bytes). A checksum reads its file in 64 KiB pieces, so a
// running one holds 64 KiB whatever the file's size. Jobs run in the order
// given.
//
// End: the program's exit stops the pool through an exit handler registered
// when the pool is first used (after OpenSSL's, so it runs first, and before
// the destructors of every static object made earlier): queued jobs are
// dropped unrun, running ones see `stop` and the threads are joined. The pool
// itself is never destroyed. A job touches only what it holds (never the
// updater that gave it, which may be gone); a job that a stopped pool
// refuses or drops is left to the next start (the updaters remove their
// leftovers then).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Wake.h"

namespace cc::extension {

class UpdaterPool {
public:
    static constexpr int kWorkers = 2;

    // Runs on a worker; `stop` is set when the program ends.
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    // The process's pool (made at the first call, never destroyed).
    static UpdaterPool& shared();

    // False, the job destroyed unrun, once the pool has stopped.
    bool submit(Job job);

    // Drops the queued jobs, tells running ones to stop and joins the
    // threads; later submits are refused. The exit handler calls it.
    void stop();

    UpdaterPool(const UpdaterPool&) = delete;
    UpdaterPool& operator=(const UpdaterPool&) = delete;

private:
    UpdaterPool() = default;
    ~UpdaterPool() = default;
    void run();

    std::mutex _mutex;
    Wake _wake;
    std::deque<Job> _jobs;
    std::vector<std::thread> _threads;
    std::atomic<bool> _stop{false};
};

// The lower-case hex MD5 of a file, read in pieces; empty when it cannot be
// read or `stopped()` turns true between pieces.
std::string fileMd5(const std::string& path, const std::function<bool()>& stopped);

// Removes a file or a folder and everything in it, never following a link;
// stops between entries once `stopped()` turns true (false then).
bool removeTreeUnless(const std::string& path, const std::function<bool()>& stopped);

// removeTreeUnless on the shared pool, then `folder` removed when nothing
// else is left in it; stopped at the program's end, the rest left for the
// next start.
void removeOffTheMainThread(std::string path, std::string folder);

} // namespace cc::extension
