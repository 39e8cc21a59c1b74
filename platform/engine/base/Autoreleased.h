// The tail of every create function: the object autoreleased when its init
// succeeded, else released and null.
#pragma once

namespace cc {

template <class T>
T* autoreleasedIf(T* object, bool initialised)
{
    if (!initialised) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace cc
