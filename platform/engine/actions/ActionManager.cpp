// The action manager of the engine stand-in (see ActionManager.h).
#include "actions/ActionManager.h"

#include "2d/Node.h"

#include <algorithm>

namespace cc {

ActionManager::ActionManager() = default;

// Goes through the normal removal path so that each retain addAction took, on actions and on
// targets, is given back.
ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Entry* ActionManager::find(const Node* target) const
{
    auto it = _index.find(target);
    return it == _index.end() ? nullptr : it->second;
}

// The first action for a target creates its entry, and `paused` counts only then: adding to a
// known target leaves its pause state as it is. A null argument, or an action already listed for
// this target, changes nothing.
void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    Entry* entry = find(target);
    if (!entry) {
        // Each entry has its own allocation, so the pointers kept in _index and _updating stay
        // valid when the vector grows in the middle of an update.
        _entries.push_back(std::make_unique<Entry>());
        entry = _entries.back().get();
        entry->target = target;
        entry->paused = paused;
        // One retain for the entry, however many actions it gets; dropIfEmpty gives it back.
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
    // An action can remove itself from inside its own step. The extra retain keeps it alive until
    // step returns, and update then releases it; the flag makes sure the retain is taken once.
    if (action == entry->current && !entry->currentRemoved) {
        entry->currentRemoved = true;
        action->retain();
    }
    entry->actions.erase(entry->actions.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps update's loop in place. Removing index 1 while index 2 is stepping moves the index to
    // 1, and the loop's increment then lands on 2, the action that was at 3. Removing the first
    // action while it steps gives -1, hence the signed type.
    if (entry == _updating && static_cast<std::ptrdiff_t>(index) <= entry->index)
        --entry->index;
    // This may destroy the action, so it comes after the list has let go of it.
    action->release();
}

void ActionManager::dropIfEmpty(Entry* entry)
{
    // A null target marks an entry that was already dropped, so the target is released only once.
    if (!entry->actions.empty() || !entry->target)
        return;
    Node* target = entry->target;
    _index.erase(target);
    entry->target = nullptr;
    // update walks _entries by position. Erasing here would shift the entries behind this one, so
    // during an update the entry is only marked by its null target and left for compact.
    if (_inUpdate) {
        _needsCompact = true;
    } else {
        auto it = std::find_if(_entries.begin(), _entries.end(), [entry](const auto& e) { return e.get() == entry; });
        if (it != _entries.end())
            _entries.erase(it);
    }
    // This may destroy the node, so neither the index nor the entry refers to it any more.
    target->release();
}

void ActionManager::compact()
{
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [](const auto& e) { return !e->target; }),
                   _entries.end());
    _needsCompact = false;
}

template <class Pred>
void ActionManager::removeIf(Node* target, Pred pred, bool firstOnly)
{
    Entry* entry = find(target);
    if (!entry)
        return;
    // The index moves on only when nothing was removed, because removeAt shifts the next action
    // into the same slot.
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
    // The targets are copied first, since removing a target's actions can erase its entry from the
    // vector being walked.
    std::vector<Node*> targets;
    for (const auto& entry : _entries)
        if (entry->target)
            targets.push_back(entry->target);
    for (Node* target : targets)
        removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    removeIf(target, [](Action*) { return true; }, false);
}

void ActionManager::removeAction(Action* action)
{
    // The action's own original target leads to the entry, so no other entry is searched. One
    // match is enough, as addAction refuses duplicates.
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
    // Dropped entries that wait for compact have empty lists and add nothing.
    ssize_t count = 0;
    for (const auto& entry : _entries)
        count += static_cast<ssize_t>(entry->actions.size());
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

// Returns only the targets this call paused. Handing the result to resumeTargets therefore leaves
// targets that were paused before still paused.
Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (const auto& entry : _entries)
        if (entry->target && !entry->paused) {
            entry->paused = true;
            paused.pushBack(entry->target);
        }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets)
{
    for (Node* target : targets)
        resumeTarget(target);
}

void ActionManager::update(float dt)
{
    // A step may call update again. The inner call restores both saved values, so the outer one
    // goes on with its own entry and still counts as updating.
    const bool nested = _inUpdate;
    _inUpdate = true;
    Entry* outer = _updating;
    // Entries added while updating are appended and run in this update too.
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry* entry = _entries[i].get();
        if (!entry->target || entry->paused)
            continue;
        // The entry and its target stay alive while its actions step.
        Node* target = entry->target;
        target->retain();
        _updating = entry;
        // The size is read again on each pass, so an action added to this target by a step runs in
        // the same update. The pause flag was read before the loop, so pausing a target from its
        // own action takes hold at the next update.
        for (entry->index = 0; entry->index < static_cast<std::ptrdiff_t>(entry->actions.size()); ++entry->index) {
            Action* action = entry->actions[static_cast<size_t>(entry->index)];
            entry->current = action;
            entry->currentRemoved = false;
            action->step(dt);
            entry->current = nullptr;
            // The action was removed during its step: this gives back the retain from removeAt,
            // after which the action may be gone and must not be asked isDone.
            if (entry->currentRemoved) {
                action->release();
            } else if (action->isDone()) {
                action->stop();
                auto& actions = entry->actions;
                // stop can change the list, so the position is looked up again instead of taken
                // from the index.
                auto it = std::find(actions.begin(), actions.end(), action);
                if (it != actions.end())
                    removeAt(entry, static_cast<size_t>(it - actions.begin()));
            }
            // A removal during the step emptied and dropped the entry.
            if (!entry->target)
                break;
        }
        _updating = outer;
        dropIfEmpty(entry);
        target->release();
    }
    _inUpdate = nested;
    // Only the outermost update compacts, since the outer loops still hold positions in _entries.
    if (!nested && _needsCompact)
        compact();
}

} // namespace cc
