// Caches of the layers above the director (3D animations), emptied by its
// purgeCachedData with its own.
#pragma once

#include <functional>

namespace cc {

void addCachePurge(std::function<void()> purge);

} // namespace cc
