// Stand-in of the engine's action manager: runs the actions of each target
// node once per update. Real: per-target lists in insertion order, retained
// actions, pause and resume by target, removal by action, tag and flags,
// removal of finished actions. Simplified: no hash of targets (a vector
// searched linearly, enough for test scenes).
#pragma once

#include "actions/Action.h"

#include <vector>

namespace cc {

class Node;

class ActionManager : public Ref {
public:
    ~ActionManager() override;

    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeActionsByFlags(unsigned int flags, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const;
    ssize_t getNumberOfRunningActions() const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Steps every action of every unpaused target; finished actions stop and
    // are dropped.
    void update(float dt);

private:
    struct Entry {
        Node* target;
        std::vector<Action*> actions;
        bool paused;
    };
    Entry* find(const Node* target);
    const Entry* find(const Node* target) const;
    template <class Pred>
    void removeIf(Node* target, Pred pred, bool firstOnly);

    std::vector<Entry> _targets;
};

} // namespace cc
