// User cameras, sky boxes, billboards, terrains and debug drawing drawn by
// the director on the real headless GL context and read back with
// glReadPixels.
#include <string>
#include <vector>

#include "2d/Camera.h"
#include "2d/CameraBackgroundBrush.h"
#include "3d/BillBoard.h"
#include "3d/Skybox.h"
#include "3d/Terrain.h"
#include "navmesh/NavMesh.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsWorld.h"
#include "physics3d/Physics3DObject.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/Physics3DWorld.h"
#include "render_3d_fixture.h"
#include "temp_folder.h"
#include "../navmesh/navmesh_grid.h"

namespace {

class Render3D : public RenderFrame {};

TEST_F(Render3D, UserCameraDrawsOnlyTheNodesOfItsFlagThroughItsOwnView)
{
    Sprite* mine = solidSprite(kGreen, 10, 10);
    mine->setPosition(30, 20);
    mine->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(mine);
    Sprite* others = solidSprite(kRed, 10, 10);
    others->setPosition(70, 45);
    scene->addChild(others);

    // An orthographic camera over the window, moved 20 to the left: what it
    // draws lands 20 pixels to the right of the node.
    Camera* camera = Camera::createOrthographic(kWidth, kHeight, 1, 1000);
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setPosition3D(Vec3(-20, 0, 100));
    scene->addChild(camera);
    frame();
    EXPECT_EQ(readPixel(50, 20), kGreen);
    EXPECT_EQ(readPixel(30, 20), kBlue) << "the default camera drew a node of another flag";
    EXPECT_EQ(readPixel(70, 45), kRed);
    EXPECT_EQ(readPixel(90, 45), kBlue) << "the user camera drew a node of the default flag";

    // A mask of both flags is drawn by both cameras.
    mine->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1) | 1);
    frame();
    EXPECT_EQ(readPixel(50, 20), kGreen);
    EXPECT_EQ(readPixel(30, 20), kGreen);

    // Taken out of the scene, the camera draws no more.
    camera->removeFromParent();
    frame();
    EXPECT_EQ(readPixel(50, 20), kBlue);
    EXPECT_EQ(readPixel(30, 20), kGreen);
}

TEST_F(Render3D, PerspectiveCameraFartherAwayShowsTheNodeSmaller)
{
    Sprite* sprite = solidSprite(kGreen, 40, 40);
    sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    sprite->setCameraMask(static_cast<unsigned short>(CameraFlag::USER2));
    scene->addChild(sprite);
    // The default camera's eye distance, doubled: the 40-pixel square shows
    // 20 pixels wide around the middle.
    const float eye = kHeight / (2 * std::tan(30 * 3.14159265f / 180));  // 55.426
    Camera* camera = Camera::createPerspective(60, static_cast<float>(kWidth) / kHeight, 1, 1000);
    camera->setCameraFlag(CameraFlag::USER2);
    camera->setPosition3D(Vec3(kWidth / 2.0f, kHeight / 2.0f, 2 * eye));
    scene->addChild(camera);
    frame();
    EXPECT_EQ(readPixel(48 + 6, 32), kGreen);
    EXPECT_EQ(readPixel(48, 32 - 6), kGreen);
    EXPECT_EQ(readPixel(48 + 14, 32), kBlue);
    EXPECT_EQ(readPixel(48, 32 + 14), kBlue);
}

TEST_F(Render3D, CamerasRenderInDepthOrderEachClearingWithItsBrush)
{
    Sprite* defaults = solidSprite(kRed, 10, 10);
    defaults->setPosition(20, 20);
    scene->addChild(defaults);
    Sprite* users = solidSprite(kGreen, 10, 10);
    users->setPosition(70, 40);
    users->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(users);
    Camera* camera = Camera::create(); // the default camera's view and projection
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setBackgroundBrush(CameraBackgroundBrush::createColorBrush(Color4F(0, 1, 1, 1), 1));
    scene->addChild(camera);

    struct Case {
        int depth;
        Pixel background, defaultsNode;
    };
    const Case cases[] = {
        // Before the default camera: its clear is the background of both.
        {-5, kCyan, kRed},
        // After it: its clear wipes what the default camera drew.
        {5, kCyan, kCyan},
    };
    for (const Case& c : cases) {
        camera->setDepth(static_cast<int8_t>(c.depth));
        frame();
        EXPECT_EQ(readPixel(50, 5), c.background) << "depth " << c.depth;
        EXPECT_EQ(readPixel(20, 20), c.defaultsNode) << "depth " << c.depth;
        EXPECT_EQ(readPixel(70, 40), kGreen) << "depth " << c.depth;
    }

    // The none brush leaves what was drawn before.
    camera->setBackgroundBrush(CameraBackgroundBrush::createNoneBrush());
    frame();
    EXPECT_EQ(readPixel(50, 5), kBlue);
    EXPECT_EQ(readPixel(20, 20), kRed);
}

// Whether a pixel of the colour lies in the rectangle (inclusive).
bool colourIn(int left, int bottom, int right, int top, const Pixel& colour)
{
    const int width = right - left + 1, height = top - bottom + 1;
    std::vector<unsigned char> p(static_cast<size_t>(width) * height * 4);
    glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    for (size_t i = 0; i < p.size(); i += 4)
        if (Pixel{p[i], p[i + 1], p[i + 2]} == colour)
            return true;
    return false;
}

// Whether a pixel of the colour lies within one pixel of (x, y).
bool colourNear(int x, int y, const Pixel& colour) { return colourIn(x - 1, y - 1, x + 1, y + 1, colour); }

// Six solid faces (+x red, -x green, +y yellow, -y white, +z magenta, -z
// cyan), their paths in that order.
std::vector<std::string> writeSkyFaces(const TempFolder& folder)
{
    const std::pair<const char*, Pixel> faces[] = {{"px", kRed},    {"nx", kGreen}, {"py", kYellow},
                                                   {"ny", kWhite},  {"pz", kMagenta}, {"nz", kCyan}};
    std::vector<std::string> paths;
    for (const auto& face : faces) {
        paths.push_back(folder.file(std::string(face.first) + ".png"));
        EXPECT_TRUE(writeRowPng(paths.back(), std::vector<Pixel>(1, face.second)));
    }
    return paths;
}

TEST_F(Render3D, SkyBoxDrawsBehindEverythingSeenThroughTheCameraTurn)
{
    TempFolder folder;
    const std::vector<std::string> f = writeSkyFaces(folder);
    Sprite* sprite = solidSprite(kGrey, 10, 10);
    sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(sprite);
    Skybox* sky = Skybox::create(f[0], f[1], f[2], f[3], f[4], f[5]);
    ASSERT_NE(sky, nullptr);
    scene->addChild(sky); // after the sprite, still behind it
    frame();
    EXPECT_EQ(readPixel(5, 5), kCyan);
    EXPECT_EQ(readPixel(48, 32), kGrey);

    // Seen by a camera drawing before the default one, turned each way: its
    // position does not move the box.
    sky->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    Camera* camera = Camera::create();
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setDepth(-5);
    scene->addChild(camera);
    struct Case {
        Vec3 look;
        Pixel background;
    };
    const Case cases[] = {
        {{0, 0, -1}, kCyan}, {{1, 0, 0}, kRed}, {{-1, 0, 0}, kGreen}, {{0, 0, 1}, kMagenta},
    };
    for (const Case& c : cases) {
        const Vec3 eye(500, -300, 40);
        camera->setPosition3D(eye);
        camera->lookAt(eye + c.look, Vec3::UNIT_Y);
        frame();
        EXPECT_EQ(readPixel(5, 5), c.background) << "looking along " << c.look.x << ", " << c.look.z;
        EXPECT_EQ(readPixel(80, 55), c.background) << "looking along " << c.look.x << ", " << c.look.z;
        EXPECT_EQ(readPixel(48, 32), kGrey) << "looking along " << c.look.x << ", " << c.look.z;
    }
}

TEST_F(Render3D, SkyBoxBrushClearsBehindTheCamerasDrawing)
{
    TempFolder folder;
    const std::vector<std::string> f = writeSkyFaces(folder);
    Sprite* sprite = solidSprite(kGrey, 10, 10);
    sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(sprite);
    CameraBackgroundSkyBoxBrush* brush = CameraBackgroundBrush::createSkyboxBrush(f[0], f[1], f[2], f[3], f[4], f[5]);
    ASSERT_TRUE(brush->isValid());
    scene->getDefaultCamera()->setBackgroundBrush(brush);
    frame();
    EXPECT_EQ(readPixel(5, 5), kCyan);
    EXPECT_EQ(readPixel(48, 32), kGrey);

    brush->setActived(false);
    frame();
    EXPECT_EQ(readPixel(5, 5), kBlue);
}

// The length of the run of pixels of the colour through (x, y) along the row.
int runAlongRow(int x, int y, const Pixel& colour)
{
    if (!(readPixel(x, y) == colour))
        return 0;
    int left = x, right = x;
    while (left > 0 && readPixel(left - 1, y) == colour)
        --left;
    while (right < kWidth - 1 && readPixel(right + 1, y) == colour)
        ++right;
    return right - left + 1;
}

TEST_F(Render3D, BillBoardFacesTheCameraFromEitherAngle)
{
    // The node turned 60 degrees about y, away from the side camera: a plain
    // sprite shows a half or a quarter of its width.
    const Quaternion turned(Vec3::UNIT_Y, -3.14159265f / 3);
    BillBoard* board = BillBoard::createWithTexture(solidTexture(kRed));
    board->setScale(5); // 20 x 20
    board->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    board->setRotationQuat(turned);
    scene->addChild(board);
    Sprite* plain = solidSprite(kGreen, 20, 20);
    plain->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    plain->setRotationQuat(turned);
    plain->setVisible(false);
    scene->addChild(plain);

    // The default camera, and one of its kind moved 45 degrees around y.
    const float eye = kHeight / (2 * std::tan(30 * 3.14159265f / 180));  // 55.426
    Camera* side = Camera::create();
    side->setCameraFlag(CameraFlag::USER1);
    side->setPosition3D(Vec3(kWidth / 2.0f + eye * 0.7071f, kHeight / 2.0f, eye * 0.7071f));
    side->lookAt(Vec3(kWidth / 2.0f, kHeight / 2.0f, 0), Vec3::UNIT_Y);
    scene->addChild(side);
    for (bool fromTheSide : {false, true}) {
        const unsigned short mask =
            fromTheSide ? static_cast<unsigned short>(CameraFlag::USER1) : static_cast<unsigned short>(1);
        board->setCameraMask(mask);
        board->setVisible(true);
        plain->setCameraMask(mask);
        plain->setVisible(false);
        frame();
        const int width = runAlongRow(48, 32, kRed);
        EXPECT_NEAR(width, 20, 2) << (fromTheSide ? "from the side" : "from the front");
        board->setVisible(false);
        plain->setVisible(true);
        frame();
        const int plainWidth = runAlongRow(48, 32, kGreen);
        EXPECT_LT(plainWidth, width - 4) << (fromTheSide ? "from the side" : "from the front");
    }
}

TEST_F(Render3D, BillBoardModesFaceThePositionOrThePlaneOfTheCamera)
{
    // An orthographic camera over the window from z = 100: off to its side,
    // a board facing the camera's position leans away, one parallel to the
    // view plane shows its whole width.
    Camera* camera = Camera::createOrthographic(kWidth, kHeight, 1, 1000);
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setPosition3D(Vec3(0, 0, 100));
    scene->addChild(camera);
    BillBoard* board = BillBoard::createWithTexture(solidTexture(kRed));
    board->setScale(7.5f); // 30 x 30
    board->setPosition(75, 32);
    board->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(board);
    struct Case {
        BillBoard::Mode mode;
        int low, high;
    };
    const Case cases[] = {
        {BillBoard::Mode::VIEW_PLANE_ORIENTED, 29, 31},
        {BillBoard::Mode::VIEW_POINT_ORIENTED, 20, 26}, // about 30 x cos(37 degrees)
    };
    for (const Case& c : cases) {
        board->setMode(c.mode);
        frame();
        const int width = runAlongRow(75, 32, kRed);
        EXPECT_GE(width, c.low) << static_cast<int>(c.mode);
        EXPECT_LE(width, c.high) << static_cast<int>(c.mode);
    }
}

TEST_F(Render3D, PhysicsWorldDebugDrawsShapesJointsAndContactsAsItsMaskSays)
{
    Scene* physics = Scene::createWithPhysics();
    director->replaceScene(physics);
    PhysicsWorld* world = physics->getPhysicsWorld();
    world->setGravity(Vec2::ZERO);
    // A 20 x 20 box at (30, 32), a circle of radius 12 at (70, 32), a joint
    // between their centres, and a box overlapping the first one from above.
    auto bodyNode = [&](PhysicsBody* body, float x, float y, bool dynamic) {
        body->setDynamic(dynamic);
        Node* node = Node::create();
        node->setPosition(x, y);
        node->setPhysicsBody(body);
        physics->addChild(node);
        return body;
    };
    PhysicsBody* box = bodyNode(PhysicsBody::createBox(Size(20, 20)), 30, 32, false);
    PhysicsBody* circle = bodyNode(PhysicsBody::createCircle(12), 70, 32, true);
    bodyNode(PhysicsBody::createBox(Size(20, 20)), 30, 50, true);
    world->addJoint(PhysicsJointDistance::construct(box, circle, Vec2::ZERO, Vec2::ZERO));

    const Pixel shape(kRed), joint(kGreen), contact(kYellow);
    struct Case {
        int mask;
        bool shapes, joints, contacts;
    };
    const Case cases[] = {
        {PhysicsWorld::DEBUGDRAW_NONE, false, false, false},
        {PhysicsWorld::DEBUGDRAW_SHAPE, true, false, false},
        {PhysicsWorld::DEBUGDRAW_JOINT, false, true, false},
        {PhysicsWorld::DEBUGDRAW_CONTACT, false, false, true},
        {PhysicsWorld::DEBUGDRAW_ALL, true, true, true},
    };
    for (const Case& c : cases) {
        world->setDebugDrawMask(c.mask);
        frame();
        // The box's left edge and the circle's left and top edges.
        EXPECT_EQ(colourNear(20, 28, shape), c.shapes) << "mask " << c.mask;
        EXPECT_EQ(colourNear(58, 32, shape), c.shapes) << "mask " << c.mask;
        EXPECT_EQ(colourNear(70, 44, shape), c.shapes) << "mask " << c.mask;
        EXPECT_EQ(colourNear(50, 32, joint), c.joints) << "mask " << c.mask;
        EXPECT_EQ(colourIn(15, 36, 45, 46, contact), c.contacts) << "mask " << c.mask;
        // Inside the shapes stays clear.
        EXPECT_EQ(readPixel(27, 28), kBlue) << "mask " << c.mask;
        EXPECT_EQ(readPixel(70, 38), kBlue) << "mask " << c.mask;
    }
}

TEST_F(Render3D, Physics3DAndNavMeshDebugDrawThroughTheirDebugCamerasOrTheDefaultOne)
{
    TempFolder folder;
    ASSERT_TRUE(writeNavMeshGrid(folder.file("grid.obj"), 20));
    Scene* physics = Scene::createWithPhysics();
    director->replaceScene(physics);
    // A camera 20 above the origin looking down: the 20 x 20 navigation
    // grid and a 6-unit box on it fill most of the window.
    Camera* camera = Camera::createPerspective(60, static_cast<float>(kWidth) / kHeight, 1, 100);
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setPosition3D(Vec3(0, 20, 0));
    camera->lookAt(Vec3(0, 0, 0), Vec3(0, 0, -1));
    physics->addChild(camera);
    // The default camera looks the same way; another camera looks away.
    Camera* byDefault = physics->getDefaultCamera();
    byDefault->initPerspective(60, static_cast<float>(kWidth) / kHeight, 1, 100);
    byDefault->setPosition3D(Vec3(0, 20, 0));
    byDefault->lookAt(Vec3(0, 0, 0), Vec3(0, 0, -1));
    Camera* away = Camera::createPerspective(60, static_cast<float>(kWidth) / kHeight, 1, 100);
    away->setCameraFlag(CameraFlag::USER2);
    away->setPosition3D(Vec3(0, 20, 0));
    away->lookAt(Vec3(0, 40, 0), Vec3(0, 0, -1));
    physics->addChild(away);

    Physics3DWorld* world = physics->getPhysics3DWorld();
    Physics3DRigidBodyDes des;
    des.shape = Physics3DShape::createBox(Vec3(6, 6, 6));
    world->addPhysics3DObject(Physics3DRigidBody::create(&des));
    NavMesh* mesh = NavMesh::create(folder.file("grid.obj"), "");
    ASSERT_NE(mesh, nullptr);
    physics->setNavMesh(mesh);

    const Pixel navColour{255, 128, 0};
    auto bulletLines = [&navColour] {
        // Anything but the clear colour and the navigation mesh's colour
        // around the box's outline (about 8 pixels from the middle).
        std::vector<unsigned char> p(21 * 21 * 4);
        glReadPixels(38, 22, 21, 21, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        for (size_t i = 0; i < p.size(); i += 4) {
            const Pixel px{p[i], p[i + 1], p[i + 2]};
            if (!(px == kBlue) && !(px == navColour))
                return true;
        }
        return false;
    };
    struct Case {
        const char* what;
        bool debugOn;
        Camera* debugCamera;
        bool expectLines;
    };
    const Case cases[] = {
        {"switched off", false, camera, false},
        {"no debug cameras: through the default camera", true, nullptr, true},
        {"on, through the debug cameras", true, camera, true},
        {"debug cameras looking away: not through the default camera", true, away, false},
    };
    for (const Case& c : cases) {
        world->setDebugDrawEnable(c.debugOn);
        mesh->setDebugDrawEnable(c.debugOn);
        physics->setPhysics3DDebugCamera(c.debugCamera);
        physics->setNavMeshDebugCamera(c.debugCamera);
        frame();
        EXPECT_EQ(bulletLines(), c.expectLines) << c.what;
        EXPECT_EQ(colourIn(0, 0, kWidth - 1, kHeight - 1, navColour), c.expectLines) << c.what;
    }
    // Scripts can only pass no renderer: nothing is drawn, nothing breaks.
    world->debugDraw(nullptr);
    mesh->debugDraw(nullptr);
}

TEST_F(Render3D, TerrainBlendsItsDetailMapsByTheAlphaMap)
{
    TempFolder folder;
    // A flat 9 x 9 height field one unit apart; the alpha map's left texel
    // is red (detail map 0), its right one green (detail map 1).
    ASSERT_TRUE(writePng(folder.file("height.png"), 9, 9, [](int, int) { return kBlack; }));
    ASSERT_TRUE(writeRowPng(folder.file("alpha.png"), {kRed, kGreen}));
    ASSERT_TRUE(writePng(folder.file("white.png"), 4, 4, [](int, int) { return kWhite; }));
    ASSERT_TRUE(writePng(folder.file("yellow.png"), 4, 4, [](int, int) { return kYellow; }));
    Terrain::TerrainData data;
    data._heightMapSrc = folder.file("height.png");
    data._alphaMapSrc = folder.file("alpha.png");
    data._detailMaps[0] = Terrain::DetailMap(folder.file("white.png"), 10);
    data._detailMaps[1] = Terrain::DetailMap(folder.file("yellow.png"), 10);
    data._detailMapAmount = 2;
    data._mapScale = 1;
    Terrain* terrain = Terrain::create(data);
    ASSERT_NE(terrain, nullptr);
    terrain->setLightDir(Vec3(0, -1, 0));
    terrain->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(terrain);
    // Looking down from 10 above: terrain x -4..4 spans the window's middle.
    Camera* camera = Camera::createPerspective(60, static_cast<float>(kWidth) / kHeight, 1, 100);
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setPosition3D(Vec3(0, 10, 0));
    camera->lookAt(Vec3(0, 0, 0), Vec3(0, 0, -1));
    scene->addChild(camera);

    struct Case {
        int detailMaps;
        Pixel left, right;
    };
    const Case cases[] = {
        {2, kWhite, kYellow},
        {1, kWhite, kBlack},
        {0, kRed, kGreen}, // the alpha map is the colour
    };
    for (const Case& c : cases) {
        terrain->setMaxDetailMapAmount(c.detailMaps);
        frame();
        EXPECT_EQ(readPixel(33, 32), c.left) << c.detailMaps << " detail maps";
        EXPECT_EQ(readPixel(63, 32), c.right) << c.detailMaps << " detail maps";
        EXPECT_EQ(readPixel(5, 32), kBlue) << "beyond the terrain";
    }
}

TEST_F(Render3D, TerrainDrawsAtTheLevelOfDetailOfItsDistance)
{
    TempFolder folder;
    // A ridge along x on grid row 3 (z = -1), 3 high, its near slope facing
    // the camera: the finest grid shows it; a grid of every second vertex
    // skips it.
    ASSERT_TRUE(
        writePng(folder.file("ridge.png"), 9, 9, [](int, int z) { return z == 3 ? kWhite : kBlack; }));
    Terrain::TerrainData data;
    data._heightMapSrc = folder.file("ridge.png");
    data._mapScale = 1;
    data._mapHeight = 3;
    Terrain* terrain = Terrain::create(data);
    ASSERT_NE(terrain, nullptr);
    terrain->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(terrain);
    Camera* camera = Camera::createPerspective(60, static_cast<float>(kWidth) / kHeight, 1, 100);
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setPosition3D(Vec3(0, 1, 12));
    camera->lookAt(Vec3(0, 1, 0), Vec3::UNIT_Y);
    scene->addChild(camera);

    struct Case {
        float nearest; // the first level's distance; the camera is 12 away
        bool ridgeShown;
    };
    const Case cases[] = {{64, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("first level at " + std::to_string(c.nearest));
        terrain->setLODDistance(c.nearest, 100, 200);
        frame();
        // Two units up the ridge, above the horizon of the flat terrain.
        EXPECT_EQ(!(readPixel(48, 36) == kBlue), c.ridgeShown) << "first level at " << c.nearest;
        EXPECT_EQ(readPixel(43, 60), kBlue);
    }
}

// Pixels of the colour in the rectangle, inclusive.
int countIn(int left, int bottom, int right, int top, const Pixel& colour)
{
    const int width = right - left + 1, height = top - bottom + 1;
    std::vector<unsigned char> p(static_cast<size_t>(width) * height * 4);
    glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    int count = 0;
    for (size_t i = 0; i < p.size(); i += 4)
        count += Pixel{p[i], p[i + 1], p[i + 2]} == colour ? 1 : 0;
    return count;
}

TEST_F(Render3D, TerrainWireDrawsTheGridsEdgesOnly)
{
    TempFolder folder;
    // A flat white 9 x 9 terrain one unit apart, seen from 10 above: its
    // cells are about 5 pixels wide, x -4..4 spans columns 26..70 and z
    // -4..4 rows 10..54.
    ASSERT_TRUE(writePng(folder.file("height.png"), 9, 9, [](int, int) { return kBlack; }));
    ASSERT_TRUE(writePng(folder.file("white.png"), 4, 4, [](int, int) { return kWhite; }));
    Terrain::TerrainData data;
    data._heightMapSrc = folder.file("height.png");
    data._detailMaps[0] = Terrain::DetailMap(folder.file("white.png"), 10);
    data._detailMapAmount = 1;
    data._mapScale = 1;
    Terrain* terrain = Terrain::create(data);
    ASSERT_NE(terrain, nullptr);
    terrain->setLightDir(Vec3(0, -1, 0));
    terrain->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(terrain);
    Camera* camera = Camera::createPerspective(60, static_cast<float>(kWidth) / kHeight, 1, 100);
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setPosition3D(Vec3(0, 10, 0));
    camera->lookAt(Vec3(0, 0, 0), Vec3(0, 0, -1));
    scene->addChild(camera);

    // Inside the terrain's outline: faces leave no background; the wire
    // leaves most of each cell's inside as background, its lines white.
    const int left = 31, bottom = 15, right = 65, top = 49;
    const int area = (right - left + 1) * (top - bottom + 1);
    struct Case {
        bool wire;
        bool backgroundInside;
    };
    const Case cases[] = {{false, false}, {true, true}, {false, false}};
    for (const Case& c : cases) {
        terrain->setDrawWire(c.wire);
        frame();
        const int background = countIn(left, bottom, right, top, kBlue);
        const int white = countIn(left, bottom, right, top, kWhite);
        EXPECT_GT(white, 0) << "wire " << c.wire << ": the terrain is drawn";
        if (c.backgroundInside)
            EXPECT_GT(background, area / 3) << "wire on: " << background << " of " << area
                                            << " pixels inside the outline are background, " << white << " white";
        else
            EXPECT_EQ(background, 0) << "wire off: " << background << " of " << area << " pixels are background";
    }
}

} // namespace
