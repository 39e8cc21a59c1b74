// The path of an address formed from a relative file name: each segment
// percent-encoded, the '/' between segments kept. One pass over the name;
// nothing kept.
#pragma once

#include <string>

namespace cc::network {

// Letters, digits and "-._~" stay as they are; every other byte, '%' and
// each byte of a UTF-8 sequence included, becomes "%XX" with uppercase hex.
// "ui/Button Pressed.txt" gives "ui/Button%20Pressed.txt".
std::string encodePath(const std::string& name);

// The same for one component of an address (a query's value): the '/' too.
std::string encodeComponent(const std::string& text);

} // namespace cc::network
