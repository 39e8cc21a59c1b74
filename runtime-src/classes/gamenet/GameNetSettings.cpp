/*
 * Holds one process-wide limit, which QelNetDataReceive reads anew for each inflation.
 */
#include "GameNetSettings.h"

namespace gamenet {

namespace {
size_t s_maxInflatedBytes = DORVANE_MAX_INFLATED_BYTES;
}

size_t maxInflatedBytes() { return s_maxInflatedBytes; }

void setMaxInflatedBytes(size_t bytes) { s_maxInflatedBytes = bytes; }

} // namespace gamenet
