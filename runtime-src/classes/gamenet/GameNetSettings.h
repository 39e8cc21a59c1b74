// Settings of the game protocol codec.
#pragma once

#include <cstddef>

namespace gamenet {

// Largest payload that a compressed response may inflate to (bytes); a
// larger one is refused as a failed inflation. Default: DORVANE_MAX_INFLATED_BYTES.
size_t maxInflatedBytes();
void setMaxInflatedBytes(size_t bytes);

} // namespace gamenet
