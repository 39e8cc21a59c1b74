// Worker threads that end before the program does. Two kinds go through
// here: threads an owner holds and joins when it goes (StoppableThread),
// and workers that may outlive the object that started them (a start's
// recovery of a storage folder), which hold everything they use
// themselves. At the program's end, the main loop's end (Application::run)
// and an exit handler (std::exit, Lua's os.exit) alike, every such thread
// is told to stop and is joined, before the exit handlers destroy the
// static objects a thread may still use. Work reads its stop flag (or
// programEnding()) between steps and leaves what it did in a state the next
// start can go on from.
//
// Cost: one record per thread (or owner), kept while it runs, and one entry
// in the C library's list of exit handlers per thread or owner added; a
// lasting worker's thread is joined by the next lasting worker that ends,
// or at the end.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace cc {

// Any thread: true once the program has begun to end.
bool programEnding();

// Main thread: every registered thread is told to stop and is joined, and
// so is every lasting worker. Runs at the main loop's end and from an exit
// handler; a later call joins what was started since.
void endWorkerThreads();

// Starts work on a thread of its own that nothing joins before the
// program's end: it owns its captures (shared state, copies), never a
// pointer into an object that may go. `stop` reads true once the program
// is ending.
void startLastingWorker(std::function<void(const std::atomic<bool>& stop)> work);
// The same, the work reading `stop`: its starter may set it (an owner that
// goes and lets the work stop between steps without waiting for it), and
// the program's end sets it too.
void startLastingWorker(std::function<void(const std::atomic<bool>& stop)> work,
                        std::shared_ptr<std::atomic<bool>> stop);

// A thread its owner joins (StoppableThread.h), also joined at the
// program's end: `stop` is set and `thread`, when joinable, joined there.
// Main thread only, from construction to removal.
void addOwnedThread(std::thread& thread, std::atomic<bool>& stop);
void removeOwnedThread(std::thread& thread);

} // namespace cc
