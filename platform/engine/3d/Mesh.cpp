#include "3d/Mesh.h"

#include "base/Autoreleased.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Material.h"
#include "renderer/Texture2D.h"

namespace cc {

namespace {

constexpr unsigned int kGLFloat = 0x1406;

MeshVertexAttrib floatAttrib(int size, int attrib)
{
    MeshVertexAttrib a;
    a.size = size;
    a.type = kGLFloat;
    a.vertexAttrib = attrib;
    a.attribSizeBytes = size * static_cast<int>(sizeof(float));
    return a;
}

} // namespace

Mesh* Mesh::create(const std::string& name, const std::vector<float>& positions, const std::vector<float>& normals,
                   const std::vector<float>& texCoords, const std::vector<unsigned short>& indices)
{
    auto* mesh = new Mesh();
    mesh->_name = name;
    mesh->_positions = positions;
    mesh->_normals = normals;
    mesh->_texCoords = texCoords;
    // Indices past the vertices are dropped with their triangle.
    const size_t vertices = positions.size() / 3;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        if (indices[i] < vertices && indices[i + 1] < vertices && indices[i + 2] < vertices)
            mesh->_indices.insert(mesh->_indices.end(), {indices[i], indices[i + 1], indices[i + 2]});
    mesh->_attribs.push_back(floatAttrib(3, GLProgram::VERTEX_ATTRIB_POSITION));
    if (!normals.empty())
        mesh->_attribs.push_back(floatAttrib(3, GLProgram::VERTEX_ATTRIB_NORMAL));
    if (!texCoords.empty())
        mesh->_attribs.push_back(floatAttrib(2, GLProgram::VERTEX_ATTRIB_TEX_COORD));
    mesh->calculateAABB();
    return autoreleasedIf(mesh, true);
}

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

void Mesh::setMaterial(Material* material) { _material = material; }
void Mesh::setGLProgramState(GLProgramState* state) { _programState = state; }
void Mesh::setTexture(Texture2D* texture) { _texture = texture; }

const MeshVertexAttrib& Mesh::getMeshVertexAttribute(int index) const
{
    static const MeshVertexAttrib none;
    return index >= 0 && static_cast<size_t>(index) < _attribs.size() ? _attribs[index] : none;
}

int Mesh::getVertexSizeInBytes() const
{
    int size = 0;
    for (const MeshVertexAttrib& attrib : _attribs)
        size += attrib.attribSizeBytes;
    return size;
}

void Mesh::calculateAABB()
{
    _aabb.reset();
    for (size_t i = 0; i + 2 < _positions.size(); i += 3) {
        const Vec3 p(&_positions[i]);
        _aabb.updateMinMax(&p, 1);
    }
}

void Mesh::draw(Renderer* renderer, float, const Mat4&, uint32_t flags, unsigned int lightMask, const Vec4&, bool)
{
    if (renderer && _visible && !_indices.empty()) {
        ++_drawCount;
        _lastDrawFlags = flags;
        _lastDrawLightMask = lightMask;
    }
}

} // namespace cc
