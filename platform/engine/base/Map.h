// Unordered map from keys to engine objects that holds one reference on each
// value: retained when inserted, released when erased, replaced or destroyed.
#pragma once

#include <cstdlib>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace cc {

// Wraps an unordered_map and pairs its changes with retain and release calls on the stored
// pointers. Each entry owns one reference, so an object stored under two keys is retained twice.
// The methods that drop references bring the table to its new state first and release afterwards,
// because a release may destroy the object and its destructor may reach back into this map.
// Lookups hand out plain pointers without a retain; a caller that keeps one past the entry's
// removal needs its own reference.
template <class K, class V>
class Map {
public:
    using RefMap = std::unordered_map<K, V>;
    using iterator = typename RefMap::iterator;
    using const_iterator = typename RefMap::const_iterator;

    Map() = default;
    explicit Map(size_t capacity) { _data.reserve(capacity); }
    Map(const Map& other) : _data(other._data) { addRefForAllObjects(); }
    // The references travel with the entries, so no counts change; clearing the source keeps its
    // destructor from releasing them a second time.
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Map() { clear(); }

    Map& operator=(const Map& other)
    {
        if (this != &other) {
            // The old entries stay alive until the copy is retained: releasing them first could
            // destroy an object that owns other.
            RefMap old;
            old.swap(_data);
            _data = other._data;
            addRefForAllObjects();
            for (auto& entry : old)
                entry.second->release();
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept
    {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    // Assigning a value through a mutable iterator bypasses the reference counting; insert is the
    // way to replace one.
    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    void reserve(size_t capacity) { _data.reserve(capacity); }
    size_t bucketCount() const { return _data.bucket_count(); }
    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data)
            result.push_back(entry.first);
        return result;
    }
    // Every key under which object is stored.
    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (const auto& entry : _data)
            if (entry.second == object)
                result.push_back(entry.first);
        return result;
    }

    // The value under key, or null.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }

    // Replaces (and releases) an earlier value under key; null is ignored.
    void insert(const K& key, V object)
    {
        if (!object)
            return;
        // Retaining before the release below matters when the same object is already under key: a
        // count of 1 goes to 2 and back to 1 instead of reaching zero.
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end()) {
            V old = it->second;
            it->second = object;
            old->release();
        } else {
            _data.emplace(key, object);
        }
    }

    iterator erase(const_iterator position)
    {
        // The pointer is read first, since erasing invalidates position.
        V object = position->second;
        auto next = _data.erase(position);
        object->release();
        return next;
    }
    size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end())
            return 0;
        erase(const_iterator(it));
        return 1;
    }
    void erase(const std::vector<K>& keys)
    {
        for (const K& key : keys)
            erase(key);
    }
    void clear()
    {
        RefMap old;
        old.swap(_data);
        for (auto& entry : old)
            entry.second->release();
    }

    V getRandomObject() const
    {
        if (_data.empty())
            return nullptr;
        auto it = _data.begin();
        // The iterators only step forward, so this walks up to size - 1 entries: a rand of 17 with
        // 5 entries steps 2.
        std::advance(it, static_cast<size_t>(std::rand()) % _data.size());
        return it->second;
    }

private:
    void addRefForAllObjects()
    {
        for (auto& entry : _data)
            entry.second->retain();
    }

    RefMap _data;
};

} // namespace cc
