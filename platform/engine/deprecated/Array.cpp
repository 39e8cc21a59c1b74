#include "deprecated/Array.h"

#include <algorithm>

namespace cc {

__Array::~__Array() { removeAllObjects(); }

__Array* __Array::create()
{
    auto* array = new __Array();
    array->autorelease();
    return array;
}

__Array* __Array::createWithCapacity(std::size_t capacity)
{
    __Array* array = create();
    array->_data.reserve(capacity);
    return array;
}

void __Array::addObject(Ref* object)
{
    if (object)
        object->retain();
    _data.push_back(object);
}

void __Array::removeAllObjects()
{
    std::vector<Ref*> data;
    data.swap(_data);
    for (Ref* object : data)
        if (object)
            object->release();
}

bool __Array::containsObject(const Ref* object) const
{
    return std::find(_data.begin(), _data.end(), object) != _data.end();
}

__Array* __Array::clone() const
{
    __Array* copy = createWithCapacity(_data.size());
    for (Ref* object : _data) {
        auto* clonable = dynamic_cast<Clonable*>(object);
        copy->addObject(clonable ? dynamic_cast<Ref*>(clonable->clone()) : object);
    }
    return copy;
}

} // namespace cc
