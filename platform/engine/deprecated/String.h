// The engine's deprecated reference-counted string object.
#pragma once

#include <cstddef>
#include <string>

#include "base/Ref.h"

namespace cc {

class __String : public Ref, public Clonable {
public:
    explicit __String(const std::string& text = std::string()) : _string(text) {}

    static __String* create(const std::string& text);
    // The first `length` bytes of `data`, zero bytes included.
    static __String* createWithData(const unsigned char* data, std::size_t length);
    // The file's whole text; empty when it cannot be read.
    static __String* createWithContentsOfFile(const std::string& path);

    const char* getCString() const { return _string.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(_string.length()); }
    // The leading number of the text, as the C library reads it; 0 for none.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for the empty text, "0" and "false"; true otherwise.
    bool boolValue() const;
    // strcmp of the C string with `text`.
    int compare(const char* text) const;
    bool isEqual(const Ref* object) const;

    __String* clone() const override;

    std::string _string;
};

} // namespace cc
