#include "renderer/GLProgram.h"

namespace cc {

GLProgram::GLProgram() = default;

GLProgram::~GLProgram() = default;

} // namespace cc
