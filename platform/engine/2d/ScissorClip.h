// Scissor clipping, shared by the clipping rectangle node and the clipping
// layouts: what a node queues between begin and end draws only inside its
// rectangle and every enclosing clip's (the intersection of them all).
#pragma once

#include "math/Geometry.h"
#include "math/Mat4.h"
#include "renderer/CustomCommand.h"

namespace cc {

class Ref;
class Renderer;

class ScissorClip {
public:
    // The bounds, in world points, of `local` seen through `world`.
    static Rect worldBounds(const Mat4& world, const Rect& local);

    void begin(Renderer* renderer, Ref* owner, float globalZOrder, const Rect& worldRect);
    void end(Renderer* renderer, Ref* owner, float globalZOrder);

private:
    CustomCommand _before;
    CustomCommand _after;
    bool _hadOuter = false;
    Rect _outer;
};

} // namespace cc
