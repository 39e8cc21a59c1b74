// The engine's deprecated reference-counted boxes of a double, a float, an
// integer and a boolean.
#pragma once

#include "base/Ref.h"

namespace cc {

// One box class per value type; create returns an autoreleased box.
template <class V, class Self>
class __ScalarBox : public Ref, public Clonable {
public:
    explicit __ScalarBox(V value) : _value(value) {}

    static Self* create(V value)
    {
        auto* object = new Self(value);
        object->autorelease();
        return object;
    }

    V getValue() const { return _value; }

    Clonable* clone() const override { return create(_value); }

private:
    V _value;
};

class __Double : public __ScalarBox<double, __Double> {
public:
    using __ScalarBox::__ScalarBox;
};

class __Float : public __ScalarBox<float, __Float> {
public:
    using __ScalarBox::__ScalarBox;
};

class __Integer : public __ScalarBox<int, __Integer> {
public:
    using __ScalarBox::__ScalarBox;
};

class __Bool : public __ScalarBox<bool, __Bool> {
public:
    using __ScalarBox::__ScalarBox;
};

} // namespace cc
