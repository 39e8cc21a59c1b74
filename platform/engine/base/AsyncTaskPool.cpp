/*
 * Runs background work on one thread per task type and hands the callbacks back to the main
 * thread. enqueue finds the type's Worker through workerOf and pushes a Task; run takes the tasks
 * in order, does the work, then posts the callback to the scheduler captured by push. Each
 * worker's queue and stop flag are shared under its own _mutex, while _workersMutex guards only
 * the creation and lookup of workers.
 */
#include "base/AsyncTaskPool.h"

#include <utility>

#include "base/MainLoop.h"
#include "base/Scheduler.h"
#include "base/Wake.h"

namespace cc {

namespace {

AsyncTaskPool* s_sharedPool = nullptr;

} // namespace

// One thread and its queue; the thread starts with the first task.
class AsyncTaskPool::Worker {
public:
    // The flag is set under the lock and the wake comes before the join, because a worker asleep
    // on an empty queue would otherwise never return. A task already running is waited for, so
    // this takes as long as that task does.
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
            std::queue<Task>().swap(_tasks);
        }
        _wake.wakeAll();
        if (_thread.joinable())
            _thread.join();
    }

    // The scheduler that runs the callback is taken here, on the calling
    // (main) thread, never looked up from the worker.
    void push(std::function<void()> task, TaskCallBack callback, void* param)
    {
        // Without a main loop the scheduler stays null; run then still does the work but drops the
        // callback.
        MainLoop* loop = callback ? MainLoop::get() : nullptr;
        Scheduler* scheduler = loop ? loop->getScheduler() : nullptr;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping)
                return;
            _tasks.push(Task{std::move(task), std::move(callback), param, scheduler});
            // A thread started here blocks on _mutex in run until this scope ends, then finds the
            // task already queued.
            if (!_thread.joinable())
                _thread = std::thread([this] { run(); });
        }
        _wake.wakeOne();
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::queue<Task>().swap(_tasks);
    }

private:
    struct Task {
        std::function<void()> work;
        TaskCallBack callback;
        void* param;
        Scheduler* scheduler; // the director's, which outlives the pool's work
    };

    void run()
    {
        for (;;) {
            // Declared inside the loop so that whatever the task captured is destroyed before the
            // worker sleeps again.
            Task task;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _wake.sleepUntil(lock, [this] { return _stopping || !_tasks.empty(); });
                if (_stopping)
                    return;
                task = std::move(_tasks.front());
                _tasks.pop();
            }
            if (task.work)
                task.work();
            if (task.callback && task.scheduler) {
                task.scheduler->performFunctionInMainThread(
                    [callback = std::move(task.callback), param = task.param] { callback(param); });
            }
        }
    }

    std::mutex _mutex;
    Wake _wake;
    std::queue<Task> _tasks;
    std::thread _thread;
    bool _stopping = false;
};

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    if (!s_sharedPool)
        s_sharedPool = new AsyncTaskPool();
    return s_sharedPool;
}

void AsyncTaskPool::destroyInstance()
{
    delete s_sharedPool;
    s_sharedPool = nullptr;
}

AsyncTaskPool::AsyncTaskPool() = default;

AsyncTaskPool::~AsyncTaskPool() = default;

AsyncTaskPool::Worker* AsyncTaskPool::workerOf(TaskType type)
{
    // Only 0 to 2 name a worker; TASK_MAX_TYPE itself (3) and values cast from outside the enum
    // give null.
    const int index = static_cast<int>(type);
    if (index < 0 || index >= static_cast<int>(TaskType::TASK_MAX_TYPE))
        return nullptr;
    std::lock_guard<std::mutex> lock(_workersMutex);
    if (!_workers[index])
        _workers[index] = std::make_unique<Worker>();
    return _workers[index].get();
}

void AsyncTaskPool::stopTasks(TaskType type)
{
    if (Worker* worker = workerOf(type))
        worker->clear();
}

void AsyncTaskPool::enqueue(TaskType type, TaskCallBack callback, void* callbackParam, std::function<void()> task)
{
    if (!task && !callback)
        return;
    if (Worker* worker = workerOf(type))
        worker->push(std::move(task), std::move(callback), callbackParam);
}

void AsyncTaskPool::enqueue(TaskType type, std::function<void()> task)
{
    if (task)
        enqueue(type, TaskCallBack(), nullptr, std::move(task));
}

} // namespace cc
