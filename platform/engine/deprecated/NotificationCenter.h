// The engine's deprecated notification centre: named notifications delivered
// to native observers and to script observers (by handler id).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace cc {

class __NotificationCenter : public Ref {
public:
    using Callback = std::function<void(Ref* sender)>;

    static __NotificationCenter* getInstance();
    static void destroyInstance();

    // An observer with a sender only hears notifications posted by that sender.
    void addObserver(Ref* target, const Callback& callback, const std::string& name, Ref* sender = nullptr);
    void removeObserver(Ref* target, const std::string& name);
    int removeAllObservers(Ref* target);

    void registerScriptObserver(Ref* target, int handler, const std::string& name);
    void unregisterScriptObserver(Ref* target, const std::string& name);
    // Handler id of the first script observer of the name; 0 when none.
    int getObserverHandlerByName(const std::string& name) const;

    void postNotification(const std::string& name, Ref* sender = nullptr);

private:
    struct Observer {
        Ref* target;
        Callback callback;
        std::string name;
        Ref* sender;
        int handler;
    };
    std::vector<Observer> _observers;
};

} // namespace cc
