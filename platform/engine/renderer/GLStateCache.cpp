#include "renderer/GLStateCache.h"

#include <GL/glew.h>

#include <algorithm>

namespace cc {
namespace GL {

void enableVertexAttribs(uint32_t flags)
{
    // Without a context (or before the entry points are loaded) there is
    // nothing to switch.
    if (!glEnableVertexAttribArray || !glDisableVertexAttribArray)
        return;
    GLint count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    count = std::clamp(count, 0, 32);
    for (GLint i = 0; i < count; ++i) {
        if (flags & (1u << i))
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        else
            glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
}

} // namespace GL
} // namespace cc
