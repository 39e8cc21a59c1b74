/*
 * Delivers an event by finding the listeners filed under its id, walking them in a cached order
 * and calling those that are enabled, unpaused and registered. Adding, removing or reprioritising
 * a listener, or moving a node that has some, drops the cached order, and the next dispatch of
 * that id sorts again. Callbacks may change the listeners during a walk: the walk holds its own
 * list, additions wait in _toAdd, and listed listeners that are removed stay in place,
 * unregistered, until the outermost dispatch ends. The dispatcher owns one reference to each
 * listener it lists or has waiting, but keeps plain pointers to nodes.
 */
#include "2d/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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
#include "base/RefPtr.h"

namespace cc {

namespace {

// Shared by both id functions below, so that controller events and controller listeners meet under
// the same key.
const char* const kControllerListenerID = "__cc_controller";

// Touch events get an empty id because they serve two listener kinds at once and go through
// dispatchTouchEvent instead.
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

// An empty result means the type alone names no single id: custom listeners are filed under their
// event names. removeEventListenersForType takes it as nothing to remove.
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
    // Both child lists must be in z order before they are split: the loops stop at the first child
    // that is not below zero, so an unsorted list would be cut in the wrong place.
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
    // The counter is shared by the whole recursion, so a higher number means drawn later. A node
    // with children at z -1 and 0 gives the first child 0, itself 1 and the second child 2.
    order[node] = index++;
    for (; i < children.size(); ++i)
        collectDrawOrder(children.at(i), order, index);
    for (; g < guarded.size(); ++g)
        collectDrawOrder(guarded.at(g), order, index);
}

// Climbs the parents from the node. A node counts as its own descendant, which is how a recursive
// call for a target includes the target's own listeners.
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
    // Sharing the list matters as much as retaining its members: a callback that adds or removes a
    // listener makes unsort drop the kind's pointer, and this one keeps the vector being walked in
    // existence.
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
    // A copy would release the listeners a second time for a single retain.
    RetainedList(const RetainedList&) = delete;
    RetainedList& operator=(const RetainedList&) = delete;
    const std::vector<EventListener*>& get() const { return *_listeners; }

private:
    std::shared_ptr<const std::vector<EventListener*>> _listeners;
};

// Asked again right before each listener's turn, because an earlier callback of the same dispatch
// may have disabled, paused or removed it.
bool isCallable(const EventListener* listener)
{
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

} // namespace

EventDispatcher::EventDispatcher() = default;

// A listener is either listed in its kind or waiting in _toAdd, not both, so the two loops give
// back exactly one reference each. Those removed during a dispatch are still listed and are
// covered by the first.
EventDispatcher::~EventDispatcher()
{
    for (auto& entry : _kinds)
        for (auto* listener : entry.second.listeners)
            listener->release();
    for (auto* listener : _toAdd)
        listener->release();
}

// A dispatch already walking the old list is not disturbed, since it shares ownership of it.
// Leaving _sortedOnNodes at the same time keeps that set to kinds that have a sorted list, which
// nodeOrderChanged relies on to stop early.
void EventDispatcher::unsort(Kind& kind)
{
    kind.sorted.reset();
    _sortedOnNodes.erase(&kind);
}

// Expects the caller to have set the node or the fixed priority already, as the node decides here
// whether the listener is also filed in _onNode. The counts and _onNode are updated at once even
// during a dispatch; only the entry in the kind's list may wait.
void EventDispatcher::addListener(EventListener* listener)
{
    listener->setRegistered(true);
    _registered.insert(listener);
    // Entries of _kinds are not erased, and an unordered_map keeps its elements in place when it
    // grows, so the Kind pointers stored in _sortedOnNodes stay valid.
    Kind& kind = _kinds[listener->getListenerID()];
    unsort(kind);
    ++kind.registered;
    if (Node* node = listener->getSceneGraphPriority()) {
        _onNode[node].push_back(listener);
        ++kind.onNodes;
    }
    if (_inDispatch == 0) {
        listener->retain();
        // Erasing the removal mark is also the test. If there was a mark, the listener is still
        // listed with its reference held, so retaining or queueing it again would count it twice.
        kind.listeners.push_back(listener);
    } else if (_removedInDispatch.erase(listener) == 0) {
        listener->retain();
        _toAdd.push_back(listener);
    }
    // else removed and added again within one dispatch: it is still listed, in its place.
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    // A listener can be filed only once; it must be removed before it can be added with another
    // node or priority.
    if (!listener || !node || !listener->checkAvailable() || listener->isRegistered()) {
        log("EventDispatcher: invalid scene-graph listener");
        return;
    }
    listener->setSceneGraphPriority(node);
    listener->setFixedPriority(0);
    // The paused state is only copied from the node here. Later changes come through
    // pauseEventListenersForTarget and resumeEventListenersForTarget.
    listener->setPaused(!node->isRunning());
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (fixedPriority == 0) {
        log("EventDispatcher: invalid fixed-priority listener: priority 0 is the scene graph's "
            "(addEventListenerWithSceneGraphPriority); use another number, below 0 to run before "
            "the scene graph's listeners, above 0 after them");
        return;
    }
    if (!listener || !listener->checkAvailable() || listener->isRegistered()) {
        log("EventDispatcher: invalid fixed-priority listener");
        return;
    }
    // Removal leaves the old node set on a listener, so one that is reused with a fixed priority
    // must have it cleared, or it would be filed and sorted under that node.
    listener->setSceneGraphPriority(nullptr);
    listener->setFixedPriority(fixedPriority);
    // No node will resume a fixed-priority listener, so a pause left from earlier use is lifted
    // here.
    listener->setPaused(false);
    addListener(listener);
}

// Priority 1 places the callback after the scene graph's listeners. The returned listener is the
// handle for removing this one callback; removeCustomEventListeners would take out all those of
// the name.
EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeListener(EventListener* listener)
{
    // Looks the pointer up before touching the listener, so a null, unknown or already removed one
    // ends here and the counts below drop only once per registration.
    if (_registered.erase(listener) == 0)
        return;
    ++_visited;
    listener->setRegistered(false);
    Kind& kind = _kinds[listener->getListenerID()];
    unsort(kind);
    --kind.registered;
    if (Node* node = listener->getSceneGraphPriority()) {
        --kind.onNodes;
        auto found = _onNode.find(node);
        if (found != _onNode.end()) {
            std::vector<EventListener*>& own = found->second;
            own.erase(std::remove(own.begin(), own.end(), listener), own.end());
            // Empty entries are dropped so that _onNode.empty() keeps telling the per-node calls
            // that there is nothing to do.
            if (own.empty())
                _onNode.erase(found);
        }
    }
    // A listener still waiting was never listed, so it can go at once, even in the middle of a
    // dispatch. In each branch that releases, the release comes last, since it may destroy the
    // listener.
    auto pending = std::find(_toAdd.begin(), _toAdd.end(), listener);
    if (pending != _toAdd.end()) {
        _toAdd.erase(pending);
        listener->release();
    } else if (_inDispatch > 0) {
        // The entry stays (unregistered) until the dispatch ends.
        _removedInDispatch.insert(listener);
    } else {
        kind.listeners.erase(std::remove(kind.listeners.begin(), kind.listeners.end(), listener), kind.listeners.end());
        listener->release();
    }
}

// Takes a list gathered beforehand, because removeListener erases from the very containers the
// callers searched.
void EventDispatcher::removeListeners(const std::vector<EventListener*>& listeners)
{
    // Held until all are out: a release may drop the last hold on another.
    std::vector<RefPtr<EventListener>> held(listeners.begin(), listeners.end());
    for (auto* listener : listeners)
        removeListener(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (listener)
        removeListener(listener);
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    const auto id = listenerIDForType(listenerType);
    auto kind = _kinds.find(id);
    // Stopping when the kind is missing overlooks no waiting listener, as addListener creates the
    // kind before it queues one.
    if (id.empty() || kind == _kinds.end())
        return;
    std::vector<EventListener*> going;
    // Listeners removed earlier in a running dispatch are still in this list, so the registered
    // flag filters them out.
    for (auto* listener : kind->second.listeners)
        if (listener->isRegistered())
            going.push_back(listener);
    // Waiting listeners are not in their kind's list yet and have to be searched for separately.
    for (auto* listener : _toAdd)
        if (listener->getListenerID() == id)
            going.push_back(listener);
    removeListeners(going);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (target && !_onNode.empty())
        removeListeners(targetListeners(target, recursive));
}

// The type is checked as well as the name: a custom event may be named like a built-in id and then
// shares its Kind, whose other listeners must stay.
void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    auto kind = _kinds.find(customEventName);
    if (kind == _kinds.end())
        return;
    std::vector<EventListener*> going;
    for (auto* listener : kind->second.listeners)
        if (listener->isRegistered() && listener->getType() == EventListener::Type::CUSTOM)
            going.push_back(listener);
    for (auto* listener : _toAdd)
        if (listener->getType() == EventListener::Type::CUSTOM && listener->getListenerID() == customEventName)
            going.push_back(listener);
    removeListeners(going);
}

void EventDispatcher::removeAllEventListeners()
{
    std::vector<EventListener*> going;
    for (auto& entry : _kinds)
        for (auto* listener : entry.second.listeners)
            if (listener->isRegistered())
                going.push_back(listener);
    going.insert(going.end(), _toAdd.begin(), _toAdd.end());
    removeListeners(going);
}

// Returns a copy, so callers may remove what it lists. The recursive form does not walk the tree
// down from the target; it climbs from each node that has listeners, so its cost follows the
// number of such nodes and their depth, not the size of the subtree.
std::vector<EventListener*> EventDispatcher::targetListeners(Node* target, bool recursive)
{
    std::vector<EventListener*> found;
    if (!recursive) {
        auto own = _onNode.find(target);
        if (own != _onNode.end())
            found = own->second;
    } else {
        for (const auto& entry : _onNode)
            if (isDescendant(entry.first, target))
                found.insert(found.end(), entry.second.begin(), entry.second.end());
    }
    _visited += found.size();
    return found;
}

// Also reaches listeners added during a running dispatch, since _onNode is filled at once, and
// stops those whose turn in that dispatch has not come yet.
void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    if (target && !_onNode.empty())
        for (auto* listener : targetListeners(target, recursive))
            listener->setPaused(true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    if (target && !_onNode.empty())
        for (auto* listener : targetListeners(target, recursive))
            listener->setPaused(false);
}

// Listeners tied to a node are left alone, as the tree orders them, and 0 is refused as it is when
// adding. On an unregistered listener only the number is stored, since no sorted list depends on
// it.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || fixedPriority == 0 || listener->getSceneGraphPriority())
        return;
    listener->setFixedPriority(fixedPriority);
    if (_registered.count(listener))
        unsort(_kinds[listener->getListenerID()]);
}

// Reads the count rather than the list, so during a dispatch a listener just removed no longer
// counts and one just added already does. Using find keeps a query from creating an entry.
bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const
{
    auto kind = _kinds.find(listenerID);
    return kind != _kinds.end() && kind->second.registered > 0;
}

void EventDispatcher::nodeOrderChanged(Node* node, bool withDescendants)
{
    // Walks the nodes that moved until every order that rests on the tree
    // is dropped; while none rests on it, nothing is walked.
    _moved.assign(1, node);
    // Once _sortedOnNodes is empty no cached order depends on the tree, so the rest of the subtree
    // need not be visited. Moving a large subtree just after another move often ends here without
    // a step.
    while (!_moved.empty() && !_sortedOnNodes.empty()) {
        Node* at = _moved.back();
        _moved.pop_back();
        auto own = _onNode.find(at);
        if (own != _onNode.end())
            for (auto* listener : own->second) {
                ++_visited;
                unsort(_kinds[listener->getListenerID()]);
            }
        // Without descendants only the node itself is looked at, which is the first and sole
        // entry.
        if (!withDescendants)
            break;
        const auto& children = at->getChildren();
        _moved.insert(_moved.end(), children.begin(), children.end());
        if (auto* protectedNode = dynamic_cast<ProtectedNode*>(at)) {
            const auto& guarded = protectedNode->getProtectedChildren();
            _moved.insert(_moved.end(), guarded.begin(), guarded.end());
        }
    }
    _moved.clear();
}

// Sorts only if the cached order was dropped. An id without listeners gets an entry with an empty
// list, so dispatching it again costs just the lookup.
EventDispatcher::SortedList EventDispatcher::sortedListeners(const EventListener::ListenerID& listenerID)
{
    Kind& kind = _kinds[listenerID];
    if (!kind.sorted) {
        kind.sorted = std::make_shared<const std::vector<EventListener*>>(sortListeners(kind));
        // Kinds with fixed priorities only are left out, because no move in the tree can change
        // their order.
        if (kind.onNodes > 0)
            _sortedOnNodes.insert(&kind);
    }
    return kind.sorted;
}

// Sorts three groups apart and joins them. Fixed priorities 5, -1 and -3 with one node listener
// give -3, -1, the node's listener, 5. The sorts are stable, so equal priorities, or several
// listeners on one node, keep their order in the kind's list.
std::vector<EventListener*> EventDispatcher::sortListeners(const Kind& kind)
{
    _visited += kind.listeners.size();
    std::vector<EventListener*> below, sceneGraph, above;
    for (auto* listener : kind.listeners) {
        // A listener removed during the running dispatch may still be listed; a nested dispatch
        // that sorts now must not pick it up.
        if (!listener->isRegistered())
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
        // Nodes need not share one tree, so each is climbed to its root and each distinct root is
        // numbered once.
        for (auto* listener : sceneGraph) {
            Node* root = listener->getSceneGraphPriority();
            while (root->getParent())
                root = root->getParent();
            if (std::find(roots.begin(), roots.end(), root) == roots.end())
                roots.push_back(root);
        }
        // The index runs on from tree to tree, which keeps numbers unique across them; nodes of a
        // root found later rank as drawn later.
        for (Node* root : roots)
            collectDrawOrder(root, order, index);
        // Both comparisons are reversed so that what is drawn on top hears first: a higher global
        // z wins, then a higher draw number. Nodes numbered 0, 1 and 2 with equal global z are
        // called as 2, 1, 0.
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

// Runs the callbacks before it returns. The enabled flag is read once at the start, so a callback
// that disables the dispatcher blocks further dispatches but not the one under way.
void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled || !event)
        return;
    // Held so that a callback letting go of the event cannot destroy it while the loop still reads
    // it.
    event->retain();
    // A counter rather than a flag, since a callback may dispatch another event; list changes must
    // wait for the outermost dispatch.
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
            ++_visited;
            if (!isCallable(listener) || !listener->getCallback())
                continue;
            event->setCurrentTarget(listener->getSceneGraphPriority());
            listener->getCallback()(event);
            if (event->isStopped())
                break;
        }
    }
    // The count has to drop first, because finishDispatch does nothing while it is above zero.
    --_inDispatch;
    finishDispatch();
    event->release();
}

// Offers each touch to the one-by-one listeners in turn, then hands what was not swallowed to the
// all-at-once listeners as one group. Both lists are fetched before any callback runs, so the
// second phase also works from the order as it stood at the start.
void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    RetainedList oneByOne(sortedListeners(EventListenerTouchOneByOne::LISTENER_ID));
    RetainedList allAtOnce(sortedListeners(EventListenerTouchAllAtOnce::LISTENER_ID));
    const auto code = event->getEventCode();
    std::vector<Touch*> remaining = event->getTouches();

    for (Touch* touch : event->getTouches()) {
        for (auto* base : oneByOne.get()) {
            ++_visited;
            auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
            if (!isCallable(listener))
                continue;
            event->setCurrentTarget(listener->getSceneGraphPriority());
            auto& claimed = listener->_claimedTouches;
            auto found = std::find(claimed.begin(), claimed.end(), touch);
            bool isClaimed = false;
            if (code == EventTouch::EventCode::BEGAN) {
                // Returning true claims the touch, and only a claimed touch brings this listener
                // its later moves and its end. The registered flag is read after the call because
                // the callback may have removed its own listener, which must not then keep a
                // claim.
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
                    // The claim goes before the callback runs: the iterator is still valid here,
                    // and the callback already finds the touch given up.
                    claimed.erase(found);
                    const auto& callback =
                        code == EventTouch::EventCode::ENDED ? listener->onTouchEnded : listener->onTouchCancelled;
                    if (callback)
                        callback(touch, event);
                }
            }
            // Stopping ends the whole event: the touches not yet offered and the all-at-once
            // listeners are skipped too.
            if (event->isStopped())
                return;
            // A claim alone lets later listeners have the touch as well; a swallowing claim takes
            // it from them and from the group. With touches a and b, if a is swallowed, the
            // all-at-once listeners receive only b.
            if (isClaimed && listener->isSwallowTouches()) {
                remaining.erase(std::remove(remaining.begin(), remaining.end(), touch), remaining.end());
                break;
            }
        }
    }

    // With every touch swallowed, the all-at-once listeners are not called with an empty list.
    if (remaining.empty())
        return;
    for (auto* base : allAtOnce.get()) {
        ++_visited;
        auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
        if (!isCallable(listener))
            continue;
        event->setCurrentTarget(listener->getSceneGraphPriority());
        // Points at the listener's own member, so choosing the callback for the event code copies
        // no function object.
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

// The event lives on the stack, so listeners must not keep a pointer to it, or count on the user
// data, after their callback returns.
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
    // The kinds' lists are cut before the removed listeners go: a release
    // may run a destructor that adds or removes listeners.
    std::unordered_set<EventListener*> removed;
    // Emptied into a local set first, so that destructors run by the releases below can remove
    // listeners without altering the set being walked.
    removed.swap(_removedInDispatch);
    // Collects each affected kind once, so its list is compacted in a single pass however many of
    // its listeners were removed.
    std::unordered_set<Kind*> cut;
    for (auto* listener : removed)
        cut.insert(&_kinds[listener->getListenerID()]);
    for (Kind* kind : cut) {
        auto& listeners = kind->listeners;
        listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                       [&removed](EventListener* l) { return removed.count(l) > 0; }),
                        listeners.end());
    }
    for (auto* listener : _toAdd)
        _kinds[listener->getListenerID()].listeners.push_back(listener);
    _toAdd.clear();
    for (auto* listener : removed)
        listener->release();
}

} // namespace cc
