// The action manager of the engine stand-in (see ActionManager.h).
#include "actions/ActionManager.h"

#include <algorithm>

namespace cc {

ActionManager::~ActionManager()
{
    removeAllActions();
}

ActionManager::Entry* ActionManager::find(const Node* target)
{
    for (auto& entry : _targets)
        if (entry.target == target)
            return &entry;
    return nullptr;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const
{
    return const_cast<ActionManager*>(this)->find(target);
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    Entry* entry = find(target);
    if (!entry) {
        _targets.push_back({target, {}, paused});
        entry = &_targets.back();
    }
    if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end())
        return;
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

template <class Pred>
void ActionManager::removeIf(Node* target, Pred pred, bool firstOnly)
{
    Entry* entry = find(target);
    if (!entry)
        return;
    auto& actions = entry->actions;
    for (size_t i = 0; i < actions.size();) {
        if (pred(actions[i])) {
            Action* action = actions[i];
            actions.erase(actions.begin() + i);
            action->release();
            if (firstOnly)
                break;
        } else {
            ++i;
        }
    }
    if (actions.empty())
        _targets.erase(_targets.begin() + (entry - _targets.data()));
}

void ActionManager::removeAllActions()
{
    auto targets = std::move(_targets);
    _targets.clear();
    for (auto& entry : targets)
        for (Action* action : entry.actions)
            action->release();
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
    for (const auto& entry : _targets)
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

void ActionManager::update(float dt)
{
    // Actions may add or remove actions while they step: step a retained
    // snapshot and skip what was removed meanwhile.
    std::vector<Action*> running;
    for (const auto& entry : _targets)
        if (!entry.paused)
            for (Action* action : entry.actions) {
                action->retain();
                running.push_back(action);
            }
    for (Action* action : running) {
        Entry* entry = find(action->getOriginalTarget());
        const bool managed = entry && std::find(entry->actions.begin(), entry->actions.end(), action)
                                          != entry->actions.end();
        if (managed) {
            action->step(dt);
            if (action->isDone()) {
                action->stop();
                removeAction(action);
            }
        }
        action->release();
    }
}

} // namespace cc
