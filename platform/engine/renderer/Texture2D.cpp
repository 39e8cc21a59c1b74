#include "renderer/Texture2D.h"

namespace cc {

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() = default;

void Texture2D::setTexParameters(const TexParams& params) { _texParams = params; }

} // namespace cc
