#include "deprecated/String.h"

namespace cc {

__String* __String::create(const std::string& text)
{
    auto* object = new __String(text);
    object->autorelease();
    return object;
}

bool __String::isEqual(const Ref* object) const
{
    auto* other = dynamic_cast<const __String*>(object);
    return other && other->_string == _string;
}

__String* __String::clone() const { return __String::create(_string); }

} // namespace cc
