// One vertex attribute of a 3D mesh: component count, GL component type,
// which shader attribute it feeds and its size in bytes.
#pragma once

namespace cc {

struct MeshVertexAttrib {
    int size = 0;
    unsigned int type = 0;
    int vertexAttrib = 0;
    int attribSizeBytes = 0;
};

} // namespace cc
