// The action manager of the engine stand-in (see ActionManager.h).
#include "2d/ActionManager.h"

#include "2d/Node.h"

#include <algorithm>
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
        _order.push_back(entry);
        entry->target = target;
        entry->paused = paused;
        target->retain();
        _index[target] = entry;
    }
    if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end())
        return;
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

// Removes one action; the action stepping now stays alive until its step
// returns.
void ActionManager::removeAt(Entry* entry, size_t index)
{
    Action* action = entry->actions[index];
    if (action == entry->current && !entry->currentRemoved) {
        entry->currentRemoved = true;
        action->retain();
    }
    entry->actions.erase(entry->actions.begin() + static_cast<std::ptrdiff_t>(index));
    if (entry == _updating && static_cast<std::ptrdiff_t>(index) <= entry->index)
        --entry->index;
    action->release();
}

void ActionManager::dropIfEmpty(Entry* entry)
{
    if (!entry->actions.empty() || entry->dropped)
        return;
    _index.erase(entry->target);
    entry->dropped = true;
    ++_dropped;
    if (_inUpdate)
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
        _order.push_back(&entry);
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

// Many targets each step a few actions: fetching the objects of the entries
// ahead hides most of the memory latency of walking them. Each distance
// reads only what the farther one fetched: the entry, then its target and
// its list, then the list's first action. Inlined by force: a call that
// the compiler inlines by its own choice is found free of effects and
// dropped, prefetches and all.
__attribute__((always_inline)) inline void ActionManager::prefetchAhead(size_t i) const
{
    constexpr size_t kEntry = 12, kList = 6, kAction = 3;
    const size_t count = _order.size();
    // Away from the end all three distances are in range: one test.
    const bool all = i + kEntry < count;
    if (all || i + kEntry < count)
        __builtin_prefetch(_order[i + kEntry]);
    if (all || i + kList < count) {
        const Entry* entry = _order[i + kList];
        __builtin_prefetch(entry->target);
        __builtin_prefetch(entry->actions.data());
    }
    if (all || i + kAction < count) {
        const Entry* entry = _order[i + kAction];
        if (!entry->actions.empty()) {
            // An action spans two lines: its step reads both.
            const char* action = reinterpret_cast<const char*>(entry->actions.front());
            __builtin_prefetch(action);
            __builtin_prefetch(action + 64);
        }
    }
}

void ActionManager::update(float dt)
{
    const bool nested = _inUpdate;
    _inUpdate = true;
    Entry* outer = _updating;
    // Entries added while updating are appended and run in this update too;
    // none moves or goes away before the update ends.
    for (size_t i = 0; i < _order.size(); ++i) {
        Entry* entry = _order[i];
        prefetchAhead(i);
        if (entry->dropped || entry->paused)
            continue;
        _updating = entry;
        for (entry->index = 0; entry->index < static_cast<std::ptrdiff_t>(entry->actions.size()); ++entry->index) {
            Action* action = entry->actions[static_cast<size_t>(entry->index)];
            entry->current = action;
            entry->currentRemoved = false;
            const bool done = action->advance(dt);
            entry->current = nullptr;
            if (entry->currentRemoved) {
                action->release();
            } else if (done) {
                action->stop();
                auto& actions = entry->actions;
                auto it = std::find(actions.begin(), actions.end(), action);
                if (it != actions.end())
                    removeAt(entry, static_cast<size_t>(it - actions.begin()));
            }
        }
        _updating = outer;
        if (entry->actions.empty())
            dropIfEmpty(entry);
    }
    _inUpdate = nested;
    if (!nested && _dropped > 0)
        compact();
}

} // namespace cc
