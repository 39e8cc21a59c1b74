#include "renderer/GLContextKind.h"

namespace cc {
namespace GL {

namespace {

bool desktopGL = false;

} // namespace

void setDesktopGL(bool desktop) { desktopGL = desktop; }

bool isDesktopGL() { return desktopGL; }

} // namespace GL
} // namespace cc
