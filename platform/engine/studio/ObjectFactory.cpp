#include "studio/ObjectFactory.h"

namespace cc {

namespace {
ObjectFactory* s_factory = nullptr;
}

ObjectFactory* ObjectFactory::getInstance()
{
    if (!s_factory)
        s_factory = new ObjectFactory();
    return s_factory;
}

void ObjectFactory::destroyInstance()
{
    delete s_factory;
    s_factory = nullptr;
}

void ObjectFactory::registerType(const TInfo& type) { _types[type.className] = type; }

Ref* ObjectFactory::createObject(const std::string& className)
{
    auto found = _types.find(className);
    if (found == _types.end() || !found->second.instanceFunction)
        return nullptr;
    // A copy: the function may register types itself.
    const Instance make = found->second.instanceFunction;
    return make();
}

} // namespace cc
