/*
 * Draws a chosen part of a sprite by building triangles over its quad. Setters only store clamped
 * state; the geometry is worked out afresh in each draw, so a new percentage, midpoint or type
 * needs no rebuild step. shownTriangles yields points in shares of the image, pointOf turns them
 * into vertices of the sprite's current quad, and the resulting triangles go to the renderer under
 * the timer's own transform.
 */
#include "2d/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "base/Autoreleased.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace cc {

namespace {

Vec2 clamped(const Vec2& point) { return Vec2(std::clamp(point.x, 0.0f, 1.0f), std::clamp(point.y, 0.0f, 1.0f)); }

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sp)
{
    auto* timer = new ProgressTimer();
    return autoreleasedIf(timer, timer->initWithSprite(sp));
}

bool ProgressTimer::initWithSprite(Sprite* sp)
{
    _percentage = 0.0f;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1, 1));
    setSprite(sp);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    // Setting the same sprite again returns here, so the content size is not read anew.
    if (_sprite == sprite)
        return;
    // The timer draws the sprite: one that holds the timer would keep it.
    if (sprite && !holdNode(sprite)) {
        log("ProgressTimer::setSprite - the sprite is the timer itself or holds it: refused");
        return;
    }
    letGoNode(_sprite);
    _sprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
}

void ProgressTimer::setPercentage(float percentage) { _percentage = std::clamp(percentage, 0.0f, 100.0f); }

// edgePoint relies on this clamp: from a point outside the unit square its distances to the sides
// could turn negative.
void ProgressTimer::setMidpoint(const Vec2& point) { _midpoint = clamped(point); }

void ProgressTimer::setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = clamped(barChangeRate); }

namespace {

constexpr float kTurn = 6.28318530717958647692f;

// Where the ray from `from` at `angle` (clockwise from straight up) leaves
// the unit square.
Vec2 edgePoint(const Vec2& from, float angle)
{
    // Sine goes to x and cosine to y, which makes angle 0 point up and angles grow clockwise. The
    // nearest side ahead wins: from (0.5, 0.5) at a quarter turn, reach is 0.5 and the result (1,
    // 0.5). The 1e-6 limits skip sides nearly parallel to the ray, avoiding division by almost
    // zero.
    const Vec2 direction(std::sin(angle), std::cos(angle));
    float reach = 2.0f; // longer than the square's diagonal
    if (direction.x > 1e-6f)
        reach = std::min(reach, (1 - from.x) / direction.x);
    if (direction.x < -1e-6f)
        reach = std::min(reach, -from.x / direction.x);
    if (direction.y > 1e-6f)
        reach = std::min(reach, (1 - from.y) / direction.y);
    if (direction.y < -1e-6f)
        reach = std::min(reach, -from.y / direction.y);
    return from + direction * reach;
}

// The angle (clockwise from straight up, 0 .. one turn) of `to` seen from `from`.
float angleTo(const Vec2& from, const Vec2& to)
{
    // With x passed first, atan2 measures from straight up. It gives -180 to 180 degrees, so the
    // left half needs a turn added: corner (0, 0) seen from the middle is -135, hence 225.
    const float angle = std::atan2(to.x - from.x, to.y - from.y);
    return angle < 0 ? angle + kTurn : angle;
}

// The point of the quad at shares (across, up): its corners interpolated.
V3F_C4B_T2F pointOf(const V3F_C4B_T2F_Quad& quad, const Vec2& at)
{
    auto mix = [](const V3F_C4B_T2F& a, const V3F_C4B_T2F& b, float t) {
        // Colour is not blended: it comes from the first argument, so the nested calls give each
        // point the colour of quad.bl.
        V3F_C4B_T2F out = a;
        out.vertices = a.vertices + (b.vertices - a.vertices) * t;
        out.texCoords = Tex2F(a.texCoords.u + (b.texCoords.u - a.texCoords.u) * t,
                              a.texCoords.v + (b.texCoords.v - a.texCoords.v) * t);
        return out;
    };
    return mix(mix(quad.bl, quad.br, at.x), mix(quad.tl, quad.tr, at.x), at.y);
}

} // namespace

std::vector<Vec2> ProgressTimer::shownTriangles() const
{
    const float share = _percentage / 100.0f;
    if (_type == Type::BAR) {
        // At rate (1, 0), midpoint 0.5 and 25 percent, size is (0.25, 1), low (0.375, 0) and high
        // (0.625, 1). An axis with rate 0 stays fully shown even at 0 percent.
        const Vec2 size(1 - _barChangeRate.x + _barChangeRate.x * share, 1 - _barChangeRate.y + _barChangeRate.y * share);
        const Vec2 low(_midpoint.x * (1 - size.x), _midpoint.y * (1 - size.y));
        const Vec2 high = low + size;
        if (size.x <= 0 || size.y <= 0)
            return {};
        return {low, Vec2(high.x, low.y), Vec2(low.x, high.y), Vec2(low.x, high.y), Vec2(high.x, low.y), high};
    }
    if (share <= 0)
        return {};
    // Reversed, the pie is swept in the mirror image and mirrored back.
    const bool mirror = _reverseDirection;
    const Vec2 centre = mirror ? Vec2(1 - _midpoint.x, _midpoint.y) : _midpoint;
    const float sweep = share * kTurn;
    // The rim lists the pie's outline by angle. Centred at 25 percent it is (0.5, 1), (1, 1), (1,
    // 0.5), giving two triangles.
    std::vector<std::pair<float, Vec2>> rim = {{0.0f, edgePoint(centre, 0.0f)}};
    for (const Vec2& corner : {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)}) {
        const float angle = angleTo(centre, corner);
        if (angle > 0 && angle < sweep)
            rim.emplace_back(angle, corner);
    }
    // The fan joins neighbouring rim points, so corners must be in angle order between the fixed
    // start and the end added next.
    std::sort(rim.begin() + 1, rim.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A full turn reuses the first point, so rounding in sine and cosine cannot leave a sliver
    // open.
    rim.emplace_back(sweep, share >= 1 ? rim.front().second : edgePoint(centre, sweep));
    std::vector<Vec2> triangles;
    for (size_t i = 1; i < rim.size(); ++i)
        triangles.insert(triangles.end(), {centre, rim[i - 1].second, rim[i].second});
    if (mirror)
        for (Vec2& point : triangles)
            point.x = 1 - point.x;
    return triangles;
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (!renderer || !_sprite || !_sprite->getTexture())
        return;
    const std::vector<Vec2> shown = shownTriangles();
    if (shown.empty())
        return;
    const V3F_C4B_T2F_Quad quad = _sprite->getQuad();
    std::vector<V3F_C4B_T2F> vertices;
    vertices.reserve(shown.size());
    for (const Vec2& at : shown)
        vertices.push_back(pointOf(quad, at));
    // The command is a member because the renderer is handed its address, which must outlast this
    // call.
    _trianglesCommand.init(_globalZOrder, _sprite->getTexture(), _sprite->getBlendFunc(), std::move(vertices), transform);
    _trianglesCommand.useProgram(_sprite->getGLProgram(), nullptr);
    renderer->addCommand(&_trianglesCommand, this);
}

} // namespace cc
