// Members that hold a reference-counted object. RefPtr retains what it is
// given, releases what it held before and releases on destruction, so a
// class with such members needs no retain or release of its own.
// assignRetained does the same for a plain pointer member.
#pragma once

#include <utility>

namespace cc {

// Replaces a retained pointer: retains the new value, then releases the old
// one (after the slot holds the new value, so code that the release runs
// sees the slot as it will stay).
template <class T>
void assignRetained(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->retain();
    T* old = slot;
    slot = value;
    if (old)
        old->release();
}

// Points a link at `value`, retaining it only when `held` (a parent that
// already lists the linker is not retained again), and releases the old
// value if the link held it, after the slot holds the new one.
template <class T>
void assignLink(T*& slot, bool& slotHeld, T* value, bool held)
{
    if (held)
        value->retain();
    T* old = slot;
    const bool oldHeld = slotHeld;
    slot = value;
    slotHeld = held;
    if (oldHeld)
        old->release();
}

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) { assignRetained(_object, object); }
    RefPtr(const RefPtr& other) : RefPtr(other._object) {}
    RefPtr(RefPtr&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    ~RefPtr() { assignRetained(_object, static_cast<T*>(nullptr)); }

    RefPtr& operator=(T* object)
    {
        assignRetained(_object, object);
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other._object; }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = _object;
            _object = std::exchange(other._object, nullptr);
            if (old)
                old->release();
        }
        return *this;
    }

    T* get() const { return _object; }
    operator T*() const { return _object; }
    T* operator->() const { return _object; }
    T& operator*() const { return *_object; }

private:
    T* _object = nullptr;
};

} // namespace cc
