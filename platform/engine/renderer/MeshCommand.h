// The command that draws a 3D mesh: indexed triangles of positions, normals,
// texture coordinates and (optionally) colours under the camera's projection, with a texture, a
// colour, the lights that reach it (lit per pixel in world space by the
// default 3D program) or a program state of the mesh's material, and the
// render state of depth test, depth write, face culling and blending. The
// vertex data belongs to the owner, which the command holds until its next
// init; the data must not change while the command is queued.
#pragma once

#include <memory>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "math/Math.h"
#include "math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderCommand.h"
#include "renderer/Texture2D.h"

namespace cc {

// Lights in world space, colours already scaled by their intensities.
// Lighting is on when the scene holds an enabled light (active), even if
// none of them reaches the mesh: then the mesh is dark.
struct MeshLights {
    static constexpr size_t kMaxPerKind = 4;

    struct Direction {
        Vec3 direction;  // the way the light travels
        Vec3 colour;
    };
    struct Point {
        Vec3 position;
        Vec3 colour;
        float range = 0.0f;
    };
    struct Spot {
        Vec3 position;
        Vec3 direction;
        Vec3 colour;
        float range = 0.0f;
        float cosInner = 1.0f;
        float cosOuter = 1.0f;
    };

    bool active = false;
    Vec3 ambient;
    std::vector<Direction> directions;
    std::vector<Point> points;
    std::vector<Spot> spots;
};

// GL states a mesh draws with (GLenum values for the cull side and depth function).
struct MeshRenderState {
    bool depthTest = true;
    bool depthWrite = true;
    unsigned int depthFunction = 0x0203;  // GL_LEQUAL
    bool cullFace = true;
    unsigned int cullSide = 0x0405;  // GL_BACK
    BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // The indices pair up as lines instead of making triangles.
    bool lines = false;
};

// What a model's material makes of a mesh's surface with the default
// program: a colour multiplying the texture, how its alpha reads (as drawn;
// ignored; or cut: nothing below alphaCutoff, opaque above it), lighting of
// back faces (turned toward the viewer when both sides show), and the
// texture's filters and wrap modes for this mesh's draws (0 keeps the
// texture's own). A blended surface draws among the translucent meshes
// without writing depth; a double-sided one is never culled.
struct MeshSurface {
    enum class Alpha { AS_DRAWN, OPAQUE, MASK };
    Vec4 colour = Vec4(1, 1, 1, 1);
    Alpha alpha = Alpha::AS_DRAWN;
    float alphaCutoff = 0.5f;
    bool blended = false;
    bool doubleSided = false;
    unsigned int minFilter = 0;
    unsigned int magFilter = 0;
    unsigned int wrapS = 0;
    unsigned int wrapT = 0;
    // The colour, the texture and the draw's colour are premultiplied: the
    // vertex colours are premultiplied to match.
    bool premultiplied = false;
};

class MeshCommand : public RenderCommand {
public:
    // Floats per vertex: position (3), normal (3), texture coordinates (2).
    static constexpr int kVertexFloats = 8;
    // Bones of the skinned program's matrix palette.
    static constexpr size_t kMaxSkinBones = 64;

    MeshCommand() : RenderCommand(Type::MESH_COMMAND) {}

    // The default 3D program (lights, texture, colour); null without GL.
    static GLProgram* defaultProgram();

    // lights: null or inactive draws unlit. A program state replaces the
    // default program (its uniforms and textures applied; the built-in
    // matrices set), without lights.
    void init(float globalZOrder, Ref* owner, const std::vector<float>* vertices,
              const std::vector<unsigned short>* indices, Texture2D* texture, const Vec4& colour,
              const Mat4& modelView, std::shared_ptr<const MeshLights> lights, const MeshRenderState& state,
              GLProgramState* programState = nullptr);

    // Skins the next draw (init clears it): per vertex four palette slots and
    // four weights; three rows of each bone's matrix (at most kMaxSkinBones
    // bones; the default program only).
    void setSkin(const std::vector<float>* skinVertices, const std::vector<Vec4>& palette);
    bool isSkinned() const { return _skinVertices != nullptr; }
    // Colours r, g, b, a per vertex multiplying the surface of the next draw
    // (init clears them; without them every vertex is white).
    void setVertexColours(const std::vector<float>* colours) { _colours = colours; }
    // The surface of the next draw (init resets it to the plain one).
    void setSurface(const MeshSurface& surface) { _surface = surface; }
    const MeshSurface& getSurface() const { return _surface; }

    const Mat4& getModelView() const { return _modelView; }
    const MeshRenderState& getRenderState() const { return _state; }
    Texture2D* getTexture() const { return _texture; }
    bool isLit() const { return _lights && _lights->active && !_programState; }

    void execute(Renderer& renderer) override;

private:
    RefPtr<Ref> _owner;
    const std::vector<float>* _vertices = nullptr;
    const std::vector<unsigned short>* _indices = nullptr;
    RefPtr<Texture2D> _texture;
    RefPtr<GLProgramState> _programState;
    Vec4 _colour{1, 1, 1, 1};
    Mat4 _modelView;
    std::shared_ptr<const MeshLights> _lights;
    MeshRenderState _state;
    const std::vector<float>* _skinVertices = nullptr;
    const std::vector<float>* _colours = nullptr;
    std::vector<Vec4> _palette;
    MeshSurface _surface;
};

} // namespace cc
