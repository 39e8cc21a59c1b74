// Stand-in of the engine's renderer: the type that draw and visit take.
// Nothing is queued here; nodes draw directly in the headless GL context.
#pragma once

namespace cc {

class Renderer {};

} // namespace cc
