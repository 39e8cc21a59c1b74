// Ordered container of engine objects that holds one reference on each
// element: retained when stored, released when removed or destroyed.
// Null objects and out-of-range indices are ignored (at() gives null).
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace cc {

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
    Vector(const Vector& other) : _data(other._data) { addRefForAllObjects(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            std::vector<T> old;
            old.swap(_data);
            _data = other._data;
            addRefForAllObjects();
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
            other._data.clear();
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    void reserve(ssize_t n)
    {
        if (n > 0)
            _data.reserve(static_cast<size_t>(n));
    }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t max_size() const { return static_cast<ssize_t>(_data.max_size()); }

    // Index of the first occurrence, or -1.
    ssize_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : it - _data.begin();
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }

    T at(ssize_t index) const { return inRange(index) ? _data[static_cast<size_t>(index)] : nullptr; }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }
    T getRandomObject() const
    {
        return _data.empty() ? nullptr : _data[static_cast<size_t>(std::rand()) % _data.size()];
    }
    bool contains(T object) const { return find(object) != _data.end(); }
    bool equals(const Vector& other) const { return _data == other._data; }

    const std::vector<T>& getData() const { return _data; }

    void pushBack(T object)
    {
        if (!object)
            return;
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other)
    {
        if (&other == this) {
            Vector copy(other);
            pushBack(copy);
            return;
        }
        for (T object : other._data)
            pushBack(object);
    }
    // index may equal size() (append).
    void insert(ssize_t index, T object)
    {
        if (!object || index < 0 || index > size())
            return;
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    void popBack()
    {
        if (_data.empty())
            return;
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence, or every occurrence with removeAll.
    void eraseObject(T object, bool removeAll = false)
    {
        if (!object)
            return;
        if (removeAll) {
            for (auto it = _data.begin(); it != _data.end();) {
                if (*it == object) {
                    it = _data.erase(it);
                    object->release();
                } else {
                    ++it;
                }
            }
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) {
                _data.erase(it);
                object->release();
            }
        }
    }
    iterator erase(iterator position)
    {
        T object = *position;
        auto next = _data.erase(position);
        object->release();
        return next;
    }
    iterator erase(iterator first, iterator last)
    {
        std::vector<T> removed(first, last);
        auto next = _data.erase(first, last);
        for (T object : removed)
            object->release();
        return next;
    }
    iterator erase(ssize_t index)
    {
        if (!inRange(index))
            return _data.end();
        return erase(_data.begin() + index);
    }
    void clear()
    {
        // Releasing may destroy objects whose destructors look at this vector.
        std::vector<T> old;
        old.swap(_data);
        for (T object : old)
            object->release();
    }

    void swap(T object1, T object2)
    {
        ssize_t i1 = getIndex(object1);
        ssize_t i2 = getIndex(object2);
        if (i1 >= 0 && i2 >= 0)
            std::swap(_data[static_cast<size_t>(i1)], _data[static_cast<size_t>(i2)]);
    }
    void swap(ssize_t index1, ssize_t index2)
    {
        if (inRange(index1) && inRange(index2))
            std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
    }
    void replace(ssize_t index, T object)
    {
        if (!object || !inRange(index))
            return;
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

private:
    bool inRange(ssize_t index) const { return index >= 0 && index < size(); }
    void addRefForAllObjects()
    {
        for (T object : _data)
            object->retain();
    }

    std::vector<T> _data;
};

} // namespace cc
