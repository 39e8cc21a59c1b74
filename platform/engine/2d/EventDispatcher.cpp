#include "2d/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "2d/Node.h"
#include "2d/ProtectedNode.h"
#include "base/EventCustom.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"

namespace cc {

namespace {

const char* const kControllerListenerID = "__cc_controller";

EventListener::ListenerID listenerIDForEvent(Event* event)
{
    switch (event->getType()) {
    case Event::Type::KEYBOARD: return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION: return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE: return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS: return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER: return kControllerListenerID;
    case Event::Type::CUSTOM: return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH: break;
    }
    return {};
}

EventListener::ListenerID listenerIDForType(EventListener::Type type)
{
    switch (type) {
    case EventListener::Type::TOUCH_ONE_BY_ONE: return EventListenerTouchOneByOne::LISTENER_ID;
    case EventListener::Type::TOUCH_ALL_AT_ONCE: return EventListenerTouchAllAtOnce::LISTENER_ID;
    case EventListener::Type::KEYBOARD: return EventListenerKeyboard::LISTENER_ID;
    case EventListener::Type::MOUSE: return EventListenerMouse::LISTENER_ID;
    case EventListener::Type::ACCELERATION: return EventListenerAcceleration::LISTENER_ID;
    case EventListener::Type::FOCUS: return EventListenerFocus::LISTENER_ID;
    case EventListener::Type::GAME_CONTROLLER: return kControllerListenerID;
    case EventListener::Type::CUSTOM:
    case EventListener::Type::UNKNOWN: break;
    }
    return {};
}

// Visit order of a tree as drawing goes: children below zero, the node, the
// rest; a protected node's protected children below zero come before all of
// that and the rest of them after it.
void collectDrawOrder(Node* node, std::unordered_map<const Node*, int>& order, int& index)
{
    auto* protectedNode = dynamic_cast<ProtectedNode*>(node);
    static const Vector<Node*> none;
    if (protectedNode)
        protectedNode->sortAllProtectedChildren();
    const auto& guarded = protectedNode ? protectedNode->getProtectedChildren() : none;
    ssize_t g = 0;
    for (; g < guarded.size() && guarded.at(g)->getLocalZOrder() < 0; ++g)
        collectDrawOrder(guarded.at(g), order, index);
    node->sortAllChildren();
    const auto& children = node->getChildren();
    ssize_t i = 0;
    for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
        collectDrawOrder(children.at(i), order, index);
    order[node] = index++;
    for (; i < children.size(); ++i)
        collectDrawOrder(children.at(i), order, index);
    for (; g < guarded.size(); ++g)
        collectDrawOrder(guarded.at(g), order, index);
}

bool isDescendant(const Node* node, const Node* ancestor)
{
    for (; node; node = node->getParent())
        if (node == ancestor)
            return true;
    return false;
}

// Keeps the listeners of one dispatch alive while their callbacks run.
class RetainedList {
public:
    explicit RetainedList(std::shared_ptr<const std::vector<EventListener*>> listeners)
        : _listeners(std::move(listeners))
    {
        for (auto* listener : *_listeners)
            listener->retain();
    }
    ~RetainedList()
    {
        for (auto* listener : *_listeners)
            listener->release();
    }
    RetainedList(const RetainedList&) = delete;
    RetainedList& operator=(const RetainedList&) = delete;
    const std::vector<EventListener*>& get() const { return *_listeners; }

private:
    std::shared_ptr<const std::vector<EventListener*>> _listeners;
};

bool isCallable(const EventListener* listener)
{
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

} // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher()
{
    for (auto* listener : _listeners)
        listener->release();
    for (auto* listener : _toAdd)
        listener->release();
}

void EventDispatcher::addListener(EventListener* listener)
{
    ++_listenersRevision;
    listener->retain();
    listener->setRegistered(true);
    if (_inDispatch > 0)
        _toAdd.push_back(listener);
    else
        _listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!listener || !node || !listener->checkAvailable() || listener->isRegistered()) {
        log("EventDispatcher: invalid scene-graph listener");
        return;
    }
    listener->setSceneGraphPriority(node);
    listener->setFixedPriority(0);
    listener->setPaused(!node->isRunning());
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || fixedPriority == 0 || !listener->checkAvailable() || listener->isRegistered()) {
        log("EventDispatcher: invalid fixed-priority listener");
        return;
    }
    listener->setSceneGraphPriority(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setPaused(false);
    addListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeListeners(const std::function<bool(EventListener*)>& match)
{
    for (auto it = _toAdd.begin(); it != _toAdd.end();) {
        if (match(*it)) {
            (*it)->setRegistered(false);
            (*it)->release();
            it = _toAdd.erase(it);
        } else {
            ++it;
        }
    }
    for (auto* listener : _listeners) {
        if (listener->isRegistered() && match(listener))
            listener->setRegistered(false);
    }
    ++_listenersRevision;
    // During a dispatch the entries stay (unregistered) until it ends.
    if (_inDispatch == 0)
        finishDispatch();
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (listener)
        removeListeners([listener](EventListener* l) { return l == listener; });
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    const auto id = listenerIDForType(listenerType);
    if (!id.empty())
        removeListeners([&id](EventListener* l) { return l->getListenerID() == id; });
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (!target)
        return;
    removeListeners([target, recursive](EventListener* l) {
        Node* node = l->getSceneGraphPriority();
        return node && (node == target || (recursive && isDescendant(node, target)));
    });
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    removeListeners([&customEventName](EventListener* l) {
        return l->getType() == EventListener::Type::CUSTOM && l->getListenerID() == customEventName;
    });
}

void EventDispatcher::removeAllEventListeners()
{
    removeListeners([](EventListener*) { return true; });
}

void EventDispatcher::forEachTargetListener(Node* target, bool recursive,
                                            const std::function<void(EventListener*)>& action)
{
    if (!target)
        return;
    auto matches = [target, recursive](EventListener* l) {
        Node* node = l->getSceneGraphPriority();
        return node && (node == target || (recursive && isDescendant(node, target)));
    };
    for (auto* listener : _listeners)
        if (listener->isRegistered() && matches(listener))
            action(listener);
    for (auto* listener : _toAdd)
        if (matches(listener))
            action(listener);
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    forEachTargetListener(target, recursive, [](EventListener* l) { l->setPaused(true); });
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    forEachTargetListener(target, recursive, [](EventListener* l) { l->setPaused(false); });
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || fixedPriority == 0 || listener->getSceneGraphPriority())
        return;
    ++_listenersRevision;
    listener->setFixedPriority(fixedPriority);
}

bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const
{
    auto has = [&listenerID](const EventListener* l) { return l->isRegistered() && l->getListenerID() == listenerID; };
    return std::any_of(_listeners.begin(), _listeners.end(), has) || std::any_of(_toAdd.begin(), _toAdd.end(), has);
}

EventDispatcher::SortedList EventDispatcher::sortedListeners(const EventListener::ListenerID& listenerID) const
{
    Sorted& sorted = _sorted[listenerID];
    const uint64_t tree = Node::getSceneGraphRevision();
    if (!sorted.listeners || sorted.listenersRevision != _listenersRevision || sorted.sceneGraphRevision != tree) {
        sorted.listeners = std::make_shared<const std::vector<EventListener*>>(sortListeners(listenerID));
        sorted.listenersRevision = _listenersRevision;
        sorted.sceneGraphRevision = tree;
    }
    return sorted.listeners;
}

std::vector<EventListener*> EventDispatcher::sortListeners(const EventListener::ListenerID& listenerID) const
{
    std::vector<EventListener*> below, sceneGraph, above;
    for (auto* listener : _listeners) {
        if (!listener->isRegistered() || listener->getListenerID() != listenerID)
            continue;
        if (listener->getSceneGraphPriority())
            sceneGraph.push_back(listener);
        else if (listener->getFixedPriority() < 0)
            below.push_back(listener);
        else
            above.push_back(listener);
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    };
    std::stable_sort(below.begin(), below.end(), byPriority);
    std::stable_sort(above.begin(), above.end(), byPriority);

    if (!sceneGraph.empty()) {
        std::unordered_map<const Node*, int> order;
        int index = 0;
        std::vector<Node*> roots;
        for (auto* listener : sceneGraph) {
            Node* root = listener->getSceneGraphPriority();
            while (root->getParent())
                root = root->getParent();
            if (std::find(roots.begin(), roots.end(), root) == roots.end())
                roots.push_back(root);
        }
        for (Node* root : roots)
            collectDrawOrder(root, order, index);
        std::stable_sort(sceneGraph.begin(), sceneGraph.end(), [&order](const EventListener* a, const EventListener* b) {
            const Node* na = a->getSceneGraphPriority();
            const Node* nb = b->getSceneGraphPriority();
            if (na->getGlobalZOrder() != nb->getGlobalZOrder())
                return na->getGlobalZOrder() > nb->getGlobalZOrder();
            return order[na] > order[nb];
        });
    }

    std::vector<EventListener*> result;
    result.reserve(below.size() + sceneGraph.size() + above.size());
    result.insert(result.end(), below.begin(), below.end());
    result.insert(result.end(), sceneGraph.begin(), sceneGraph.end());
    result.insert(result.end(), above.begin(), above.end());
    return result;
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled || !event)
        return;
    event->retain();
    ++_inDispatch;
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
    } else {
        // A custom event's name is its listeners' id: looked up as it stands.
        EventListener::ListenerID otherID;
        if (event->getType() != Event::Type::CUSTOM)
            otherID = listenerIDForEvent(event);
        const EventListener::ListenerID& id =
            event->getType() == Event::Type::CUSTOM ? static_cast<EventCustom*>(event)->getEventName() : otherID;
        RetainedList listeners(sortedListeners(id));
        for (auto* listener : listeners.get()) {
            if (!isCallable(listener) || !listener->getCallback())
                continue;
            event->setCurrentTarget(listener->getSceneGraphPriority());
            listener->getCallback()(event);
            if (event->isStopped())
                break;
        }
    }
    --_inDispatch;
    finishDispatch();
    event->release();
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    RetainedList oneByOne(sortedListeners(EventListenerTouchOneByOne::LISTENER_ID));
    RetainedList allAtOnce(sortedListeners(EventListenerTouchAllAtOnce::LISTENER_ID));
    const auto code = event->getEventCode();
    std::vector<Touch*> remaining = event->getTouches();

    for (Touch* touch : event->getTouches()) {
        for (auto* base : oneByOne.get()) {
            auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
            if (!isCallable(listener))
                continue;
            event->setCurrentTarget(listener->getSceneGraphPriority());
            auto& claimed = listener->_claimedTouches;
            auto found = std::find(claimed.begin(), claimed.end(), touch);
            bool isClaimed = false;
            if (code == EventTouch::EventCode::BEGAN) {
                if (listener->onTouchBegan && listener->onTouchBegan(touch, event) && listener->isRegistered()) {
                    isClaimed = true;
                    claimed.push_back(touch);
                }
            } else if (found != claimed.end()) {
                isClaimed = true;
                if (code == EventTouch::EventCode::MOVED) {
                    if (listener->onTouchMoved)
                        listener->onTouchMoved(touch, event);
                } else {
                    claimed.erase(found);
                    const auto& callback =
                        code == EventTouch::EventCode::ENDED ? listener->onTouchEnded : listener->onTouchCancelled;
                    if (callback)
                        callback(touch, event);
                }
            }
            if (event->isStopped())
                return;
            if (isClaimed && listener->isSwallowTouches()) {
                remaining.erase(std::remove(remaining.begin(), remaining.end(), touch), remaining.end());
                break;
            }
        }
    }

    if (remaining.empty())
        return;
    for (auto* base : allAtOnce.get()) {
        auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
        if (!isCallable(listener))
            continue;
        event->setCurrentTarget(listener->getSceneGraphPriority());
        const std::function<void(const std::vector<Touch*>&, Event*)>* callback = nullptr;
        switch (code) {
        case EventTouch::EventCode::BEGAN: callback = &listener->onTouchesBegan; break;
        case EventTouch::EventCode::MOVED: callback = &listener->onTouchesMoved; break;
        case EventTouch::EventCode::ENDED: callback = &listener->onTouchesEnded; break;
        case EventTouch::EventCode::CANCELLED: callback = &listener->onTouchesCancelled; break;
        }
        if (*callback)
            (*callback)(remaining, event);
        if (event->isStopped())
            return;
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::finishDispatch()
{
    if (_inDispatch > 0)
        return;
    if (!_toAdd.empty())
        ++_listenersRevision;
    auto unregistered = std::stable_partition(_listeners.begin(), _listeners.end(),
                                              [](const EventListener* l) { return l->isRegistered(); });
    std::vector<EventListener*> removed(unregistered, _listeners.end());
    _listeners.erase(unregistered, _listeners.end());
    for (auto* listener : _toAdd) {
        // Removed and added again within one dispatch: it is already listed.
        if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end())
            listener->release();
        else
            _listeners.push_back(listener);
    }
    _toAdd.clear();
    for (auto* listener : removed)
        listener->release();
}

} // namespace cc
