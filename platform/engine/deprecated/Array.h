// The engine's deprecated array of reference-counted objects. It retains what
// it holds; a null element is kept as given (readers stop at it).
#pragma once

#include <cstddef>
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

    void addObject(Ref* object);
    void removeAllObjects();
    std::size_t count() const { return _data.size(); }
    Ref* getObjectAtIndex(std::size_t index) const { return index < _data.size() ? _data[index] : nullptr; }
    bool containsObject(const Ref* object) const;

    std::vector<Ref*>::const_iterator begin() const { return _data.begin(); }
    std::vector<Ref*>::const_iterator end() const { return _data.end(); }

    // Clonable elements are cloned, the others shared.
    __Array* clone() const override;

private:
    std::vector<Ref*> _data;
};

} // namespace cc
