// The navigation mesh in C++: building from OBJ geometry and settings,
// paths around obstacles cut through the tile cache, and an agent that the
// crowd moves over frames into its node.
#include <gtest/gtest.h>

#include <DetourCrowd.h>

#include <cmath>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/RefPtr.h"
#include "navmesh/NavMesh.h"
#include "navmesh/NavMeshAgent.h"
#include "navmesh/NavMeshObstacle.h"
#include "navmesh_grid.h"
#include "temp_folder.h"

using cc::NavMesh;
using cc::NavMeshAgent;
using cc::NavMeshObstacle;
using cc::Vec3;

namespace {

// Checks navigation end to end: OBJ geometry and JSON settings are written to a temporary folder,
// a mesh is built from them, and agents and obstacles on nodes are put into it. Tests then call
// the mesh's update by hand with a chosen time step, and read results from found paths, node
// positions and the crowd's own agent records. Moves run in loops with a frame limit, so an agent
// that never arrives fails the test instead of hanging it.
float pathLength(const std::vector<Vec3>& corners)
{
    float length = 0;
    for (size_t i = 1; i < corners.size(); ++i)
        length += corners[i - 1].distance(corners[i]);
    return length;
}

class NavMeshEngine : public ::testing::Test {
protected:
    // Twenty unit cells centred on the origin give ground from -10 to 10 on x and z, so the points
    // at 8 used below lie on it.
    void SetUp() override { ASSERT_TRUE(writeNavMeshGrid(folder.file("grid.obj"), 20)); }

    // Each call overwrites the same settings file, so one test can try several settings in turn.
    // The result is null when the mesh is refused.
    NavMesh* makeMesh(const std::string& settings = "{\"cellSize\": 0.2, \"tileSize\": 32}")
    {
        folder.write("settings.json", settings);
        return NavMesh::create(folder.file("grid.obj"), folder.file("settings.json"));
    }

    // The obstacle is attached to its positioned node before it joins the mesh. Callers run an
    // update before they expect the ground to be cut.
    cc::Node* obstacleNode(NavMesh* mesh, const Vec3& at, float radius)
    {
        auto* node = cc::Node::create();
        node->setPosition3D(at);
        auto* obstacle = NavMeshObstacle::create(radius, 2.0f);
        node->addComponent(obstacle);
        mesh->addNavMeshObstacle(obstacle);
        return node;
    }

    TempFolder folder;
};

TEST_F(NavMeshEngine, RefusesWhatDoesNotBuild)
{
    EXPECT_EQ(NavMesh::create(folder.file("missing.obj"), ""), nullptr);
    folder.write("flat.obj", "v 0 0 0\nv 1 0 0\n");
    EXPECT_EQ(NavMesh::create(folder.file("flat.obj"), ""), nullptr) << "no triangles";
    // In turn: an array where an object is needed, a cell size of zero, text where a number is
    // needed, and text that is not JSON.
    const char* badSettings[] = {"[1, 2]", "{\"cellSize\": 0}", "{\"tileSize\": \"big\"}", "not json"};
    for (const char* settings : badSettings)
        EXPECT_EQ(makeMesh(settings), nullptr) << settings;
    EXPECT_EQ(NavMesh::create(folder.file("grid.obj"), folder.file("none.json")), nullptr) << "a named file must read";
    EXPECT_NE(NavMesh::create(folder.file("grid.obj"), ""), nullptr) << "no settings file: defaults";
}

// Hostile geometry: faces naming vertices the file does not hold, and a
// plane whose tile grid passes what tile references address (it used to
// hang in the power-of-two helper), are refused with a log line.
TEST_F(NavMeshEngine, RefusesHostileGeometry)
{
    // Each row pairs a geometry file with a piece of the log line expected, so a file refused for
    // a different reason still fails. The huge plane is 2,000,000 units wide; the wide triangle's
    // 3e38 is close to the largest float, about 3.4e38.
    const struct {
        const char* name;
        const char* text;
        const char* log;
    } cases[] = {
        {"missing.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "a face names vertex 9 of 3"},
        {"huge.obj", "v -1000000 0 -1000000\nv 1000000 0 -1000000\nv 1000000 0 1000000\nv -1000000 0 1000000\nf 1 2 3 4\n",
         "huge.obj not loaded: too many tiles for the mesh"},
        {"wide.obj", "v 0 0 0\nv 3e38 0 0\nv 0 0 3e38\nf 1 2 3\n", "wide.obj not loaded: too many tiles for the mesh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(c.name, c.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(NavMesh::create(folder.file(c.name), ""), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.log), std::string::npos) << out;
    }
}

TEST_F(NavMeshEngine, PathsBendAroundObstaclesWhileTheyStand)
{
    NavMesh* mesh = makeMesh();
    ASSERT_NE(mesh, nullptr) << "grid builds";
    const Vec3 from(-8, 0, 0), to(8, 0, 0);
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh->findPath(from, to, &corners));
    // Two corners are just the start and the end, 16 units apart.
    ASSERT_EQ(corners.size(), 2u) << "open ground: a straight line";
    EXPECT_NEAR(pathLength(corners), 16.0f, 0.2f);

    cc::Node* node = obstacleNode(mesh, Vec3(0, 0, 0), 3.0f);
    // A step of zero seconds lets the mesh take up the obstacle without moving time on.
    mesh->update(0.0f);
    ASSERT_TRUE(mesh->findPath(from, to, &corners));
    EXPECT_GT(corners.size(), 2u) << "the path turns around the cut";
    // The shortest way round a circle of radius 3 from 8 units out on either side is two tangents
    // of about 7.42 and an arc of about 2.31, together 17.1, against 16 for the straight line.
    EXPECT_GT(pathLength(corners), 17.0f);
    for (const Vec3& corner : corners)
        EXPECT_GT(std::hypot(corner.x, corner.z), 2.9f) << "no corner inside the obstacle";

    // The obstacle follows its node.
    node->setPosition3D(Vec3(0, 0, 6));
    // At z = 6 the circle covers z from 3 to 9, which leaves the line along z = 0 clear.
    mesh->update(0.0f);
    ASSERT_TRUE(mesh->findPath(from, to, &corners));
    EXPECT_EQ(corners.size(), 2u) << "the line is free again";

    mesh->removeNavMeshObstacle(static_cast<NavMeshObstacle*>(node->getComponent("navMeshObstacle")));
    mesh->update(0.0f);
    // This line runs straight through (0, 0, 6), where the obstacle stood, so it can have two
    // corners only if the cut is gone.
    ASSERT_TRUE(mesh->findPath(Vec3(0, 0, 8), Vec3(0, 0, 3), &corners));
    EXPECT_EQ(corners.size(), 2u) << "a removed obstacle cuts nothing";
}

// Points whose tile numbers would pass an int (1e12 / 6.4-wide tiles) are
// never handed to Detour: the query finds nothing, an obstacle there cuts
// nothing, an agent whose node stands there is placed at the origin.
TEST_F(NavMeshEngine, PointsBeyondTheTileRangeAreNotPlaced)
{
    NavMesh* mesh = makeMesh();
    ASSERT_NE(mesh, nullptr);
    Vec3 found;
    // A point on the grid is found first, which shows that the failures after it come from the
    // distance. A tile is 32 cells of 0.2, or 6.4 units, so 1e12 gives a tile number near 1.6e11,
    // far past the int limit of about 2.1e9.
    EXPECT_TRUE(mesh->findNearest(Vec3(1, 0, 1), &found));
    EXPECT_FALSE(mesh->findNearest(Vec3(1e12f, 0, 0), &found));
    EXPECT_FALSE(mesh->findNearest(Vec3(0, 0, -1e12f), &found));

    obstacleNode(mesh, Vec3(1e12f, 0, 1e12f), 3.0f);
    auto* walker = cc::Node::create();
    walker->setPosition3D(Vec3(-1e12f, 0, 0));
    NavMeshAgent* agent = NavMeshAgent::create(cc::NavMeshAgentParam());
    ASSERT_TRUE(walker->addComponent(agent));
    mesh->addNavMeshAgent(agent);
    mesh->update(1.0f / 30);
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh->findPath(Vec3(-8, 0, 0), Vec3(8, 0, 0), &corners));
    EXPECT_EQ(corners.size(), 2u) << "nothing cut";
    const Vec3 at = walker->getPosition3D();
    EXPECT_LT(std::hypot(at.x, at.z), 1.0f) << "the agent stands at the origin";
}

TEST_F(NavMeshEngine, AgentWalksAroundAnObstacleIntoItsNode)
{
    NavMesh* mesh = makeMesh();
    ASSERT_NE(mesh, nullptr);
    obstacleNode(mesh, Vec3(0, 0, 0), 2.5f);
    auto* walker = cc::Node::create();
    walker->setPosition3D(Vec3(-8, 0, 0));
    cc::NavMeshAgentParam param;
    param.radius = 0.5f;
    param.maxSpeed = 6.0f;
    param.maxAcceleration = 30.0f;
    NavMeshAgent* agent = NavMeshAgent::create(param);
    ASSERT_TRUE(walker->addComponent(agent));
    mesh->addNavMeshAgent(agent);

    std::vector<float> times;
    agent->move(Vec3(8, 0, 0), [&](NavMeshAgent* moved, float total) {
        EXPECT_EQ(moved, agent);
        times.push_back(total);
    });
    // Starts above any distance expected on the grid, so the first frame replaces it.
    float closest = 100.0f;
    // The limit of 600 frames is 20 seconds, while 16 units at speed 6 need about 3.
    for (int frame = 0; frame < 600 && agent->isMoving(); ++frame) {
        mesh->update(1.0f / 30);
        const Vec3 at = walker->getPosition3D();
        closest = std::min(closest, std::hypot(at.x, at.z));
    }
    EXPECT_FALSE(agent->isMoving()) << "the move ends on arrival";
    const Vec3 end = walker->getPosition3D();
    EXPECT_NEAR(end.x, 8.0f, 0.2f);
    EXPECT_NEAR(end.z, 0.0f, 0.2f);
    EXPECT_GT(closest, 2.5f) << "the node never entered the obstacle";
    // Even at full speed the 16 units take at least 2.67 s, about 80 frames, so more than 30 calls
    // is a loose lower bound. The loop below then shows that the reported total grows by one
    // frame's time per call.
    ASSERT_GT(times.size(), 30u) << "one call a frame";
    for (size_t i = 1; i < times.size(); ++i)
        ASSERT_NEAR(times[i] - times[i - 1], 1.0f / 30, 1e-4f);

    const size_t calls = times.size();
    mesh->update(1.0f / 30);
    EXPECT_EQ(times.size(), calls) << "no call after arrival";
}

// Agents and obstacles are components of their nodes: entering a scene
// that has a navigation mesh enrols them, leaving it withdraws them.
TEST_F(NavMeshEngine, ComponentsJoinTheMeshOfTheSceneTheyEnter)
{
    NavMesh* mesh = makeMesh();
    ASSERT_NE(mesh, nullptr);
    // References are held here because the nodes are removed from the scene and still read
    // afterwards; the scene's own reference would not keep them alive.
    cc::RefPtr<cc::Scene> scene(cc::Scene::create());
    scene->setNavMesh(mesh);
    // No director runs this scene, so entering and leaving are called by hand.
    scene->onEnter();

    cc::RefPtr<cc::Node> walker(cc::Node::create());
    walker->setPosition3D(Vec3(-8, 0, 0));
    cc::NavMeshAgentParam param;
    param.radius = 0.5f;
    param.maxSpeed = 6.0f;
    param.maxAcceleration = 30.0f;
    NavMeshAgent* agent = NavMeshAgent::create(param);
    ASSERT_TRUE(walker->addComponent(agent));
    EXPECT_EQ(agent->getAgentIndex(), -1) << "outside the scene";
    cc::RefPtr<cc::Node> post(cc::Node::create());
    post->setPosition3D(Vec3(0, 0, 5));
    auto* obstacle = NavMeshObstacle::create(1.0f, 2.0f);
    post->addComponent(obstacle);

    scene->addChild(walker);
    scene->addChild(post);
    mesh->update(1.0f / 30);
    EXPECT_GE(agent->getAgentIndex(), 0) << "enrolled on enter";
    EXPECT_TRUE(obstacle->isInMesh()) << "enrolled on enter";
    mesh->addNavMeshAgent(agent); // a script's own call changes nothing
    agent->move(Vec3(-4, 0, 0));
    for (int frame = 0; frame < 300 && agent->isMoving(); ++frame)
        mesh->update(1.0f / 30);
    EXPECT_NEAR(walker->getPosition3D().x, -4.0f, 0.2f) << "the crowd moved the node";

    walker->removeFromParent();
    post->removeFromParent();
    mesh->update(1.0f / 30);
    EXPECT_EQ(agent->getAgentIndex(), -1) << "withdrawn on exit";
    EXPECT_FALSE(obstacle->isInMesh()) << "withdrawn on exit";
    // The move is requested after the withdrawal, and the position must then stay exactly equal,
    // with no tolerance, over ten updates.
    const Vec3 left = walker->getPosition3D();
    agent->move(Vec3(-8, 0, 0));
    for (int frame = 0; frame < 10; ++frame)
        mesh->update(1.0f / 30);
    EXPECT_EQ(walker->getPosition3D(), left) << "the crowd no longer moves it";
    agent->stop();

    scene->addChild(walker); // back in: enrolled again
    // No update comes between adding the node and this check, so the index has to be assigned on
    // entering.
    EXPECT_GE(agent->getAgentIndex(), 0);
    scene->onExit();
    EXPECT_EQ(agent->getAgentIndex(), -1) << "withdrawn when the scene leaves";
}

TEST_F(NavMeshEngine, PauseResumeStopAndSyncFlags)
{
    NavMesh* mesh = makeMesh();
    ASSERT_NE(mesh, nullptr);
    auto* walker = cc::Node::create();
    walker->setPosition3D(Vec3(-8, 0, -8));
    // Types past the crowd's tables are kept but steer with the first entry.
    cc::NavMeshAgentParam param;
    param.obstacleAvoidanceType = 200;
    param.queryFilterType = 99;
    NavMeshAgent* agent = NavMeshAgent::create(param);
    walker->addComponent(agent);
    mesh->addNavMeshAgent(agent);
    // The agent reports the 200 it was given, while the crowd's record holds 0, the entry it
    // actually steers with.
    EXPECT_EQ(agent->getObstacleAvoidanceType(), 200);
    EXPECT_EQ(mesh->getCrowd()->getAgent(agent->getAgentIndex())->params.obstacleAvoidanceType, 0);
    EXPECT_EQ(mesh->getCrowd()->getAgent(agent->getAgentIndex())->params.queryFilterType, 0);
    int calls = 0;
    agent->move(Vec3(8, 0, 8), [&](NavMeshAgent*, float) { ++calls; });
    for (int i = 0; i < 10; ++i)
        mesh->update(0.1f);
    const Vec3 moved = walker->getPosition3D();
    EXPECT_GT(moved.x, -7.5f) << "under way";
    EXPECT_GT(agent->getCurrentVelocity().length(), 0.1f);

    agent->pause();
    const int pausedAt = calls;
    // Two seconds of updates give the agent time to slow down, so its velocity is checked after
    // braking and not at the moment of the pause.
    for (int i = 0; i < 20; ++i)
        mesh->update(0.1f);
    EXPECT_EQ(calls, pausedAt) << "no calls while paused";
    EXPECT_LT(agent->getCurrentVelocity().length(), 0.05f) << "a paused agent comes to rest";

    agent->resume();
    mesh->update(0.1f);
    // One update after resuming must add exactly one call; calls missed during the pause are not
    // made up.
    EXPECT_EQ(calls, pausedAt + 1);

    // A node moved by hand takes its agent along (node to agent)...
    walker->setPosition3D(Vec3(5, 0, -5));
    // Ends the move still under way, which would otherwise steer the agent away from the place the
    // node was just put.
    agent->stop();
    mesh->update(0.1f);
    const dtCrowdAgent* crowdAgent = mesh->getCrowd()->getAgent(agent->getAgentIndex());
    // Detour keeps a position as three floats, so index 0 is x and index 2 is z.
    EXPECT_NEAR(crowdAgent->npos[0], 5.0f, 0.05f);
    EXPECT_NEAR(crowdAgent->npos[2], -5.0f, 0.05f);
    // ...unless that direction is off.
    agent->setSyncFlag(NavMeshAgent::AGENT_TO_NODE);
    // With only agent to node left on, the node's new position is ignored and the next update
    // writes the agent's x of 5 over it.
    walker->setPosition3D(Vec3(0, 0, 0));
    mesh->update(0.1f);
    EXPECT_NEAR(walker->getPosition3D().x, 5.0f, 0.05f) << "the agent puts the node back";
    EXPECT_FALSE(agent->isMoving());
}

// Two platforms with a gap between them, joined by a link: the agent
// crosses on the link and reports it while it does.
TEST_F(NavMeshEngine, AgentsCrossOffMeshLinks)
{
    // The platforms span x from -6 to -2 and from 2 to 6, leaving a gap of 4. The faces list their
    // corners so that the normals point up, as Recast counts only upward-facing triangles as
    // walkable. The link's ends at -3 and 3 lie one unit inside the facing edges.
    folder.write("islands.obj",
                 "v -6 0 -2\nv -2 0 -2\nv -2 0 2\nv -6 0 2\n"
                 "v 2 0 -2\nv 6 0 -2\nv 6 0 2\nv 2 0 2\n"
                 "f 1 4 3 2\nf 5 8 7 6\n");
    folder.write("links.json", R"({"cellSize": 0.2, "tileSize": 32,
        "offMeshLinks": [{"start": [-3, 0, 0], "end": [3, 0, 0], "radius": 0.5}]})");
    NavMesh* mesh = NavMesh::create(folder.file("islands.obj"), folder.file("links.json"));
    ASSERT_NE(mesh, nullptr) << mesh;
    ASSERT_EQ(mesh->getSettings().links.size(), 1u);

    auto* walker = cc::Node::create();
    walker->setPosition3D(Vec3(-5, 0, 0));
    NavMeshAgent* agent = NavMeshAgent::create(cc::NavMeshAgentParam());
    walker->addComponent(agent);
    mesh->addNavMeshAgent(agent);
    agent->move(Vec3(5, 0, 0));
    bool sawLink = false;
    for (int frame = 0; frame < 600 && agent->isMoving(); ++frame) {
        mesh->update(1.0f / 30);
        // The agent may be on the link for many frames; the flag checks the link's data once and
        // remembers that the crossing was seen.
        if (agent->isOnOffMeshLink() && !sawLink) {
            sawLink = true;
            const cc::OffMeshLinkData link = agent->getCurrentOffMeshLinkData();
            EXPECT_NEAR(link.startPosition.x, -3, 1e-4f);
            EXPECT_NEAR(link.endPosition.x, 3, 1e-4f);
        }
    }
    EXPECT_TRUE(sawLink) << "the way leads over the link";
    EXPECT_FALSE(agent->isMoving());
    EXPECT_NEAR(walker->getPosition3D().x, 5, 0.2f) << "arrived on the far platform";
    EXPECT_FALSE(agent->isOnOffMeshLink());
    // The real end lies at x = 3, so a zero shows that the link's data is not reported after the
    // crossing.
    EXPECT_EQ(agent->getCurrentOffMeshLinkData().endPosition.x, 0) << "no link: zero positions";

    // In turn: a start with two coordinates, a link without an end, a negative radius, and an
    // object where the list of links belongs. Each must refuse the whole mesh, though the grid
    // itself builds.
    const char* badLinks[] = {R"({"offMeshLinks": [{"start": [0, 0], "end": [1, 0, 0]}]})",
                              R"({"offMeshLinks": [{"start": [0, 0, 0]}]})",
                              R"({"offMeshLinks": [{"start": [0, 0, 0], "end": [1, 0, 0], "radius": -1}]})",
                              R"({"offMeshLinks": {}})"};
    for (const char* settings : badLinks)
        EXPECT_EQ(makeMesh(settings), nullptr) << settings;
}

} // namespace
