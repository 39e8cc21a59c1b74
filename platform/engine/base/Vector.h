// Ordered container of engine objects that holds one reference on each
// element: retained when stored, released when removed or destroyed.
// Null objects and out-of-range indices are ignored (at() gives null).
// Erasing one element moves the elements on its shorter side: the first
// one goes at the cost of the last one (a gap before the elements, closed
// once it outgrows them).
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace cc {

// Keeps pointers (T is the pointer type itself) in one std::vector whose first _head slots may be
// an unused gap, so the live elements run from _head to the end of _data. Access by index adds
// _head, and iteration starts at begin(), which skips the gap. Erasing a single element in the
// front half widens the gap; it is dropped when it grows too wide or the container runs empty.
// Removed elements leave _data before their release() is called, since a release may run a
// destructor that reads this container.
template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list)
    {
        for (T object : list)
            pushBack(object);
    }
    // Takes the live range alone, so the copy starts without a gap whatever _head is in the
    // source.
    Vector(const Vector& other) : _data(other.begin(), other.end()) { addRefForAllObjects(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)), _head(std::exchange(other._head, 0))
    {
        // With _head already set to 0, leftover slots would count as live elements, so the source
        // is emptied explicitly. The references move along with the pointers and no count changes.
        other._data.clear();
    }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            std::vector<T> old(begin(), end());
            _data.assign(other.begin(), other.end());
            _head = 0;
            addRefForAllObjects();
            // The old elements go after the new ones are retained, so an object present in both
            // lists never drops to zero references in between.
            for (T object : old)
                object->release();
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            _head = std::exchange(other._head, 0);
            other._data.clear();
        }
        return *this;
    }

    iterator begin() { return _data.begin() + static_cast<ptrdiff_t>(_head); }
    const_iterator begin() const { return _data.begin() + static_cast<ptrdiff_t>(_head); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    // Stops at the first live element; the underlying rend() would run on into the gap's null
    // slots.
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    void reserve(ssize_t n)
    {
        // The gap takes up room in _data, so it is added for n elements to fit without
        // reallocation.
        if (n > 0)
            _data.reserve(static_cast<size_t>(n) + _head);
    }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity() - _head); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size() - _head); }
    bool empty() const { return _data.size() == _head; }
    ssize_t max_size() const { return static_cast<ssize_t>(_data.max_size()); }

    // Index of the first occurrence, or -1.
    ssize_t getIndex(T object) const
    {
        auto it = std::find(begin(), end(), object);
        return it == end() ? -1 : it - begin();
    }
    const_iterator find(T object) const { return std::find(begin(), end(), object); }
    iterator find(T object) { return std::find(begin(), end(), object); }

    T at(ssize_t index) const { return inRange(index) ? _data[_head + static_cast<size_t>(index)] : nullptr; }
    T front() const { return empty() ? nullptr : _data[_head]; }
    T back() const { return empty() ? nullptr : _data.back(); }
    T getRandomObject() const
    {
        // With _head 3, five elements and a draw of 12, 12 % 5 gives index 2, which is slot 5.
        return empty() ? nullptr : _data[_head + static_cast<size_t>(std::rand()) % static_cast<size_t>(size())];
    }
    bool contains(T object) const { return find(object) != end(); }
    // Compares pointers, not the objects behind them; differing lengths make it false, differing
    // gaps do not matter.
    bool equals(const Vector& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

    // The elements from data()[0], size() of them.
    const T* data() const { return _data.data() + _head; }

    void pushBack(T object)
    {
        if (!object)
            return;
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other)
    {
        // Appending while iterating over the same storage would invalidate the loop's iterators,
        // so a copy is read instead: [a, b] becomes [a, b, a, b].
        if (&other == this) {
            Vector copy(other);
            pushBack(copy);
            return;
        }
        for (T object : other)
            pushBack(object);
    }
    // index may equal size() (append).
    void insert(ssize_t index, T object)
    {
        if (!object || index < 0 || index > size())
            return;
        _data.insert(begin() + index, object);
        object->retain();
    }

    void popBack()
    {
        if (empty())
            return;
        T last = _data.back();
        _data.pop_back();
        closeGapIfEmpty();
        last->release();
    }
    // Removes the first occurrence, or every occurrence with removeAll.
    void eraseObject(T object, bool removeAll = false)
    {
        if (!object)
            return;
        if (removeAll) {
            // For [a, b, a, c] without a, the kept part is [b, c] and count is 2. The slots past
            // it hold unspecified pointers, so the releases below go through object, one for each
            // occurrence.
            const auto kept = std::remove(begin(), end(), object);
            const auto count = end() - kept;
            _data.erase(kept, _data.end());
            closeGapIfEmpty();
            for (ptrdiff_t i = 0; i < count; ++i)
                object->release();
        } else {
            auto it = find(object);
            if (it != end())
                erase(it);
        }
    }
    iterator erase(iterator position)
    {
        T object = *position;
        const ptrdiff_t index = position - begin();
        iterator next;
        // Erasing index 2 of 10 moves two elements up one slot instead of seven down; begin() then
        // lies one slot further on, so the same index names the element that followed.
        if (index < size() / 2) {
            // The elements before it move up one: the gap grows.
            std::move_backward(begin(), position, position + 1);
            // No reference belongs to a gap slot, so the moved or erased pointer is not left
            // behind in it.
            _data[_head++] = nullptr;
            next = begin() + index;
            // Taking the first of 40 elements repeatedly closes the gap at the 29th removal: 29
            // slots exceed 11 + 16, and just 11 elements have to move.
            if (_head > static_cast<size_t>(size()) + 16) {
                _data.erase(_data.begin(), begin());
                _head = 0;
                next = begin() + index;
            }
        } else {
            next = _data.erase(position);
        }
        if (closeGapIfEmpty())
            next = begin();
        object->release();
        return next;
    }
    iterator erase(iterator first, iterator last)
    {
        // The pointers are copied out because erasing overwrites their slots, and they are still
        // needed for the releases.
        std::vector<T> removed(first, last);
        const ptrdiff_t index = first - begin();
        _data.erase(first, last);
        closeGapIfEmpty();
        for (T object : removed)
            object->release();
        return begin() + index;
    }
    iterator erase(ssize_t index)
    {
        if (!inRange(index))
            return end();
        return erase(begin() + index);
    }
    void clear()
    {
        // Releasing may destroy objects whose destructors look at this vector.
        std::vector<T> old;
        old.swap(_data);
        const size_t head = std::exchange(_head, 0);
        // Starts past the gap, whose slots are null and cannot be released.
        for (size_t i = head; i < old.size(); ++i)
            old[i]->release();
    }

    void swap(T object1, T object2)
    {
        // With duplicates, the first occurrence of each object is exchanged; if either is absent
        // nothing happens.
        ssize_t i1 = getIndex(object1);
        ssize_t i2 = getIndex(object2);
        if (i1 >= 0 && i2 >= 0)
            std::swap(_data[_head + static_cast<size_t>(i1)], _data[_head + static_cast<size_t>(i2)]);
    }
    void swap(ssize_t index1, ssize_t index2)
    {
        if (inRange(index1) && inRange(index2))
            std::swap(_data[_head + static_cast<size_t>(index1)], _data[_head + static_cast<size_t>(index2)]);
    }
    void replace(ssize_t index, T object)
    {
        if (!object || !inRange(index))
            return;
        // Retained before the old one is released, so replacing an element with itself cannot
        // destroy it.
        object->retain();
        T old = _data[_head + static_cast<size_t>(index)];
        _data[_head + static_cast<size_t>(index)] = object;
        old->release();
    }
    void reverse() { std::reverse(begin(), end()); }
    void shrinkToFit()
    {
        // The gap counts towards the size of _data, so shrinking alone would keep its room.
        _data.erase(_data.begin(), begin());
        _head = 0;
        _data.shrink_to_fit();
    }

private:
    bool inRange(ssize_t index) const { return index >= 0 && index < size(); }
    void addRefForAllObjects()
    {
        for (T object : *this)
            object->retain();
    }
    // An empty vector starts again at the front of its room.
    bool closeGapIfEmpty()
    {
        // A true result means clear() has invalidated the caller's iterators, which is why erase()
        // then takes begin() afresh.
        if (_head == 0 || _data.size() != _head)
            return false;
        _data.clear();
        _head = 0;
        return true;
    }

    // Slots from _head on hold non-null pointers with one reference per slot, so an object stored
    // twice is retained twice.
    std::vector<T> _data;
    size_t _head = 0; // slots before the first element
};

} // namespace cc
