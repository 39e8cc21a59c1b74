// The engine's deprecated dictionary of reference-counted objects, keyed by
// text or by integer (the kind is fixed by the first key set). Elements keep
// the order in which their keys were first set; values are retained.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace cc {

class __Array;

class DictElement {
public:
    DictElement(const std::string& key, Ref* object) : _strKey(key), _object(object) {}
    DictElement(intptr_t key, Ref* object) : _intKey(key), _object(object) {}

    const char* getStrKey() const { return _strKey.c_str(); }
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }

private:
    friend class __Dictionary;
    std::string _strKey;
    intptr_t _intKey = 0;
    Ref* _object;
};

class __Dictionary : public Ref, public Clonable {
public:
    enum class DictType { UNKNOWN, STRING_KEY, INT_KEY };

    __Dictionary() = default;
    ~__Dictionary() override;
    __Dictionary(const __Dictionary&) = delete;
    __Dictionary& operator=(const __Dictionary&) = delete;

    static __Dictionary* create();

    // Replaces the object under an existing key. A key of the other kind than
    // the dictionary's is ignored.
    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();

    DictType getType() const { return _type; }
    unsigned int count() const { return static_cast<unsigned int>(_elements.size()); }

    std::vector<DictElement>::const_iterator begin() const { return _elements.begin(); }
    std::vector<DictElement>::const_iterator end() const { return _elements.end(); }

    // Clonable values are cloned, the others shared.
    __Dictionary* clone() const override;

private:
    void store(DictElement element);

    DictType _type = DictType::UNKNOWN;
    std::vector<DictElement> _elements;
};

} // namespace cc
