// The engine's deprecated reference-counted string object.
#pragma once

#include <string>

#include "base/Ref.h"

namespace cc {

class __String : public Ref, public Clonable {
public:
    explicit __String(const std::string& text = std::string()) : _string(text) {}

    static __String* create(const std::string& text);

    const char* getCString() const { return _string.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(_string.length()); }
    bool isEqual(const Ref* object) const;

    __String* clone() const override;

    std::string _string;
};

} // namespace cc
