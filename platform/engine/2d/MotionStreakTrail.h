// The trail a motion streak leaves: the places its node passed (in its
// parent's space), each with its age, and the ribbon drawn over them. A place
// is kept once it lies the minimum segment or more from the newest one and
// goes when its age reaches the fade time; the ribbon runs from the node's
// place through the kept ones, stroke wide, its opacity falling from full at
// the node to nothing at the fade time.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "base/Types.h"
#include "math/Math.h"

namespace cc {

class MotionStreakTrail {
public:
    // The most places kept; the oldest go first beyond it.
    static constexpr size_t kMaxPoints = 4096;

    // How the ribbon is widened at each place: across the way it runs (in
    // the x-y plane), or along one fixed axis.
    struct Edges {
        bool alongAxis = false;
        Vec3 axis;
        // Each place keeps the edge it got when it was added (fast mode)
        // instead of one recomputed from both its neighbours.
        bool fixed = false;
    };

    void clear() { _points.clear(); }
    size_t size() const { return _points.size(); }
    // Ages the places by delta seconds, drops those that faded, and keeps the
    // head when it is far enough from the newest place (or is the first).
    void advance(float delta, const Vec3& head, float fadeTime, float minSegment, const Edges& edges);
    // Triangles from the head through the places, newest first: texture
    // across the stroke from 0 to 1, along it from 0 at the head to 1 at the
    // oldest place. Empty with fewer than two places to join.
    std::vector<V3F_C4B_T2F> ribbon(const Vec3& head, float stroke, const Color3B& color, GLubyte opacity,
                                    float fadeTime, const Edges& edges) const;

private:
    struct Point {
        Vec3 place;
        float age = 0.0f;
        Vec3 edge; // unit half-width direction given when it was added
    };
    static Vec3 edgeAcross(const Vec3& from, const Vec3& to, const Edges& edges);

    std::deque<Point> _points; // newest first
};

} // namespace cc
