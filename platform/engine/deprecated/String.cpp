/*
 * Wraps a std::string in autoreleased objects and reads numbers from it through the C library,
 * which stops at the first zero byte.
 */
#include "deprecated/String.h"

#include <cstdlib>
#include <cstring>

#include "platform/FileUtils.h"

namespace cc {

__String* __String::create(const std::string& text)
{
    auto* object = new __String(text);
    object->autorelease();
    return object;
}

__String* __String::createWithData(const unsigned char* data, std::size_t length)
{
    // Null data gives the empty text whatever the length.
    return create(data ? std::string(reinterpret_cast<const char*>(data), length) : std::string());
}

__String* __String::createWithContentsOfFile(const std::string& path)
{
    return create(FileUtils::getInstance()->getStringFromFile(path));
}

int __String::intValue() const { return std::atoi(_string.c_str()); }

unsigned int __String::uintValue() const { return static_cast<unsigned int>(std::atoi(_string.c_str())); }

float __String::floatValue() const { return static_cast<float>(std::atof(_string.c_str())); }

double __String::doubleValue() const { return std::atof(_string.c_str()); }

bool __String::boolValue() const
{
    // The match is exact: "False", "00" and " 0" count as true.
    return !_string.empty() && _string != "0" && _string != "false";
}

// Null is compared as the empty text.
int __String::compare(const char* text) const { return std::strcmp(_string.c_str(), text ? text : ""); }

bool __String::isEqual(const Ref* object) const
{
    auto* other = dynamic_cast<const __String*>(object);
    // Compares the full length, zero bytes included, unlike compare; an object of another class is
    // unequal.
    return other && other->_string == _string;
}

__String* __String::clone() const { return __String::create(_string); }

} // namespace cc
