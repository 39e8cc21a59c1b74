#include "actions/ActionGrid.h"

#include <cmath>

namespace cc {

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    _duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    _gridSize = gridSize;
    return true;
}

} // namespace cc
