/*
 * Keeps an ordered vector of object pointers and does the reference counting around changes to it.
 * Elements are retained as they enter, and removal by object finds the first matching index and
 * hands over to the removal by index. The factories return autoreleased arrays, so a caller that
 * wants to keep one must retain it. Elements are matched by address, not by content.
 */
#include "deprecated/Array.h"

#include <algorithm>
#include <random>

#include "base/Value.h"
#include "deprecated/Scalars.h"
#include "deprecated/String.h"
#include "platform/FileUtils.h"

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
    // The vector is emptied before the first release, so a destructor that reaches back into this
    // array finds it empty instead of meeting released elements.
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
        // A null element fails the cast and is copied as null. addObject retains the clone or the
        // shared object, so the copy holds its own references.
        auto* clonable = dynamic_cast<Clonable*>(object);
        copy->addObject(clonable ? dynamic_cast<Ref*>(clonable->clone()) : object);
    }
    return copy;
}

} // namespace cc

namespace cc {

namespace {

// Bytes and unsigned numbers become __Integer, and a float becomes __Double. A kind with no box
// gives null and is skipped in an array, so [1, {...}, "x"] yields two elements and "x" moves to
// index 1.
Ref* boxed_value(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::STRING: return __String::create(value.asString());
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED: return __Integer::create(value.asInt());
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: return __Double::create(value.asDouble());
    case Value::Type::BOOLEAN: return __Bool::create(value.asBool());
    case Value::Type::VECTOR: {
        __Array* array = __Array::create();
        for (const Value& item : value.asValueVector())
            if (Ref* object = boxed_value(item))
                array->addObject(object);
        return array;
    }
    default: return nullptr;
    }
}

} // namespace

__Array* __Array::createWithObject(Ref* object)
{
    __Array* array = create();
    array->addObject(object);
    return array;
}

__Array* __Array::createWithArray(const __Array* other)
{
    __Array* array = create();
    array->addObjectsFromArray(other);
    return array;
}

__Array* __Array::createWithContentsOfFile(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path))
        return nullptr;
    // The cast holds because a Value made from a ValueVector takes the VECTOR case, which returns
    // an __Array.
    return static_cast<__Array*>(boxed_value(Value(files->getValueVectorFromFile(path))));
}

void __Array::addObjectsFromArray(const __Array* other)
{
    if (!other || other == this) {
        if (other)  // a copy first: adding grows the array being read
            for (Ref* object : std::vector<Ref*>(_data))
                addObject(object);
        return;
    }
    for (Ref* object : other->_data)
        addObject(object);
}

void __Array::insertObject(Ref* object, std::size_t index)
{
    // An index equal to the size is let through and appends; a larger one is turned away before
    // anything is retained.
    if (index > _data.size())
        return;
    if (object)
        object->retain();
    _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(index), object);
}

void __Array::removeObjectAtIndex(std::size_t index, bool release)
{
    if (index >= _data.size())
        return;
    Ref* object = _data[index];
    _data.erase(_data.begin() + static_cast<std::ptrdiff_t>(index));
    if (object && release)
        object->release();
}

void __Array::removeLastObject(bool release)
{
    if (!_data.empty())
        removeObjectAtIndex(_data.size() - 1, release);
}

void __Array::removeObject(Ref* object, bool release)
{
    const long index = getIndexOfObject(object);
    if (index >= 0)
        removeObjectAtIndex(static_cast<std::size_t>(index), release);
}

void __Array::removeObjectsInArray(const __Array* other)
{
    if (!other)
        return;
    // Walks a copy because other may be this array. Each entry removes one occurrence, the first:
    // [a, b, a] less [a] leaves [b, a].
    for (Ref* object : std::vector<Ref*>(other->_data))
        removeObject(object);
}

void __Array::fastRemoveObjectAtIndex(std::size_t index)
{
    if (index >= _data.size())
        return;
    Ref* object = _data[index];
    // The last element fills the gap, so nothing is shifted but the order changes: removing index
    // 1 of [a, b, c, d] leaves [a, d, c].
    _data[index] = _data.back();
    _data.pop_back();
    if (object)
        object->release();
}

void __Array::fastRemoveObject(Ref* object)
{
    const long index = getIndexOfObject(object);
    if (index >= 0)
        fastRemoveObjectAtIndex(static_cast<std::size_t>(index));
}

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    const long index1 = getIndexOfObject(object1);
    const long index2 = getIndexOfObject(object2);
    if (index1 >= 0 && index2 >= 0)
        exchangeObjectAtIndex(static_cast<std::size_t>(index1), static_cast<std::size_t>(index2));
}

void __Array::exchangeObjectAtIndex(std::size_t index1, std::size_t index2)
{
    if (index1 < _data.size() && index2 < _data.size())
        std::swap(_data[index1], _data[index2]);
}

void __Array::replaceObjectAtIndex(std::size_t index, Ref* object, bool release)
{
    if (index >= _data.size())
        return;
    // Retained before the old object is released: if both are the same object with one reference,
    // its count goes 1, 2, 1 and does not reach zero.
    if (object)
        object->retain();
    Ref* previous = _data[index];
    _data[index] = object;
    if (previous && release)
        previous->release();
}

void __Array::reverseObjects() { std::reverse(_data.begin(), _data.end()); }

void __Array::reduceMemoryFootprint() { _data.shrink_to_fit(); }

long __Array::getIndexOfObject(const Ref* object) const
{
    auto found = std::find(_data.begin(), _data.end(), object);
    return found == _data.end() ? -1 : static_cast<long>(found - _data.begin());
}

Ref* __Array::getRandomObject() const
{
    if (_data.empty())
        return nullptr;
    // One generator, seeded on first use, serves all arrays. The bounds are inclusive, so three
    // elements draw from 0 to 2; the empty check above keeps size() - 1 from wrapping.
    static std::minstd_rand generator(std::random_device{}());
    return _data[std::uniform_int_distribution<std::size_t>(0, _data.size() - 1)(generator)];
}

// Equal means the same pointers in the same order; two separate boxes of the number 5 differ.
bool __Array::isEqualToArray(const __Array* other) const
{
    return other && other->_data == _data;
}

} // namespace cc
