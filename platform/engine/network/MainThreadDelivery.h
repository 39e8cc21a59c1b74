// Hands work from an engine worker thread to its owner on the main thread,
// through the scheduler's main-thread queue. Queued work of an owner that is
// gone by the time the queue runs is dropped.
#pragma once

#include <functional>
#include <memory>

#include "2d/Director.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"

namespace cc::network {

template <class Owner>
class MainThreadDelivery {
public:
    explicit MainThreadDelivery(Owner* owner)
        : _scheduler(Director::getInstance()->getScheduler()), _token(std::make_shared<Owner*>(owner))
    {
    }
    ~MainThreadDelivery() { detach(); }
    MainThreadDelivery(const MainThreadDelivery&) = delete;
    MainThreadDelivery& operator=(const MainThreadDelivery&) = delete;

    // Main thread: later queued work finds no owner.
    void detach() { *_token = nullptr; }

    // Main thread: tells whether the owner still exists after a call that
    // may have destroyed it.
    std::shared_ptr<Owner* const> watch() const { return _token; }

    // What a worker that may outlive the owner posts through, a copy of its
    // own: work reaches the owner only while it exists. The scheduler
    // outlives the workers that post through it.
    class Poster {
    public:
        // Any thread: `work(Owner&)` runs on the main thread with the owner,
        // if it still exists; `work` goes on the main thread either way.
        template <class Work>
        void post(Work work) const
        {
            if (_scheduler)
                _scheduler->performFunctionInMainThread([token = _token, work = std::move(work)]() mutable {
                    if (Owner* owner = *token)
                        work(*owner);
                });
        }

    private:
        friend class MainThreadDelivery;
        Poster(std::shared_ptr<Owner*> token, Scheduler* scheduler) : _token(std::move(token)), _scheduler(scheduler) {}
        std::shared_ptr<Owner*> _token;
        Scheduler* _scheduler;
    };

    Poster poster() const { return Poster(_token, _scheduler.get()); }

    // Any thread: `work(Owner&)` runs on the main thread with the owner, if
    // it still exists.
    template <class Work>
    void post(Work work) const
    {
        poster().post(std::move(work));
    }

private:
    RefPtr<Scheduler> _scheduler;
    std::shared_ptr<Owner*> _token;
};

} // namespace cc::network
