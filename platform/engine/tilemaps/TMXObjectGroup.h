// An object group of a TMX tile map: its name, offset, properties and the
// attribute tables of its objects. Real: lookups by name as the map reader
// fills them.
#pragma once

#include <string>

#include "base/Field.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "math/Vec2.h"

namespace cc {

class TMXObjectGroup : public Ref {
public:
    CC_FIELD_REF(std::string, _groupName, GroupName, {})
    CC_FIELD_REF(Vec2, _positionOffset, PositionOffset, {})

    // The property of that name; the null value when there is none.
    Value getProperty(const std::string& propertyName) const;
    // The first object whose "name" attribute is objectName; empty when none.
    ValueMap getObject(const std::string& objectName) const;

    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    ValueMap _properties;
    ValueVector _objects;
};

} // namespace cc
