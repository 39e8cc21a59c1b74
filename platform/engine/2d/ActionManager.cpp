// The action manager of the engine stand-in (see ActionManager.h).
#include "2d/ActionManager.h"

#include "2d/Node.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace cc {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Entry* ActionManager::find(const Node* target) const
{
    auto it = _index.find(target);
    return it == _index.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    Entry* entry = find(target);
    if (!entry) {
        _entries.emplace_back();
        entry = &_entries.back();
        entry->slot = _order.size();
        _order.push_back({entry, nullptr});
        entry->target = target;
        entry->paused = paused;
        target->retain();
        _index[target] = entry;
    }
    if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end())
        return;
    action->retain();
    entry->actions.push_back(action);
    noteFirst(entry);
    touch(entry);
    action->startWithTarget(target);
}

void ActionManager::noteFirst(Entry* entry)
{
    _order[entry->slot].first = entry->actions.empty() ? nullptr : entry->actions.front();
}

void ActionManager::touch(const Entry* entry)
{
    for (Walk* walk = _walk; walk; walk = walk->outer)
        if (walk->entry == entry)
            walk->touched = true;
}

// Removes one action; the action stepping now stays alive until its step
// returns.
void ActionManager::removeAt(Entry* entry, size_t index)
{
    Action* action = entry->actions[index];
    for (Walk* walk = _walk; walk; walk = walk->outer) {
        if (walk->entry != entry)
            continue;
        if (action == walk->current && !walk->currentRemoved) {
            walk->currentRemoved = true;
            action->retain();
        }
        if (static_cast<std::ptrdiff_t>(index) <= walk->index)
            --walk->index;
        walk->touched = true;
    }
    entry->actions.erase(entry->actions.begin() + static_cast<std::ptrdiff_t>(index));
    noteFirst(entry);
    action->release();
}

void ActionManager::dropIfEmpty(Entry* entry)
{
    if (!entry->actions.empty() || entry->dropped)
        return;
    _index.erase(entry->target);
    entry->dropped = true;
    ++_dropped;
    if (_walk)
        return; // the target stays until the update has passed
    Node* target = std::exchange(entry->target, nullptr);
    if (_dropped * 2 > _entries.size())
        compact();
    target->release();
}

void ActionManager::compact()
{
    // Entries move: the index is rebuilt.
    std::vector<Node*> released;
    std::deque<Entry> kept;
    for (Entry& entry : _entries) {
        if (!entry.dropped)
            kept.push_back(std::move(entry));
        else if (entry.target)
            released.push_back(entry.target);
    }
    _entries.swap(kept);
    _index.clear();
    _order.clear();
    for (Entry& entry : _entries) {
        _index[entry.target] = &entry;
        entry.slot = _order.size();
        _order.push_back({&entry, entry.actions.empty() ? nullptr : entry.actions.front()});
    }
    _dropped = 0;
    for (Node* target : released)
        target->release();
}

template <class Pred>
void ActionManager::removeIf(Node* target, Pred pred, bool firstOnly)
{
    Entry* entry = find(target);
    if (!entry)
        return;
    for (size_t i = 0; i < entry->actions.size();) {
        if (pred(entry->actions[i])) {
            removeAt(entry, i);
            if (firstOnly)
                break;
        } else {
            ++i;
        }
    }
    dropIfEmpty(entry);
}

void ActionManager::removeAllActions()
{
    std::vector<Node*> targets;
    for (const auto& entry : _entries)
        if (entry.target && !entry.dropped)
            targets.push_back(entry.target);
    for (Node* target : targets)
        removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    removeIf(target, [](Action*) { return true; }, false);
}

void ActionManager::removeAction(Action* action)
{
    if (action)
        removeIf(action->getOriginalTarget(), [action](Action* a) { return a == action; }, true);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    removeIf(target, [tag](Action* a) { return a->getTag() == tag; }, true);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    removeIf(target, [tag](Action* a) { return a->getTag() == tag; }, false);
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target)
{
    if (flags != 0)
        removeIf(target, [flags](Action* a) { return (a->getFlags() & flags) != 0; }, false);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    if (const Entry* entry = find(target))
        for (Action* action : entry->actions)
            if (action->getTag() == tag)
                return action;
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const Entry* entry = find(target);
    return entry ? static_cast<ssize_t>(entry->actions.size()) : 0;
}

size_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const
{
    const Entry* entry = find(target);
    if (!entry)
        return 0;
    return static_cast<size_t>(std::count_if(entry->actions.begin(), entry->actions.end(),
                                             [tag](Action* a) { return a->getTag() == tag; }));
}

ssize_t ActionManager::getNumberOfRunningActions() const
{
    ssize_t count = 0;
    for (const auto& entry : _entries)
        count += static_cast<ssize_t>(entry.actions.size());
    return count;
}

void ActionManager::pauseTarget(Node* target)
{
    if (Entry* entry = find(target))
        entry->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (Entry* entry = find(target))
        entry->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (auto& entry : _entries)
        if (entry.target && !entry.dropped && !entry.paused) {
            entry.paused = true;
            paused.pushBack(entry.target);
        }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets)
{
    for (Node* target : targets)
        resumeTarget(target);
}

namespace {

// Fetches the first and the last line of the first `bytes` (at most 128)
// of an object: where its type and its hot fields sit. The object may be
// null: fetching it is harmless, so the last line's address is a number.
__attribute__((always_inline)) inline void fetchHead(const void* object, size_t bytes)
{
    const auto start = reinterpret_cast<std::uintptr_t>(object);
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const void*>(start + bytes - 1));
}

} // namespace

// Many targets each step a few actions: fetching the objects of the entries
// ahead hides most of the memory latency of walking them. Each distance
// reads only what the farther one fetched: the entry, then its target; the
// first action (named in the walk order), then the action it runs inside
// itself. A step reads the head of each object (type, flags, position,
// clock), its first 112 bytes. Inlined by force: a call that the compiler
// inlines by its own choice is found free of effects and dropped,
// prefetches and all.
__attribute__((always_inline)) inline void ActionManager::prefetchAhead(size_t i) const
{
    constexpr size_t kEntry = 12, kTarget = 6, kAction = 4, kInner = 2, kHead = 112;
    const size_t count = _order.size();
    // Away from the end all distances are in range: one test.
    const bool all = i + kEntry < count;
    if (all)
        fetchHead(_order[i + kEntry].entry, sizeof(Entry));
    if (all || i + kTarget < count)
        fetchHead(_order[i + kTarget].entry->target, kHead);
    if (all || i + kAction < count) {
        if (const Action* action = _order[i + kAction].first)
            fetchHead(action, kHead);
    }
    if (all || i + kInner < count) {
        if (const Action* action = _order[i + kInner].first)
            if (const Action* inner = action->getRunningInner())
                fetchHead(inner, kHead);
    }
}

// The step's own return: what the step did to the entry is in the walk.
__attribute__((noinline)) std::ptrdiff_t ActionManager::afterStep(Walk& walk, Action* action, bool done)
{
    walk.touched = false;
    walk.current = nullptr;
    if (walk.currentRemoved) {
        action->release();
    } else if (done) {
        action->stop();
        auto& actions = walk.entry->actions;
        auto it = std::find(actions.begin(), actions.end(), action);
        if (it != actions.end())
            removeAt(walk.entry, static_cast<size_t>(it - actions.begin()));
    }
    return walk.index + 1;
}

// Steps one action of the walk's entry at the index; returns the index of
// the next one.
__attribute__((always_inline)) inline std::ptrdiff_t ActionManager::stepAt(Walk& walk, Action* action,
                                                                          std::ptrdiff_t index, float dt)
{
    walk.index = index;
    walk.current = action;
    walk.currentRemoved = false;
    const bool done = action->advance(dt);
    if (__builtin_expect(!walk.touched && !done, 1))
        return index + 1;
    return afterStep(walk, action, done);
}

// Returns whether the entry is left without actions.
__attribute__((always_inline)) inline bool ActionManager::updateEntry(Walk& walk, Action* first, float dt)
{
    // The first action is named by the walk order; the list is read only
    // when there are more. The index and the action go to the walk before
    // each step for the removals a step may make; the list's length is read
    // after each step, as a step may add or remove actions.
    const Entry* entry = walk.entry;
    if (!first)
        return true;
    std::ptrdiff_t index = stepAt(walk, first, 0, dt);
    for (;;) {
        const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(entry->actions.size());
        if (index >= count)
            return count == 0;
        index = stepAt(walk, entry->actions[static_cast<size_t>(index)], index, dt);
    }
}

void ActionManager::update(float dt)
{
    // Puts the manager's state back when the walk ends, a throwing step
    // included.
    struct Scope {
        ActionManager* manager;
        Walk walk;
        bool nested;
        explicit Scope(ActionManager* owner) : manager(owner), nested(owner->_walk != nullptr)
        {
            walk.outer = owner->_walk;
            owner->_walk = &walk;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope()
        {
            manager->_walk = walk.outer;
        }
    };
    bool nested;
    {
        Scope scope(this);
        nested = scope.nested;
        Walk& walk = scope.walk;
        // Entries added while updating are appended and run in this update
        // too; none moves or goes away before the update ends.
        for (size_t i = 0; i < _order.size(); ++i) {
            const Slot slot = _order[i];
            Entry* entry = slot.entry;
            prefetchAhead(i);
            if (entry->dropped || entry->paused)
                continue;
            walk.entry = entry;
            const bool empty = updateEntry(walk, slot.first, dt);
            if (empty)
                dropIfEmpty(entry);
        }
    }
    if (!nested && _dropped > 0)
        compact();
}

} // namespace cc
