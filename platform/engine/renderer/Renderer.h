// The renderer the director owns: nodes queue commands while the tree is
// visited and render runs them in the current GL context, ordered by global
// z order (commands of equal order in the order they were added). Commands
// are not owned; each must live until the render that runs it.
#pragma once

#include <cstddef>
#include <vector>

namespace cc {

class Ref;
class RenderCommand;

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
    std::vector<RenderCommand*> _queue;
    bool _rendering = false;
    size_t _drawCalls = 0;
};

} // namespace cc
