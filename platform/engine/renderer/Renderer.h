// The renderer the director owns: nodes queue commands while the tree is
// visited and render runs them in the current GL context, ordered by global
// z order (commands of equal order in the order they were added), under the
// projection of their pass. Commands are not owned; a command that is a
// member of a node is queued with the node as its owner, which the renderer
// holds (one reference) until the render that runs it has ended.
//
// Batching: a run of consecutive triangle commands of equal material keys
// (texture, program, program state, blend function) is drawn by one call.
// Their vertices are moved by their transforms into one vertex buffer;
// quads draw with a fixed index buffer made once (grown only for a larger
// batch), other triangles with indices written beside the vertices. Indices
// are 32-bit where the context has them (desktop GL, GLES 2 with its
// extension), so a batch of any size is one draw; with 16-bit ones a batch
// splits every 65,536 vertices. The buffers are kept from frame to
// frame and written in place, each draw of a frame after the last; they
// only grow. Any other command (custom commands: clipping, GL nodes, render
// textures, grids; 3D meshes), a lines or points command, or one under a
// projective transform ends the run where it stands, so the picture is the
// one the commands drew one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "math/Math.h"

namespace cc {

class Ref;
class RenderCommand;
class TrianglesCommand;

class Renderer {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    ~Renderer();

    void addCommand(RenderCommand* command);
    // As addCommand for a command that is a member of the owner: the owner
    // is held until the render that runs the command ends (or clean), so a
    // node that a draw removes still holds its command when it runs.
    void addCommand(RenderCommand* command, Ref* owner);
    // Runs and drops the queued commands under the projection; those queued
    // while it runs wait for the next render.
    void render(const Mat4& projection);
    // As render, under the main loop's current projection.
    void render();
    // Drops the queued commands without running them.
    void clean();
    // Takes out the commands queued after the first `count` (a render
    // texture draws what was queued between its begin and end at once).
    std::vector<RenderCommand*> takeCommandsAfter(size_t count);
    // Runs commands ordered by global z order, equal orders as given (3D
    // commands in their bands, as RenderCommand says).
    void run(std::vector<RenderCommand*> commands, const Mat4& projection);
    void run(std::vector<RenderCommand*> commands);
    // The projection of the commands running now.
    const Mat4& getProjection() const { return _projection; }
    // For the command running now, vertices of a layout of its own: written
    // into the kept vertex buffer after this frame's earlier draws, which is
    // left bound (through the state cache). Returns their byte offset there,
    // for the attribute pointers.
    size_t streamVertices(const void* data, size_t bytes);
    // A draw call the command running now made itself.
    void countDrawCall() { ++_drawCalls; }
    size_t getQueuedCommandCount() const { return _queue.size(); }
    bool isRendering() const { return _rendering; }
    // Draw calls issued for the commands run since the last reset (read by
    // tests and benchmarks).
    size_t getDrawCalls() const { return _drawCalls; }
    void resetDrawCalls() { _drawCalls = 0; }

private:
    // Runs the commands in place (sorted first).
    void runSorted(std::vector<RenderCommand*>& commands);
    // Lets go of the first `count` owners.
    void releaseOwners(size_t count);
    // Adds the command's triangles to the batch, drawing the batch first
    // when the material differs or the indices would overflow.
    void batch(TrianglesCommand* command);
    // Draws the batch (if any) and empties it.
    void flush();
    // Draws a command that joins no batch (lines, points, a projective
    // transform), from the kept vertex buffer.
    void drawAlone(TrianglesCommand* command);

    // Makes the kept buffers and picks the index size, once.
    void makeBuffers();
    // Makes the quad index buffer cover at least `vertices` vertices.
    void growQuadIndices(size_t vertices);
    // Makes the buffers hold this frame's writes so far plus the batch.
    void reserveBuffers();
    // Makes the vertex buffer hold this frame's writes so far plus `bytes`.
    void reserveVertexBytes(size_t bytes);

    std::vector<RenderCommand*> _queue;
    std::vector<RenderCommand*> _running; // the queue of the render under way
    std::vector<Ref*> _owners;            // held by addCommand
    Mat4 _projection;
    bool _rendering = false;
    size_t _drawCalls = 0;

    // The batch: its first command gives the material; indices only while
    // it holds more than quads.
    TrianglesCommand* _batchFirst = nullptr;
    bool _batchQuadsOnly = true;
    std::vector<V3F_C4B_T2F> _batchVertices;
    std::vector<uint32_t> _batchIndices;
    std::vector<uint16_t> _shortIndices; // the batch's indices as uploaded with 16-bit ones
    // Kept buffers: vertices and the other triangles' indices written at
    // the offsets after this frame's earlier draws; the fixed quad indices.
    unsigned int _vertexBuffer = 0;
    unsigned int _indexBuffer = 0;
    unsigned int _quadIndexBuffer = 0;
    size_t _vertexCapacity = 0; // bytes
    size_t _indexCapacity = 0;  // bytes
    size_t _vertexOffset = 0;   // bytes written this frame
    size_t _indexOffset = 0;
    bool _intIndices = false;
    size_t _maxBatchVertices = 0;  // of one draw
    size_t _quadIndexVertices = 0; // the quad index buffer covers
};

} // namespace cc
