/*
 * Supplies a component whose hooks do nothing until a subclass overrides them. setOwner changes
 * the link only when acceptsOwner finds the new owner equal to _holder, so a node must update
 * _holder first, both when attaching and when clearing the owner with null.
 */
#include "base/Component.h"

namespace cc {

Component* Component::create()
{
    auto* component = new Component();
    component->init();
    component->autorelease();
    return component;
}

bool Component::init() { return true; }

bool Component::acceptsOwner(const Node* owner) const
{
    if (owner == _holder)
        return true;
    log(owner ? "Component::setOwner - the node does not hold the component: refused"
              : "Component::setOwner - a node holds the component: refused");
    return false;
}

void Component::setOwner(Node* owner)
{
    if (acceptsOwner(owner))
        _owner = owner;
}

void Component::update(float /*delta*/) {}

bool Component::serialize(void* /*r*/) { return false; }

void Component::onEnter() {}

void Component::onExit() {}

void Component::onAdd() {}

void Component::onRemove() {}

} // namespace cc
