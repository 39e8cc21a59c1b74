// A behaviour attached to a node: named, owned by at most one node, enabled
// or not, told when its owner enters or leaves the scene and updated every
// frame while the owner's update runs.
#pragma once

#include <string>

#include "base/Ref.h"

namespace cc {

class Node;

class Component : public Ref {
public:
    static Component* create();

    Component() = default;
    ~Component() override = default;

    virtual bool init();
    bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    // The owner holds its components: a node that does not hold this one, or
    // null while a node holds it, is refused (logged), so the link never
    // outlives the node and never hides it.
    virtual void setOwner(Node* owner);

    virtual void update(float delta);
    virtual bool serialize(void* r);
    virtual void onEnter();
    virtual void onExit();
    virtual void onAdd();
    virtual void onRemove();

protected:
    // False, logged, for anything but the node holding the component (null
    // when none does).
    bool acceptsOwner(const Node* owner) const;

    Node* _owner = nullptr;
    // The node that holds the component (its list or its physics body), set
    // by that node before it names itself the owner.
    Node* _holder = nullptr;
    std::string _name;
    bool _enabled = true;

    friend class Node;
};

} // namespace cc
