// The renderer the director owns: nodes queue commands while the tree is
// visited and render runs them in the current GL context, ordered by global
// z order (commands of equal order in the order they were added). Commands
// are not owned; each must live until the render that runs it.
//
// Batching: a run of consecutive triangle commands of equal material keys
// (texture, program, program state, blend function) is drawn by one call.
// Their vertices are moved by their transforms into one vertex buffer and
// one index buffer, which are kept from frame to frame (orphaned at each
// upload). Any other command (custom commands: clipping, GL nodes, render
// textures, grids; 3D meshes), a lines or points command, or one under a
// projective transform ends the run where it stands, so the picture is the
// one the commands drew one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Types.h"

namespace cc {

class Ref;
class RenderCommand;
class TrianglesCommand;

class Renderer {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void addCommand(RenderCommand* command);
    // As addCommand for a command that is a member of the owner: the owner
    // stays alive until the frame's autorelease pool drains, so a node that
    // a draw removes still holds its command when it runs.
    void addCommand(RenderCommand* command, Ref* owner);
    // Runs and drops the queued commands; those queued while it runs wait
    // for the next render.
    void render();
    // Drops the queued commands without running them.
    void clean() { _queue.clear(); }
    // Takes out the commands queued after the first `count` (a render
    // texture draws what was queued between its begin and end at once).
    std::vector<RenderCommand*> takeCommandsAfter(size_t count);
    // Runs commands ordered by global z order, equal orders as given (3D
    // commands in their bands, as RenderCommand says).
    void run(std::vector<RenderCommand*> commands);
    size_t getQueuedCommandCount() const { return _queue.size(); }
    bool isRendering() const { return _rendering; }
    // Draw calls issued for the commands run since the last reset (read by
    // tests and benchmarks).
    size_t getDrawCalls() const { return _drawCalls; }
    void resetDrawCalls() { _drawCalls = 0; }

private:
    // Adds the command's triangles to the batch, drawing the batch first
    // when the material differs or the indices would overflow.
    void batch(TrianglesCommand* command);
    // Draws the batch (if any) and empties it.
    void flush();

    std::vector<RenderCommand*> _queue;
    bool _rendering = false;
    size_t _drawCalls = 0;

    // The batch: its first command gives the material.
    TrianglesCommand* _batchFirst = nullptr;
    std::vector<V3F_C4B_T2F> _batchVertices;
    std::vector<uint16_t> _batchIndices;
    unsigned int _vertexBuffer = 0;
    unsigned int _indexBuffer = 0;
};

} // namespace cc
