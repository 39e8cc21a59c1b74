/*
 * Stores key and object pairs in a vector and finds them by linear search, so lookups slow down as
 * it grows. Both setObject overloads fix the key kind and pass the pair to store, which retains
 * the object and replaces an earlier one; clone goes through store as well. Lookups and removals
 * by key check the kind first, because an element also carries the unused key field at its
 * default.
 */
#include "deprecated/Dictionary.h"

namespace cc {

__Dictionary::~__Dictionary() { removeAllObjects(); }

__Dictionary* __Dictionary::create()
{
    auto* dictionary = new __Dictionary();
    dictionary->autorelease();
    return dictionary;
}

void __Dictionary::setObject(Ref* object, const std::string& key)
{
    if (_type == DictType::INT_KEY)
        return;
    _type = DictType::STRING_KEY;
    store(DictElement(key, object));
}

void __Dictionary::setObject(Ref* object, intptr_t key)
{
    if (_type == DictType::STRING_KEY)
        return;
    _type = DictType::INT_KEY;
    store(DictElement(key, object));
}

void __Dictionary::store(DictElement element)
{
    // Retained before the old object is released, so setting the same object again under its key
    // cannot free it.
    if (element._object)
        element._object->retain();
    for (DictElement& existing : _elements) {
        // Within one kind the unused key field is equal in all elements, so the used one decides
        // the match.
        if (existing._strKey == element._strKey && existing._intKey == element._intKey) {
            if (existing._object)
                existing._object->release();
            existing._object = element._object;
            return;
        }
    }
    _elements.push_back(std::move(element));
}

Ref* __Dictionary::objectForKey(const std::string& key) const
{
    if (_type != DictType::STRING_KEY)
        return nullptr;
    for (const DictElement& element : _elements)
        if (element._strKey == key)
            return element._object;
    return nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key) const
{
    if (_type != DictType::INT_KEY)
        return nullptr;
    for (const DictElement& element : _elements)
        if (element._intKey == key)
            return element._object;
    return nullptr;
}

void __Dictionary::removeObjectForKey(const std::string& key)
{
    if (_type != DictType::STRING_KEY)
        return;
    for (auto it = _elements.begin(); it != _elements.end(); ++it) {
        if (it->_strKey == key) {
            Ref* object = it->_object;
            _elements.erase(it);
            if (object)
                object->release();
            return;
        }
    }
}

void __Dictionary::removeAllObjects()
{
    // _type is left as it is: an emptied dictionary that had integer keys still refuses text keys.
    std::vector<DictElement> elements;
    elements.swap(_elements);
    for (DictElement& element : elements)
        if (element._object)
            element._object->release();
}

__Dictionary* __Dictionary::clone() const
{
    __Dictionary* copy = create();
    // store does not set the kind, so it is copied here; without it, lookups in the copy would
    // return null.
    copy->_type = _type;
    for (const DictElement& element : _elements) {
        auto* clonable = dynamic_cast<Clonable*>(element._object);
        DictElement cloned = element;
        if (clonable)
            cloned._object = dynamic_cast<Ref*>(clonable->clone());
        copy->store(std::move(cloned));
    }
    return copy;
}

} // namespace cc
