// The renderer the director owns: nodes queue commands while the tree is
// visited and render runs them in the current GL context, ordered by global
// z order (commands of equal order in the order they were added), under the
// projection of their pass. Commands are not owned; a command that is a
// member of a node is queued with the node as its owner, which the renderer
// holds (one reference) until the render that runs it has ended.
//
// Batching: a run of consecutive triangle commands of equal material keys
// (texture, program, program state, blend function) is drawn by one call.
// Their vertices are moved by their transforms into the frame's vertex
// list; quads draw with a fixed index buffer made once (grown only for a
// larger batch), other triangles with indices listed beside the vertices.
// Indices are 32-bit where the context has them (desktop GL, GLES 2 with
// its extension), so a batch of any size is one draw; with 16-bit ones a
// batch splits every 65,536 vertices. The batches wait: their vertices and
// indices are uploaded at once, each into new storage of the kept buffers
// (so no draw waits on, or makes the driver copy, data an earlier draw
// reads), and drawn in order from offsets there, when a command that draws
// otherwise comes and when the run ends. So a draw costs its own vertices,
// however many the frame already holds. Any other command (custom commands:
// clipping, GL nodes, render textures, grids; 3D meshes), a lines or points
// command, or one under a projective transform ends the run where it
// stands, so the picture is the one the commands drew one by one.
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
    // into new storage of the kept vertex buffer, which is left bound
    // (through the state cache). Returns their byte offset there, for the
    // attribute pointers; they stay until the next write.
    size_t streamVertices(const void* data, size_t bytes);
    // A draw call the command running now made itself, of that many vertices.
    void countDrawCall(size_t vertices = 0)
    {
        ++_drawCalls;
        _drawnVertices += vertices;
    }
    size_t getQueuedCommandCount() const { return _queue.size(); }
    bool isRendering() const { return _rendering; }
    // Draw calls issued for the commands run since the last reset (read by
    // tests and benchmarks).
    size_t getDrawCalls() const { return _drawCalls; }
    // Bytes of vertices and indices handed to GL since the last reset (read
    // by tests and benchmarks).
    size_t getUploadedBytes() const { return _uploadedBytes; }
    // Vertices drawn by those calls (a batch's and those counted with
    // countDrawCall), since the last reset.
    size_t getDrawnVertices() const { return _drawnVertices; }
    void resetDrawCalls()
    {
        _drawCalls = 0;
        _uploadedBytes = 0;
        _drawnVertices = 0;
    }

private:
    // Runs the commands in place (sorted first).
    void runSorted(std::vector<RenderCommand*>& commands);
    // Lets go of the first `count` owners.
    void releaseOwners(size_t count);
    // Adds the command's triangles to the batch, ending the batch first
    // when the material differs or the indices would overflow.
    void batch(TrianglesCommand* command);
    // Ends the batch (if any): it waits with the others for drawFrame.
    void flush();
    // Ends the batch, uploads the waiting batches' vertices and indices at
    // once and draws them in order.
    void drawFrame();
    // Draws a command that joins no batch (lines, points, a projective
    // transform), from the kept vertex buffer.
    void drawAlone(TrianglesCommand* command);

    // Makes the kept buffers and picks the index size, once.
    void makeBuffers();
    // Makes the quad index buffer cover at least `vertices` vertices.
    void growQuadIndices(size_t vertices);
    // Binds the buffer and gives it new storage holding `bytes` of `data`:
    // draws issued before keep reading the old storage.
    void upload(unsigned int target, unsigned int buffer, const void* data, size_t bytes);

    std::vector<RenderCommand*> _queue;
    std::vector<RenderCommand*> _running; // the queue of the render under way
    std::vector<Ref*> _owners;            // held by addCommand
    Mat4 _projection;
    bool _rendering = false;
    size_t _drawCalls = 0;
    size_t _uploadedBytes = 0;
    size_t _drawnVertices = 0;

    // A batch drawn by one call: its first command gives the material. Its
    // indices count from its first vertex; none are listed for quads only.
    struct Batch {
        TrianglesCommand* first;
        size_t firstVertex;
        size_t vertexCount;
        size_t firstIndex;
        size_t indexCount;
        bool quadsOnly;
    };
    // The batches waiting for drawFrame, and the one being filled (the
    // vertices and indices past the last waiting one).
    std::vector<Batch> _waiting;
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<uint32_t> _indices;
    TrianglesCommand* _batchFirst = nullptr;
    size_t _batchVertex = 0; // the batch's first vertex
    size_t _batchIndex = 0;  // the batch's first index
    bool _batchQuadsOnly = true;
    std::vector<uint16_t> _shortIndices; // the indices as uploaded with 16-bit ones
    std::vector<V3F_C4B_T2F> _alone;     // the vertices of a command drawn alone
    // Kept buffers: the streamed vertices and the listed indices, given new
    // storage at each upload; the fixed quad indices.
    unsigned int _vertexBuffer = 0;
    unsigned int _indexBuffer = 0;
    unsigned int _quadIndexBuffer = 0;
    bool _intIndices = false;
    size_t _maxBatchVertices = 0;  // of one draw
    size_t _quadIndexVertices = 0; // the quad index buffer covers
};

} // namespace cc
