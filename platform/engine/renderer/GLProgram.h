// A shader program of the engine, with the records of its active uniforms and
// vertex attributes. Minimal for now: no GL program object yet.
#pragma once

#include <string>

#include "base/Ref.h"

namespace cc {

// An active uniform: GL location, array size, GL type.
struct Uniform {
    int location = -1;
    int size = 0;
    unsigned int type = 0;
    std::string name;
};

// An active vertex attribute: GL index, component count, GL type.
struct VertexAttrib {
    unsigned int index = 0;
    int size = 0;
    unsigned int type = 0;
    std::string name;
};

class GLProgram : public Ref {
public:
    GLProgram();
    ~GLProgram() override;
};

} // namespace cc
