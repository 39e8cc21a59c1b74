// The object factory of the studio loaders: engine objects made by class
// name. A loader asks it for the node types it does not know itself, so a
// script's own widget classes (registered through custom GUI readers) load
// like built-in ones.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace cc {

class Ref;

class ObjectFactory {
public:
    using Instance = std::function<Ref*()>;

    // A type record: the class name and the function that makes an object.
    struct TInfo {
        TInfo() = default;
        TInfo(const std::string& type, Instance function) : className(type), instanceFunction(std::move(function)) {}
        std::string className;
        Instance instanceFunction;
    };

    static ObjectFactory* getInstance();
    static void destroyInstance();

    // A record for a name already registered replaces it.
    void registerType(const TInfo& type);
    // The object of that class; null for an unknown class or when its
    // function gives none.
    Ref* createObject(const std::string& className);
    bool isRegistered(const std::string& className) const { return _types.count(className) != 0; }
    void removeAll() { _types.clear(); }

private:
    ObjectFactory() = default;
    std::map<std::string, TInfo> _types;
};

} // namespace cc
