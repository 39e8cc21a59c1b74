// Base of the commands that nodes queue on the renderer while the tree is
// visited: a kind and the global z order that sorts them. 3D commands (mesh
// drawing) run after those of negative order and before those of order 0:
// opaque ones first, then transparent ones from the farthest to the nearest.
#pragma once

#include <cstdint>

namespace cc {

class Renderer;

class RenderCommand {
public:
    // STREAM_COMMAND: engine drawing of a vertex layout of its own that goes
    // through the renderer (Renderer::streamVertices) and the state cache;
    // a custom command's function may call GL behind the cache.
    enum class Type { UNKNOWN_COMMAND, CUSTOM_COMMAND, TRIANGLES_COMMAND, MESH_COMMAND, STREAM_COMMAND };

    virtual ~RenderCommand() = default;

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool is3D() const { return _is3D; }
    void set3D(bool is3D) { _is3D = is3D; }
    bool isTransparent() const { return _transparent; }
    void setTransparent(bool transparent) { _transparent = transparent; }
    // Distance from the camera along its view, which orders transparent 3D commands.
    float getDepth() const { return _depth; }
    void setDepth(float depth) { _depth = depth; }
    // Runs the command in the current GL context, for the renderer running
    // it (its pass's projection, its kept vertex buffer, its draw count).
    virtual void execute(Renderer& renderer) = 0;

protected:
    explicit RenderCommand(Type type) : _type(type) {}
    void init(float globalZOrder) { _globalOrder = globalZOrder; }

    Type _type;
    float _globalOrder = 0.0f;
    bool _is3D = false;
    bool _transparent = false;
    float _depth = 0.0f;
};

} // namespace cc
