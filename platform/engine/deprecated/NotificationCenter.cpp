/*
 * Keeps native and script observers in one list of a shared instance and delivers a posted name by
 * walking it in order of registration. A nonzero handler marks a script observer, which
 * postNotification reaches through the script engine; the others have their callback run. Targets
 * and senders are stored as plain pointers without a retain, and serve here as identities to
 * compare.
 */
#include "deprecated/NotificationCenter.h"

#include <algorithm>

#include "base/ScriptSupport.h"

namespace cc {

static __NotificationCenter* s_notificationCenter = nullptr;

__NotificationCenter* __NotificationCenter::getInstance()
{
    if (!s_notificationCenter)
        s_notificationCenter = new __NotificationCenter();
    return s_notificationCenter;
}

void __NotificationCenter::destroyInstance()
{
    // Drops the reference taken by new; a later getInstance starts over with no observers.
    if (s_notificationCenter)
        s_notificationCenter->release();
    s_notificationCenter = nullptr;
}

void __NotificationCenter::addObserver(Ref* target, const Callback& callback, const std::string& name, Ref* sender)
{
    // One entry per target and name, whatever the sender or kind: a second registration is ignored
    // and the first callback stays.
    for (const Observer& o : _observers)
        if (o.target == target && o.name == name)
            return;
    _observers.push_back({target, callback, name, sender, 0});
}

void __NotificationCenter::removeObserver(Ref* target, const std::string& name)
{
    // The handler is not looked at, so a script observer of the same target and name goes too.
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [&](const Observer& o) { return o.target == target && o.name == name; }),
                     _observers.end());
}

int __NotificationCenter::removeAllObservers(Ref* target)
{
    size_t before = _observers.size();
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [&](const Observer& o) { return o.target == target; }),
                     _observers.end());
    return static_cast<int>(before - _observers.size());
}

void __NotificationCenter::registerScriptObserver(Ref* target, int handler, const std::string& name)
{
    for (const Observer& o : _observers)
        if (o.target == target && o.name == name)
            return;
    _observers.push_back({target, nullptr, name, nullptr, handler});
}

void __NotificationCenter::unregisterScriptObserver(Ref* target, const std::string& name)
{
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [&](const Observer& o) {
                                        return o.target == target && o.name == name && o.handler != 0;
                                    }),
                     _observers.end());
}

int __NotificationCenter::getObserverHandlerByName(const std::string& name) const
{
    for (const Observer& o : _observers)
        if (o.name == name && o.handler != 0)
            return o.handler;
    return 0;
}

void __NotificationCenter::postNotification(const std::string& name, Ref* sender)
{
    // Observers may add or remove observers while they run: walk a copy.
    const std::vector<Observer> observers = _observers;
    bool scriptNotified = false;
    // Because of the copy, an observer removed by an earlier callback still hears this post, and
    // one added meanwhile hears the next.
    for (const Observer& o : observers) {
        // An observer registered for sender A skips a post from B or from null; one without a
        // sender hears any post of the name.
        if (o.name != name || (o.sender && o.sender != sender))
            continue;
        if (o.handler) {
            // The script engine looks the handler up by name: notify it once.
            ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
            if (engine && !scriptNotified)
                engine->notifyObserverHandler(this, name.c_str());
            scriptNotified = true;
        } else if (o.callback) {
            o.callback(sender);
        }
    }
}

} // namespace cc
