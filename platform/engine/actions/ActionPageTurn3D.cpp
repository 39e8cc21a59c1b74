/*
 * Bends the vertices of a 3D grid around a cone while time runs from 0 to 1, so that what is drawn
 * through the grid turns like a page. update works out the cone once per call and then places each
 * vertex by its distance and angle from the tip.
 */
#include "actions/ActionPageTurn3D.h"

#include <algorithm>
#include <cmath>

namespace cc {

GridBase* PageTurn3D::getGrid()
{
    GridBase* grid = Grid3DAction::getGrid();
    if (auto* grid3 = dynamic_cast<Grid3D*>(grid))
        grid3->setNeedDepthTestForBlit(true);
    return grid;
}

void PageTurn3D::update(float time)
{
    constexpr float kHalfPi = 1.57079632679490f;
    constexpr float kPi = 3.14159265358979f;
    const float late = std::max(0.0f, time - 0.25f);
    // The cone's tip: below the grid, dropping faster as the turn goes on.
    const float tipY = -100.0f - late * late * 500.0f;
    // The cone's half angle: a right angle at time 0, half of that at 0.25 and zero at 1.
    const float theta = kHalfPi - kHalfPi * std::sqrt(std::max(0.0f, time));
    const float sinTheta = std::sin(theta), cosTheta = std::cos(theta);
    moveVertices([&](int, int, Vec3 p) {
        const float reach = std::hypot(p.x, p.y - tipY);
        if (reach <= 0.0f)
            return p;
        // Also keeps the division by sinTheta below from dividing by zero.
        if (sinTheta <= 0.0f) // turned over: the cone has closed to its axis
            return Vec3(0.0f, reach + tipY, 0.5f);
        const float r = reach * sinTheta;
        const float beta = std::asin(std::max(-1.0f, std::min(1.0f, p.x / reach))) / sinTheta;
        const float cosBeta = std::cos(beta);
        p.x = beta <= kPi ? r * std::sin(beta) : 0.0f;
        p.y = reach + tipY - r * (1.0f - cosBeta) * sinTheta;
        p.z = std::max(0.5f, r * (1.0f - cosBeta) * cosTheta / 7.0f);
        return p;
    });
}

} // namespace cc
