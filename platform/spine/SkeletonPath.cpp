// Path constraints: bones placed along the cubic Bezier spline of a path
// attachment (per point an in handle, the point and an out handle), spaced
// by their lengths, a fixed distance or a share of the path, and turned
// along the path's tangent or toward the next bone's place.
#include "Skeleton.h"

#include <algorithm>
#include <cmath>

namespace spine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kSegments = 16;  // straight pieces per curve for measuring lengths

struct Point {
    float x = 0, y = 0, angle = 0;  // angle of the tangent, radians
};

// The curves of a path in world space, measured by arc length.
class Spline {
public:
    Spline(const std::vector<float>& world, bool closed) : _world(world)
    {
        const int points = static_cast<int>(world.size() / 2);
        _curves = closed ? points / 3 : points / 3 - 1;
        _closed = closed;
        if (_curves <= 0) {
            _curves = 0;
            return;
        }
        _lengths.reserve(static_cast<std::size_t>(_curves) * kSegments + 1);
        _lengths.push_back(0);
        float total = 0;
        for (int k = 0; k < _curves; ++k) {
            float px = 0, py = 0;
            at(k, 0, px, py);
            for (int s = 1; s <= kSegments; ++s) {
                float qx = 0, qy = 0;
                at(k, static_cast<float>(s) / kSegments, qx, qy);
                total += std::sqrt((qx - px) * (qx - px) + (qy - py) * (qy - py));
                _lengths.push_back(total);
                px = qx;
                py = qy;
            }
        }
    }

    bool empty() const { return _curves == 0; }
    int curves() const { return _curves; }
    float total() const { return _lengths.empty() ? 0 : _lengths.back(); }

    // The point at the distance along the path; a closed path wraps, an
    // open one goes on straight past its ends.
    Point byDistance(float distance) const
    {
        const float length = total();
        if (_closed && length > 0) {
            distance = std::fmod(distance, length);
            if (distance < 0)
                distance += length;
        }
        if (!_closed && (distance < 0 || distance > length)) {
            const bool before = distance < 0;
            Point end = byParameter(before ? 0 : _curves - 1, before ? 0.0f : 1.0f);
            const float beyond = before ? distance : distance - length;
            end.x += std::cos(end.angle) * beyond;
            end.y += std::sin(end.angle) * beyond;
            return end;
        }
        const auto found = std::lower_bound(_lengths.begin(), _lengths.end(), distance);
        std::size_t piece = found == _lengths.begin() ? 1 : static_cast<std::size_t>(found - _lengths.begin());
        piece = std::min(piece, _lengths.size() - 1);
        const float from = _lengths[piece - 1], span = _lengths[piece] - from;
        const float within = span > 0 ? (distance - from) / span : 0;
        const int curve = static_cast<int>((piece - 1) / kSegments);
        const float t = (static_cast<float>((piece - 1) % kSegments) + within) / kSegments;
        return byParameter(curve, t);
    }

    // The point at a share (0..1) of the path's curves, each curve taking an
    // equal share whatever its length.
    Point byShare(float share) const
    {
        float position = share * static_cast<float>(_curves);
        if (_closed) {
            position = std::fmod(position, static_cast<float>(_curves));
            if (position < 0)
                position += static_cast<float>(_curves);
        }
        if (!_closed && (position < 0 || position > _curves)) {
            // Past an end: on along the end's tangent, by the curve's length share.
            const bool before = position < 0;
            Point end = byParameter(before ? 0 : _curves - 1, before ? 0.0f : 1.0f);
            const float beyond = (before ? position : position - static_cast<float>(_curves)) * total() / _curves;
            end.x += std::cos(end.angle) * beyond;
            end.y += std::sin(end.angle) * beyond;
            return end;
        }
        const int curve = std::min(_curves - 1, static_cast<int>(position));
        return byParameter(curve, position - static_cast<float>(curve));
    }

private:
    const float* vertex(int index) const
    {
        const int count = static_cast<int>(_world.size() / 2);
        return &_world[static_cast<std::size_t>(index % count) * 2];
    }

    // Curve k runs from point k through its out handle and the next point's
    // in handle to the next point.
    void controls(int k, const float* c[4]) const
    {
        for (int i = 0; i < 4; ++i)
            c[i] = vertex(3 * k + 1 + i);
    }

    void at(int k, float t, float& x, float& y) const
    {
        const float* c[4];
        controls(k, c);
        const float u = 1 - t;
        const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        x = w0 * c[0][0] + w1 * c[1][0] + w2 * c[2][0] + w3 * c[3][0];
        y = w0 * c[0][1] + w1 * c[1][1] + w2 * c[2][1] + w3 * c[3][1];
    }

    Point byParameter(int k, float t) const
    {
        Point p;
        at(k, t, p.x, p.y);
        const float* c[4];
        controls(k, c);
        const float u = 1 - t;
        float dx = 3 * u * u * (c[1][0] - c[0][0]) + 6 * u * t * (c[2][0] - c[1][0]) + 3 * t * t * (c[3][0] - c[2][0]);
        float dy = 3 * u * u * (c[1][1] - c[0][1]) + 6 * u * t * (c[2][1] - c[1][1]) + 3 * t * t * (c[3][1] - c[2][1]);
        if (dx * dx + dy * dy < 1e-12f) {
            // Handles on their points: the chord's direction.
            dx = c[3][0] - c[0][0];
            dy = c[3][1] - c[0][1];
        }
        p.angle = std::atan2(dy, dx);
        return p;
    }

    const std::vector<float>& _world;
    std::vector<float> _lengths;  // arc length at the end of each straight piece
    int _curves = 0;
    bool _closed = false;
};

float wrapRadians(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    angle = std::fmod(angle, 2 * kPi);
    if (angle > kPi)
        angle -= 2 * kPi;
    else if (angle < -kPi)
        angle += 2 * kPi;
    return angle;
}

}  // namespace

void Skeleton::applyPath(const PathConstraint& constraint, std::vector<char>& moved)
{
    const PathConstraintData& data = *constraint.data;
    const Attachment* path = _slots[data.target].attachment;
    if (!path || path->type != AttachmentType::Path || data.bones.empty())
        return;
    if (constraint.rotateMix == 0 && constraint.translateMix == 0)
        return;
    std::vector<float> world;
    path->computeWorldVertices(*this, data.target, world);
    const Spline spline(world, path->closed);
    if (spline.empty())
        return;
    const bool byLength = path->constantSpeed;
    const float total = byLength || path->lengths.empty() ? spline.total() : path->lengths.back();
    // The distance of each bone along the path, and one past the last bone
    // for the chain modes.
    const std::size_t count = data.bones.size();
    std::vector<float> worldLengths(count), places(count + 1);
    float place = data.positionMode == PositionMode::Percent ? constraint.position * total : constraint.position;
    for (std::size_t i = 0; i <= count; ++i) {
        places[i] = place;
        if (i == count)
            break;
        const Bone& bone = _bones[data.bones[i]];
        worldLengths[i] = bone.data->length * std::sqrt(bone.a * bone.a + bone.c * bone.c);
        switch (data.spacingMode) {
        case SpacingMode::Length:
            place += worldLengths[i] + constraint.spacing;
            break;
        case SpacingMode::Fixed:
            place += constraint.spacing;
            break;
        case SpacingMode::Percent:
            place += constraint.spacing * total;
            break;
        }
    }
    auto pointAt = [&](float distance) {
        return byLength || total <= 0 ? spline.byDistance(distance) : spline.byShare(distance / total);
    };
    const float offset = data.offsetRotation * kPi / 180;
    Point here = pointAt(places[0]);
    for (std::size_t i = 0; i < count; ++i) {
        Bone& bone = _bones[data.bones[i]];
        const Point next = pointAt(places[i + 1]);
        bone.worldX += (here.x - bone.worldX) * constraint.translateMix;
        bone.worldY += (here.y - bone.worldY) * constraint.translateMix;
        if (constraint.rotateMix != 0) {
            float angle = here.angle;
            const float dx = next.x - here.x, dy = next.y - here.y;
            const float chord = std::sqrt(dx * dx + dy * dy);
            if (data.rotateMode != RotateMode::Tangent && chord > 1e-5f)
                angle = std::atan2(dy, dx);
            if (data.rotateMode == RotateMode::ChainScale && worldLengths[i] > 1e-5f) {
                const float s = (chord / worldLengths[i] - 1) * constraint.rotateMix + 1;
                bone.a *= s;
                bone.c *= s;
            }
            const float r = wrapRadians(angle - std::atan2(bone.c, bone.a) + offset) * constraint.rotateMix;
            const float cs = std::cos(r), sn = std::sin(r);
            const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
            bone.a = cs * a - sn * c;
            bone.b = cs * b - sn * d;
            bone.c = sn * a + cs * c;
            bone.d = sn * b + cs * d;
        }
        moved[data.bones[i]] = 1;
        here = next;
    }
}

}  // namespace spine
