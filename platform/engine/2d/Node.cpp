#include "2d/Node.h"
#include "2d/NodeOrder.h"
#include "2d/NodeAncestry.h"

#include <algorithm>
#include <regex>
#include <unordered_set>

#include "2d/ActionManager.h"
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/ProtectedNode.h"
#include "2d/Scene.h"
#include "base/Component.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"

namespace cc {

namespace {

int s_attachedNodeCount = 0;
unsigned int s_globalOrderOfArrival = 0;
// Children whose removal is running (their exit callbacks are being called).
std::vector<const Node*> s_detaching;

bool isDetaching(const Node* child)
{
    return std::find(s_detaching.begin(), s_detaching.end(), child) != s_detaching.end();
}

// Holds a node for a call that may drop its last holder. A node whose
// destructor makes the call is going already and is not held again.
RefPtr<Node> keepAlive(Node* node) { return node->getReferenceCount() > 0 ? node : nullptr; }

void releaseScriptHandler(int handler)
{
    if (handler == 0)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->releaseHandler(handler);
}

} // namespace

// Holdings outside the child lists, with a count per node.
struct Node::Holdings {
    std::unordered_map<Node*, unsigned> held;
    std::unordered_map<Node*, unsigned> holders;
};

// Places of children removed since the list was last numbered, as a Fenwick
// tree: a child's index is its place less the removed places before it.
// Costs log(places) per removal and per look-up.
struct Node::RemovedPlaces {
    explicit RemovedPlaces(size_t places) : tree(places, 0) {}
    void mark(ssize_t place)
    {
        for (size_t i = static_cast<size_t>(place) + 1; i <= tree.size(); i += i & (~i + 1))
            ++tree[i - 1];
        ++count;
    }
    // Removed places below place.
    ssize_t before(ssize_t place) const
    {
        ssize_t sum = 0;
        for (size_t i = static_cast<size_t>(place); i > 0; i -= i & (~i + 1))
            sum += tree[i - 1];
        return sum;
    }
    std::vector<int32_t> tree;
    ssize_t count = 0;
};

Node* Node::create()
{
    auto* node = new Node();
    node->init();
    node->autorelease();
    return node;
}

int Node::getAttachedNodeCount() { return s_attachedNodeCount; }

void Node::drawOrderChanged(bool withDescendants)
{
    if (_eventDispatcher)
        _eventDispatcher->nodeOrderChanged(this, withDescendants);
}

Node::Node()
{
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _eventDispatcher = director->getEventDispatcher();
    setActionManager(director->getActionManager());
}

Node::~Node()
{
    if (_holdings) {
        for (const auto& [held, count] : _holdings->held)
            held->_holdings->holders.erase(this);
        for (const auto& [holder, count] : _holdings->holders)
            holder->_holdings->held.erase(this);
        _holdings->held.clear();
        _holdings->holders.clear();
    }
    releaseScriptHandler(_updateScriptHandler);
    // A child may have taken another parent by a script's link: that one stays.
    for (Node* child : _children)
        if (child->_parent == this)
            child->_parent = nullptr;
    for (Node* child : _children)
        child->drawOrderChanged(true);
    removeAllComponents();
    if (_physicsComponent) {
        _physicsComponent->_holder = nullptr;
        _physicsComponent->setOwner(nullptr);
    }
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this);
    stopAllActions();
    unbindProgramState();
    for (Node** field : _weakFields)
        *field = nullptr;
    if (_parentHeld)
        _parent->release();
    // The retained members release what they hold as they go.
}

Node::Holdings& Node::holdings()
{
    if (!_holdings)
        _holdings = std::make_unique<Holdings>();
    return *_holdings;
}

void Node::addHolding(Node* node)
{
    ++holdings().held[node];
    ++node->holdings().holders[this];
}

void Node::dropHolding(Node* node)
{
    if (!_holdings)
        return;
    const auto found = _holdings->held.find(node);
    if (found == _holdings->held.end())
        return;
    if (--found->second == 0)
        _holdings->held.erase(found);
    auto& holders = node->_holdings->holders;
    const auto holder = holders.find(this);
    if (--holder->second == 0)
        holders.erase(holder);
}

bool Node::holdNode(Node* node)
{
    if (!node || holdsNode(node, this))
        return false;
    addHolding(node);
    return true;
}

void Node::letGoNode(Node* node)
{
    if (node)
        dropHolding(node);
}

void Node::holdOnly(const std::vector<Node*>& nodes)
{
    // The parent the node holds stays held for the link.
    const auto kept = [this](Node* node) -> unsigned {
        if (!_holdings)
            return 0;
        const auto found = _holdings->held.find(node);
        return found == _holdings->held.end() ? 0 : found->second;
    };
    const auto forLink = [this](Node* node) -> unsigned { return _parentHeld && node == _parent ? 1 : 0; };
    for (Node* held : getHeldNodes())
        while (kept(held) > forLink(held))
            dropHolding(held);
    for (Node* node : nodes)
        if (node && node != this && kept(node) == forLink(node))
            addHolding(node);
}

std::vector<Node*> Node::getHeldNodes() const
{
    std::vector<Node*> nodes;
    if (_holdings)
        for (const auto& entry : _holdings->held)
            nodes.push_back(entry.first);
    return nodes;
}

void Node::appendHolders(std::vector<const Node*>& out) const
{
    if (_parent && !_parentHeld)
        out.push_back(_parent);
    if (_holdings)
        for (const auto& entry : _holdings->holders)
            out.push_back(entry.first);
}

bool Node::hasNodesHanging() const
{
    return listsAnyChild() || (_holdings && (!_holdings->held.empty() || !_holdings->holders.empty()));
}

void Node::linkParent(Node* parent, bool held)
{
    if (_parentHeld)
        dropHolding(_parent);
    if (held)
        addHolding(parent);
    assignLink(_parent, _parentHeld, parent, held);
}

bool Node::init() { return true; }

std::string Node::getDescription() const { return "<Node | Tag = " + std::to_string(_tag) + ">"; }

// Tree ---------------------------------------------------------------------

// A node is never its own parent, nor the parent of one of its parents: the
// transforms walk up the parents and would never reach the top. A parent
// lists a child exactly when the child's link names it: a listed child that
// takes another parent, or none, first leaves the list (without cleanup, as
// removeFromParentAndCleanup(false) does).
void Node::setParent(Node* parent)
{
    if (parent == _parent)
        return;
    if (parent && isSelfOrAncestor(this, parent)) {
        log("Node::setParent - the parent is the node itself or one of its children");
        return;
    }
    // A parent that does not list the node is held by it: one that holds the
    // node through a list (a toggle's sub-items, a bone's displays) would
    // keep it and be kept by it. A node in a list leaves it first.
    const bool listed = _parent && !_parentHeld && _parent->listsChild(this);
    if (parent && !listed && !parent->listsChild(this) && holdsNode(parent, this)) {
        log("Node::setParent - the parent holds the node: refused");
        return;
    }
    if (isDetaching(this)) {
        log("Node::setParent - the node is leaving its parent: refused");
        return; // the removal under way unlinks it
    }
    RefPtr<Node> self(this); // the list may have held the last reference
    if (listed) {
        auto* owner = dynamic_cast<ProtectedNode*>(_parent);
        if (owner && owner->getProtectedChildren().contains(this))
            owner->removeProtectedChild(this, false);
        else
            _parent->removeChild(this, false);
        // A list the parent does not give up.
        if (_parent && !_parentHeld && _parent->listsChild(this)) {
            log("Node::setParent - the parent still lists the node: refused");
            return;
        }
        // The exit callbacks may have linked the node again.
        if (parent == _parent)
            return;
        if (parent && isSelfOrAncestor(this, parent)) {
            log("Node::setParent - the parent is the node itself or one of its children");
            return;
        }
        if (parent && !parent->listsChild(this) && holdsNode(parent, this)) {
            log("Node::setParent - the parent holds the node: refused");
            return;
        }
    }
    if (_parent != parent)
        drawOrderChanged(true);
    linkParent(parent, parent && !parent->listsChild(this));
}

void Node::linkWeak(Node*& field, Node* node)
{
    if (field == node)
        return;
    if (field) {
        std::vector<Node**>& fields = field->_weakFields;
        fields.erase(std::remove(fields.begin(), fields.end(), &field), fields.end());
    }
    field = node;
    if (node)
        node->_weakFields.push_back(&field);
}

bool Node::listsChild(const Node* child) const { return childIndex(child) >= 0; }

ssize_t Node::notedIndex(const Node* child) const
{
    const ssize_t place = child->_indexInParent;
    if (place < _placesGone)
        return -1;
    ssize_t index = place - _placesGone;
    if (_removedPlaces) {
        if (place >= _placesNumbered)
            return -1;
        index -= _removedPlaces->before(place);
    }
    return _children.at(index) == child ? index : -1;
}

ssize_t Node::childIndex(const Node* child) const
{
    const ssize_t noted = notedIndex(child);
    return noted >= 0 ? noted : _children.getIndex(const_cast<Node*>(child));
}

void Node::numberChildren()
{
    ssize_t index = 0;
    for (Node* child : _children)
        child->_indexInParent = index++;
    _placesNumbered = index;
    _placesGone = 0;
    _removedPlaces.reset();
}

void Node::eraseChildAt(ssize_t index, ssize_t place)
{
    ChildrenWalk::willChange(_children);
    _children.erase(index);
    const ssize_t size = _children.size();
    if (index == size && !_removedPlaces) {
        _placesNumbered = size + _placesGone; // the last one: nothing after it moved
        return;
    }
    if (index == 0 && place >= 0 && !_removedPlaces) {
        // The first one: every later place is one more gone. Numbered afresh
        // once the gone places outnumber the children.
        if (++_placesGone > size + 16)
            numberChildren();
        return;
    }
    if (place < 0) {
        numberChildren();
        return;
    }
    if (!_removedPlaces)
        _removedPlaces = std::make_unique<RemovedPlaces>(static_cast<size_t>(2 * _placesNumbered + 16));
    _removedPlaces->mark(place);
    // Numbered afresh once the removed places outnumber the children.
    if (_removedPlaces->count > size + 16)
        numberChildren();
}

bool holdsNode(const Node* holder, const Node* node)
{
    if (!holder || !node)
        return false;
    // Reached only through a node it lists or holds.
    if (holder != node && !holder->hasNodesHanging())
        return false;
    // Up the parents that list each node while no other holder is noted.
    const Node* up = node;
    for (; up; up = up->_parentHeld ? nullptr : up->_parent) {
        if (up == holder)
            return true;
        if (up->_holdings && !up->_holdings->holders.empty())
            break;
    }
    if (!up)
        return false;
    // Through every holder: links a script set may join, each node once.
    std::vector<const Node*> pending{up};
    std::unordered_set<const Node*> seen{up};
    const auto follow = [&](const Node* next) {
        if (next && seen.insert(next).second)
            pending.push_back(next);
    };
    while (!pending.empty()) {
        const Node* at = pending.back();
        pending.pop_back();
        if (at == holder)
            return true;
        if (!at->_parentHeld)
            follow(at->_parent);
        if (at->_holdings)
            for (const auto& entry : at->_holdings->holders)
                follow(entry.first);
    }
    return false;
}

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->_tag : INVALID_TAG); }

void Node::addChild(Node* child, int localZOrder, int tag)
{
    if (!child || child->_parent || holdsNode(child, this)) {
        log("Node::addChild - child is null, already added, the node itself or one that holds it");
        return;
    }
    child->setTag(tag);
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child || child->_parent || holdsNode(child, this)) {
        log("Node::addChild - child is null, already added, the node itself or one that holds it");
        return;
    }
    child->setName(name);
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int z)
{
    // The child's enter handlers may drop the last other holder of either.
    RefPtr<Node> self = keepAlive(this);
    RefPtr<Node> held(child);
    _transformUpdated = true;
    _reorderChildDirty = true;
    ChildrenWalk::willChange(_children);
    _children.pushBack(child);
    if (!_removedPlaces) {
        child->_indexInParent = _children.size() - 1 + _placesGone;
        _placesNumbered = _children.size() + _placesGone;
    } else if (_placesNumbered < static_cast<ssize_t>(_removedPlaces->tree.size())) {
        child->_indexInParent = _placesNumbered++;
    } else {
        numberChildren();
    }
    child->_setLocalZOrder(z);
    child->updateOrderOfArrival();
    child->setParent(this);
    if (child->_usingNormalizedPosition)
        child->updateNormalizedPosition();
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished)
            child->onEnterTransitionDidFinish();
    }
    if (_cascadeColorEnabled)
        child->updateDisplayedColor(_displayedColor);
    if (_cascadeOpacityEnabled)
        child->updateDisplayedOpacity(_displayedOpacity);
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : _children)
        if (child->_tag == tag)
            return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (Node* child : _children)
        if (child->_name == name)
            return child;
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const
{
    if (name.empty() || !callback)
        return;
    // std::regex matches by recursion, about one level a character: long
    // patterns and long names would exhaust the stack. A longer pattern is
    // refused, a longer name never matches.
    constexpr size_t kMaxPattern = 256, kMaxMatchedName = 1024;
    if (name.size() > kMaxPattern) {
        log("Node::enumerateChildren - name pattern of %zu characters refused (at most %zu)", name.size(),
            kMaxPattern);
        return;
    }
    const bool recursive = name.compare(0, 2, "//") == 0;
    std::regex pattern;
    try {
        pattern = std::regex(recursive ? name.substr(2) : name);
    } catch (const std::regex_error&) {
        log("Node::enumerateChildren - invalid name pattern: %s", name.c_str());
        return;
    }
    // The callback may remove nodes: each level walks a retained copy.
    RefPtr<Node> self(const_cast<Node*>(this));
    // Returns true once the callback asked to stop.
    std::function<bool(const Node*)> walk = [&](const Node* node) {
        for (Node* child : Vector<Node*>(node->_children)) {
            if (child->_parent != node)
                continue; // removed by the callback
            if (child->_name.size() <= kMaxMatchedName && std::regex_match(child->_name, pattern) && callback(child))
                return true;
            if (recursive && walk(child))
                return true;
        }
        return false;
    };
    walk(this);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parentHeld)
        setParent(nullptr); // a parent that does not list the node: only the link goes
    else if (_parent)
        _parent->removeChild(this, cleanup);
}

void Node::detachChild(Node* child, bool doCleanup)
{
    s_detaching.push_back(child);
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup)
        child->cleanup();
    s_detaching.erase(std::find(s_detaching.begin(), s_detaching.end(), child));
    // The list lets the child go: only the link goes here.
    if (child->_parent)
        child->drawOrderChanged(true);
    child->linkParent(nullptr, false);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (!child || childIndex(child) < 0)
        return;
    // A callback of the child's exit may remove the child again: the first
    // removal finishes it.
    if (isDetaching(child))
        return;
    // The exit callbacks may drop the last other reference to the child or
    // to this node (a handler that removes the parent).
    RefPtr<Node> self(this);
    RefPtr<Node> held(child);
    detachChild(child, cleanup);
    // The exit callbacks may have moved the child in the list.
    ssize_t index = notedIndex(child);
    const ssize_t place = index >= 0 ? child->_indexInParent : -1;
    if (index < 0)
        index = _children.getIndex(child);
    if (index < 0)
        return;
    eraseChildAt(index, place);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
    else
        log("Node::removeChildByTag(tag = %d): child not found", tag);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
    else
        log("Node::removeChildByName(name = %s): child not found", name.c_str());
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    RefPtr<Node> self(this);
    Vector<Node*> children(_children); // keeps them alive through their exit
    std::unordered_set<const Node*> detached;
    for (Node* child : children) {
        // One an exit callback removed (and perhaps placed elsewhere) is left.
        if (child->_parent != this || child->_parentHeld)
            continue;
        detachChild(child, cleanup);
        detached.insert(child);
    }
    // Children that the exit callbacks added stay, in their order; the
    // detached ones leave the list in one pass.
    ChildrenWalk::willChange(_children);
    const auto gone = std::stable_partition(_children.begin(), _children.end(),
                                            [&](const Node* child) { return detached.erase(child) == 0; });
    _children.erase(gone, _children.end());
    numberChildren();
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (!child || child->_parent != this)
        return;
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->_setLocalZOrder(localZOrder);
}

void Node::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    ChildrenWalk::willChange(_children);
    sortInDrawingOrder(_children);
    numberChildren();
    _reorderChildDirty = false;
}

void sortInDrawingOrder(Vector<Node*>& children)
{
    std::stable_sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
        if (a->getLocalZOrder() != b->getLocalZOrder())
            return a->getLocalZOrder() < b->getLocalZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
}

Scene* Node::getScene() const
{
    const Node* root = this;
    while (root->_parent)
        root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::setLocalZOrder(int localZOrder)
{
    if (_localZOrder == localZOrder)
        return;
    if (_parent)
        _parent->reorderChild(this, localZOrder);
    else
        _localZOrder = localZOrder;
}

void Node::updateOrderOfArrival()
{
    _orderOfArrival = ++s_globalOrderOfArrival;
    if (_parent) // a root's place is its own
        drawOrderChanged(true);
}

void Node::_setLocalZOrder(int z)
{
    if (_localZOrder != z && _parent)
        drawOrderChanged(true);
    _localZOrder = z;
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder != globalZOrder)
        drawOrderChanged(false);
    _globalZOrder = globalZOrder;
}

// Running state ------------------------------------------------------------

void Node::onEnter()
{
    if (!_running)
        ++s_attachedNodeCount;
    _running = true;
    _isTransitionFinished = false;
    resume();
    if (_onEnterCallback)
        _onEnterCallback();
    ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnter);
    for (Component* component : Vector<Component*>(_components))
        component->onEnter();
    if (_physicsComponent)
        _physicsComponent->onEnter();
    sortAllChildren();
    for (Node* child : Vector<Node*>(_children))
        child->onEnter();
}

void Node::onEnterTransitionDidFinish()
{
    _isTransitionFinished = true;
    if (_onEnterTransitionDidFinishCallback)
        _onEnterTransitionDidFinishCallback();
    ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnterTransitionDidFinish);
    for (Node* child : Vector<Node*>(_children))
        child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart()
{
    for (Node* child : Vector<Node*>(_children))
        child->onExitTransitionDidStart();
    if (_onExitTransitionDidStartCallback)
        _onExitTransitionDidStartCallback();
    ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExitTransitionDidStart);
}

void Node::onExit()
{
    for (Node* child : Vector<Node*>(_children))
        child->onExit();
    if (_running)
        --s_attachedNodeCount;
    pause();
    _running = false;
    if (_onExitCallback)
        _onExitCallback();
    ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExit);
    for (Component* component : Vector<Component*>(_components))
        component->onExit();
    if (_physicsComponent)
        _physicsComponent->onExit();
}

void Node::cleanup()
{
    RefPtr<Node> self(this); // a running action may be the last holder
    unscheduleAllCallbacks();
    stopAllActions();
    ScriptEngineManager::sendNodeEventToLua(this, kNodeOnCleanup);
    for (Node* child : Vector<Node*>(_children))
        child->cleanup();
}

// Scheduling ---------------------------------------------------------------

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
        return;
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
    _scheduler = scheduler;
}

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher)
        return;
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this);
    _eventDispatcher = dispatcher;
}

bool Node::isScheduled(const std::string& key) const { return _scheduler && _scheduler->isScheduled(key, this); }

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority)
{
    if (_scheduler)
        _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority)
{
    unscheduleUpdate();
    _updateScriptHandler = handler;
    scheduleUpdateWithPriority(priority);
}

void Node::unscheduleUpdate()
{
    if (_scheduler)
        _scheduler->unscheduleUpdate(this);
    releaseScriptHandler(_updateScriptHandler);
    _updateScriptHandler = 0;
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key)
{
    schedule(callback, 0.0f, CC_REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key)
{
    schedule(callback, interval, CC_REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat, float delay,
                    const std::string& key)
{
    if (_scheduler)
        _scheduler->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key)
{
    schedule(callback, 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key)
{
    if (_scheduler)
        _scheduler->unschedule(key, this);
}

void Node::unscheduleAllCallbacks()
{
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
}

void Node::resume()
{
    if (_scheduler)
        _scheduler->resumeTarget(this);
    if (_actionManager)
        _actionManager->resumeTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->resumeEventListenersForTarget(this);
}

void Node::pause()
{
    if (_scheduler)
        _scheduler->pauseTarget(this);
    if (_actionManager)
        _actionManager->pauseTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::update(float delta)
{
    RefPtr<Node> self(this); // the handler may remove this node
    if (_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            SchedulerScriptData data(_updateScriptHandler, delta);
            ScriptEvent event(ScriptEventKind::ScheduleEvent, &data);
            engine->dispatchScriptEvent(&event);
        }
    }
    for (Component* component : Vector<Component*>(_components))
        if (component->isEnabled())
            component->update(delta);
}

// Actions, shader program and physics body ------------------------------

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    RefPtr<Node> self(this); // a running action may be the last holder
    stopAllActions();
    _actionManager = actionManager;
}

Action* Node::runAction(Action* action)
{
    if (_actionManager && action)
        _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    if (_actionManager)
        _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    if (_actionManager)
        _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    if (_actionManager)
        _actionManager->removeAllActionsByTag(tag, this);
}

void Node::stopActionsByFlags(unsigned int flags)
{
    if (_actionManager)
        _actionManager->removeActionsByFlags(flags, this);
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const
{
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

ssize_t Node::getNumberOfRunningActionsByTag(int tag) const
{
    return _actionManager
               ? static_cast<ssize_t>(_actionManager->getNumberOfRunningActionsInTargetByTag(this, tag))
               : 0;
}

void Node::setGLProgram(GLProgram* program) { _glProgram = program; }

void Node::setGLProgramState(GLProgramState* state)
{
    if (state == _glProgramState)
        return;
    unbindProgramState();
    _glProgramState = state;
}

void Node::unbindProgramState()
{
    if (_glProgramState && _glProgramState->getNodeBinding() == this)
        _glProgramState->setNodeBinding(nullptr);
}

// Defined with the node: the state cannot tell which nodes hold it.
void GLProgramState::setNodeBinding(Node* node)
{
    if (node && node->getGLProgramState() != this) {
        log("GLProgramState::setNodeBinding - the node does not hold the state: refused");
        return;
    }
    _nodeBinding = node;
}

// Components ---------------------------------------------------------------

Component* Node::getComponent(const std::string& name)
{
    for (Component* component : _components)
        if (component->getName() == name)
            return component;
    return nullptr;
}

bool Node::addComponent(Component* component)
{
    if (!component || component->getOwner() || component->_holder)
        return false;
    if (!component->getName().empty() && getComponent(component->getName()))
        return false;
    RefPtr<Node> self = keepAlive(this); // the component's callbacks may remove this node
    _components.pushBack(component);
    component->_holder = this;
    component->setOwner(this);
    component->onAdd();
    // Components are updated through the node's per-frame update.
    scheduleUpdate();
    if (_running)
        component->onEnter();
    return true;
}

bool Node::removeComponent(const std::string& name) { return removeComponent(getComponent(name)); }

bool Node::removeComponent(Component* component)
{
    if (!component || !_components.contains(component))
        return false;
    // The component's callbacks may drop the last holder of either.
    RefPtr<Node> self = keepAlive(this);
    RefPtr<Component> held(component);
    if (_running)
        component->onExit();
    component->onRemove();
    if (component->_holder == this) {
        component->_holder = nullptr;
        component->setOwner(nullptr);
    }
    _components.eraseObject(component);
    return true;
}

void Node::removeAllComponents()
{
    RefPtr<Node> self = keepAlive(this);
    while (!_components.empty())
        removeComponent(_components.back());
}

// Colour and opacity -------------------------------------------------------

GLubyte Node::parentDisplayedOpacity() const
{
    return _parent && _parent->_cascadeOpacityEnabled ? _parent->_displayedOpacity : 255;
}

Color3B Node::parentDisplayedColor() const
{
    return _parent && _parent->_cascadeColorEnabled ? _parent->_displayedColor : Color3B::WHITE;
}

void Node::setOpacity(GLubyte opacity)
{
    _realOpacity = opacity;
    updateDisplayedOpacity(parentDisplayedOpacity());
}

void Node::updateDisplayedOpacity(GLubyte parentOpacity)
{
    _displayedOpacity = static_cast<GLubyte>(_realOpacity * parentOpacity / 255);
    if (_cascadeOpacityEnabled)
        for (Node* child : _children)
            child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled)
{
    if (_cascadeOpacityEnabled == enabled)
        return;
    _cascadeOpacityEnabled = enabled;
    updateDisplayedOpacity(parentDisplayedOpacity());
    if (!enabled)
        for (Node* child : _children)
            child->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color)
{
    _realColor = color;
    updateDisplayedColor(parentDisplayedColor());
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<GLubyte>(_realColor.r * parentColor.r / 255);
    _displayedColor.g = static_cast<GLubyte>(_realColor.g * parentColor.g / 255);
    _displayedColor.b = static_cast<GLubyte>(_realColor.b * parentColor.b / 255);
    if (_cascadeColorEnabled)
        for (Node* child : _children)
            child->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeColorEnabled(bool enabled)
{
    if (_cascadeColorEnabled == enabled)
        return;
    _cascadeColorEnabled = enabled;
    updateDisplayedColor(parentDisplayedColor());
    if (!enabled)
        for (Node* child : _children)
            child->updateDisplayedColor(Color3B::WHITE);
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren)
        for (Node* child : _children)
            child->setCameraMask(mask, applyChildren);
}

} // namespace cc
