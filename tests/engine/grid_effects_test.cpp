// Grid effects: the vertices and tiles they leave after frames, and their
// reverses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "2d/NodeGrid.h"
#include "actions/ActionGrid3D.h"
#include "actions/ActionPageTurn3D.h"
#include "actions/ActionTiledGrid.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The 3D grid an action gave a fresh grid node over rect.
template <class Grid, class Action>
Grid* started(Action* action, const cc::Rect& rect)
{
    cc::NodeGrid* node = cc::NodeGrid::create(rect);
    action->startWithTarget(node);
    return dynamic_cast<Grid*>(node->getGrid());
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

// A 4 x 4 grid over 40 x 40 with the centre at (20, 20) and radius 15.
TEST(GridEffects, RippleRaisesVerticesInsideItsRadius)
{
    auto* ripple = cc::Ripple3D::create(1, cc::Size(4, 4), cc::Vec2(20, 20), 15, 1, 10);
    auto* grid = started<cc::Grid3D>(ripple, cc::Rect(0, 0, 40, 40));
    ASSERT_NE(grid, nullptr);
    ripple->update(0.25f);
    EXPECT_NEAR(grid->getVertex(cc::Vec2(2, 2)).z, std::sin(kPi / 2 + 1.5f) * 10, 1e-4);
    // 10 from the centre: 5 inside the radius, weighted by (5 / 15) squared.
    EXPECT_NEAR(grid->getVertex(cc::Vec2(1, 2)).z, std::sin(kPi / 2 + 0.5f) * 10 / 9, 1e-4);
    EXPECT_FLOAT_EQ(grid->getVertex(cc::Vec2(0, 0)).z, 0);
    EXPECT_FLOAT_EQ(grid->getVertex(cc::Vec2(1, 2)).x, 10);
}

TEST(GridEffects, WavesSwayByTheirDirections)
{
    struct Case {
        bool horizontal, vertical;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        auto* waves = cc::Waves::create(1, cc::Size(4, 4), 2, 5, c.horizontal, c.vertical);
        auto* grid = started<cc::Grid3D>(waves, cc::Rect(0, 0, 40, 40));
        ASSERT_NE(grid, nullptr);
        waves->update(0.1f);
        const float phase = 0.1f * 2 * kPi * 2;
        // Vertex (1, 3) starts at (10, 30).
        const float x = c.vertical ? 10 + std::sin(phase + 0.3f) * 5 : 10;
        const float y = c.horizontal ? 30 + std::sin(phase + x * 0.01f) * 5 : 30;
        const cc::Vec3 v = grid->getVertex(cc::Vec2(1, 3));
        EXPECT_NEAR(v.x, x, 1e-4) << c.horizontal << c.vertical;
        EXPECT_NEAR(v.y, y, 1e-4) << c.horizontal << c.vertical;
        EXPECT_FLOAT_EQ(v.z, 0);
    }
}

// Twirl turns each vertex about the position: its distance from it stays,
// the middle cell's corner does not turn at all.
TEST(GridEffects, TwirlTurnsAboutItsPosition)
{
    auto* twirl = cc::Twirl::create(1, cc::Size(4, 4), cc::Vec2(10, 10), 1, 2);
    auto* grid = started<cc::Grid3D>(twirl, cc::Rect(0, 0, 40, 40));
    ASSERT_NE(grid, nullptr);
    twirl->update(0.25f);
    EXPECT_FLOAT_EQ(grid->getVertex(cc::Vec2(2, 2)).x, 20);
    const cc::Vec3 corner = grid->getVertex(cc::Vec2(4, 4));
    EXPECT_NEAR(std::hypot(corner.x - 10, corner.y - 10), std::hypot(30.0f, 30.0f), 1e-3);
    const float angle = std::hypot(2.0f, 2.0f) * std::cos(kPi / 2 + kPi / 2) * 0.1f * 2;
    EXPECT_NEAR(corner.x, 10 + std::cos(angle) * 30 + std::sin(angle) * 30, 1e-3);
    EXPECT_NEAR(corner.y, 10 + std::cos(angle) * 30 - std::sin(angle) * 30, 1e-3);
}

// Shaking moves every coordinate by a whole number in [-range, range); z only
// when asked; a range of 0 leaves the grid alone.
TEST(GridEffects, ShakingStaysWithinItsRange)
{
    for (int range : {0, 3}) {
        auto* shaky = cc::Shaky3D::create(1, cc::Size(4, 4), range, false);
        auto* grid = started<cc::Grid3D>(shaky, cc::Rect(0, 0, 40, 40));
        ASSERT_NE(grid, nullptr);
        shaky->update(0.5f);
        bool moved = false;
        for (int x = 0; x <= 4; ++x)
            for (int y = 0; y <= 4; ++y) {
                const cc::Vec3 v = grid->getVertex(cc::Vec2(x, y));
                const float dx = v.x - x * 10, dy = v.y - y * 10;
                EXPECT_TRUE(dx >= -range && dx <= std::max(0, range - 1) && dx == std::floor(dx)) << dx;
                EXPECT_TRUE(dy >= -range && dy <= std::max(0, range - 1)) << dy;
                EXPECT_FLOAT_EQ(v.z, 0);
                moved = moved || dx != 0 || dy != 0;
            }
        EXPECT_EQ(moved, range > 0);
    }

    auto* tiles = cc::ShakyTiles3D::create(1, cc::Size(3, 3), 2, true);
    auto* tiled = started<cc::TiledGrid3D>(tiles, cc::Rect(0, 0, 30, 30));
    ASSERT_NE(tiled, nullptr);
    tiles->update(0.5f);
    bool movedZ = false;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            const cc::Quad3 tile = tiled->getTile(cc::Vec2(x, y));
            EXPECT_TRUE(std::abs(tile.tr.x - (x + 1) * 10) <= 2 && std::abs(tile.bl.y - y * 10) <= 2);
            movedZ = movedZ || tile.bl.z != 0 || tile.tr.z != 0;
        }
    EXPECT_TRUE(movedZ);
}

// Shattered tiles scatter at the first frame and keep their places after it,
// also when the action starts again.
TEST(GridEffects, ShatteredTilesScatterOnce)
{
    // How far each tile's left edge lies from its place.
    auto offsets = [](cc::TiledGrid3D* grid) {
        std::vector<float> moved;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                moved.push_back(grid->getTile(cc::Vec2(x, y)).bl.x - x * 10);
        return moved;
    };
    const std::vector<float> still(9, 0.0f);
    auto* shattered = cc::ShatteredTiles3D::create(1, cc::Size(3, 3), 4, false);
    cc::NodeGrid* node = cc::NodeGrid::create(cc::Rect(0, 0, 30, 30));
    shattered->startWithTarget(node);
    auto* grid = dynamic_cast<cc::TiledGrid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    shattered->update(0.1f);
    const std::vector<float> first = offsets(grid);
    EXPECT_NE(first, still);
    shattered->update(0.9f);
    EXPECT_EQ(offsets(grid), first);

    shattered->startWithTarget(node);
    auto* again = dynamic_cast<cc::TiledGrid3D*>(node->getGrid());
    ASSERT_NE(again, nullptr);
    shattered->update(0.1f);
    EXPECT_NE(offsets(again), still) << "a new start scatters again";
}

// Rows slide out sideways, alternately left and right, by the grid's width;
// columns up and down by its height.
TEST(GridEffects, SplitsSlideRowsAndColumnsApart)
{
    auto* rows = cc::SplitRows::create(1, 3);
    auto* rowGrid = started<cc::TiledGrid3D>(rows, cc::Rect(0, 0, 60, 30));
    ASSERT_NE(rowGrid, nullptr);
    rows->update(0.5f);
    EXPECT_FLOAT_EQ(rowGrid->getTile(cc::Vec2(0, 0)).bl.x, -30);
    EXPECT_FLOAT_EQ(rowGrid->getTile(cc::Vec2(0, 1)).tr.x, 90);
    EXPECT_FLOAT_EQ(rowGrid->getTile(cc::Vec2(0, 1)).tr.y, 20);
    EXPECT_FLOAT_EQ(rowGrid->getTile(cc::Vec2(0, 2)).br.x, 30);

    auto* cols = cc::SplitCols::create(1, 2);
    auto* colGrid = started<cc::TiledGrid3D>(cols, cc::Rect(0, 0, 60, 30));
    ASSERT_NE(colGrid, nullptr);
    cols->update(1.0f);
    EXPECT_FLOAT_EQ(colGrid->getTile(cc::Vec2(0, 0)).tl.y, 0);
    EXPECT_FLOAT_EQ(colGrid->getTile(cc::Vec2(1, 0)).bl.y, 30);
    EXPECT_FLOAT_EQ(colGrid->getTile(cc::Vec2(1, 0)).bl.x, 30);
}

// At the start the page lies flat (raised half a unit); half way its right
// edge has curled in and up; at the end it has closed to the cone's axis.
// Every vertex stays finite.
TEST(GridEffects, PageTurnCurlsThePage)
{
    auto* turn = cc::PageTurn3D::create(1, cc::Size(4, 4));
    auto* grid = started<cc::Grid3D>(turn, cc::Rect(0, 0, 40, 40));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->getNeedDepthTestForBlit());
    turn->update(0);
    const cc::Vec3 flat = grid->getVertex(cc::Vec2(4, 0));
    EXPECT_NEAR(flat.x, 40, 1e-3);
    EXPECT_NEAR(flat.y, 0, 1e-3);
    EXPECT_FLOAT_EQ(flat.z, 0.5f);
    turn->update(0.5f);
    const cc::Vec3 curled = grid->getVertex(cc::Vec2(4, 0));
    EXPECT_LT(curled.x, 40);
    EXPECT_GT(curled.z, 0.5f);
    EXPECT_NEAR(grid->getVertex(cc::Vec2(0, 0)).x, 0, 1e-4);
    for (float t : {0.75f, 1.0f}) {
        turn->update(t);
        for (int x = 0; x <= 4; ++x)
            for (int y = 0; y <= 4; ++y) {
                const cc::Vec3 v = grid->getVertex(cc::Vec2(x, y));
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && v.z >= 0.5f) << t << " " << x << "," << y;
            }
    }
    EXPECT_NEAR(grid->getVertex(cc::Vec2(4, 4)).x, 0, 1e-4);
}

// A grid effect reverses into the same effect run backwards in time.
TEST(GridEffects, ReverseRunsTheEffectBackwards)
{
    auto* forward = cc::Waves3D::create(2, cc::Size(2, 2), 1, 8);
    cc::ActionInterval* backward = forward->reverse();
    ASSERT_NE(backward, nullptr);
    EXPECT_NE(dynamic_cast<cc::ReverseTime*>(backward), nullptr);
    EXPECT_FLOAT_EQ(backward->getDuration(), 2);

    auto* there = started<cc::Grid3D>(forward, cc::Rect(0, 0, 20, 20));
    auto* back = started<cc::Grid3D>(backward, cc::Rect(0, 0, 20, 20));
    ASSERT_NE(there, nullptr);
    ASSERT_NE(back, nullptr);
    forward->update(0.7f);
    backward->update(0.3f);
    EXPECT_FLOAT_EQ(back->getVertex(cc::Vec2(1, 1)).z, there->getVertex(cc::Vec2(1, 1)).z);
    EXPECT_NE(there->getVertex(cc::Vec2(1, 1)).z, 0);
}

} // namespace

// Grid sizes a script can give: negative, non-finite, huge or with too many
// cells in all are refused by every grid action and grid (no action, no
// grid) before anything is sized by them; the largest allowed still work.
TEST(GridEffects, HostileGridSizesAreRefused)
{
    const float nan = std::nanf(""), inf = INFINITY;
    const cc::Size refused[] = {{-2147483648.0f, -131}, {70000, 70000}, {100000, 100000}, {0, 4},
                                {4, nan},             {inf, 1},        {4097, 1},         {2048, 1024}};
    for (const cc::Size& size : refused) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        EXPECT_EQ(cc::TurnOffTiles::create(1, size, 1), nullptr);
        EXPECT_EQ(cc::ShuffleTiles::create(1, size, 1), nullptr);
        EXPECT_EQ(cc::ShakyTiles3D::create(1, size, 1, false), nullptr);
        EXPECT_EQ(cc::Waves3D::create(1, size, 1, 1), nullptr);
        EXPECT_EQ(cc::Grid3D::create(size), nullptr);
        EXPECT_EQ(cc::TiledGrid3D::create(size), nullptr);
    }
    EXPECT_EQ(cc::SplitRows::create(1, 4294967295u), nullptr);

    auto* grid = cc::TiledGrid3D::create(cc::Size(4, 4));
    ASSERT_NE(grid, nullptr);
    grid->setGridSize(cc::Size(70000, 70000));
    EXPECT_TRUE(grid->getGridSize().equals(cc::Size(4, 4)));

    // The limits themselves.
    EXPECT_TRUE(cc::isGridSizeAllowed(cc::Size(cc::kMaxGridSide, cc::kMaxGridCells / cc::kMaxGridSide)));
    EXPECT_FALSE(cc::isGridSizeAllowed(cc::Size(cc::kMaxGridSide, cc::kMaxGridCells / cc::kMaxGridSide + 1)));
    EXPECT_TRUE(cc::isGridSizeAllowed(cc::Size(1, 1)));
    EXPECT_FALSE(cc::isGridSizeAllowed(cc::Size(0.5f, 1)));
    auto* action = cc::TurnOffTiles::create(1, cc::Size(cc::kMaxGridSide, 2), 3);
    ASSERT_NE(action, nullptr);
    auto* tiles = started<cc::TiledGrid3D>(action, cc::Rect(0, 0, 64, 64));
    ASSERT_NE(tiles, nullptr);
    action->update(1);
    EXPECT_TRUE(tiles->getGridSize().equals(cc::Size(cc::kMaxGridSide, 2)));
}
