// The engine's task pool: one worker thread per task type, each with its own
// queue. A task runs on its type's worker; its callback, when given, runs
// afterwards on the main thread through the scheduler's main-thread queue.
// Real threads. Empty tasks and callbacks are never invoked.
//
// Cost: a thread per type used; an enqueue is a push under the type's lock
// (which its worker holds only to take a task, never across one) and a wake
// (base/Wake.h) that never waits for the worker. End: destroyInstance drops
// the queued tasks and joins the workers.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>

namespace cc {

class AsyncTaskPool {
public:
    using TaskCallBack = std::function<void(void*)>;

    enum class TaskType {
        TASK_IO,
        TASK_NETWORK,
        TASK_OTHER,
        TASK_MAX_TYPE,
    };

    static AsyncTaskPool* getInstance();
    // Stops every worker (queued tasks are dropped, running ones finish).
    static void destroyInstance();

    AsyncTaskPool();
    ~AsyncTaskPool();
    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

    // Drops the tasks of the type that have not started; their callbacks
    // are not called.
    void stopTasks(TaskType type);

    // task on the type's worker, then callback(callbackParam) on the main thread.
    void enqueue(TaskType type, TaskCallBack callback, void* callbackParam, std::function<void()> task);
    void enqueue(TaskType type, std::function<void()> task);

private:
    class Worker;
    Worker* workerOf(TaskType type);

    std::mutex _workersMutex;
    std::unique_ptr<Worker> _workers[static_cast<int>(TaskType::TASK_MAX_TYPE)];
};

} // namespace cc
