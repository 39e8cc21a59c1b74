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

void Component::update(float /*delta*/) {}

bool Component::serialize(void* /*r*/) { return false; }

void Component::onEnter() {}

void Component::onExit() {}

void Component::onAdd() {}

void Component::onRemove() {}

} // namespace cc
