// The frame's figures, drawn in the bottom-left corner of the view while the
// director shows them: frames a second (over about half a second), and the
// draw calls and vertices the renderer counted for the frame's scene before
// the figures were drawn, so they never count themselves. Vertices are those
// of the 2D batches and of the draws that count themselves with the
// renderer. Costs one label, laid out again when a figure changes, and its
// draws each frame; ends when the director stops showing them or ends.
#pragma once

#include <cstddef>
#include <string>

#include "base/RefPtr.h"
#include "math/Math.h"

namespace cc {

class Label;
class Renderer;

class FrameStats {
public:
    FrameStats();
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    // Queues the figures at the corner (in the scene's points) and renders
    // them at once.
    void draw(Renderer* renderer, float deltaTime, size_t drawCalls, size_t vertices, const Vec2& corner);

private:
    RefPtr<Label> _label;
    std::string _shown;
    float _framesPerSecond = 0.0f;
    float _seconds = 0.0f;
    int _frames = 0;
};

} // namespace cc
