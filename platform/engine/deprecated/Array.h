// The engine's deprecated array of reference-counted objects. It retains what
// it holds; a null element is kept as given (readers stop at it). Operations
// that take a `release` flag release the element they drop only when it is
// set; otherwise the caller takes over the array's reference. Indices out of
// range change nothing and read as null.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace cc {

class __Array : public Ref, public Clonable {
public:
    __Array() = default;
    ~__Array() override;
    __Array(const __Array&) = delete;
    __Array& operator=(const __Array&) = delete;

    static __Array* create();
    static __Array* createWithCapacity(std::size_t capacity);
    static __Array* createWithObject(Ref* object);
    static __Array* createWithArray(const __Array* other);
    // The plist array of the file: strings, numbers and booleans as their
    // boxes, nested arrays as arrays (dictionaries are left out); null when
    // the file holds no array.
    static __Array* createWithContentsOfFile(const std::string& path);

    void addObject(Ref* object);
    void addObjectsFromArray(const __Array* other);
    void insertObject(Ref* object, std::size_t index);
    void removeAllObjects();
    void removeLastObject(bool release = true);
    void removeObject(Ref* object, bool release = true);
    void removeObjectAtIndex(std::size_t index, bool release = true);
    void removeObjectsInArray(const __Array* other);
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(std::size_t index);
    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(std::size_t index1, std::size_t index2);
    void replaceObjectAtIndex(std::size_t index, Ref* object, bool release = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    std::size_t count() const { return _data.size(); }
    std::size_t capacity() const { return _data.capacity(); }
    Ref* getObjectAtIndex(std::size_t index) const { return index < _data.size() ? _data[index] : nullptr; }
    // -1 when the object is not held.
    long getIndexOfObject(const Ref* object) const;
    Ref* getLastObject() const { return _data.empty() ? nullptr : _data.back(); }
    Ref* getRandomObject() const;
    bool containsObject(const Ref* object) const;
    bool isEqualToArray(const __Array* other) const;

    std::vector<Ref*>::const_iterator begin() const { return _data.begin(); }
    std::vector<Ref*>::const_iterator end() const { return _data.end(); }

    // Clonable elements are cloned, the others shared.
    __Array* clone() const override;

private:
    std::vector<Ref*> _data;
};

} // namespace cc
