// Stand-in of the engine's action manager: runs the actions of each target
// node once per update. Per-target lists in insertion order (targets in the
// order they got their first action), retained actions and targets, pause
// and resume by target, removal by action, tag and flags, finished actions
// stopped and dropped. Actions may add and remove actions, their own
// included, while they step.
#pragma once

#include "2d/Action.h"
#include "base/Vector.h"

#include <cstddef>
#include <deque>
#include <unordered_map>
#include <vector>

namespace cc {

class Node;

class ActionManager : public Ref {
public:
    ActionManager();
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
    // Pauses every target and returns those that were running.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targets);
    // Steps every action of every unpaused target; finished actions stop and
    // are dropped.
    void update(float dt);

private:
    struct Entry {
        Node* target = nullptr; // retained while the entry lives
        std::vector<Action*> actions; // retained
        size_t slot = 0; // its place in the walk order
        bool paused = false;
        // Emptied during an update, dropped after it.
        bool dropped = false;
    };
    // An update's walk through the actions of one entry, kept on the
    // update's stack (not in the entry: a step writes nothing there); an
    // update run from inside a step adds its own walk.
    struct Walk {
        Entry* entry = nullptr;
        // The action stepping now and its index; a removal at or before
        // the index moves the index back by one.
        Action* current = nullptr;
        std::ptrdiff_t index = 0;
        bool currentRemoved = false;
        // Set by whatever changes the entry's list, the index or the flag
        // above: a step that leaves it clear left all three as they were,
        // and the walk goes on from what it holds in hand.
        bool touched = false;
        // The walk of the update this one runs inside.
        Walk* outer = nullptr;
    };
    // An entry with the first of its actions: a walk reaches the action
    // without reading the entry first.
    struct Slot {
        Entry* entry;
        Action* first;
    };
    Entry* find(const Node* target) const;
    // Keeps the entry's slot naming its first action.
    void noteFirst(Entry* entry);
    void removeAt(Entry* entry, size_t index);
    // Marks an entry without actions dropped; outside an update its target
    // is released at once, else when the update has passed.
    void dropIfEmpty(Entry* entry);
    // Removes the dropped entries.
    void compact();
    void prefetchAhead(size_t index) const;
    // Marks the walks of the entry touched.
    void touch(const Entry* entry);
    // Steps the actions of the walk's entry, the first one given; true when
    // none is left.
    bool updateEntry(Walk& walk, Action* first, float dt);
    // Steps the action at the index; returns the index of the next one.
    std::ptrdiff_t stepAt(Walk& walk, Action* action, std::ptrdiff_t index, float dt);
    // After a step that touched the entry, or that finished its action:
    // releases a removed action, stops and drops a finished one, and
    // returns the index of the next action.
    std::ptrdiff_t afterStep(Walk& walk, Action* action, bool done);
    template <class Pred>
    void removeIf(Node* target, Pred pred, bool firstOnly);

    // Entries stay in place while the manager updates; emptied ones are
    // removed after it, or once they are half of all outside updates.
    std::deque<Entry> _entries;
    // The entries in order, for cheap walks by index.
    std::vector<Slot> _order;
    std::unordered_map<const Node*, Entry*> _index;
    // The walk of the innermost update running, if any (none outside an
    // update).
    Walk* _walk = nullptr;
    size_t _dropped = 0;
};

} // namespace cc
