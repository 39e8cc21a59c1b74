/*
 * Looks up a group's properties by key and its objects by name, handing back copies, so changing a
 * result leaves the group as it was.
 */
#include "tilemaps/TMXObjectGroup.h"

namespace cc {

Value TMXObjectGroup::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const
{
    for (const Value& object : _objects) {
        // Entries that hold no map are passed over.
        if (object.getType() != Value::Type::MAP)
            continue;
        const ValueMap& attributes = object.asValueMap();
        auto name = attributes.find("name");
        if (name != attributes.end() && name->second.asString() == objectName)
            return attributes;
    }
    return ValueMap();
}

} // namespace cc
