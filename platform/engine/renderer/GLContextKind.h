// Which OpenGL the process's context speaks. The window backend that makes
// the context (2d/headless) tells it here; the renderer and what draws above
// it read it without knowing the backend. False until a context is made.
#pragma once

namespace cc {
namespace GL {

void setDesktopGL(bool desktop);
// True for desktop GL, false for GLES 2 or when no context exists yet.
bool isDesktopGL();

} // namespace GL
} // namespace cc
