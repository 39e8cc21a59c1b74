// The one-pixel white texture that untextured quads are drawn with, so they
// tint to their vertex colour and share one texture with each other.
#pragma once

namespace cc {

class Texture2D;

// Made on first use in the current GL context and kept for the program's
// life; null without a GL context.
Texture2D* whiteTexture();

} // namespace cc
