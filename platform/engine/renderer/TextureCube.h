// A cube map texture: six faces a sky box brush draws. Holds no GL texture.
#pragma once

#include "base/Ref.h"

namespace cc {

class TextureCube : public Ref {};

} // namespace cc
