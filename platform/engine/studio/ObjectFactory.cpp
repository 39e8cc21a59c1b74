#include "studio/ObjectFactory.h"

#include "studio/StudioComponents.h"

namespace cc {

namespace {
ObjectFactory* s_factory = nullptr;
}

// The studio components are known from the start, so scene files can name them.
ObjectFactory* ObjectFactory::getInstance()
{
    if (!s_factory) {
        s_factory = new ObjectFactory();
        s_factory->registerType(TInfo("ComAttribute", &ccs::ComAttribute::createInstance));
        s_factory->registerType(TInfo("ComAudio", &ccs::ComAudio::createInstance));
        s_factory->registerType(TInfo("ComController", &ccs::ComController::createInstance));
        s_factory->registerType(TInfo("ComExtensionData", &ccs::ComExtensionData::createInstance));
        s_factory->registerType(TInfo("ComRender", &ccs::ComRender::createInstance));
    }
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
