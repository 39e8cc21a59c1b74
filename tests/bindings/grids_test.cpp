// Grids and grid actions: Lua cases, and the vertices and tiles the effects
// leave after frames.
#include <gtest/gtest.h>

#include <cmath>

#include "2d/NodeGrid.h"
#include "actions/ActionGrid3D.h"
#include "actions/ActionTiledGrid.h"
#include "script_state.h"

namespace {

TEST(GridBindings, ScriptCases)
{
    lua_harness::FreshStack stack;
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "grids.lua"));
}

// An 8 x 6 grid over 80 x 60: half way through, tiles behind the front are
// whole, tiles well ahead of it are off, tiles near it shrink.
TEST(GridEffects, FadeOutTilesAfterFrames)
{
    cc::NodeGrid* node = cc::NodeGrid::create(cc::Rect(0, 0, 80, 60));
    auto* action = cc::FadeOutTRTiles::create(1, cc::Size(8, 6));
    action->startWithTarget(node);
    auto* grid = dynamic_cast<cc::TiledGrid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    action->update(0.5f);
    const cc::Quad3 whole = grid->getTile(cc::Vec2(7, 5));
    EXPECT_FLOAT_EQ(whole.tr.x, 80);
    EXPECT_FLOAT_EQ(whole.tr.y, 60);
    const cc::Quad3 off = grid->getTile(cc::Vec2(0, 0));
    EXPECT_FLOAT_EQ(off.tr.x - off.bl.x, 0);
    // (2 + 3) / 7 to the sixth: the tile keeps that share of its width.
    const cc::Quad3 shrunk = grid->getTile(cc::Vec2(2, 3));
    const float share = std::pow(5.0f / 7.0f, 6.0f);
    EXPECT_NEAR(shrunk.br.x - shrunk.bl.x, 10 * share, 1e-4);
    EXPECT_NEAR(shrunk.bl.x, 20 + 5 * (1 - share), 1e-4);
    // Outside the grid: a zero tile, and setting one there is ignored.
    grid->setTile(cc::Vec2(8, 0), whole);
    EXPECT_FLOAT_EQ(grid->getTile(cc::Vec2(8, 0)).tr.x, 0);
}

TEST(GridEffects, FlipAndLiquidMoveVertices)
{
    cc::NodeGrid* node = cc::NodeGrid::create(cc::Rect(0, 0, 40, 20));
    auto* flip = cc::FlipX3D::create(1);
    flip->startWithTarget(node);
    auto* grid = dynamic_cast<cc::Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    flip->update(0.5f);
    // A quarter turn: both sides meet at the centre line, raised and lowered.
    EXPECT_NEAR(grid->getVertex(cc::Vec2(0, 0)).x, 20, 1e-4);
    EXPECT_NEAR(grid->getVertex(cc::Vec2(0, 0)).z, -20, 1e-4);
    EXPECT_NEAR(grid->getVertex(cc::Vec2(1, 1)).z, 20, 1e-4);
    flip->update(1.0f);
    EXPECT_NEAR(grid->getVertex(cc::Vec2(0, 0)).x, 40, 1e-3);

    cc::NodeGrid* pool = cc::NodeGrid::create(cc::Rect(0, 0, 40, 40));
    auto* liquid = cc::Liquid::create(1, cc::Size(4, 4), 1, 10);
    liquid->startWithTarget(pool);
    auto* water = dynamic_cast<cc::Grid3D*>(pool->getGrid());
    ASSERT_NE(water, nullptr);
    liquid->update(0.25f);
    const cc::Vec3 inner = water->getVertex(cc::Vec2(2, 2));
    EXPECT_NEAR(inner.x, 20 + std::sin(0.25f * 3.14159265f * 2 + 0.2f) * 10, 1e-3);
    EXPECT_FLOAT_EQ(water->getVertex(cc::Vec2(0, 0)).x, 0);
}

// A turn-off order is a permutation: half way, exactly half the tiles are off.
TEST(GridEffects, TurnOffTilesHalfWay)
{
    cc::NodeGrid* node = cc::NodeGrid::create(cc::Rect(0, 0, 40, 40));
    auto* action = cc::TurnOffTiles::create(1, cc::Size(4, 4), 11);
    action->startWithTarget(node);
    auto* grid = dynamic_cast<cc::TiledGrid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    action->update(0.5f);
    int offCount = 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            offCount += grid->getTile(cc::Vec2(x, y)).tr.x == 0 ? 1 : 0;
    EXPECT_EQ(offCount, 8);
    action->update(0.0f);
    EXPECT_FLOAT_EQ(grid->getTile(cc::Vec2(3, 3)).tr.x, 40);
}

} // namespace
